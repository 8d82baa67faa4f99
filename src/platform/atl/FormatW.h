// printf-style formatting of UTF-16 text, the same in every process locale.
//
// Conversions: %d %i %u %o %x %X %c %s %f %F %e %E %g %G %p %%, with the flags - + space 0 #,
// a width and a precision (digits or *), and the length modifiers hh h l ll L I64 I32 z j t w.
// As in Windows' wide printf, %s (and %ls, %ws) takes a wide string (const char16_t*) and %S
// (and %hs) a narrow UTF-8 one; %c takes a wide character, %C a narrow one. LONG is 32 bits on
// this platform, so %ld and %lu take 32-bit values; %lld and %I64d take 64-bit ones. Reals are
// written with "." as the decimal point whatever the locale. A null string prints "(null)". %n
// is not supported: it consumes its argument and writes nothing.
#pragma once

#include <cstdarg>
#include <string>

std::u16string FormatW(const char16_t* fmt, ...);
std::u16string FormatWV(const char16_t* fmt, va_list args);
// Appends to out instead of making a new string.
void AppendFormatWV(std::u16string& out, const char16_t* fmt, va_list args);
