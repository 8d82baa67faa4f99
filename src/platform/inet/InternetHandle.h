// Owns one WinINet handle: it is closed when the owner goes, when the owner takes another one,
// or by Close. Reads like the handle it holds, so calls take it as they are.
#pragma once

#include "platform/inet/WinInet.h"

class InternetHandle {
public:
    InternetHandle() = default;
    ~InternetHandle() { Close(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;

    InternetHandle& operator=(HINTERNET handle) {
        if (handle != m_Handle) {
            Close();
            m_Handle = handle;
        }
        return *this;
    }
    operator HINTERNET() const { return m_Handle; }

    void Close() {
        if (m_Handle != nullptr)
            InternetCloseHandle(m_Handle);
        m_Handle = nullptr;
    }

private:
    HINTERNET m_Handle = nullptr;
};
