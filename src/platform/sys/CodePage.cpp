#include "platform/sys/CodePage.h"
#include "platform/atl/Utf.h"
#include "platform/sys/LastError.h"

#include <cstring>
#include <string>

namespace {

bool IsUtf8CodePage(UINT cp) {
    return cp == CP_UTF8 || cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP;
}

template <class Char> size_t TextLength(const Char* p) {
    size_t n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}

// Copies a converted text into the caller's buffer by Windows' rules.
template <class Char> int Deliver(const std::basic_string<Char>& out, Char* dst, int capacity) {
    if (out.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int needed = static_cast<int>(out.size());
    if (capacity == 0)
        return needed;
    if (needed > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(Char));
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!IsUtf8CodePage(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 ||
        cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n =
        cbMultiByte == -1 ? TextLength(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const std::string_view in(lpMultiByteStr, n);
    if ((dwFlags & MB_ERR_INVALID_CHARS) != 0 && !IsValidUtf8(in)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(Utf8ToUtf16(in), lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
    (void)lpDefaultChar;
    if (!IsUtf8CodePage(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 ||
        cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpUsedDefaultChar != nullptr)
        *lpUsedDefaultChar = FALSE;
    const size_t n =
        cchWideChar == -1 ? TextLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    const std::u16string_view in(lpWideCharStr, n);
    if ((dwFlags & WC_ERR_INVALID_CHARS) != 0 && !IsValidUtf16(in)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(Utf16ToUtf8(in), lpMultiByteStr, cbMultiByte);
}
