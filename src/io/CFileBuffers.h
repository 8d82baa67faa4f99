// The buffers a local file is read ahead or written behind in. Each is allocated when first asked
// for, so that a file that fits in one buffer never takes the others; all stay until the owner
// goes.
#pragma once

#include <cstddef>
#include <memory>

#include "vellmark/ComTypes.h"

class CFileBuffers {
public:
    static constexpr int kCount = 3; // one being used, one being moved, one spare

    explicit CFileBuffers(DWORD size) : m_Size(size) {}

    // Allocates the first count buffers that are not there yet (std::bad_alloc when it cannot).
    void Ensure(int count) {
        for (int i = 0; i < count && i < kCount; ++i)
            if (!m_Buffers[i])
                m_Buffers[i].reset(
                    new BYTE[m_Size]); // left uninitialised: only bytes filled are read
    }
    // A buffer Ensure allocated.
    BYTE* At(int index) const { return m_Buffers[index].get(); }
    DWORD Size() const { return m_Size; }

private:
    DWORD m_Size;
    std::unique_ptr<BYTE[]> m_Buffers[kCount];
};
