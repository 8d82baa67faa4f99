// The glyphs of characters read from the "cmap" table of the selected font, on the installed
// faces and on hand-built tables.
#include "render/FontCmap.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v >> 16));
    Put16(b, uint16_t(v));
}

struct Segment {
    uint16_t start, end, delta;
    std::vector<uint16_t> glyphs; // empty: mapped by delta alone
};

// A cmap with one encoding record per (platform, encoding) pair, all pointing at one format-4
// subtable of the given segments (the last one should end at 0xFFFF).
std::vector<uint8_t> Cmap(const std::vector<Segment>& segments,
                          std::initializer_list<std::pair<uint16_t, uint16_t>> records = {{3, 1}},
                          uint16_t format = 4) {
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, uint16_t(records.size()));
    const uint32_t subtable = 4 + uint32_t(records.size()) * 8;
    for (auto [platform, encoding] : records) {
        Put16(b, platform);
        Put16(b, encoding);
        Put32(b, subtable);
    }
    const uint16_t n = uint16_t(segments.size());
    Put16(b, format);
    Put16(b, 0); // length, not read
    Put16(b, 0); // language
    Put16(b, uint16_t(n * 2));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    for (const Segment& s : segments)
        Put16(b, s.end);
    Put16(b, 0); // reserved pad
    for (const Segment& s : segments)
        Put16(b, s.start);
    for (const Segment& s : segments)
        Put16(b, s.delta);
    // Range offsets count from each offset's own place to its glyphs in the array after them.
    size_t glyphsBefore = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        Put16(b, s.glyphs.empty() ? 0 : uint16_t((n - i + glyphsBefore) * 2));
        glyphsBefore += s.glyphs.size();
    }
    for (const Segment& s : segments)
        for (uint16_t g : s.glyphs)
            Put16(b, g);
    return b;
}

const std::vector<Segment> kSegments = {
    {0x41, 0x43, 0xFFE0, {}},   // A..C by delta: 0x21..0x23
    {0x61, 0x63, 5, {7, 0, 9}}, // a, c through the array (plus delta); b unmapped
    {0xFFFF, 0xFFFF, 1, {}},
};

} // namespace

TEST(FontCmap, Format4LookupByDeltaAndByGlyphArray) {
    const std::vector<uint8_t> cmap = Cmap(kSegments);
    struct Case {
        char16_t code;
        DWORD glyph;
    };
    for (Case c : {Case{u'A', 0x21},
                   {u'C', 0x23},
                   {u'D', 0},
                   {u'a', 12},
                   {u'b', 0},
                   {u'c', 14},
                   {u'@', 0},
                   {0x7000, 0}}) {
        EXPECT_EQ(c.glyph, CmapGlyphIndex(cmap, c.code)) << int(c.code);
    }
    // A..C, a and c, and the closing segment.
    EXPECT_EQ(6u, CmapCharCount(cmap));
}

TEST(FontCmap, OnlyTheLastUnicodeRecordOfFormat4Counts) {
    EXPECT_EQ(0x21u, CmapGlyphIndex(Cmap(kSegments, {{1, 0}, {3, 0}}), u'A'));
    EXPECT_EQ(0u, CmapGlyphIndex(Cmap(kSegments, {{1, 0}}), u'A'));
    EXPECT_EQ(0u, CmapGlyphIndex(Cmap(kSegments, {{3, 1}}, 6), u'A'));
    EXPECT_EQ(0u, CmapCharCount(Cmap(kSegments, {{0, 3}})));
}

TEST(FontCmap, CutTablesGiveZero) {
    const std::vector<uint8_t> cmap = Cmap(kSegments);
    for (size_t size = 0; size < cmap.size(); ++size) {
        const std::vector<uint8_t> cut(cmap.begin(), cmap.begin() + long(size));
        // The glyph array stands last: a table cut inside it still answers the delta segments.
        EXPECT_EQ(0u, CmapGlyphIndex(cut, u'c')) << size;
        EXPECT_EQ(0u, CmapCharCount(cut)) << size;
    }
}

TEST(FontCmap, InstalledFaceMapsItsLetters) {
    LOGFONTW f{};
    f.lfHeight = -16;
    const char16_t face[] = u"Arial";
    for (size_t i = 0; i + 1 < sizeof(face) / sizeof(face[0]); ++i)
        f.lfFaceName[i] = face[i];
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirectW(&f);
    HGDIOBJ old = SelectObject(dc, font);

    const DWORD size = GetFontData(dc, 0x70616D63, 0, nullptr, 0);
    EXPECT_NE(GDI_ERROR, size);
    EXPECT_GT(size, 4u);
    EXPECT_EQ(GDI_ERROR, GetFontData(dc, 0x21212121, 0, nullptr, 0)); // no table "!!!!"

    const DWORD a = GetUnicodeGlyphIndex(dc, u'A');
    const DWORD b = GetUnicodeGlyphIndex(dc, u'B');
    EXPECT_NE(0u, a);
    EXPECT_NE(0u, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(0u, GetUnicodeGlyphIndex(dc, 0xE000)); // a private-use code the face leaves out
    EXPECT_GT(GetUnicodeCharCount(dc), 200u);

    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(0u, GetUnicodeCharCount(nullptr));
}
