// Line writers of the XML documents: each line is composed as UTF-16, converted to UTF-8 and
// handed to the stream's Write. Every line written here ends with CR LF; the tag names are the
// caller's fixed names and are written as they stand.
//
// A line that cannot be converted for lack of memory is left out; so that a document with a gap
// never passes for a whole one, WriteUtf8 then leaves the write error 4 in the stream owner's
// last-error word, as a failed stream write does.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "platform/atl/FormatW.h"
#include "vellmark/WinTypes.h"

class CRedIO;

// Writes the text as UTF-8, without a NUL. false (nothing written, error 4 left) when the
// conversion buffer cannot be had.
bool WriteUtf8(CRedIO* stream, std::u16string_view text);
// Leaves the write error 4 for a line that could not be composed; returns false.
bool WriteUtf8Failed(CRedIO* stream);
// Composes a line with the wide formatter (%s takes a UTF-16 string) and writes it.
template <class... Args>
bool WriteUtf8Format(CRedIO* stream, const char16_t* format, const Args&... args) {
    std::u16string line;
    try {
        line = FormatW(format, args...);
    } catch (const std::bad_alloc&) {
        return WriteUtf8Failed(stream);
    }
    return WriteUtf8(stream, line);
}

// Replaces the characters special in XML text: & < > " ' by their entities, and doubles each
// backslash (the reader takes a backslash as the escape of the character after it). A unit that
// XML 1.0 cannot carry (a control other than TAB, LF and CR, U+FFFE, U+FFFF, a lone surrogate)
// becomes a backslash, u and four hexadecimal digits, which the reader turns back into the unit:
// written raw, one such unit would make the whole document unreadable to every XML parser.
void EscapeXml(std::u16string& text);

// "<tag>value</tag>\r\n" with the value escaped; a null value is the empty text.
void WriteXmlText(CRedIO* stream, const char16_t* tag, const char16_t* value);
void WriteXmlText(CRedIO* stream, const char16_t* tag, std::u16string_view value);
// "%d"
void WriteXmlInt(CRedIO* stream, const char16_t* tag, int32_t value);
// "%4.4f"
void WriteXmlDouble(CRedIO* stream, const char16_t* tag, double value);
// "#RRGGBB" from a colour with red in the low byte; bits 24 to 31 are not written.
void WriteXmlColor(CRedIO* stream, const char16_t* tag, COLORREF color);
// "0x%X"
void WriteXmlHex(CRedIO* stream, const char16_t* tag, uint32_t value);
// "true" when the value is nonzero, else "false".
void WriteXmlBool(CRedIO* stream, const char16_t* tag, int32_t value);
