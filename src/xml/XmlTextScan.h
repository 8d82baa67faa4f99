// Scanners over UTF-16 text for the XML parser. Every scanner takes the end of the text as well as
// the position, so that a text cut anywhere is never read past its last character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True for the characters the parser skips between tokens: U+0009 to U+000D and U+0020.
constexpr bool XmlIsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// True for a UTF-16 unit that XML 1.0 text cannot hold as it stands: the C0 controls other than
// TAB, LF and CR, U+FFFE and U+FFFF. Surrogates are not among them: a pair is one character; a
// lone surrogate the writer escapes as well (see XmlCodedUnitLength).
constexpr bool XmlCannotCarry(char16_t c) {
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// The engine's writers put a unit that XML cannot hold as the escape character, the letter u and
// four upper-case hexadecimal digits (a vertical tab as backslash, u, 000B): plain ASCII that any
// XML parser takes, and that the escape removal below turns back into the unit. Only units the
// writers escape (those of XmlCannotCarry and surrogates) are decoded so; any other escaped u
// stays a u, as before.
constexpr size_t kXmlCodedUnitLength = 6;

// kXmlCodedUnitLength when [p, end) begins with the escape character and the coded form of such a
// unit, which is then stored in *unit; else 0.
size_t XmlCodedUnitLength(const char16_t* p, const char16_t* end, char16_t escape, char16_t* unit);

// True for the wide white-space class (the blanks and the other Unicode spaces), locale-free.
bool XmlIsWhiteSpace(char16_t c);

// The first unit of [p, end) that is c, or end.
const char16_t* XmlFindUnit(const char16_t* p, const char16_t* end, char16_t c);

// The first position at or after p that is not a blank (end when there is none); null for null.
const char16_t* XmlSkipBlanks(const char16_t* p, const char16_t* end);

// The first occurrence of c; an escape character makes the scan pass over the character after
// it. The end of the text when there is none; null only for a null position.
const char16_t* XmlFindChar(const char16_t* p, const char16_t* end, char16_t c, char16_t escape);

// The first character that is in set; an escape character is passed over but does not protect the
// character after it. The end of the text when there is none.
const char16_t* XmlFindAnyEscaped(const char16_t* p, const char16_t* end, std::u16string_view set,
                                  char16_t escape);

// The first character that is in set, or null when there is none.
const char16_t* XmlFindAny(const char16_t* p, const char16_t* end, std::u16string_view set);

// Compares the text at p with seq, letters A to Z folded to lower case; escape characters in the
// text are passed over. 0 when all of seq matched before the end of the text, else nonzero.
int XmlCompareNoCase(const char16_t* p, const char16_t* end, std::u16string_view seq,
                     char16_t escape);

// As XmlCompareNoCase, but gives the position just past the matched text, or null.
const char16_t* XmlMatchNoCase(const char16_t* p, const char16_t* end, std::u16string_view seq,
                               char16_t escape);

// The first position, not itself a passed-over escape character, where XmlCompareNoCase gives 0;
// the end of the text when there is none.
const char16_t* XmlFindText(const char16_t* p, const char16_t* end, std::u16string_view seq,
                            char16_t escape);

// The number of characters [start, end) keeps once escape characters are removed (a coded unit
// counts as one).
size_t XmlUnescapedLength(char16_t escape, const char16_t* start, const char16_t* end);

// Copies [start, end) with escape removal and a closing NUL; dest holds
// XmlUnescapedLength(...) + 1 characters. dest may be start itself: the copy never overtakes
// what it reads. Returns the position of the NUL written.
char16_t* XmlCopyUnescaped(char16_t* dest, char16_t escape, const char16_t* start,
                           const char16_t* end);

// Stores [start, end) into target: trimmed of white space when trim is set, with escape removal
// when escape is not 0. An empty range (or a null end) leaves target unchanged. Returns true when
// target was stored.
bool XmlSetString(const char16_t* start, const char16_t* end, std::u16string& target, bool trim,
                  char16_t escape);

// True when the text is empty or white space only.
bool XmlIsBlankText(std::u16string_view text);
