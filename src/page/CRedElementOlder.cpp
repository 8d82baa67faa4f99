// Element records of older binary markup files and of the comments file. They are read into the
// present element model and written back, when the page is saved, in the present layout.
#include "element/CRedElement.h"

#include "element/ElementPage.h"
#include "element/LittleEndianBlock.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "page/CompressedBlock.h"
#include "page/MaskedString.h"
#include "page/OlderMarkupFormats.h"
#include "platform/sys/CodePage.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "shared/MarkupHeaderInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Decodes element records from fixed little-endian offsets into the element's fields.
// ReadOlderRecord picks one of two layouts by version and then converts old flat types;
// ReadRecordHead176, ReadOlderText and ReadOlderPoints read a third layout in separate steps;
// ReadLegacy builds elements of the comments file from a table of kinds. Variable parts follow a
// head in a fixed order, so each must be consumed in full, even when its content is dropped, or
// the next read starts at the wrong place. The font has to be decoded before the text, because its
// character set selects the code page.
constexpr size_t kLogFontAFaceOffset = 28;
constexpr size_t kFaceBytes = 32;

// A LOGFONTA as stored: five 32-bit numbers, eight bytes, the 32-byte 8-bit face name.
void ReadLogFontA(const uint8_t* at, LOGFONTW& font) {
    font.lfHeight = LittleEndianAt<int32_t>(at, 0);
    font.lfWidth = LittleEndianAt<int32_t>(at, 4);
    font.lfEscapement = LittleEndianAt<int32_t>(at, 8);
    font.lfOrientation = LittleEndianAt<int32_t>(at, 12);
    font.lfWeight = LittleEndianAt<int32_t>(at, 16);
    font.lfItalic = at[20];
    font.lfUnderline = at[21];
    font.lfStrikeOut = at[22];
    font.lfCharSet = at[23];
    font.lfOutPrecision = at[24];
    font.lfClipPrecision = at[25];
    font.lfQuality = at[26];
    font.lfPitchAndFamily = at[27];
    // The record takes 28 + 32 = 60 bytes. Where the face name is stored masked, the caller must
    // unmask it first, since the conversion expects plain 8-bit characters.
    CopyFixedText(font.lfFaceName, AnsiToWide(at + kLogFontAFaceOffset, kFaceBytes, CP_THREAD_ACP));
}

Point3D PointAt(const uint8_t* at) {
    return Point3D{LittleEndianAt<double>(at, 0), LittleEndianAt<double>(at, 8),
                   LittleEndianAt<double>(at, 16)};
}

// Rotation of old records from the font's escapement (tenths of a degree, counterclockwise).
void RotationFromEscapement(CRedElement& e) {
    if (e.Font.lfEscapement == 0)
        return;
    // An escapement of 900 gives 360 - 90 = 270, and -900 gives 450 % 360 = 90. Values above 3600
    // make the remainder negative, so 4000 gives -40 and then 320.
    int angle = (360 - e.Font.lfEscapement / 10) % 360;
    if (angle < 0)
        angle += 360;
    e.Rotation = static_cast<int16_t>(angle);
    // Cleared so that the angle is held in Rotation alone; a second call then changes nothing.
    e.Font.lfEscapement = 0;
}

// An 8-bit text converted by the font's character set; its length counts the NUL.
bool TakeAnsiText(CRedElement& e, const std::vector<uint8_t>& bytes) {
    // Font.lfCharSet must already come from the record, as it decides how the bytes are read.
    return e.SetText(AnsiToWide(bytes.data(), bytes.size(), CharsetToCodePage(e.Font.lfCharSet)),
                     true);
}

bool IsDwfPage(const CRedElement& e) {
    const CRedFile* page = e.Parent != nullptr ? e.Parent->m_pFile : nullptr;
    return page != nullptr && page->FilterIs(u"KvFilterDWF");
}

