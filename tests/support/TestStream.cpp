/*
 * Keeps a byte string and one position that Read, Write and Seek share, so a write is followed by
 * a Seek before the same bytes can be read back. Tests set the limit and piece size fields
 * directly to provoke short or refused transfers.
 */
#include "support/TestStream.h"

#include <cstring>

TestStream* TestStream::Create(const std::string& content) {
    auto* stream = new TestStream();
    stream->m_Data = content;
    return stream;
}

HRESULT TestStream::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
        *ppvObject = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG TestStream::Release() {
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TestStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    // A Seek may leave the position past the end, where the unsigned subtraction would wrap.
    uint64_t available = m_Position < m_Data.size() ? m_Data.size() - m_Position : 0;
    ULONG n = static_cast<ULONG>(available < cb ? available : cb);
    if (n > m_MaxPiece)
        n = m_MaxPiece;
    if (n)
        std::memcpy(pv, m_Data.data() + m_Position, n);
    m_Position += n;
    if (pcbRead)
        *pcbRead = n;
    // With 10 bytes, position 8 and cb 4, n is 2 and S_FALSE comes back; a piece limit below cb
    // does the same.
    return n == cb ? S_OK : S_FALSE;
}

HRESULT TestStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pcbWritten)
        *pcbWritten = 0;
    ULONG n = cb > m_MaxPiece ? m_MaxPiece : cb;
    // Tested before anything changes, so a refused write leaves data and position as they were.
    if (m_Position + n > m_WriteLimit)
        return STG_E_MEDIUMFULL;
    // Growing from a position past the end fills the gap with zeros.
    if (m_Data.size() < m_Position + n)
        m_Data.resize(m_Position + n);
    if (n)
        std::memcpy(&m_Data[m_Position], pv, n);
    m_Position += n;
    if (pcbWritten)
        *pcbWritten = n;
    return S_OK;
}

HRESULT TestStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
    const int64_t base[] = {0, static_cast<int64_t>(m_Position),
                            static_cast<int64_t>(m_Data.size())};
    // Must precede the lookup, as the origin indexes base: start, current, end.
    if (dwOrigin > 2)
        return STG_E_INVALIDFUNCTION;
    const int64_t target = base[dwOrigin] + dlibMove.QuadPart;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    m_Position = static_cast<uint64_t>(target);
    if (plibNewPosition)
        plibNewPosition->QuadPart = m_Position;
    return S_OK;
}

HRESULT TestStream::SetSize(ULARGE_INTEGER libNewSize) {
    m_Data.resize(libNewSize.QuadPart);
    return S_OK;
}
