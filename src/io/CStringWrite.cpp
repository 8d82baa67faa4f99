#include "io/CStringWrite.h"

#include <new>
#include <string_view>

#include "platform/atl/Utf.h"

BOOL CStringWrite::Write(const void* pBuffer, DWORD length) {
    if (length == 0)
        return 1;
    if (!pBuffer)
        return 0;
    try {
        const std::u16string text =
            Utf8ToUtf16(std::string_view(static_cast<const char*>(pBuffer), length));
        m_Text += std::u16string_view(text);
    } catch (const std::bad_alloc&) {
        // Text cut short must not pass for the whole document.
        if (m_pOwner)
            m_pOwner->m_LastError = static_cast<INT>(kErrWrite);
        return 0;
    }
    return 1;
}