// What old flat types of records below 0x5000 take from the record's rectangles and escapement.
struct FlatTypeShape {
    int16_t OldType;
    bool Rotate;
    bool BoxFromA;
    bool OnePointFromB;
};
// BoxFromA replaces the box, which was first filled from the second rectangle, and OnePointFromB
// replaces the points with that rectangle's first corner. Types without a row keep what the record
// reader stored.
constexpr FlatTypeShape kFlatTypeShapes[] = {
    {4, true, true, false},  {5, true, true, false},   {6, true, true, false},
    {7, true, true, false},  {14, true, true, false},  {15, true, true, false},
    {10, false, true, true}, {11, true, false, false},
};
constexpr int16_t kOldTypeArrow = 8;
constexpr int16_t kOldTypeDimension = 16;
constexpr int16_t kOldTypeText = 11;

// A record below 0x5000: 152 bytes, or 160 with the picture data size.
constexpr size_t kRecord152 = 152;
constexpr size_t kRecord160 = 160;
constexpr size_t kRecord224 = 224;
constexpr size_t kRecord176 = 176;
// Two names of 25 bytes take 50, and the type follows at offset 52.
constexpr size_t kRecordNameBytes = 25;

// The digits and the minus sign are ASCII, so each char widens to the same UTF-16 unit.
std::u16string DecimalText(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Marks the record as refused and hands the condition back, so a reader can test a value and leave
// in one statement.
bool RefuseIf(CRedIO* stream, bool bad) {
    if (bad)
        RefuseRecord(stream);
    return bad;
}

// After the head come the point pairs, the text and the picture data, in that order.
bool ReadRecordBelow5000(CRedElement& e, CRedIO* stream, uint16_t version) {
    const size_t size = version < kOlderDataSizeVersion ? kRecord152 : kRecord160;
    // Sized for the longer form; the shorter one fills only the first 152 bytes, and the data size
    // then counts as 0.
    uint8_t rec[kRecord160] = {};
    if (!ReadBytes(stream, rec, size))
        return false;
    e.Version = version;
    e.Type = LittleEndianAt<int16_t>(rec, 0);
    e.Alternative = LittleEndianAt<int16_t>(rec, 4);
    e.Color = LittleEndianAt<uint32_t>(rec, 8);
    e.Layer = LittleEndianAt<int16_t>(rec, 12);
    e.Marker = LittleEndianAt<int32_t>(rec, 16) != 0 ? 1 : 0;
    e.On = 1;
    e.Width = LittleEndianAt<int32_t>(rec, 20);
    ReadLogFontA(rec + 24, e.Font);
    // In a LOGFONT a negative height means character height and a positive one cell height; the
    // old value is taken as a character height whatever its sign.
    if (e.Font.lfHeight > 0)
        e.Font.lfHeight = -e.Font.lfHeight;
    e.Font.lfWidth = 0;
    // Page numbers are stored from 0. Page 0 takes the name of the current page, and a stored 3
    // becomes the view "4". The sum is made in 64 bits so that the largest number does not
    // overflow.
    const int32_t pageNumber = LittleEndianAt<int32_t>(rec, 84);
    int32_t a[4];
    int32_t b[4];
    for (size_t i = 0; i < 4; ++i) {
        a[i] = LittleEndianAt<int32_t>(rec, 88 + 4 * i);
        b[i] = LittleEndianAt<int32_t>(rec, 104 + 4 * i);
    }
    const int32_t pointCount = LittleEndianAt<int32_t>(rec, 136);
    const int32_t textLength = LittleEndianAt<int32_t>(rec, 144);
    const int32_t dataSize = size == kRecord160 ? LittleEndianAt<int32_t>(rec, 152) : 0;
    // Negative counts must be refused before the casts below, where -1 would turn into an enormous
    // size.
    if (RefuseIf(stream, pointCount < 0 || textLength < 0 || dataSize < 0))
        return false;
    e.Box[0] = Point3D{double(b[0]), double(b[1]), 0.0};
    e.Box[1] = Point3D{double(b[2]), double(b[3]), 0.0};
    CopyFixedText(e.Layout, e.Page != nullptr ? e.Page->GetLayoutName() : u"");
    if (pageNumber == 0)
        CopyFixedText(e.View, e.Page != nullptr ? e.Page->GetPageName() : u"");
    else
        CopyFixedText(e.View, DecimalText(int64_t(pageNumber) + 1));

    std::vector<int32_t> pairs;
    // The stream holds more pairs than the count says. They are read to keep the position right,
    // and the loop below leaves them out.
    if (!ReadVector(stream, (uint64_t(pointCount) + kOlderSurplusPairs) * 2, pairs))
        return false;
    std::vector<Point3D> points(static_cast<size_t>(pointCount));
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = Point3D{double(pairs[2 * i]), double(pairs[2 * i + 1]), 0.0};
    std::vector<uint8_t> text;
    // The stored text is four bytes longer than its length field says.
    if (!ReadVector(stream, uint64_t(textLength) + 4, text))
        return false;
    std::vector<uint8_t> data;
    if (!ReadVector(stream, uint64_t(dataSize), data) ||
        !e.TakeAttached(&CRedElement::Attachments::Data, std::move(data)))
        return false;
    e.DataSize = static_cast<uint32_t>(dataSize);
    if (RefuseIf(stream, !e.SetPoints(points) || !TakeAnsiText(e, text)))
        return false;

    // Old arrows with an alternative above 3 are dimensions, so 5 becomes alternative 1. Neither
    // type has a row in the table below, which is why the rotation is taken here.
    if (e.Type == kOldTypeArrow && e.Alternative > 3) {
        e.Type = kOldTypeDimension;
        e.Alternative = static_cast<int16_t>(e.Alternative - 4);
        RotationFromEscapement(e);
    }
    for (const FlatTypeShape& shape : kFlatTypeShapes) {
        if (shape.OldType != e.Type)
            continue;
        if (shape.Rotate)
            RotationFromEscapement(e);
        if (shape.OnePointFromB && !e.SetPoints({Point3D{double(b[0]), double(b[1]), 0.0}})) {
            RefuseRecord(stream);
            return false;
        }
        if (shape.BoxFromA) {
            e.Box[0] = Point3D{double(a[0]), double(a[1]), 0.0};
            e.Box[1] = Point3D{double(a[2]), double(a[3]), 0.0};
        }
    }
    return true;
}

// The later layout inserts the subtype at 54. That moves the alternative to 56 and everything from
// the marker on by four bytes, so the rotation goes from 72 to 76. The earlier layout has no
// subtype to read; ReadOlderRecord derives it from the flat type.
void TakeArrangement(CRedElement& e, const uint8_t* rec, uint16_t version) {
    if (version < kOlderSubTypeVersion) {
        e.Type = LittleEndianAt<int16_t>(rec, 52);
        e.Alternative = LittleEndianAt<int16_t>(rec, 54);
        e.Marker = LittleEndianAt<uint32_t>(rec, 56);
        e.On = LittleEndianAt<uint32_t>(rec, 60);
        e.Layer = LittleEndianAt<int16_t>(rec, 64);
        e.Color = LittleEndianAt<uint32_t>(rec, 68);
        e.Rotation = LittleEndianAt<int16_t>(rec, 72);
    } else {
        e.Type = LittleEndianAt<int16_t>(rec, 52);
        e.SubType = LittleEndianAt<int16_t>(rec, 54);
        e.Alternative = LittleEndianAt<int16_t>(rec, 56);
        e.Marker = LittleEndianAt<uint32_t>(rec, 60);
        e.On = LittleEndianAt<uint32_t>(rec, 64);
        e.Layer = LittleEndianAt<int16_t>(rec, 68);
        e.Color = LittleEndianAt<uint32_t>(rec, 72);
        e.Rotation = LittleEndianAt<int16_t>(rec, 76);
    }
}

// The hyperlink of records 0x6300 to 0x6FFF: n bytes of masked UTF-16. All n bytes are taken
// from the stream whatever n is, so that the record stays in step; the field keeps what fits.
bool ReadOlderHyperlink(CRedElement& e, CRedIO* stream) {
    uint32_t bytes = 0;
    if (!ReadU32(stream, bytes))
        return false;
    std::vector<char16_t> units;
    // An odd length leaves one byte over: 7 bytes are read as three units and one skipped byte.
    if (!ReadVector(stream, bytes / 2, units) || !SkipBytes(stream, bytes % 2))
        return false;
    MaskText16(units.data(), units.size());
    const auto nul = std::find(units.begin(), units.end(), u'\0');
    // EditExtra is reached only if there is a link to store or an earlier one to clear.
    if (nul != units.begin() || !e.Extra().Hyperlink.empty())
        CopyFixedText(e.EditExtra().Hyperlink,
                      std::u16string_view(units.data(), size_t(nul - units.begin())));
    return true;
}

bool ReadRecord224(CRedElement& e, CRedIO* stream, uint16_t version, double& pageScale) {
    uint8_t rec[kRecord224];
    if (version >= kOlderSubTypeVersion && IsDwfPage(e))
        pageScale = 1.0;
    if (!ReadBytes(stream, rec, sizeof rec))
        return false;
    const bool masked = version >= kOlderMaskedVersion;
    if (masked) {
        // The names and the face name must be unmasked before they are converted. The face lies at
        // 88 + 28 = 116; the numbers in the head are not masked.
        MaskText8(rec, kRecordNameBytes);
        MaskText8(rec + kRecordNameBytes, kRecordNameBytes);
        MaskText8(rec + 88 + kLogFontAFaceOffset, kFaceBytes);
    }
    CopyFixedText(e.View, AnsiToWide(rec, kRecordNameBytes, CP_THREAD_ACP));
    CopyFixedText(e.Layout, AnsiToWide(rec + kRecordNameBytes, kRecordNameBytes, CP_THREAD_ACP));
    TakeArrangement(e, rec, version);
    e.Width = LittleEndianAt<double>(rec, 80);
    ReadLogFontA(rec + 88, e.Font);
    // A point is three doubles, 24 bytes, so the corners at 152 and 176 adjoin and the text length
    // follows at 200.
    e.Box[0] = PointAt(rec + 152);
    e.Box[1] = PointAt(rec + 176);
    const uint32_t textLength = LittleEndianAt<uint32_t>(rec, 200);
    const uint32_t pointCount = LittleEndianAt<uint32_t>(rec, 208);
    const uint32_t dataSize = LittleEndianAt<uint32_t>(rec, 216);
    // The count is limited to what a signed 32-bit number holds, the same limit that ResizePath
    // keeps.
    if (RefuseIf(stream, pointCount > uint32_t(std::numeric_limits<int32_t>::max())))
        return false;

    // Later versions add fields between the head and the text: handle and hyperlink, then
    // association and flags, then the creation time. They must be read in this order.
    if (version >= kOlderMaskedVersion) {
        uint32_t handle = 0;
        if (!ReadU32(stream, handle))
            return false;
        e.Handle = handle;
        ReserveElementHandle(e.Page, handle);
        if (!ReadOlderHyperlink(e, stream))
            return false;
    }
    if (version >= kOlderFlagsVersion &&
        (!ReadU32(stream, e.Associated) || !ReadU32(stream, e.Flags)))
        return false;
    if (version >= kOlderCreatedVersion && !ReadSystemTime(stream, e.Created))
        return false;

    std::vector<uint8_t> text;
    if (!ReadVector(stream, textLength, text))
        return false;
    if (masked)
        MaskText8(text.data(), text.size());
    // Read into a local with the element's own allocator, so a failed read leaves the element's
    // points as they were.
    RunVector<Point3D> points(e.Points.get_allocator());
    std::vector<uint8_t> data;
    if (!ReadVector(stream, pointCount, points) || !ReadVector(stream, dataSize, data) ||
        !e.TakeAttached(&CRedElement::Attachments::Data, std::move(data)))
        return false;
    e.DataSize = dataSize;
    e.Points = std::move(points);
    e.PointCount = pointCount;
    if (RefuseIf(stream, !TakeAnsiText(e, text)))
        return false;
    return true;
}

// Records of the comments file: the data of a record head's n, read as 16-bit values (0 past
// the end of the data).
struct CommentsData {
    // Only a reference is held, so the bytes must outlive this object; BuildCommentsElement makes
    // one just for the call.
    const std::vector<uint8_t>& bytes;
    uint16_t U16(size_t offset) const {
        // Both bytes must lie inside the data: with 10 bytes, offset 8 is read and offset 9 gives
        // 0. Values are unsigned, so coordinates run from 0 to 65535.
        return offset + 2 <= bytes.size() ? LittleEndianAt<uint16_t>(bytes.data(), offset) : 0;
    }
    Point3D PointAt(size_t offset) const {
        return Point3D{double(U16(offset)), double(U16(offset + 2)), 0.0};
    }
    // Bytes from offset taken as UTF-16 units, up to a NUL or the end; the offset moves past it.
    std::u16string WideBytes(size_t& offset) const {
        std::u16string text;
        while (offset < bytes.size() && bytes[offset] != 0)
            text += static_cast<char16_t>(bytes[offset++]);
        // Stepping over the NUL lets the next call read the next string: after "AB", NUL, "CD" the
        // first call returns AB and leaves the offset at 3. At the end of the data the offset
        // passes the size, and a further call returns an empty text.
        ++offset;
        return text;
    }
};

bool BuildPoints(CRedElement& e, const CommentsData& d) {
    // Four bytes make a point, and the data is n times 4 bytes long, so n is the number of points.
    std::vector<Point3D> points(d.bytes.size() / 4);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = d.PointAt(4 * i);
    return e.SetPoints(points);
}

bool BuildBox(CRedElement& e, const CommentsData& d) {
    e.Box[0] = d.PointAt(0);
    e.Box[1] = d.PointAt(4);
    return true;
}

// A line of the comments file: its text height follows from its length.
bool BuildLine(CRedElement& e, const CommentsData& d) {
    BuildBox(e, d);
    const double dx = std::trunc(e.Box[1].x - e.Box[0].x);
    const double dy = std::trunc(e.Box[1].y - e.Box[0].y);
    // A line from (0, 0) to (30, 40) is 50 long, so a fifth is 10 and the height 10 * 9 / 10 = 9.
    // The fifth is cut to a whole number first, so lengths below 5 give 0.
    const auto fifth = static_cast<LONG>(std::sqrt(dx * dx + dy * dy) / 5.0);
    e.Font.lfHeight = fifth * 9 / 10;
    return true;
}

bool BuildText(CRedElement& e, const CommentsData& d) {
    e.Box[0] = d.PointAt(0);
    LONG* numbers[] = {&e.Font.lfHeight, &e.Font.lfWidth, &e.Font.lfEscapement,
                       &e.Font.lfOrientation, &e.Font.lfWeight};
    // Five 16-bit values stand at offsets 4 to 12 and eight more at 14 to 28, of which only the
    // low byte counts. The face name starts at 32 and the text directly after its NUL.
    for (size_t i = 0; i < std::size(numbers); ++i)
        *numbers[i] = d.U16(4 + 2 * i);
    BYTE* bytes[] = {&e.Font.lfItalic,  &e.Font.lfUnderline,     &e.Font.lfStrikeOut,
                     &e.Font.lfCharSet, &e.Font.lfOutPrecision,  &e.Font.lfClipPrecision,
                     &e.Font.lfQuality, &e.Font.lfPitchAndFamily};
    for (size_t i = 0; i < std::size(bytes); ++i)
        *bytes[i] = static_cast<BYTE>(d.U16(14 + 2 * i) & 0xFF);
    e.Font.lfWidth = 0;
    size_t offset = 32;
    CopyFixedText(e.Font.lfFaceName, d.WideBytes(offset));
    return e.SetText(d.WideBytes(offset), true);
}

bool BuildNote(CRedElement& e, const CommentsData& d) {
    e.Box[0] = d.PointAt(0);
    // The record's second point is not used: a note gets a box of 100 by 100 from its first point,
    // and its text starts at offset 8.
    e.Box[1] = Point3D{e.Box[0].x + 100.0, e.Box[0].y + 100.0, 0.0};
    size_t offset = 8;
    return e.SetText(d.WideBytes(offset), true);
}

// One row ties a record kind to the type fields it sets and to the function that decodes its data.
struct CommentsKind {
    uint16_t Kind;
    int16_t Type;
    int16_t SubType;
    int16_t Alternative;
    bool (*Build)(CRedElement&, const CommentsData&);
};
// The paired path, shape and arrow kinds differ only in the alternative, 0 for the first and 2 for
// the second.
constexpr CommentsKind kCommentsKinds[] = {
    {11, ELEMENT_POLYLINE, POLYLINE_CLICKED, 0, BuildPoints},
    {12, ELEMENT_POLYLINE, POLYLINE_CLICKED, 2, BuildPoints},
    {13, ELEMENT_SHAPE, SHAPE_RECTANGLE, 0, BuildBox},
    {14, ELEMENT_SHAPE, SHAPE_RECTANGLE, 2, BuildBox},
    {15, ELEMENT_SHAPE, SHAPE_ELLIPSE, 0, BuildBox},
    {16, ELEMENT_SHAPE, SHAPE_ELLIPSE, 2, BuildBox},
    {24, ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE, 0, BuildBox},
    {25, ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE, 2, BuildBox},
    {30, ELEMENT_LINE, LINE_ARROW, 0, BuildLine},
    {31, ELEMENT_LINE, LINE_ARROW, 2, BuildLine},
    {50, ELEMENT_TEXT, TEXT_BOX, 0, BuildText},
    {51, ELEMENT_TEXT, TEXT_NOTE, 0, BuildNote},
};

// Builds the element of a record kind; a kind not known keeps the constructed defaults.
bool BuildCommentsElement(CRedElement& e, uint16_t kind, const std::vector<uint8_t>& data) {
    for (const CommentsKind& row : kCommentsKinds) {
        if (row.Kind != kind)
            continue;
        e.Type = row.Type;
        e.SubType = row.SubType;
        e.Alternative = row.Alternative;
        return row.Build(e, CommentsData{data});
    }
    return true;
}

} // namespace

