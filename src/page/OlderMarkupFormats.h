// What the binary reader still accepts from files written by earlier versions of the engine:
// their version gates, 8-bit masked strings and text fields, the 344-byte older header, the old
// flat element types and the records of the comments file. Such files are read, never written.
#pragma once

#include "page/MaskedString.h"
#include "vellmark/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CRedIO;
class CRedFile;
struct MarkupHeaderInfo;

// Version gates of the older layouts (each "from" the value on).
constexpr uint16_t kOlderCommentsSizeVersion = 0x2751;  // comments file stores width and height
constexpr uint16_t kOlderHighlightVersion = 0x3000;     // "KvHighlight Redlines" accepted
constexpr uint16_t kOlderDataSizeVersion = 0x3290;      // 160-byte record with DataSize
constexpr uint16_t kOlderRecord224Version = 0x5000;     // 224-byte records, 100-byte names
constexpr uint16_t kOlderVantrellVersion = 0x5001;      // "Vantrell Redlines" accepted
constexpr uint16_t kOlderSubTypeVersion = 0x6000;       // Type and SubType stored
constexpr uint16_t kOlderMaskedVersion = 0x6300;        // masked 8-bit fields, handle, hyperlink
constexpr uint16_t kOlderFlagsVersion = 0x6400;         // Associated and Flags stored
constexpr uint16_t kOlderCreatedVersion = 0x6500;       // Created stamp stored
constexpr uint16_t kOlderRecord176Version = 0x7000;     // 176-byte record and the present items
constexpr uint16_t kOlderCompressedVersion = 0x7110;    // points and data as compressed blocks
constexpr uint16_t kOlderPerimeterTextVersion = 0x9000; // perimeter texts keep their line feeds

constexpr size_t kLegacyMarkupHeaderSize = 344;
constexpr size_t kOlderAuthorRecordSize = 392; // author record of files below 0x5000
constexpr size_t kCommentsAuthorRecordSize = 60;
constexpr size_t kCommentsRecordHeadSize = 20;
// A record below 0x5000 is followed by this many point pairs more than it uses.
constexpr uint32_t kOlderSurplusPairs = 4;
// The hyperlink of a record 0x6300 to 0x6FFF holds at most this many bytes.
constexpr uint32_t kOlderHyperlinkBytes = 4000;

// The format's 8-bit string mask: one constant, the same in every older file.
constexpr uint8_t kMarkupStringMask8 = 0xA7;

// XORs count bytes in place with the 8-bit mask.
void MaskText8(uint8_t* bytes, size_t count);

// The code page of the element texts of a font's character set (0: the system ANSI code page).
UINT CharsetToCodePage(uint8_t charSet);

// 8-bit text up to its first NUL (at most size bytes), converted with the code page.
std::u16string AnsiToWide(const uint8_t* bytes, size_t size, UINT codePage);

// Reads an 8-bit masked string into a fixed field of capacity units (NUL included), converted
// with the thread's ANSI code page; a longer text is read whole and cut. False when it did not
// arrive whole (the field then holds an empty text).
bool ReadMaskedAnsiString(CRedIO* stream, char16_t* field, size_t capacity);
template <size_t N> bool ReadMaskedAnsiString(CRedIO* stream, char16_t (&field)[N]) {
    return ReadMaskedAnsiString(stream, field, N);
}
template <size_t N> bool ReadMaskedAnsiString(CRedIO* stream, BoundedText<N>& field) {
    char16_t units[N];
    return KeepReadText(stream, field, units, N, ReadMaskedAnsiString(stream, units, N));
}
// The same into a heap string of any length (MetaData, CustomData).
bool ReadMaskedAnsiStringAlloc(CRedIO* stream, std::optional<std::u16string>& text);

// The fields of the older binary header that are read.
struct LegacyMarkupHeader {
    char FormatText[32] = {};
    uint16_t Version = 0;
    double Scale = 0.0;
    double OrigoX = 0.0;
    double OrigoY = 0.0;
    INT Height = 0;
    uint32_t SingleAuthor = 0;
    uint32_t AuthorCount = 0;
};
void ReadLegacyMarkupHeader(const uint8_t (&in)[kLegacyMarkupHeaderSize], LegacyMarkupHeader& h);
// The header as read, from an older header; the directions are the page's.
void TakeLegacyMarkupHeader(const LegacyMarkupHeader& h, INT directionX, INT directionY,
                            MarkupHeaderInfo& info);

// How an older header is taken.
enum class OlderFileKind {
    Markup,   // an accepted older markup file
    Comments, // the comments file
    Refused,  // an unknown text, the links file, or an accepted text below its version
};
// By the format text at the start of the first bytes (at least 32) and the version.
OlderFileKind ClassifyOlderFile(const uint8_t* bytes, uint16_t version);
// True when the bytes start with the comments file's text and its 0x1A byte.
bool IsCommentsText(const uint8_t* bytes);

// The Type and SubType an old flat type of records below 0x6000 becomes; an unknown type keeps
// its number and the subtype given.
struct FlatType {
    int16_t Type;
    int16_t SubType;
};
FlatType ConvertFlatType(int16_t oldType, int16_t subType);

// The author record of the comments file.
struct CommentsAuthorRecord {
    int16_t Layer = 0;
    uint32_t Color = 0;
    SYSTEMTIME Stamp = {};
    char16_t Name[100] = {};
};
void ReadCommentsAuthorRecord(const uint8_t (&in)[kCommentsAuthorRecordSize],
                              CommentsAuthorRecord& record);
