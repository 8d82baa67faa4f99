#include "page/OlderMarkupFormats.h"

#include "element/ElementType.h"
#include "element/LittleEndianBlock.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "platform/sys/CodePage.h"
#include "shared/FixedText.h"
#include "shared/MarkupHeaderInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct CharsetPage {
    uint8_t CharSet;
    UINT CodePage;
};
constexpr CharsetPage kCharsetPages[] = {
    {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
};

struct FlatTypeRow {
    int16_t Old;
    FlatType New;
};
constexpr FlatTypeRow kFlatTypes[] = {
    {1, {ELEMENT_POLYLINE, POLYLINE_DRAGGED}},
    {2, {ELEMENT_POLYLINE, POLYLINE_CLICKED}},
    {3, {ELEMENT_POLYLINE, POLYLINE_CURVE}},
    {4, {ELEMENT_SHAPE, SHAPE_RECTANGLE}},
    {5, {ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE}},
    {6, {ELEMENT_SHAPE, SHAPE_ELLIPSE}},
    {7, {ELEMENT_SHAPE, SHAPE_REVISION_CLOUD}},
    {8, {ELEMENT_LINE, LINE_ARROW}},
    {9, {ELEMENT_POLYLINE, POLYLINE_AREA}},
    {10, {ELEMENT_FRAME, 0}},
    {11, {ELEMENT_TEXT, TEXT_BOX}},
    {12, {ELEMENT_TEXT, TEXT_NOTE}},
    {13, {ELEMENT_NOTE, 0}},
    {14, {ELEMENT_PICTURE, 0}},
    {15, {ELEMENT_PICTURE, 1}},
    {16, {ELEMENT_LINE, LINE_DIMENSION_ALIGNED}},
};

struct FormatTextRow {
    const char* Text;
    size_t Length; // bytes compared, NUL (or 0x1A) included
    uint16_t MinVersion;
    OlderFileKind Kind;
};
constexpr char kCommentsText[] = "KvHighlight Comments\x1A";
constexpr FormatTextRow kFormatTexts[] = {
    {"Vantrell Redlines", 18, kOlderVantrellVersion, OlderFileKind::Markup},
    {"KvHighlight Redlines", 21, kOlderHighlightVersion, OlderFileKind::Markup},
    {kCommentsText, 21, 0, OlderFileKind::Comments},
};

} // namespace

void MaskText8(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(bytes[i] ^ kMarkupStringMask8);
}

UINT CharsetToCodePage(uint8_t charSet) {
    for (const CharsetPage& row : kCharsetPages)
        if (row.CharSet == charSet)
            return row.CodePage;
    return CP_ACP;
}

std::u16string AnsiToWide(const uint8_t* bytes, size_t size, UINT codePage) {
    const size_t length = std::find(bytes, bytes + size, uint8_t(0)) - bytes;
    if (length == 0 || length > 0x7FFFFFFF)
        return std::u16string();
    const auto* text = reinterpret_cast<LPCSTR>(bytes);
    const int n = static_cast<int>(length);
    int units = MultiByteToWideChar(codePage, 0, text, n, nullptr, 0);
    if (units <= 0 && codePage != CP_THREAD_ACP)
        return AnsiToWide(bytes, length, CP_THREAD_ACP); // a code page not known here
    if (units <= 0)
        return std::u16string();
    std::u16string out(static_cast<size_t>(units), u'\0');
    units = MultiByteToWideChar(codePage, 0, text, n, out.data(), units);
    out.resize(static_cast<size_t>(std::max(units, 0)));
    return out;
}

namespace {

// The unmasked bytes of one 8-bit masked string; false when they did not arrive.
bool ReadMaskedAnsiBytes(CRedIO* stream, std::vector<uint8_t>& bytes) {
    uint32_t count = 0;
    if (!ReadU32(stream, count) || !ReadVector(stream, count, bytes))
        return false;
    MaskText8(bytes.data(), bytes.size());
    return true;
}

} // namespace