// Resets what the old layouts may lack, reads the record and then brings the type up to date. On
// failure it returns before the conversion, so the element may be left partly filled and must not
// be used.
bool CRedElement::ReadOlderRecord(CRedIO* stream, const MarkupHeaderInfo& header,
                                  double& pageScale) {
    const uint16_t version = header.Version;
    FreeGeometry();
    // These records carry no stamps of their own: the set's stamp stands for their creation.
    Created = SYSTEMTIME{};
    SetModified(SYSTEMTIME{});
    SetDeleted(SYSTEMTIME{});
    ClearFixedText(CreatedBy);
    // Stands in until the record is read; versions that store a creation time overwrite it.
    if (Parent != nullptr)
        Created = Parent->m_TimeStamp;
    Revision = 1;
    // Nothing below 0x6400 stores flags: none of the constructed presence or colour bits hold.
    Flags = 0;
    Associated = 0;
    const bool ok = version < kOlderRecord224Version
                        ? ReadRecordBelow5000(*this, stream, version)
                        : ReadRecord224(*this, stream, version, pageScale);
    if (!ok)
        return false;
    if (version < kOlderSubTypeVersion) {
        // The old type is kept because Type is overwritten before the test for old texts below.
        const int16_t oldType = Type;
        const FlatType converted = ConvertFlatType(oldType, SubType);
        Type = converted.Type;
        SubType = converted.SubType;
        // Old text alternatives 1 to 3 become 4 to 6, and 0 stays as it is.
        if (oldType == kOldTypeText && Alternative >= 1 && Alternative <= 3)
            Alternative = static_cast<int16_t>(Alternative + 3);
    }
    // InsertPolylinePoint treats a path with a non-zero alternative as closed, so dragged paths
    // are reset to open.
    if (Type == ELEMENT_POLYLINE && SubType == POLYLINE_DRAGGED)
        Alternative = 0;
    return true;
}

