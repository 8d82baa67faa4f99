#include "platform/sys/CodePage.h"
#include "platform/atl/Utf.h"
#include "platform/sys/LastError.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsUtf8CodePage(UINT cp) {
    return cp == CP_UTF8 || cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP;
}

// The Windows code pages of 8-bit and double-byte text that older stored files name (by the
// character set of a font), converted through the C library's iconv.
bool IsWindowsCodePage(UINT cp) {
    static constexpr UINT kPages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                      1253, 1254, 1255, 1256, 1257, 1258, 1361};
    for (UINT page : kPages)
        if (page == cp)
            return true;
    return false;
}

// Converts with iconv; bytes that are not valid in the code page become U+FFFD one by one.
bool ConvertCodePage(UINT cp, std::string_view in, bool strict, std::u16string& out) {
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", cp);
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char16_t buffer[256];
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = reinterpret_cast<char*>(buffer);
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, (sizeof buffer - dstLeft) / sizeof(char16_t));
        if (r != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        if (strict) {
            ok = false;
            break;
        }
        // An invalid or cut sequence: one byte becomes one replacement character.
        out.push_back(u'\uFFFD');
        ++src;
        --srcLeft;
    }
    iconv_close(cd);
    return ok;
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
    if ((!IsUtf8CodePage(CodePage) && !IsWindowsCodePage(CodePage)) || lpMultiByteStr == nullptr ||
        cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n =
        cbMultiByte == -1 ? TextLength(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const std::string_view in(lpMultiByteStr, n);
    if (IsWindowsCodePage(CodePage)) {
        std::u16string out;
        if (!ConvertCodePage(CodePage, in, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return Deliver(out, lpWideCharStr, cchWideChar);
    }
    if ((dwFlags & MB_ERR_INVALID_CHARS) != 0 && !IsValidUtf8(in)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(Utf8ToUtf16(in), lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR /*lpDefaultChar*/,
                        BOOL* lpUsedDefaultChar) {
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
