#include "HostSample.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An enhanced metafile written record by record, as the public format lays it out: the 88-byte
// header, the records, the end record. One logical unit is one pixel of a 1000 by 1000 pixel
// reference device of 1000 by 1000 millimetres, so the frame (in 0.01 mm) is the bounds times
// 100.
class EmfWriter {
public:
    EmfWriter(int32_t width, int32_t height) : m_Width(width), m_Height(height) {
        Put32(m_Bytes, 1);  // EMR_HEADER
        Put32(m_Bytes, 88); // its size
        for (int32_t v : {0, 0, width - 1, height - 1})
            Put32(m_Bytes, uint32_t(v));
        for (int32_t v : {0, 0, (width - 1) * 100, (height - 1) * 100})
            Put32(m_Bytes, uint32_t(v));
        Put32(m_Bytes, 0x464D4520); // " EMF"
        Put32(m_Bytes, 0x10000);
        Put32(m_Bytes, 0); // bytes, filled by Finish
        Put32(m_Bytes, 0); // records, filled by Finish
        Put16(m_Bytes, 0); // handles, filled by Finish
        Put16(m_Bytes, 0);
        Put32(m_Bytes, 0); // no description
        Put32(m_Bytes, 0);
        Put32(m_Bytes, 0); // no palette
        Put32(m_Bytes, 1000);
        Put32(m_Bytes, 1000);
        Put32(m_Bytes, 1000);
        Put32(m_Bytes, 1000);
        m_Records = 1;
    }
    uint32_t Pen(uint32_t color, int32_t width) {
        const uint32_t handle = NextHandle();
        Record(38, {handle, 0 /*PS_SOLID*/, uint32_t(width), 0, color});
        return handle;
    }
    uint32_t Brush(uint32_t color, uint32_t style = 0, uint32_t hatch = 0) {
        const uint32_t handle = NextHandle();
        Record(39, {handle, style, color, hatch});
        return handle;
    }
    void Select(uint32_t handle) { Record(37, {handle}); }
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { Box(43, l, t, r, b); }
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { Box(42, l, t, r, b); }
    void RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t corner) {
        Record(44, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b), uint32_t(corner),
                    uint32_t(corner)});
    }
    void Polyline(std::initializer_list<std::pair<int16_t, int16_t>> points) {
        std::vector<uint32_t> words = {0, 0, uint32_t(m_Width - 1), uint32_t(m_Height - 1),
                                       uint32_t(points.size())};
        for (const auto& p : points)
            words.push_back(uint32_t(uint16_t(p.first)) | uint32_t(uint16_t(p.second)) << 16);
        Record(87, words);
    }
    Bytes Finish() {
        Record(14, {0, 16, 20}); // no palette; the size of this record last
        Set32(m_Bytes, 48, uint32_t(m_Bytes.size()));
        Set32(m_Bytes, 52, m_Records);
        m_Bytes[56] = uint8_t(m_Handles + 1);
        return m_Bytes;
    }

