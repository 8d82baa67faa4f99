#include "platform/com/MemoryStream.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Streams larger than this are refused (STG_E_MEDIUMFULL): sizes stay well inside 32-bit
// counts that Read and Write report.
constexpr uint64_t kMaxStreamSize = 0x7FFFFFFFull;

class CMemoryStream final : public IStream {
public:
    explicit CMemoryStream(std::shared_ptr<std::vector<BYTE>> bytes) : m_bytes(std::move(bytes)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead != nullptr)
            *pcbRead = 0;
        if (pv == nullptr && cb > 0)
            return STG_E_INVALIDPOINTER;
        const uint64_t size = m_bytes->size();
        const uint64_t avail = m_pos < size ? size - m_pos : 0;
        const ULONG n = static_cast<ULONG>(avail < cb ? avail : cb);
        if (n > 0)
            std::memcpy(pv, m_bytes->data() + m_pos, n);
        m_pos += n;
        if (pcbRead != nullptr)
            *pcbRead = n;
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr)
            *pcbWritten = 0;
        if (pv == nullptr && cb > 0)
            return STG_E_INVALIDPOINTER;
        if (cb == 0)
            return S_OK;
        const uint64_t end = m_pos + cb;
        if (end > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        if (end > m_bytes->size() && !Resize(end))
            return STG_E_MEDIUMFULL;
        std::memcpy(m_bytes->data() + m_pos, pv, cb);
        m_pos = end;
        if (pcbWritten != nullptr)
            *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        int64_t base = 0;
        switch (dwOrigin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<int64_t>(m_pos);
            break;
        case STREAM_SEEK_END:
            base = static_cast<int64_t>(m_bytes->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        const int64_t move = dlibMove.QuadPart;
        // Both terms are far below 2^63 in magnitude only when the move is; check before adding.
        if ((move < 0 && -(move + 1) >= base) || (move > 0 && move > INT64_MAX - base))
            return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<uint64_t>(base + move);
        if (plibNewPosition != nullptr)
            plibNewPosition->QuadPart = m_pos;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
        if (libNewSize.QuadPart > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        return Resize(libNewSize.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead != nullptr)
            pcbRead->QuadPart = 0;
        if (pcbWritten != nullptr)
            pcbWritten->QuadPart = 0;
        if (pstm == nullptr)
            return STG_E_INVALIDPOINTER;
        const uint64_t size = m_bytes->size();
        const uint64_t avail = m_pos < size ? size - m_pos : 0;
        const uint64_t n = avail < cb.QuadPart ? avail : cb.QuadPart;
        // Copied out first: the target may be a clone sharing these bytes.
        std::vector<BYTE> chunk;
        try {
            chunk.assign(m_bytes->begin() + static_cast<ptrdiff_t>(m_pos),
                         m_bytes->begin() + static_cast<ptrdiff_t>(m_pos + n));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        m_pos += n;
        if (pcbRead != nullptr)
            pcbRead->QuadPart = n;
        ULONG written = 0;
        const HRESULT hr = pstm->Write(chunk.data(), static_cast<ULONG>(n), &written);
        if (pcbWritten != nullptr)
            pcbWritten->QuadPart = written;
        return hr;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    // The stream has no name, whatever the flag asks.
    HRESULT Stat(STATSTG* pstatstg, DWORD /*grfStatFlag*/) override {
        if (pstatstg == nullptr)
            return STG_E_INVALIDPOINTER;
        std::memset(pstatstg, 0, sizeof(STATSTG));
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = m_bytes->size();
        pstatstg->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override {
        if (ppstm == nullptr)
            return STG_E_INVALIDPOINTER;
        auto* clone = new (std::nothrow) CMemoryStream(m_bytes);
        *ppstm = clone;
        if (clone == nullptr)
            return E_OUTOFMEMORY;
        clone->m_pos = m_pos;
        return S_OK;
    }

private:
    ~CMemoryStream() override = default;

    bool Resize(uint64_t size) {
        try {
            m_bytes->resize(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    ULONG m_refs = 1;
    std::shared_ptr<std::vector<BYTE>> m_bytes;
    uint64_t m_pos = 0;
};

HRESULT NewStream(IStream** ppstm) {
    try {
        auto bytes = std::make_shared<std::vector<BYTE>>();
        *ppstm = new CMemoryStream(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

// The stream owns its own memory, so the delete flag has nothing to say.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL /*fDeleteOnRelease*/, IStream** ppstm) {
    if (ppstm == nullptr)
        return E_INVALIDARG;
    *ppstm = nullptr;
    if (hGlobal != nullptr)
        return E_NOTIMPL;
    return NewStream(ppstm);
}

HRESULT CreateMemoryStream(const void* data, size_t size, IStream** ppstm) {
    if (ppstm == nullptr || (data == nullptr && size > 0))
        return E_INVALIDARG;
    *ppstm = nullptr;
    if (size > kMaxStreamSize)
        return E_OUTOFMEMORY;
    IStream* stream = nullptr;
    HRESULT hr = NewStream(&stream);
    if (FAILED(hr))
        return hr;
    if (size > 0)
        hr = stream->Write(data, static_cast<ULONG>(size), nullptr);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (SUCCEEDED(hr))
        hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) {
        stream->Release();
        return hr;
    }
    *ppstm = stream;
    return S_OK;
}

HRESULT GetStreamBytes(IStream* stream, std::vector<BYTE>* bytes) {
    if (stream == nullptr || bytes == nullptr)
        return E_INVALIDARG;
    STATSTG st;
    HRESULT hr = stream->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    if (st.cbSize.QuadPart > kMaxStreamSize)
        return E_OUTOFMEMORY;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER saved;
    hr = stream->Seek(zero, STREAM_SEEK_CUR, &saved);
    if (FAILED(hr))
        return hr;
    try {
        bytes->assign(static_cast<size_t>(st.cbSize.QuadPart), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (SUCCEEDED(hr) && !bytes->empty())
        hr = stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &got);
    if (SUCCEEDED(hr))
        bytes->resize(got);
    LARGE_INTEGER back;
    back.QuadPart = static_cast<LONGLONG>(saved.QuadPart);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return SUCCEEDED(hr) ? S_OK : hr;
}
