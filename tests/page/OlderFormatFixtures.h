// A generator of older markup files, written field by field from their layouts (the engine has
// no writer of them): the 344-byte older header, the author blocks of each version range, the
// element records below 0x5000 (152 and 160 bytes), 0x5000 to 0x6FFF (224 bytes, two
// arrangements), 0x7000 to 0xAFFF (176 bytes and the items after it), the comments file, and
// room description files. The sample files of the tests and the fuzz seeds are made by it.
#pragma once

#include "page/MaskedString.h"
#include "page/OlderMarkupFormats.h"
#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace olderfixture {

// Little-endian items appended one after the other.
class Bytes {
public:
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& I16(int16_t v) { return Raw(&v, 2); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Zeros(size_t n) {
        m_Bytes.append(n, '\0');
        return *this;
    }
    Bytes& Raw(const void* p, size_t n) {
        m_Bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    Bytes& Add(const std::string& bytes) {
        m_Bytes += bytes;
        return *this;
    }
    Bytes& Point(const Point3D& p) { return F64(p.x).F64(p.y).F64(p.z); }
    Bytes& Stamp(const SYSTEMTIME& t) {
        return U16(t.wYear)
            .U16(t.wMonth)
            .U16(t.wDayOfWeek)
            .U16(t.wDay)
            .U16(t.wHour)
            .U16(t.wMinute)
            .U16(t.wSecond)
            .U16(t.wMilliseconds);
    }
    // 8-bit text in a field of width bytes, NUL-padded, masked over the whole width when asked.
    Bytes& Field(const std::string& text, size_t width, bool masked = false) {
        std::string field = text.substr(0, width);
        field.resize(width, '\0');
        if (masked)
            for (char& c : field)
                c = static_cast<char>(c ^ kMarkupStringMask8);
        return Add(field);
    }
    // An 8-bit masked string: u32 count with the NUL, then the masked bytes.
    Bytes& MaskedAnsi(const std::string& text) {
        U32(static_cast<uint32_t>(text.size() + 1));
        return Field(text, text.size() + 1, true);
    }
    // Bytes in place at an offset of what was appended.
    template <class T> Bytes& Put(size_t offset, T value) {
        std::memcpy(&m_Bytes[offset], &value, sizeof value);
        return *this;
    }
    size_t Size() const { return m_Bytes.size(); }
    const std::string& Str() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

inline SYSTEMTIME Stamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                        uint16_t minute = 0) {
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

// The 344-byte older header.
inline std::string LegacyHeader(const std::string& text, uint16_t version, uint32_t authors,
                                double scale = 1.0, double origoX = 0.0, double origoY = 0.0,
                                int32_t height = 0, uint32_t singleAuthor = 0) {
    Bytes b;
    b.Field(text, 32).U16(version).Zeros(304 - 34);
    b.F64(scale).F64(origoX).F64(origoY).Zeros(4).I32(height).U32(singleAuthor).U32(authors);
    return b.Str();
}

// The 136-byte header of files 0x7910 and above.
inline std::string Header136(uint16_t version, int32_t authors, double scale = 1.0) {
    Bytes b;
    b.Field("Vantrell Software Markup Format", 32).U16(version).Zeros(6).U32(0).I32(authors);
    b.U32(1).I32(-1).I32(1).Zeros(4).F64(scale).F64(0).F64(0);
    for (int i = 0; i < 6; ++i)
        b.F64(0);
    return b.Str();
}

// Author blocks by version range (the element records follow).
inline std::string Author392(const std::string& name, const SYSTEMTIME& stamp, int16_t count) {
    Bytes b;
    b.Zeros(264).Field(name, 100).Stamp(stamp).Zeros(4).I16(count).Zeros(6);
    return b.Str();
}
inline std::string Author100(const std::string& name, const SYSTEMTIME& stamp, int16_t count,
                             bool masked) {
    Bytes b;
    b.Field(name, 100, masked).Stamp(stamp).I16(count);
    return b.Str();
}
inline std::string AuthorAnsi(const std::string& name, const SYSTEMTIME& stamp, int16_t count) {
    Bytes b;
    b.MaskedAnsi(name).Stamp(stamp).I16(count);
    return b.Str();
}

// One element as the older records store it; each writer takes the fields its layout has.
struct OldRecord {
    int16_t type = 0; // the old flat type below 0x6000
    int16_t subType = 0;
    int16_t alternative = 0;
    uint32_t marker = 0;
    uint32_t on = 1;
    int16_t layer = 0;
    uint32_t color = 0;
    int16_t rotation = 0;
    double width = 1.0;
    int32_t fontHeight = -12;
    int32_t escapement = 0;
    uint8_t charSet = 0;
    std::string face = "Arial";
    // Below 0x5000.
    int32_t pageNumber = 0;
    int32_t rectA[4] = {};
    int32_t rectB[4] = {};
    // 0x5000 and above.
    std::string view = "Default";
    std::string layout = "Layout1";
    Point3D box[2] = {};
    std::vector<Point3D> points;
    std::string text; // 8-bit, without its NUL
    std::string data;
    // 0x6300 and above.
    uint32_t handle = 0;
    std::u16string hyperlink;
    uint32_t associated = 0;
    uint32_t flags = 0;
    SYSTEMTIME created = {};
    // 0x7000 and above.
    uint16_t recordVersion = 0;
    SYSTEMTIME modified = {};
    std::string modifiedBy;
    uint32_t revision = 1;
    uint32_t colors[3] = {};
    double opacities[3] = {1.0, 1.0, 1.0};
};

inline void LogFontA(Bytes& b, const OldRecord& r, bool maskedFace) {
    b.I32(r.fontHeight).I32(0).I32(r.escapement).I32(0).I32(400);
    b.U8(0).U8(0).U8(0).U8(r.charSet).U8(0).U8(0).U8(0).U8(0);
    b.Field(r.face, 32, maskedFace);
}

// A record below 0x5000 (160 bytes with the data size from 0x3290), with its point pairs, text
// and picture data.
inline std::string RecordBelow5000(const OldRecord& r, uint16_t version) {
    const bool withData = version >= kOlderDataSizeVersion;
    Bytes b;
    b.I16(r.type).Zeros(2).I16(r.alternative).Zeros(2).U32(r.color).I16(r.layer).Zeros(2);
    b.I32(static_cast<int32_t>(r.marker)).I32(static_cast<int32_t>(r.width));
    LogFontA(b, r, false);
    b.I32(r.pageNumber);
    for (int32_t v : r.rectA)
        b.I32(v);
    for (int32_t v : r.rectB)
        b.I32(v);
    b.Zeros(16).I32(static_cast<int32_t>(r.points.size())).Zeros(4);
    b.I32(static_cast<int32_t>(r.text.size())).Zeros(4);
    if (withData)
        b.I32(static_cast<int32_t>(r.data.size())).Zeros(4);
    for (const Point3D& p : r.points)
        b.I32(static_cast<int32_t>(p.x)).I32(static_cast<int32_t>(p.y));
    b.Zeros(4 * 8); // the four pairs more than the record uses
    b.Field(r.text, r.text.size() + 4);
    if (withData)
        b.Add(r.data);
    return b.Str();
}

// A record of 0x5000 to 0x6FFF in the arrangement of its version, and what follows it.
inline std::string Record224(const OldRecord& r, uint16_t version) {
    const bool masked = version >= kOlderMaskedVersion;
    Bytes b;
    b.Field(r.view, 25, masked).Field(r.layout, 25, masked).Zeros(2);
    if (version < kOlderSubTypeVersion) {
        b.I16(r.type).I16(r.alternative).U32(r.marker).U32(r.on).I16(r.layer).Zeros(2);
        b.U32(r.color).I16(r.rotation).Zeros(2).Zeros(4);
    } else {
        b.I16(r.type).I16(r.subType).I16(r.alternative).Zeros(2).U32(r.marker).U32(r.on);
        b.I16(r.layer).Zeros(2).U32(r.color).I16(r.rotation).Zeros(2);
    }
    b.F64(r.width);
    LogFontA(b, r, masked);
    b.Zeros(4).Point(r.box[0]).Point(r.box[1]);
    b.U32(static_cast<uint32_t>(r.text.size() + 1)).Zeros(4);
    b.U32(static_cast<uint32_t>(r.points.size())).Zeros(4);
    b.U32(static_cast<uint32_t>(r.data.size())).Zeros(4);
    if (masked) {
        b.U32(r.handle).U32(static_cast<uint32_t>(2 * r.hyperlink.size()));
        for (char16_t c : r.hyperlink)
            b.U16(static_cast<uint16_t>(c ^ kMarkupStringMask));
    }
    if (version >= kOlderFlagsVersion)
        b.U32(r.associated).U32(r.flags);
    if (version >= kOlderCreatedVersion)
        b.Stamp(r.created);
    b.Field(r.text, r.text.size() + 1, masked);
    for (const Point3D& p : r.points)
        b.Point(p);
    b.Add(r.data);
    return b.Str();
}

// Raw bytes as a compressed block: L = 0 and the bytes, or the zlib stream when it is smaller.
inline void Block(Bytes& b, const std::string& raw, bool allowCompressed) {
    if (allowCompressed) {
        uLongf length = compressBound(static_cast<uLong>(raw.size()));
        std::string packed(length, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &length,
                 reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
        if (length < raw.size()) {
            b.U32(static_cast<uint32_t>(length)).Raw(packed.data(), length);
            return;
        }
    }
    b.U32(0).Add(raw);
}

// The length the 0x7110 writer's compression into 1.1 times the raw size came to (0: no fit).
inline uint64_t PackedLength(const std::string& raw) {
    uLongf length = static_cast<uLongf>(raw.size() + raw.size() / 10);
    std::string packed(length, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &length,
                 reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return 0;
    return length;
}

// A record of 0x7000 to 0xAFFF: the 176-byte start, then the items with 8-bit strings. Of the
// optional items the hyperlink (Flags 0x2), the colours and the opacities are written by their
// bits; Created carries no name, Modified the one given.
inline std::string Record176(const OldRecord& r, uint16_t version) {
    Bytes b;
    b.U16(r.recordVersion).I16(r.type).I16(r.subType).I16(r.alternative).U32(r.marker).U32(r.on);
    b.I16(r.layer).Zeros(2).U32(r.color).I16(r.rotation).Zeros(6).F64(r.width);
    LogFontA(b, r, true);
    b.Zeros(4).Point(r.box[0]).Point(r.box[1]);
    b.U32(static_cast<uint32_t>(r.text.size() + 1)).Zeros(4);
    b.U32(static_cast<uint32_t>(r.points.size())).Zeros(4);
    b.U32(static_cast<uint32_t>(r.data.size())).Zeros(4);
    b.MaskedAnsi(r.layout).MaskedAnsi(r.view).U32(r.handle).U32(r.associated).U32(r.flags);
    if (r.flags & 0x2) {
        std::string link(r.hyperlink.begin(), r.hyperlink.end());
        b.MaskedAnsi(link);
    }
    b.Stamp(r.created);
    if (r.created.wYear != 0)
        b.MaskedAnsi("");
    b.Stamp(r.modified);
    if (r.modified.wYear != 0)
        b.MaskedAnsi(r.modifiedBy);
    b.Stamp(SYSTEMTIME{});
    if (r.flags & 0x40000000)
        b.U32(r.colors[0]).U32(r.colors[1]).U32(r.colors[2]);
    if (r.flags & 0x80000000)
        b.F64(r.opacities[0]).F64(r.opacities[1]).F64(r.opacities[2]);
    b.U32(r.revision);
    b.Field(r.text, r.text.size() + 1, true);
    if (!r.points.empty()) {
        Bytes raw;
        for (const Point3D& p : r.points)
            raw.Point(p);
        if (version < kOlderCompressedVersion) {
            b.Add(raw.Str());
        } else {
            Block(b, raw.Str(), version != kOlderCompressedVersion);
            const uint64_t packed = PackedLength(raw.Str());
            if (version == kOlderCompressedVersion && packed > raw.Size())
                b.Zeros(static_cast<size_t>(packed - raw.Size()));
        }
    }
    if (!r.data.empty()) {
        if (version < kOlderCompressedVersion)
            b.Add(r.data);
        else
            Block(b, r.data, true);
    }
    return b.Str();
}

// A record of the comments file: the 20-byte head and n x 4 bytes of data.
struct CommentsRecord {
    uint16_t kind = 0;
    uint16_t width = 1;
    std::string data; // padded to a multiple of 4
};

inline CommentsRecord CommentsBox(uint16_t kind, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                                  uint16_t width = 1) {
    Bytes d;
    d.U16(x1).U16(y1).U16(x2).U16(y2);
    return CommentsRecord{kind, width, d.Str()};
}

inline std::string CommentsFile(uint16_t version, double scale, double origoX, double origoY,
                                int16_t layer, uint32_t color, const SYSTEMTIME& stamp,
                                const std::string& author,
                                const std::vector<CommentsRecord>& records, uint16_t width = 0,
                                uint16_t height = 0) {
    Bytes b;
    b.Raw("KvHighlight Comments\x1A", 22).U16(version);
    if (version >= kOlderCommentsSizeVersion)
        b.U16(width).U16(height);
    b.F64(scale).F64(origoX).F64(origoY);
    b.Zeros(6).I16(layer).U32(color).U16(stamp.wYear).U16(stamp.wMonth).U16(stamp.wDay);
    b.U16(stamp.wHour).U16(stamp.wMinute).Field(author, 38);
    uint32_t words = 0;
    for (const CommentsRecord& r : records)
        words += 10 + 2 * static_cast<uint32_t>((r.data.size() + 3) / 4);
    b.U32(words);
    for (const CommentsRecord& r : records) {
        std::string data = r.data;
        data.resize((data.size() + 3) / 4 * 4, '\0');
        b.U16(r.kind).U16(static_cast<uint16_t>(data.size() / 4)).Zeros(4).U16(r.width).Zeros(10);
        b.Add(data);
    }
    return b.Str();
}

} // namespace olderfixture

namespace olderfixture {

// A room description: sections of rooms, each with its kind and outlines of whole-number points
// (in ten-thousandths of the unit the import converts), lines ended by CR LF.
struct RoomOutline {
    int number;
    std::vector<std::pair<long, long>> points;
};
struct RoomSection {
    std::string header; // "[<R...]"
    std::string kind;   // empty: no "Type" line
    std::vector<RoomOutline> outlines;
};
inline std::string RoomDescription(const std::vector<RoomSection>& sections,
                                   const std::string& before = "; rooms\r\n") {
    std::string text = before;
    for (const RoomSection& s : sections) {
        text += s.header + "\r\n";
        if (!s.kind.empty())
            text += "Type=" + s.kind + ";\r\n";
        text += "m_Attr=1\r\n";
        for (const RoomOutline& o : s.outlines)
            for (const auto& [x, y] : o.points)
                text += "Poly_" + std::to_string(o.number) + "=" + std::to_string(x) + ";" +
                        std::to_string(y) + "\r\n";
        text += "\r\n";
    }
    return text;
}

} // namespace olderfixture
