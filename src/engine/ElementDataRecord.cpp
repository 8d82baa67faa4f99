#include "engine/ElementDataRecord.h"

#include "element/CRedElement.h"
#include "element/LittleEndianBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ElementDataRecord {
namespace {

void U16At(uint8_t* out, size_t offset, uint16_t v) {
    LittleEndianWriter(out + offset).U16(v);
}
void U32At(uint8_t* out, size_t offset, uint32_t v) {
    LittleEndianWriter(out + offset).U32(v);
}
void F64At(uint8_t* out, size_t offset, double v) {
    LittleEndianWriter(out + offset).F64(v);
}
void I64At(uint8_t* out, size_t offset, int64_t v) {
    const auto bits = static_cast<uint64_t>(v);
    U32At(out, offset, static_cast<uint32_t>(bits));
    U32At(out, offset + 4, static_cast<uint32_t>(bits >> 32));
}
void PointAt(uint8_t* out, size_t offset, const Point3D& p) {
    F64At(out, offset, p.x);
    F64At(out, offset + 8, p.y);
    F64At(out, offset + 16, p.z);
}

void FontAt(uint8_t* out, size_t offset, const LOGFONTW& f) {
    LittleEndianWriter w(out + offset);
    for (LONG v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
        w.I32(v);
    for (BYTE v : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                   f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
        w.U8(v);
    for (char16_t c : f.lfFaceName)
        w.U16(c);
}

bool Is360(const CRedElement& e) {
    return (e.Flags2 & ELEMENT_FLAG2_360_MODE) != 0;
}

// The main path's points that the element really holds.
size_t PointsOf(const CRedElement& e) {
    return std::min<size_t>(e.PointCount, e.Points.size());
}

size_t StrokesOf(const CRedElement& e) {
    return std::min<size_t>(e.StrokeCount, e.Attached().StrokeCounts.size());
}

} // namespace

size_t Length(const CRedElement& e) {
    const uint64_t length = kFixedSize + 2 * (uint64_t{e.TextLength} + 1) +
                            4 * (uint64_t{StrokesOf(e)} + 1) + 24 * uint64_t{PointsOf(e)};
    return length <= std::numeric_limits<uint32_t>::max() ? static_cast<size_t>(length) : 0;
}

void Write(const CRedElement& e, std::u16string_view author, uint8_t* out) {
    const size_t length = Length(e);
    std::memset(out, 0, length);
    const bool mode360 = Is360(e);
    U32At(out, kMode360, mode360 ? 1 : 0);
    U32At(out, kRecordVersion, kVersion);
    U32At(out, kType, static_cast<uint32_t>(int32_t{e.Type}));
    U32At(out, kLineColor, mode360 ? e.LineColor : e.Color);
    U32At(out, kFillColor, mode360 ? e.FillColor : e.Color);
    U32At(out, kTextColor, mode360 ? e.TextColor : e.Color);
    F64At(out, kLineOpacity, e.LineOpacity);
    F64At(out, kFillOpacity, e.FillOpacity);
    F64At(out, kTextOpacity, e.TextOpacity);
    F64At(out, kPageRotation, mode360 ? e.Extra().PageRotation : 0.0);
    U32At(out, kHatchStyle, e.HatchStyle);
    U32At(out, kLineStyle, e.LineStyle);
    F64At(out, kLineStyleScale, e.Extra().LineStyleScale);
    F64At(out, kOffset, mode360 ? e.Extra().LeaderLineOffset : e.Extra().DimensionOffset);
    F64At(out, kArrowSize, e.Extra().ArrowSize);
    const bool ring = e.Type == ELEMENT_RING;
    F64At(out, kInnerRadius, ring ? e.Extra().InnerRadius : 0.0);
    F64At(out, kOuterRadius, ring ? e.Extra().OuterRadius : 0.0);
    U32At(out, kFlags, e.Flags);
    // Bit 0x4 of the second flags tells the host the element was consolidated.
    U32At(out, kFlags2, e.Extra().Consolidated != 0 ? (e.Flags2 | 0x4u) : e.Flags2);
    const std::u16string_view name = mode360 ? e.Extra().Signature.View() : author;
    for (size_t i = 0; i < name.size() && i + 1 < kAuthorUnits && name[i] != 0; ++i)
        U16At(out, kAuthor + 2 * i, name[i]);
    U16At(out, kSubType, static_cast<uint16_t>(e.SubType));
    U16At(out, kAlternative, static_cast<uint16_t>(e.Alternative));
    U32At(out, kMarker, e.Marker);
    U32At(out, kOn, e.On);
    U16At(out, kLayer, static_cast<uint16_t>(e.Layer));
    U16At(out, kRotation, static_cast<uint16_t>(e.Rotation));
    F64At(out, kWidth, e.Width);
    FontAt(out, kFont, e.Font);
    // A text outside 360 mode is placed by the extents the drawer measured.
    const bool byExtents = e.Type == ELEMENT_TEXT && !mode360;
    PointAt(out, kFirstCorner, byExtents ? e.Extents[0] : e.Box[0]);
    PointAt(out, kSecondCorner, byExtents ? e.Extents[1] : e.Box[1]);
    I64At(out, kTimeStamp, e.TimeStamp);
    U32At(out, kTextLength, e.TextLength);
    const size_t points = PointsOf(e);
    U32At(out, kPointCount, static_cast<uint32_t>(points));

    size_t at = kFixedSize;
    if (e.TextLength != 0) {
        const size_t units = std::min<size_t>(size_t{e.TextLength} + 1, e.Text.size());
        for (size_t i = 0; i < units; ++i)
            U16At(out, at + 2 * i, e.Text[i]);
        at += 2 * (size_t{e.TextLength} + 1);
    }
    const size_t strokes = StrokesOf(e);
    if (strokes != 0) {
        U32At(out, at, static_cast<uint32_t>(strokes));
        for (size_t i = 0; i < strokes; ++i)
            U32At(out, at + 4 + 4 * i, e.Attached().StrokeCounts[i]);
        at += 4 * (strokes + 1);
    }
    for (size_t i = 0; i < points; ++i)
        PointAt(out, at + 24 * i, e.Points[i]);
}

} // namespace ElementDataRecord
