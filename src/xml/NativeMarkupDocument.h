// The native XML markup document of a page: the declaration, the root "VantrellMarkup", the
// "Header" with the page geometry, then "Users" with one "User" block per author holding its
// "Time" line and its "Entities" (the element records). The page and its authors drive these
// routines; what is here knows the document's lines and how its header and text are read.
#pragma once

#include <cstdint>
#include <string>

#include "shared/MarkupHeaderInfo.h"
#include "vellmark/WinTypes.h"

class CRedIO;
class XmlNode;

constexpr uint32_t kNativeXmlFileVersion = 0xB500;
// The first letter of the "R360" dialect's FileVersion text; the hexadecimal version follows it.
constexpr char16_t kR360VersionLetter = u'R';

// The page values the header carries.
struct NativeHeaderValues {
    double Scale = 0.0;
    double OrigoX = 0.0;
    double OrigoY = 0.0;
    double MediaMinX = 0.0;
    double MediaMaxX = 0.0;
    double MediaMinY = 0.0;
    double MediaMaxY = 0.0;
    double MediaMinZ = 0.0;
    double MediaMaxZ = 0.0;
    INT DirectionX = 0;
    INT DirectionY = 0;
};

// Declaration, root, the whole "Header" and the "Users" start tag with the author count.
void WriteNativeDocumentStart(CRedIO* stream, const NativeHeaderValues& header, int userCount);
// "<User name='...'>" with the name escaped.
void WriteNativeUserStart(CRedIO* stream, const char16_t* name);
// The author's "Time" line (no line end: "Entities" follows on the same line) and the
// "Entities" start tag.
void WriteNativeUserTime(CRedIO* stream, const SYSTEMTIME& time);
void WriteNativeEntitiesStart(CRedIO* stream, int count);
void WriteNativeEntitiesEnd(CRedIO* stream);
void WriteNativeUserEnd(CRedIO* stream);
// "</Users>" and the end of the root.
void WriteNativeDocumentEnd(CRedIO* stream);

// What the header tells beyond the page values.
struct NativeHeaderDialect {
    bool IsR360 = false;      // FileVersion began with the dialect's letter
    uint32_t R360Version = 0; // the hexadecimal number after the letter
    int FormatCode = 0;       // Format: "pdfjs" 1, "vector" 2, "image" 3, else 0
};

// Reads the children of "Header" into a cleared header record; names compare without regard
// to letter case.
void ReadNativeHeader(const XmlNode& header, MarkupHeaderInfo& info, NativeHeaderDialect& dialect);

// How a markup file reads as text.
enum XmlFileText : int {
    XML_FILE_UNREADABLE = 0, // could not be opened or read
    XML_FILE_NOT_TEXT = 1,   // holds a control character other than TAB, LF and CR
    XML_FILE_TEXT = 2,
};

// Reads a file as the text reader of the markup files takes it: UTF-8 unless a byte-order mark
// says UTF-8 or UTF-16 little-endian (the mark is dropped), CR LF as LF.
XmlFileText ReadXmlFileText(LPCWSTR path, std::u16string& text);