// Reads the fixed part only and hands the three sizes back; the caller has to read the text,
// points and data that they describe. If the read fails, neither the element nor the sizes are
// changed.
bool CRedElement::ReadRecordHead176(CRedIO* stream, uint32_t& textLength, uint32_t& pointCount,
                                    uint32_t& dataSize) {
    uint8_t rec[kRecord176];
    if (!ReadBytes(stream, rec, sizeof rec))
        return false;
    FreeGeometry();
    Version = LittleEndianAt<uint16_t>(rec, 0);
    Type = LittleEndianAt<int16_t>(rec, 2);
    SubType = LittleEndianAt<int16_t>(rec, 4);
    Alternative = LittleEndianAt<int16_t>(rec, 6);
    Marker = LittleEndianAt<uint32_t>(rec, 8);
    On = LittleEndianAt<uint32_t>(rec, 12);
    Layer = LittleEndianAt<int16_t>(rec, 16);
    Color = LittleEndianAt<uint32_t>(rec, 20);
    Rotation = LittleEndianAt<int16_t>(rec, 24);
    Width = LittleEndianAt<double>(rec, 32);
    // The font begins at 40, so its face name lies at 68 and must be unmasked before ReadLogFontA
    // converts it.
    MaskText8(rec + 40 + kLogFontAFaceOffset, kFaceBytes);
    ReadLogFontA(rec + 40, Font);
    Box[0] = PointAt(rec + 104);
    Box[1] = PointAt(rec + 128);
    textLength = LittleEndianAt<uint32_t>(rec, 152);
    pointCount = LittleEndianAt<uint32_t>(rec, 160);
    dataSize = LittleEndianAt<uint32_t>(rec, 168);
    return true;
}

