// Owns one file handle (INVALID_HANDLE_VALUE when none): it is closed when the owner goes, when
// the owner takes another one, or by Close, which answers what CloseHandle answered. Reads like
// the handle it holds, so calls take it as they are.
#pragma once

#include "platform/sys/Files.h"

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    FileHandle& operator=(HANDLE handle) {
        if (handle != m_Handle) {
            Close();
            m_Handle = handle;
        }
        return *this;
    }
    operator HANDLE() const { return m_Handle; }

    // TRUE also when nothing was open.
    BOOL Close() {
        if (m_Handle == INVALID_HANDLE_VALUE)
            return TRUE;
        const BOOL closed = CloseHandle(m_Handle);
        m_Handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_Handle = INVALID_HANDLE_VALUE;
};
