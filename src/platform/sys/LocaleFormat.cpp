#include "platform/sys/LocaleFormat.h"

#include <cstdio>
#include <string>

namespace {

int Answer(const std::string& text, LPWSTR out, int capacity) {
    const int needed = static_cast<int>(text.size()) + 1;
    if (capacity == 0)
        return needed;
    if (out == nullptr || capacity < needed)
        return 0;
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    out[text.size()] = 0;
    return needed;
}

} // namespace

int GetDateFormatW(LCID /*Locale*/, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                   LPWSTR lpDateStr, int cchDate) {
    if (lpDate == nullptr || dwFlags != 0 || lpFormat != nullptr || cchDate < 0 ||
        lpDate->wMonth < 1 || lpDate->wMonth > 12 || lpDate->wDay < 1 || lpDate->wDay > 31)
        return 0;
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(lpDate->wMonth), unsigned(lpDate->wDay),
                  unsigned(lpDate->wYear));
    return Answer(text, lpDateStr, cchDate);
}

int GetTimeFormatW(LCID /*Locale*/, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                   LPWSTR lpTimeStr, int cchTime) {
    if (lpTime == nullptr || dwFlags != 0 || lpFormat != nullptr || cchTime < 0 ||
        lpTime->wHour > 23 || lpTime->wMinute > 59 || lpTime->wSecond > 59)
        return 0;
    const unsigned hour12 = lpTime->wHour % 12 == 0 ? 12u : unsigned(lpTime->wHour % 12);
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u %s", hour12, unsigned(lpTime->wMinute),
                  unsigned(lpTime->wSecond), lpTime->wHour < 12 ? "AM" : "PM");
    return Answer(text, lpTimeStr, cchTime);
}