// Expects Type, SubType, Flags and Font to be set already, because the code page and the
// line-break repair depend on them. With no bytes stored, the present text is left alone.
bool CRedElement::ReadOlderText(CRedIO* stream, uint32_t byteCount, uint16_t version) {
    if (byteCount == 0)
        return true;
    std::vector<uint8_t> bytes;
    if (!ReadVector(stream, byteCount, bytes))
        return false;
    MaskText8(bytes.data(), bytes.size());
    std::u16string text = AnsiToWide(bytes.data(), bytes.size(), CharsetToCodePage(Font.lfCharSet));
    bool countNul = true;
    // Perimeter lines of area labels were once split by a line feed alone.
    if (version < kOlderPerimeterTextVersion && Type == ELEMENT_POLYLINE &&
        SubType == POLYLINE_AREA && (Flags & ELEMENT_FLAG_INCLUDE_PERIMETER) &&
        text.find(u'\n') != std::u16string::npos && text.find(u'\r') == std::u16string::npos) {
        // Puts a carriage return before each line feed, so "A\nB" becomes "A\r\nB". The condition
        // admits only texts without any carriage return, so no break is doubled.
        std::u16string lines;
        for (char16_t c : text) {
            if (c == u'\n')
                lines += u'\r';
            lines += c;
        }
        text = std::move(lines);
        countNul = false;
    }
    if (!SetText(text, countNul)) {
        RefuseRecord(stream);
        return false;
    }
    return true;
}

