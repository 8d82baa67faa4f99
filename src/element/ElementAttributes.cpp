#include "element/ElementAttributes.h"

#include "element/LittleEndianBlock.h"

#include <bit>
#include <cstring>

namespace {

// Whether the block lies in memory exactly as it is stored: every field at its stored offset, no
// byte between them, on a little-endian host. It can then be taken and given whole.
constexpr bool FieldsAtStoredOffsets() {
    using B = ElementAttributes;
    constexpr size_t font = offsetof(B, Font);
    return offsetof(B, Version) == 0 && offsetof(B, Type) == 2 && offsetof(B, SubType) == 4 &&
           offsetof(B, Alternative) == 6 && offsetof(B, Marker) == 8 && offsetof(B, On) == 12 &&
           offsetof(B, Layer) == 16 && offsetof(B, Padding1) == 18 && offsetof(B, Color) == 20 &&
           offsetof(B, Rotation) == 24 && offsetof(B, Padding2) == 26 && offsetof(B, Width) == 32 &&
           font == 40 && offsetof(LOGFONTW, lfHeight) == 0 && offsetof(LOGFONTW, lfWidth) == 4 &&
           offsetof(LOGFONTW, lfEscapement) == 8 && offsetof(LOGFONTW, lfOrientation) == 12 &&
           offsetof(LOGFONTW, lfWeight) == 16 && offsetof(LOGFONTW, lfItalic) == 20 &&
           offsetof(LOGFONTW, lfPitchAndFamily) == 27 &&
           font + offsetof(LOGFONTW, lfFaceName) == kElementFaceNameOffset &&
           sizeof(LOGFONTW) == 92 && offsetof(B, Padding3) == 132 && offsetof(B, Box) == 136 &&
           sizeof(Point3D) == 24 && offsetof(B, TextLength) == 184 &&
           offsetof(B, PointCount) == 188 && offsetof(B, DataSize) == 192 &&
           offsetof(B, Padding4) == 196 && sizeof(B) == kElementAttributesSize;
}
constexpr bool kBlockLiesAsStored = kHostIsLittleEndian && FieldsAtStoredOffsets();

void WritePoint(LittleEndianWriter& w, const Point3D& p) {
    w.F64(p.x);
    w.F64(p.y);
    w.F64(p.z);
}

Point3D ReadPoint(LittleEndianReader& r) {
    Point3D p;
    p.x = r.F64();
    p.y = r.F64();
    p.z = r.F64();
    return p;
}

void WriteFont(LittleEndianWriter& w, const LOGFONTW& f) {
    w.I32(f.lfHeight);
    w.I32(f.lfWidth);
    w.I32(f.lfEscapement);
    w.I32(f.lfOrientation);
    w.I32(f.lfWeight);
    w.U8(f.lfItalic);
    w.U8(f.lfUnderline);
    w.U8(f.lfStrikeOut);
    w.U8(f.lfCharSet);
    w.U8(f.lfOutPrecision);
    w.U8(f.lfClipPrecision);
    w.U8(f.lfQuality);
    w.U8(f.lfPitchAndFamily);
    for (char16_t c : f.lfFaceName)
        w.U16(c);
}

void ReadFont(LittleEndianReader& r, LOGFONTW& f) {
    f.lfHeight = r.I32();
    f.lfWidth = r.I32();
    f.lfEscapement = r.I32();
    f.lfOrientation = r.I32();
    f.lfWeight = r.I32();
    f.lfItalic = r.U8();
    f.lfUnderline = r.U8();
    f.lfStrikeOut = r.U8();
    f.lfCharSet = r.U8();
    f.lfOutPrecision = r.U8();
    f.lfClipPrecision = r.U8();
    f.lfQuality = r.U8();
    f.lfPitchAndFamily = r.U8();
    for (char16_t& c : f.lfFaceName)
        c = r.U16();
}

} // namespace

void WriteElementAttributes(const ElementAttributes& b, uint8_t (&out)[kElementAttributesSize]) {
    if constexpr (kBlockLiesAsStored) {
        std::memcpy(out, &b, kElementAttributesSize);
        return;
    }
    LittleEndianWriter w(out);
    w.U16(b.Version);
    w.I16(b.Type);
    w.I16(b.SubType);
    w.I16(b.Alternative);
    w.U32(b.Marker);
    w.U32(b.On);
    w.I16(b.Layer);
    w.Bytes(b.Padding1, sizeof b.Padding1);
    w.U32(b.Color);
    w.I16(b.Rotation);
    w.Bytes(b.Padding2, sizeof b.Padding2);
    w.F64(b.Width);
    WriteFont(w, b.Font);
    w.Bytes(b.Padding3, sizeof b.Padding3);
    WritePoint(w, b.Box[0]);
    WritePoint(w, b.Box[1]);
    w.U32(b.TextLength);
    w.U32(b.PointCount);
    w.U32(b.DataSize);
    w.Bytes(b.Padding4, sizeof b.Padding4);
}

void ReadElementAttributes(const uint8_t (&in)[kElementAttributesSize], ElementAttributes& b) {
    if constexpr (kBlockLiesAsStored) {
        b = std::bit_cast<ElementAttributes>(in);
        return;
    }
    LittleEndianReader r(in);
    b.Version = r.U16();
    b.Type = r.I16();
    b.SubType = r.I16();
    b.Alternative = r.I16();
    b.Marker = r.U32();
    b.On = r.U32();
    b.Layer = r.I16();
    r.Bytes(b.Padding1, sizeof b.Padding1);
    b.Color = r.U32();
    b.Rotation = r.I16();
    r.Bytes(b.Padding2, sizeof b.Padding2);
    b.Width = r.F64();
    ReadFont(r, b.Font);
    r.Bytes(b.Padding3, sizeof b.Padding3);
    b.Box[0] = ReadPoint(r);
    b.Box[1] = ReadPoint(r);
    b.TextLength = r.U32();
    b.PointCount = r.U32();
    b.DataSize = r.U32();
    r.Bytes(b.Padding4, sizeof b.Padding4);
}