private:
    uint32_t NextHandle() { return ++m_Handles; }
    void Box(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b) {
        Record(type, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    void Record(uint32_t type, const std::vector<uint32_t>& words) {
        Put32(m_Bytes, type);
        Put32(m_Bytes, uint32_t(8 + 4 * words.size()));
        for (uint32_t w : words)
            Put32(m_Bytes, w);
        ++m_Records;
    }
    int32_t m_Width;
    int32_t m_Height;
    Bytes m_Bytes;
    uint32_t m_Records = 0;
    uint32_t m_Handles = 0;
};

// A house: a filled body, a roof, a door and a round window.
Bytes HouseMetafile() {
    EmfWriter emf(200, 160);
    emf.Select(emf.Pen(0x00303030, 3));
    emf.Select(emf.Brush(0x0080C0F0));
    emf.Rectangle(30, 70, 170, 150);
    emf.Polyline({{20, 75}, {100, 10}, {180, 75}});
    emf.Select(emf.Brush(0x00204080));
    emf.Rectangle(85, 100, 115, 150);
    emf.Select(emf.Brush(0x00F0E0A0));
    emf.Ellipse(130, 85, 155, 110);
    return emf.Finish();
}

// A valve symbol: two triangles point to point in a circle.
Bytes ValveMetafile() {
    EmfWriter emf(100, 100);
    emf.Select(emf.Pen(0x00800000, 4));
    emf.Select(emf.Brush(0, 1 /*BS_NULL*/));
    emf.Ellipse(5, 5, 95, 95);
    emf.Polyline({{20, 25}, {80, 75}, {80, 25}, {20, 75}, {20, 25}});
    return emf.Finish();
}

// A stamp: a double rounded frame with a hatched band.
Bytes StampMetafile() {
    EmfWriter emf(300, 120);
    emf.Select(emf.Pen(0x000000C0, 6));
    emf.Select(emf.Brush(0, 1 /*BS_NULL*/));
    emf.RoundRect(5, 5, 295, 115, 30);
    emf.Select(emf.Pen(0x000000C0, 2));
    emf.RoundRect(18, 18, 282, 102, 20);
    emf.Select(emf.Brush(0x000000C0, 2 /*BS_HATCHED*/, 3 /*HS_FDIAGONAL*/));
    emf.Rectangle(30, 48, 270, 72);
    return emf.Finish();
}

// A packed 24-bit DIB of a colour ramp with a diagonal band.
Bytes RampBitmap() {
    constexpr int32_t w = 96, h = 64;
    constexpr uint32_t stride = (w * 3 + 3) / 4 * 4;
    Bytes out;
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)})
        Put32(out, v);
    Put16(out, 1);
    Put16(out, 24);
    for (uint32_t v : {0u, stride * h, 2835u, 2835u, 0u, 0u})
        Put32(out, v);
    for (int32_t y = 0; y < h; ++y) { // bottom row first
        for (int32_t x = 0; x < w; ++x) {
            const bool band = (x - y * 3 / 2) / 8 % 2 == 0;
            out.push_back(uint8_t(band ? 40 : 255 * y / h));       // blue
            out.push_back(uint8_t(band ? 160 : 255 * x / w));      // green
            out.push_back(uint8_t(band ? 40 : 255 - 255 * x / w)); // red
        }
        out.resize(out.size() + (stride - w * 3));
    }
    return out;
}

