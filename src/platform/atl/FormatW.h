// printf-style formatting of UTF-16 text, the same in every process locale.
//
// Conversions: %d %i %u %o %x %X %c %s %f %F %e %E %g %G %p %%, with the flags - + space 0 #,
// a width and a precision (digits or *), and the length modifiers hh h l ll L I64 I32 z j t w.
// As in Windows' wide printf, %s (and %ls, %ws) takes a wide string (const char16_t*) and %S
// (and %hs) a narrow UTF-8 one; %c takes a wide character, %C a narrow one. LONG is 32 bits on
// this platform, so %ld and %lu take 32-bit values; %lld and %I64d take 64-bit ones. Reals are
// written with "." as the decimal point whatever the locale. A null string prints "(null)". %n
// is not supported: it consumes its argument and writes nothing.
//
// FormatW and CStringW::Format check their arguments when they are compiled: numbers, enums and
// pointers pass as they are; the string classes (CStringW, CComBSTR, std::u16string) pass as
// their const char16_t* text, so handing one to %s works as it does in the string class this
// one stands in for; any other class (a VARIANT, say) does not compile instead of printing
// garbage.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

// What a variadic argument becomes. Class types that may be formatted add an overload
// (found by argument-dependent lookup) that yields their text.
template <class T>
requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
         std::is_null_pointer_v<T>) T FormatArg(T value) {
    return value;
}
inline const char16_t* FormatArg(const std::u16string& text) {
    return text.c_str();
}

// The unchecked C-variadic form behind FormatW.
std::u16string FormatWRaw(const char16_t* fmt, ...);

template <class... Args> std::u16string FormatW(const char16_t* fmt, const Args&... args) {
    return FormatWRaw(fmt, FormatArg(args)...);
}

std::u16string FormatWV(const char16_t* fmt, va_list args);
// Appends to out instead of making a new string.
void AppendFormatWV(std::u16string& out, const char16_t* fmt, va_list args);
