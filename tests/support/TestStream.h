// An in-memory IStream for tests, which can be told to fail: writes refused once a number of bytes
// has been taken, reads and writes handed over in small pieces.
#pragma once

#include <string>

#include "vellmark/ComTypes.h"

class TestStream : public IStream {
public:
    // Made with one reference, which the caller releases.
    static TestStream* Create(const std::string& content = std::string());

    std::string m_Data;
    uint64_t m_Position = 0;
    uint64_t m_WriteLimit = ~uint64_t(0); // writes past this many bytes of content fail
    ULONG m_MaxPiece = ~ULONG(0);         // at most this many bytes per Read or Write call
    ULONG m_References = 1;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    TestStream() = default;
    ~TestStream() override = default;
};