std::string Base64(const Bytes& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One element record, built field by field.
class Entity {
public:
    Entity(int type, int subType, int alternative, const char* color) {
        m_Xml = "<Type>" + std::to_string(type) + "</Type><SubType>" + std::to_string(subType) +
                "</SubType><Alternative>" + std::to_string(alternative) + "</Alternative><Color>" +
                color + "</Color><Width>2</Width>";
    }
    Entity& Box(double x1, double y1, double x2, double y2) {
        m_Xml += "<Box x1='" + Number(x1) + "' y1='" + Number(y1) + "' x2='" + Number(x2) +
                 "' y2='" + Number(y2) + "'/>";
        return *this;
    }
    Entity& Points(std::initializer_list<std::pair<double, double>> points) {
        m_Xml += "<Points count='" + std::to_string(points.size()) + "'>";
        for (const auto& p : points)
            m_Xml += "<Point x='" + Number(p.first) + "' y='" + Number(p.second) + "'/>";
        m_Xml += "</Points>";
        return *this;
    }
    Entity& Field(const char* tag, const std::string& text) {
        m_Xml += std::string("<") + tag + ">" + text + "</" + tag + ">";
        return *this;
    }
    Entity& Data(const Bytes& bytes) {
        m_Xml += "<Data uncompressed='" + std::to_string(bytes.size()) +
                 "' encoding='base64'><![CDATA[" + Base64(bytes) + "]]></Data>";
        return *this;
    }
    SampleRecord Record(const char* what) const {
        return {what, "<VantrellMarkup><Entity>" + m_Xml + "</Entity></VantrellMarkup>"};
    }

private:
    std::string m_Xml;
};

// Rows of the sheet: polylines, shapes and marks, lines and dimensions, markers, texts, pictures.
constexpr double kRow[] = {30, 150, 270, 390, 500, 620};

double Column(int i) {
    return 20 + 122 * i;
}

void AddPolylines(std::vector<SampleRecord>& out) {
    const double y = kRow[0];
    out.push_back(Entity(2, 0, 0, "#C00000")
                      .Points({{Column(0), y + 60},
                               {Column(0) + 30, y},
                               {Column(0) + 60, y + 70},
                               {Column(0) + 100, y + 20}})
                      .Record("dragged polyline"));
    out.push_back(Entity(2, 1, 0, "#0000C0")
                      .Points({{Column(1), y},
                               {Column(1) + 100, y + 10},
                               {Column(1) + 20, y + 80},
                               {Column(1) + 90, y + 80}})
                      .Record("clicked polyline"));
    out.push_back(Entity(2, 2, 0, "#008000")
                      .Points({{Column(2), y + 80},
                               {Column(2) + 25, y},
                               {Column(2) + 50, y + 80},
                               {Column(2) + 75, y},
                               {Column(2) + 100, y + 80}})
                      .Record("curve"));
    out.push_back(Entity(2, 1, 2, "#E08000")
                      .Points({{Column(3), y},
                               {Column(3) + 100, y + 20},
                               {Column(3) + 70, y + 85},
                               {Column(3) + 10, y + 70}})
                      .Record("filled polygon"));
    out.push_back(Entity(2, 1, 4, "#800080")
                      .Field("HatchStyle", "5")
                      .Points({{Column(4), y + 10},
                               {Column(4) + 100, y},
                               {Column(4) + 90, y + 85},
                               {Column(4) + 20, y + 80}})
                      .Record("hatched polygon"));
    out.push_back(Entity(2, 3, 1, "#006060")
                      .Points({{Column(5), y},
                               {Column(5) + 100, y},
                               {Column(5) + 100, y + 90},
                               {Column(5), y + 90}})
                      .Record(kSampleMeasuredArea));
    out.push_back(
        Entity(2, 4, 0, "#606000")
            .Points({{Column(6), y + 80}, {Column(6) + 40, y + 10}, {Column(6) + 100, y + 40}})
            .Record("measured length"));
    out.push_back(Entity(1, 0, 0, "#000000")
                      .Points({{Column(7), y + 40},
                               {Column(7) + 20, y + 10},
                               {Column(7) + 45, y + 60},
                               {Column(7) + 70, y + 20},
                               {Column(7) + 95, y + 50}})
                      .Record("freehand"));
}

void AddShapes(std::vector<SampleRecord>& out) {
    const double y = kRow[1];
    const char* const names[] = {"rectangle", "rounded rectangle", "ellipse", "revision cloud",
                                 "cloud"};
    const char* const colors[] = {"#C00000", "#0000C0", "#008000", "#E00000", "#0060E0"};
    for (int i = 0; i < 5; ++i)
        out.push_back(
            Entity(3, i, 0, colors[i]).Box(Column(i), y, Column(i) + 100, y + 80).Record(names[i]));
    out.push_back(Entity(13, 0, 0, "#008000")
                      .Box(Column(5) + 20, y + 10, Column(5) + 80, y + 70)
                      .Record("tick"));
    out.push_back(Entity(13, 1, 0, "#C00000")
                      .Box(Column(6) + 20, y + 10, Column(6) + 80, y + 70)
                      .Record("cross"));
    out.push_back(
        Entity(100, 0, 0, "#404040").Box(Column(7), y, Column(7) + 100, y + 80).Record("frame"));
}

void AddLines(std::vector<SampleRecord>& out) {
    const double y = kRow[2];
    const char* const arrows[] = {"open arrow", "filled arrow", "open double arrow",
                                  "filled double arrow"};
    for (int i = 0; i < 4; ++i)
        out.push_back(Entity(4, 0, i, "#0000C0")
                          .Box(Column(i), y + 70, Column(i) + 100, y + 10)
                          .Record(arrows[i]));
    out.push_back(Entity(4, 1, 0, "#C00000")
                      .Box(Column(4), y + 80, Column(4) + 100, y + 20)
                      .Record("aligned dimension"));
    out.push_back(Entity(4, 2, 3, "#C00000")
                      .Field("DimensionOffset", "20")
                      .Box(Column(5), y + 60, Column(5) + 100, y + 60)
                      .Record("horizontal dimension"));
    out.push_back(Entity(4, 3, 1, "#C00000")
                      .Field("DimensionOffset", "20")
                      .Box(Column(6) + 40, y, Column(6) + 40, y + 90)
                      .Record("vertical dimension"));
}

void AddMarkers(std::vector<SampleRecord>& out) {
    const double y = kRow[3];
    const char* const names[] = {"circle marker",   "square marker", "diamond marker",
                                 "triangle marker", "star marker",   "plus marker",
                                 "check marker",    "cross marker"};
    for (int i = 0; i < 8; ++i)
        out.push_back(Entity(12, 0, i, "#C000C0")
                          .Box(Column(i) + 30, y + 10, Column(i) + 70, y + 50)
                          .Record(names[i]));
}

void AddTexts(std::vector<SampleRecord>& out) {
    const double y = kRow[4];
    out.push_back(Entity(5, 0, 1, "#000080")
                      .Field("Text", "Pipes &amp; valves")
                      .Box(Column(0), y, Column(1) + 60, y + 40)
                      .Record("text with an ampersand"));
    out.push_back(Entity(5, 1, 2, "#006000")
                      .Field("Text", "Check this")
                      .Box(Column(2) + 30, y + 30, Column(2) - 10, y + 90)
                      .Record(kSampleSelected));
    out.push_back(Entity(5, 2, 0, "#806000")
                      .Field("Text", "A note in the text")
                      .Box(Column(4), y + 20, Column(4) + 30, y + 50)
                      .Record("text note"));
    out.push_back(Entity(6, 0, 0, "#C06000")
                      .Field("Text", "Note to the drawing")
                      .Box(Column(5), y + 20, Column(5) + 30, y + 50)
                      .Record("note"));
    out.push_back(Entity(5, 0, 10, "#C00000")
                      .Field("Text", "Clouded")
                      .Box(Column(6), y + 10, Column(7) + 60, y + 60)
                      .Record("text in a filled cloud"));
}

void AddPictures(std::vector<SampleRecord>& out) {
    const double y = kRow[5];
    out.push_back(Entity(7, 0, 0, "#000000")
                      .Data(HouseMetafile())
                      .Box(Column(0), y, Column(1) + 60, y + 150)
                      .Record("metafile picture"));
    out.push_back(Entity(7, 1, 0, "#000000")
                      .Data(RampBitmap())
                      .Box(Column(2) + 20, y, Column(3) + 60, y + 120)
                      .Record("bitmap picture"));
    out.push_back(Entity(7, 2, 0, "#000000")
                      .Field("SymbolName", "Valve")
                      .Data(ValveMetafile())
                      .Box(Column(4) + 10, y, Column(4) + 110, y + 100)
                      .Record("symbol"));
    out.push_back(Entity(7, 3, 0, "#000000")
                      .Field("StampText", "APPROVED")
                      .Data(StampMetafile())
                      .Box(Column(5) + 30, y + 10, Column(7) + 100, y + 120)
                      .Record("stamp"));
}

} // namespace

std::vector<SampleRecord> SampleRecords() {
    std::vector<SampleRecord> out;
    AddPolylines(out);
    AddShapes(out);
    AddLines(out);
    AddMarkers(out);
    AddTexts(out);
    AddPictures(out);
    return out;
}

std::string SampleCutoutArguments() {
    const double x = Column(5) + 30, y = kRow[0] + 25;
    return "4:" + Number(x) + ":" + Number(y) + ":" + Number(x + 40) + ":" + Number(y) + ":" +
           Number(x + 40) + ":" + Number(y + 40) + ":" + Number(x) + ":" + Number(y + 40);
}
