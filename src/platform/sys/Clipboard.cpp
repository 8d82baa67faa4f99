#include "platform/sys/Clipboard.h"

#include "platform/sys/LastError.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// ---- Registered format names ----

constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr UINT kLastRegisteredFormat = 0xFFFF;
constexpr size_t kMaxFormatNameLength = 255;

char16_t FoldCase(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

class FormatNames {
public:
    UINT Register(const std::u16string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_names.size(); ++i)
            if (SameName(m_names[i], name))
                return kFirstRegisteredFormat + UINT(i);
        if (m_names.size() > kLastRegisteredFormat - kFirstRegisteredFormat)
            return 0;
        m_names.push_back(name);
        return kFirstRegisteredFormat + UINT(m_names.size() - 1);
    }

private:
    std::mutex m_mutex;
    std::vector<std::u16string> m_names; // index = identifier - 0xC000
};

FormatNames& Formats() {
    static FormatNames names;
    return names;
}

} // namespace

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
    if (lpszFormat == nullptr || *lpszFormat == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name;
    for (LPCWSTR p = lpszFormat; *p != 0; ++p) {
        if (name.size() == kMaxFormatNameLength) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        name.push_back(*p);
    }
    return Formats().Register(name);
}

// ---- Clipboard data ----
// The store of clipboard data (open, empty, set and get by format) joins here.