// Fills Points only; PointCount is left to the caller.
bool CRedElement::ReadOlderPoints(CRedIO* stream, uint64_t count, uint16_t version) {
    if (version < kOlderCompressedVersion)
        return ReadVector(stream, count, Points);
    bool wasRaw = false;
    if (!ReadCompressedBlock(stream, count, Points, wasRaw))
        return false;
    if (!wasRaw)
        return true;
    // That version's writer stored the raw points followed by what its compression had left
    // beyond them.
    const uint64_t rawSize = count * sizeof(Point3D);
    // The surplus is not recorded in the stream, so its length is found by compressing the points
    // again. Ten points of 24 bytes are 240 raw bytes; if they pack to 251, 11 bytes are skipped.
    // CompressedLength must therefore give the length that the writer got, or the next read goes
    // astray.
    const uint64_t packed = CompressedLength(Points.data(), rawSize);
    if (packed > rawSize && !SkipBytes(stream, packed - rawSize)) {
        Points.clear();
        return false;
    }
    return true;
}

// Returns the record's length in 16-bit words, not success or failure. The same number comes back
// whether the data was accepted or refused, and only the head's length if there is no stream or
// the head cannot be read.
int CRedElement::ReadLegacy(CRedIO* stream, MarkupHeaderInfo& header, double scale,
                            double translationX, double translationY, double /*translationZ*/,
                            const CommentsAuthorRecord& author) {
    constexpr int kHeadWords = int(kCommentsRecordHeadSize / 2);
    if (stream == nullptr)
        return kHeadWords;
    NoStamp = 0;
    FreeGeometry();
    SetModified(SYSTEMTIME{});
    SetDeleted(SYSTEMTIME{});
    CopyFixedText(CreatedBy, author.Name);
    Created = author.Stamp;
    Revision = 1;
    Associated = 0;
    Flags = 0;

    uint8_t head[kCommentsRecordHeadSize];
    if (!ReadBytes(stream, head, sizeof head))
        return kHeadWords;
    const uint16_t kind = LittleEndianAt<uint16_t>(head, 0);
    const uint16_t n = LittleEndianAt<uint16_t>(head, 2);
    // n counts units of four bytes, or two words: n = 3 means 12 bytes of data and 6 words after
    // the head.
    const int words = kHeadWords + 2 * int(n);
    On = 1;
    Layer = author.Layer;
    Color = author.Color;
    LineColor = FillColor = TextColor = Color;
    Width = LittleEndianAt<uint16_t>(head, 8);

    std::vector<uint8_t> data(size_t(n) * 4);
    // The data is read whole before its kind is looked up, so an unknown kind still leaves the
    // stream at the next record.
    if (!ReadBytes(stream, data.data(), data.size()))
        return words;
    if (!BuildCommentsElement(*this, kind, data)) {
        RefuseRecord(stream);
        return words;
    }

    // Placement; unlike the markup records a page scale of 0 is no exception here.
    if (header.Scale == 0.0)
        header.Scale = 1.0;
    // Skipped when the page already has the header's scale and origin. A header scale of 0 has
    // been replaced by 1 in the caller's header, so the divisions below have a usable divisor and
    // later records see the same value.
    if (scale != header.Scale || translationX != header.OrigoX || translationY != header.OrigoY) {
        const OldPointHeader old{header.Version, header.Scale, header.OrigoX, header.OrigoY,
                                 header.Height};
        ConvertOldPoint(old, scale, translationX, translationY, Box[0]);
        ConvertOldPoint(old, scale, translationX, translationY, Box[1]);
        for (Point3D& p : Points)
            ConvertOldPoint(old, scale, translationX, translationY, p);
        // An infinite or NaN scale counts as 1 for the width and the font sizes.
        const double headerScale = std::isfinite(header.Scale) ? header.Scale : 1.0;
        // Width 6 at header scale 2 becomes 6 / 2 * 1 = 3 on a page of scale 1; if only the origin
        // differs, it stays 6.
        Width = Width / headerScale * scale;
        Font.lfHeight = ScaledFontSize(Font.lfHeight, headerScale, scale);
        Font.lfWidth = ScaledFontSize(Font.lfWidth, headerScale, scale);
    }
    return words;
}
