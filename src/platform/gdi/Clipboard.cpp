#include "platform/gdi/Clipboard.h"

#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/GlobalMemory.h"
#include "platform/sys/LastError.h"

#include <map>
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

namespace {

void FreeData(UINT format, HANDLE data) {
    switch (format) {
    case CF_ENHMETAFILE:
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data));
        break;
    case CF_BITMAP:
    case CF_PALETTE:
        DeleteObject(data);
        break;
    default:
        GlobalFree(data);
        break;
    }
}

class ClipboardStore {
public:
    static ClipboardStore& Get() {
        static ClipboardStore store;
        return store;
    }

    BOOL Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open)
            return FALSE;
        m_open = true;
        return TRUE;
    }
    BOOL Close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return FALSE;
        m_open = false;
        return TRUE;
    }
    BOOL Empty() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return FALSE;
        Clear();
        return TRUE;
    }
    HANDLE Set(UINT format, HANDLE data) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open || data == nullptr || format == 0)
            return nullptr;
        auto it = m_data.find(format);
        if (it != m_data.end()) {
            if (it->second != data)
                FreeData(format, it->second);
            it->second = data;
        } else {
            m_data.emplace(format, data);
        }
        return data;
    }
    HANDLE Find(UINT format) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return nullptr;
        auto it = m_data.find(format);
        return it != m_data.end() ? it->second : nullptr;
    }
    BOOL Available(UINT format) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data.count(format) != 0 ? TRUE : FALSE;
    }

private:
    void Clear() {
        for (const auto& [format, data] : m_data)
            FreeData(format, data);
        m_data.clear();
    }
    std::mutex m_mutex;
    bool m_open = false;
    std::map<UINT, HANDLE> m_data;
};

} // namespace

BOOL OpenClipboard(HWND /*hWndNewOwner*/) {
    return ClipboardStore::Get().Open();
}

BOOL CloseClipboard() {
    return ClipboardStore::Get().Close();
}

BOOL EmptyClipboard() {
    return ClipboardStore::Get().Empty();
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    return ClipboardStore::Get().Set(uFormat, hMem);
}

HANDLE GetClipboardData(UINT uFormat) {
    return ClipboardStore::Get().Find(uFormat);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return ClipboardStore::Get().Available(format);
}
