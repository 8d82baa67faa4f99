// The buffers a local file is read ahead or written behind in. The engine keeps one set from one
// load or save to the next: fresh megabytes for each would be faulted in, and handed back to the
// system, every time. Each buffer is allocated when first asked for, so that a file that fits in
// one never takes the others.
#pragma once

#include <memory>

#include "vellmark/WinTypes.h"

class FileBufferSet {
public:
    static constexpr int kCount = 3; // one being used, one being moved, one spare

    explicit FileBufferSet(DWORD size) : m_Size(size) {}

    // Allocates the first count buffers that are not there yet (std::bad_alloc when it cannot).
    void Ensure(int count) {
        for (int i = 0; i < count && i < kCount; ++i)
            if (!m_Buffers[i])
                m_Buffers[i].reset(
                    new BYTE[m_Size]); // left uninitialised: only bytes filled are read
    }
    // A buffer that Ensure allocated.
    BYTE* At(int index) const { return m_Buffers[index].get(); }
    DWORD Size() const { return m_Size; }

private:
    DWORD m_Size;
    std::unique_ptr<BYTE[]> m_Buffers[kCount];
};
