#include "element/ElementAttributes.h"

#include <cstring>

namespace {

// Writes and reads little-endian numbers at a moving offset of a fixed block.
class BlockWriter {
public:
    explicit BlockWriter(uint8_t* out) : m_Out(out) {}
    void U8(uint8_t v) { m_Out[m_Pos++] = v; }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Bytes(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            U8(p[i]);
    }
    size_t Position() const { return m_Pos; }

private:
    uint8_t* m_Out;
    size_t m_Pos = 0;
};

class BlockReader {
public:
    explicit BlockReader(const uint8_t* in) : m_In(in) {}
    uint8_t U8() { return m_In[m_Pos++]; }
    uint16_t U16() {
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        const uint64_t lo = U32();
        const uint64_t bits = lo | (static_cast<uint64_t>(U32()) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void Bytes(uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            p[i] = U8();
    }
    size_t Position() const { return m_Pos; }

private:
    const uint8_t* m_In;
    size_t m_Pos = 0;
};

void WritePoint(BlockWriter& w, const Point3D& p) {
    w.F64(p.x);
    w.F64(p.y);
    w.F64(p.z);
}

Point3D ReadPoint(BlockReader& r) {
    Point3D p;
    p.x = r.F64();
    p.y = r.F64();
    p.z = r.F64();
    return p;
}

void WriteFont(BlockWriter& w, const LOGFONTW& f) {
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

void ReadFont(BlockReader& r, LOGFONTW& f) {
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
    BlockWriter w(out);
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
    BlockReader r(in);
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