bool ReadMaskedAnsiString(CRedIO* stream, char16_t* field, size_t capacity) {
    if (capacity == 0)
        return false;
    field[0] = 0;
    std::vector<uint8_t> bytes;
    if (!ReadMaskedAnsiBytes(stream, bytes))
        return false;
    CopyFixedText(field, capacity, AnsiToWide(bytes.data(), bytes.size(), CP_THREAD_ACP));
    return true;
}

bool ReadMaskedAnsiStringAlloc(CRedIO* stream, std::optional<std::u16string>& text) {
    text.reset();
    std::vector<uint8_t> bytes;
    if (!ReadMaskedAnsiBytes(stream, bytes))
        return false;
    try {
        text.emplace(AnsiToWide(bytes.data(), bytes.size(), CP_THREAD_ACP));
    } catch (const std::bad_alloc&) {
        RefuseRecord(stream);
        return false;
    }
    return true;
}

void ReadLegacyMarkupHeader(const uint8_t (&in)[kLegacyMarkupHeaderSize], LegacyMarkupHeader& h) {
    std::memcpy(h.FormatText, in, sizeof h.FormatText);
    h.FormatText[sizeof h.FormatText - 1] = 0;
    h.Version = LittleEndianAt<uint16_t>(in, 32);
    h.Scale = LittleEndianAt<double>(in, 304);
    h.OrigoX = LittleEndianAt<double>(in, 312);
    h.OrigoY = LittleEndianAt<double>(in, 320);
    h.Height = LittleEndianAt<int32_t>(in, 332);
    h.SingleAuthor = LittleEndianAt<uint32_t>(in, 336);
    h.AuthorCount = LittleEndianAt<uint32_t>(in, 340);
}

bool IsCommentsText(const uint8_t* bytes) {
    return std::memcmp(bytes, kCommentsText, sizeof kCommentsText - 1) == 0;
}

OlderFileKind ClassifyOlderFile(const uint8_t* bytes, uint16_t version) {
    for (const FormatTextRow& row : kFormatTexts) {
        if (std::memcmp(bytes, row.Text, row.Length) != 0)
            continue;
        return version >= row.MinVersion ? row.Kind : OlderFileKind::Refused;
    }
    return OlderFileKind::Refused;
}

FlatType ConvertFlatType(int16_t oldType, int16_t subType) {
    for (const FlatTypeRow& row : kFlatTypes)
        if (row.Old == oldType)
            return row.New;
    return FlatType{oldType, subType};
}

void ReadCommentsAuthorRecord(const uint8_t (&in)[kCommentsAuthorRecordSize],
                              CommentsAuthorRecord& record) {
    record.Layer = LittleEndianAt<int16_t>(in, 6);
    record.Color = LittleEndianAt<uint32_t>(in, 8);
    record.Stamp = SYSTEMTIME{};
    record.Stamp.wYear = LittleEndianAt<uint16_t>(in, 12);
    record.Stamp.wMonth = LittleEndianAt<uint16_t>(in, 14);
    record.Stamp.wDay = LittleEndianAt<uint16_t>(in, 16);
    record.Stamp.wHour = LittleEndianAt<uint16_t>(in, 18);
    record.Stamp.wMinute = LittleEndianAt<uint16_t>(in, 20);
    CopyFixedText(record.Name, AnsiToWide(in + 22, kCommentsAuthorRecordSize - 22, CP_THREAD_ACP));
}

void TakeLegacyMarkupHeader(const LegacyMarkupHeader& h, INT directionX, INT directionY,
                            MarkupHeaderInfo& info) {
    info = MarkupHeaderInfo{};
    std::memcpy(info.FormatText, h.FormatText, sizeof info.FormatText);
    info.Version = h.Version;
    info.SingleAuthor = h.SingleAuthor;
    // A count that does not fit a signed word announces no blocks.
    info.AuthorCount = h.AuthorCount > uint32_t(INT32_MAX) ? 0 : static_cast<INT>(h.AuthorCount);
    info.DirectionX = directionX;
    info.DirectionY = directionY;
    info.Scale = h.Scale;
    info.OrigoX = h.OrigoX;
    info.OrigoY = h.OrigoY;
    info.Height = h.Height;
}
