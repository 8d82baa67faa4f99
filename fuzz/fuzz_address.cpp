// Feeds arbitrary UTF-16 text to the address splitter, as it is when the parts point into the
// text, when they are copied into small buffers, and when the credentials are decoded: it must
// refuse or split without reading or writing outside the text and buffers, and every part it
// gives lies inside the address.
#include "platform/inet/WinInet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool Inside(const std::u16string& text, LPCWSTR part, DWORD length) {
    return part >= text.data() && part + length <= text.data() + text.size();
}

void Pointing(const std::u16string& text) {
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength =
        parts.dwPasswordLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts))
        return;
    Check(parts.dwHostNameLength > 0);
    Check(Inside(text, parts.lpszScheme, parts.dwSchemeLength));
    Check(Inside(text, parts.lpszHostName, parts.dwHostNameLength));
    Check(Inside(text, parts.lpszUserName, parts.dwUserNameLength));
    Check(Inside(text, parts.lpszPassword, parts.dwPasswordLength));
    Check(Inside(text, parts.lpszUrlPath, parts.dwUrlPathLength));
    Check(Inside(text, parts.lpszExtraInfo, parts.dwExtraInfoLength));
}

void Copying(const std::u16string& text, DWORD flags) {
    WCHAR host[16], user[8], password[8], path[16];
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 16;
    parts.lpszUserName = user;
    parts.dwUserNameLength = 8;
    parts.lpszPassword = password;
    parts.dwPasswordLength = 8;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 16;
    if (!InternetCrackUrlW(text.c_str(), 0, flags, &parts))
        return;
    Check(parts.dwHostNameLength < 16 && host[parts.dwHostNameLength] == 0);
    Check(parts.dwUserNameLength < 8 && user[parts.dwUserNameLength] == 0);
    Check(parts.dwPasswordLength < 8 && password[parts.dwPasswordLength] == 0);
    Check(parts.dwUrlPathLength < 16 && path[parts.dwUrlPathLength] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    Pointing(text);
    // The copying calls read up to the first NUL, as callers' texts end.
    const size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    Copying(text, 0);
    Copying(text, ICU_DECODE);
    return 0;
}
