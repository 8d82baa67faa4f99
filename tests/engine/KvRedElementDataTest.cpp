// The byte records a host reads one element and one picture by: read back here by their offsets
// alone, as host code reads them.
#include "engine/PlacedElementsFixture.h"

#include "element/ElementType.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The record as bytes, and little-endian reads at offsets.
struct Record {
    std::vector<uint8_t> bytes;

    // Puts T together from single bytes, so an offset need not be aligned: the 64-bit time at 476
    // does not sit on a multiple of 8. A read over the end records a test failure and takes the
    // absent bytes as zero. T can be 8 bytes at most, the width of bits.
    template <class T> T At(size_t offset) const {
        EXPECT_LE(offset + sizeof(T), bytes.size());
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T) && offset + i < bytes.size(); ++i)
            bits |= uint64_t{bytes[offset + i]} << (8 * i);
        T value;
        // Copies the first bytes of bits in memory, which are its low-order ones on a
        // little-endian machine. The bytes 33 22 11 00 thus give the uint32_t 0x00112233, and a
        // double keeps its exact bit pattern.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    uint32_t U32(size_t o) const { return At<uint32_t>(o); }
    int32_t I32(size_t o) const { return At<int32_t>(o); }
    int16_t I16(size_t o) const { return At<int16_t>(o); }
    double F64(size_t o) const { return At<double>(o); }
    // Stops at the first NUL or after the given number of units, so a fixed field without a NUL
    // comes back at its full width. Where the terminator itself matters, the tests read it
    // separately with At.
    std::u16string Text(size_t o, size_t units) const {
        std::u16string out;
        for (size_t i = 0; i < units; ++i) {
            const char16_t c = At<uint16_t>(o + 2 * i);
            if (c == 0)
                break;
            out.push_back(c);
        }
        return out;
    }
    // Also true when o is at or past the end, so it says nothing about the length; the size has to
    // be checked first.
    bool ZerosFrom(size_t o) const {
        for (size_t i = o; i < bytes.size(); ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }
};

class ElementDataTest : public PlacedElements {
protected:
    // Copies the bytes out of the SAFEARRAY, so the record outlives the VARIANT. A wrong variant
    // type is a recorded failure and gives an empty record.
    Record Data(LONG handle) {
        VARIANT v;
        VariantInit(&v);
        Record r;
        EXPECT_EQ(red->GetElementData(handle, &v), S_OK);
        EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
        if (v.vt == (VT_ARRAY | VT_UI1)) {
            void* data = nullptr;
            SafeArrayAccessData(v.parray, &data);
            const auto* p = static_cast<const uint8_t*>(data);
            r.bytes.assign(p, p + v.parray->rgsabound[0].cElements);
            EXPECT_EQ(v.parray->rgsabound[0].lLbound, 0);
            // The array has to be unlocked before VariantClear, because a locked SAFEARRAY cannot
            // be destroyed.
            SafeArrayUnaccessData(v.parray);
        }
        VariantClear(&v);
        return r;
    }
    // With dib set a metafile picture comes back rendered as a bitmap, with 0 as its stored bytes.
    // When no array comes back the variant must still be VT_EMPTY, and the caller gets an empty
    // record.
    Record Image(LONG handle, LONG dib, LONG rotated, HRESULT expected = S_OK) {
        VARIANT v;
        VariantInit(&v);
        Record r;
        EXPECT_EQ(red->GetElementImageData(handle, &v, dib, rotated), expected);
        if (v.vt == (VT_ARRAY | VT_UI1)) {
            void* data = nullptr;
            SafeArrayAccessData(v.parray, &data);
            const auto* p = static_cast<const uint8_t*>(data);
            r.bytes.assign(p, p + v.parray->rgsabound[0].cElements);
            SafeArrayUnaccessData(v.parray);
        } else {
            EXPECT_EQ(v.vt, VT_EMPTY) << "left as it was";
        }
        VariantClear(&v);
        return r;
    }
};

// One element of each type: the fixed part, then the points where the length says.
TEST_F(ElementDataTest, OneElementOfEachTypeReadsBackByOffset) {
    const int16_t kTypes[] = {ELEMENT_FREEHAND,  ELEMENT_POLYLINE, ELEMENT_SHAPE,   ELEMENT_LINE,
                              ELEMENT_TEXT,      ELEMENT_NOTE,     ELEMENT_PICTURE, ELEMENT_MARKER,
                              ELEMENT_CHECKMARK, ELEMENT_RING};
    for (int16_t type : kTypes) {
        SCOPED_TRACE(type);
        CRedElement* e = AddTo(Current(), type, 1, {{1, 2, 3}, {40, 50, 6}, {70, 20, 9}});
        e->Layer = -3;
        e->Rotation = 45;
        e->Width = 2.5;
        e->Color = 0x112233;
        e->Marker = 7;
        e->On = 1;
        e->Alternative = -2;
        e->HatchStyle = 5;
        e->LineStyle = 2;
        e->EditExtra().LineStyleScale = 1.5;
        e->EditExtra().ArrowSize = 33;
        e->EditExtra().DimensionOffset = 4.25;
        e->EditExtra().InnerRadius = 3;
        e->EditExtra().OuterRadius = 8;
        e->TimeStamp = 1700000000;
        e->Font.lfHeight = -14;
        e->Font.lfWeight = 700;
        e->Font.lfItalic = 1;
        e->Font.lfPitchAndFamily = 0x22;
        CopyFixedText(e->Font.lfFaceName, u"Arial");
        const Record r = Data(H(e));
        // 492 fixed bytes, 2 for the NUL of an empty text, 4 for a stroke count and 3 * 24 for the
        // points give 570. The 6 bytes for text and strokes count in the length although nothing
        // is written for them ahead of the points.
        ASSERT_EQ(r.bytes.size(), 492u + 2 + 4 + 3 * 24);
        EXPECT_EQ(r.U32(0), 0u);
        EXPECT_EQ(r.U32(4), 6u);
        EXPECT_EQ(r.I32(8), type);
        // Without the 360 flag the one Color fills all three colour slots, at 12, 16 and 20.
        EXPECT_EQ(r.U32(12), 0x112233u);
        EXPECT_EQ(r.U32(16), 0x112233u);
        EXPECT_EQ(r.U32(20), 0x112233u);
        EXPECT_EQ(r.F64(48), 0.0);
        EXPECT_EQ(r.U32(56), 5u);
        EXPECT_EQ(r.U32(60), 2u);
        EXPECT_EQ(r.F64(64), 1.5);
        EXPECT_EQ(r.F64(72), 4.25);
        EXPECT_EQ(r.F64(80), 33.0);
        // Both radii were set on every type above, but the record carries them for a ring alone
        // and has zeros otherwise.
        EXPECT_EQ(r.F64(88), type == ELEMENT_RING ? 3.0 : 0.0);
        EXPECT_EQ(r.F64(96), type == ELEMENT_RING ? 8.0 : 0.0);
        EXPECT_EQ(r.U32(104), e->Flags);
        EXPECT_EQ(r.Text(112, 100), u"Ann");
        EXPECT_EQ(r.I16(312), 1);
        EXPECT_EQ(r.I16(314), -2);
        EXPECT_EQ(r.U32(316), 7u);
        EXPECT_EQ(r.U32(320), 1u);
        EXPECT_EQ(r.I16(324), -3);
        EXPECT_EQ(r.I16(326), 45);
        EXPECT_EQ(r.F64(328), 2.5);
        // A LOGFONTW starts at 336: the weight is 16 bytes in, the italic flag 20, pitch and
        // family 27 and the face name 28. Its 32 units of name end at 428, where the first corner
        // begins.
        EXPECT_EQ(r.I32(336), -14);
        EXPECT_EQ(r.I32(352), 700);
        EXPECT_EQ(r.bytes[356], 1);
        EXPECT_EQ(r.bytes[363], 0x22);
        EXPECT_EQ(r.Text(364, 32), u"Arial");
        // A text that is not in 360 mode is placed by its extents, the other types by their box.
        // The two corners take 24 bytes each, at 428 and 452, so 452 + 8 is the y of the second.
        const bool extents = type == ELEMENT_TEXT;
        EXPECT_EQ(r.F64(428), extents ? e->Extents[0].x : e->Box[0].x);
        EXPECT_EQ(r.F64(452 + 8), extents ? e->Extents[1].y : e->Box[1].y);
        EXPECT_EQ(r.At<int64_t>(476), 1700000000);
        EXPECT_EQ(r.U32(484), 0u);
        EXPECT_EQ(r.U32(488), 3u);
        // No text and no strokes: the points start at 492, six zero bytes end the array.
        EXPECT_EQ(r.F64(492), 1.0);
        EXPECT_EQ(r.F64(492 + 16), 3.0);
        EXPECT_EQ(r.F64(492 + 24 + 8), 50.0);
        EXPECT_EQ(r.F64(492 + 48 + 16), 9.0);
        EXPECT_TRUE(r.ZerosFrom(492 + 72));
    }
}

TEST_F(ElementDataTest, TextStrokesAndPointsFollowTheFixedPart) {
    // Five characters counted with their NUL (T = 6), no strokes, 4 points: 606 bytes.
    CRedElement* e = AddTo(Current(), ELEMENT_POLYLINE, POLYLINE_AREA,
                           {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    ASSERT_TRUE(e->SetText(u"Hello", true));
    ASSERT_EQ(e->TextLength, 6u);
    Record r = Data(H(e));
    // 492 + 2 * (6 + 1) + 4 + 4 * 24 = 606. T already counts a NUL and the length adds one more
    // unit to it.
    ASSERT_EQ(r.bytes.size(), 606u);
    EXPECT_EQ(r.U32(484), 6u);
    EXPECT_EQ(r.Text(492, 7), u"Hello");
    EXPECT_EQ(r.At<uint16_t>(502), 0);
    // With a text present its 14 bytes come first, so the points start at 492 + 14. The 4 bytes of
    // the stroke count are not written before them but remain as zeros behind the last point, from
    // 506 + 96 = 602.
    EXPECT_EQ(r.F64(506 + 24), 10.0) << "the points start at 506";
    EXPECT_TRUE(r.ZerosFrom(602));

    // Strokes: their count and values between the text and the points.
    CRedElement* f = AddTo(Current(), ELEMENT_FREEHAND, 0, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    ASSERT_TRUE(f->SetStrokes({2, 1}));
    r = Data(H(f));
    ASSERT_EQ(r.bytes.size(), 492u + 2 + 4 * 3 + 72);
    // There is no text here, so the stroke count sits directly at 492, its two values follow at
    // 496 and 500, and the points start at 504.
    EXPECT_EQ(r.U32(492), 2u);
    EXPECT_EQ(r.U32(496), 2u);
    EXPECT_EQ(r.U32(500), 1u);
    EXPECT_EQ(r.F64(504 + 48), 3.0);
    // A reader finds S from the length.
    const size_t s = (r.bytes.size() - 492 - 2 * 1 - 24 * 3) / 4 - 1;
    EXPECT_EQ(s, 2u);

    // Cut-out rings stay out of the record.
    const Point3D hole[] = {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}};
    ASSERT_EQ(e->AddCutout(3, hole), S_OK);
    r = Data(H(e));
    EXPECT_EQ(r.U32(488), 4u);
    // TextLength is read again after AddCutout, since the text may no longer be the 6 units of
    // before. The 96 bytes are still the four outer points, without the three of the hole.
    EXPECT_EQ(r.bytes.size(), 492u + 2 * (e->TextLength + 1) + 4 + 96) << "the label was rebuilt";
}

TEST_F(ElementDataTest, ElementsOf360ModeCarryTheirOwnColoursAndSigner) {
    CRedElement* e = AddTo(Current(), ELEMENT_TEXT, TEXT_BOX, {{5, 5, 0}, {50, 20, 0}});
    e->Flags2 |= ELEMENT_FLAG2_360_MODE;
    e->LineColor = 1;
    e->FillColor = 2;
    e->TextColor = 3;
    e->LineOpacity = 0.25;
    e->FillOpacity = 0.5;
    e->TextOpacity = 0.75;
    e->EditExtra().PageRotation = 90;
    e->EditExtra().LeaderLineOffset = 7;
    // Set to a value that must not show up: in 360 mode the slot at 72 carries LeaderLineOffset,
    // 7, where other elements have DimensionOffset.
    e->EditExtra().DimensionOffset = 99;
    e->EditExtra().Consolidated = 5;
    e->Box[0] = {100, 200, 0};
    // Box and extents are made to differ, so that the read at 428 tells which of them was used.
    e->Extents[0] = {-1, -1, 0};
    CopyFixedText(e->EditExtra().Signature, std::u16string(150, u's'));
    const Record r = Data(H(e));
    EXPECT_EQ(r.U32(0), 1u);
    EXPECT_EQ(r.U32(12), 1u);
    EXPECT_EQ(r.U32(16), 2u);
    EXPECT_EQ(r.U32(20), 3u);
    EXPECT_EQ(r.F64(24), 0.25);
    EXPECT_EQ(r.F64(32), 0.5);
    EXPECT_EQ(r.F64(40), 0.75);
    EXPECT_EQ(r.F64(48), 90.0);
    EXPECT_EQ(r.F64(72), 7.0);
    EXPECT_EQ(r.U32(108), e->Flags2 | 0x4u);
    EXPECT_EQ(r.Text(112, 100), std::u16string(99, u's')) << "cut to 99 and its NUL";
    // The author slot is 100 units long, from 112 to 311, so its last unit is at 112 + 2 * 99 =
    // 310 and must be the NUL.
    EXPECT_EQ(r.At<uint16_t>(112 + 198), 0);
    EXPECT_EQ(r.F64(428), 100.0) << "a 360 text is placed by its box";
    EXPECT_EQ(r.F64(436), 200.0);
}

TEST_F(ElementDataTest, AuthorOfTheListThatHoldsTheElement) {
    EXPECT_EQ(Data(H(other)).Text(112, 100), u"Bob");
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(red->GetElementData(12345, &v), E_FAIL);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(red->GetElementData(H(area), nullptr), E_POINTER);
}

TEST_F(ElementDataTest, PicturesRenderIntoTheSquare) {
    LONG h = 0;
    ASSERT_EQ(red->AddPicture(0, 0, 200, 100, HandleValue(emf), 2, &h), S_OK);
    CRedElement* e = Engine().FindElement(static_cast<DWORD>(h));
    // The bitmap's size follows the box: the longer side becomes 1024 pixels and the other keeps
    // the proportion, so 200 by 100 gives 1024 by 512.
    e->Box[0] = {0, 0, 0};
    e->Box[1] = {200, 100, 0};
    Record r = Image(h, 1, 0);
    ASSERT_GE(r.bytes.size(), 40u);
    EXPECT_EQ(r.U32(0), 40u);
    EXPECT_EQ(r.I32(4), 1024);
    EXPECT_EQ(r.I32(8), 512);
    EXPECT_EQ(r.At<uint16_t>(12), 1);
    EXPECT_EQ(r.At<uint16_t>(14), 24);
    EXPECT_EQ(r.U32(16), 0u);
    EXPECT_EQ(r.bytes.size(), 40u + 1024 * 3 * 512);
    // The box of the metafile is black, the rest white.
    const size_t middle = 40 + size_t(256) * 1024 * 3 + 512 * 3;
    EXPECT_EQ(r.bytes[middle], 0);
    e->Box[1] = {100, 300, 0};
    r = Image(h, 1, 0);
    // 1024 * 100 / 300 is 341.33, cut to 341.
    EXPECT_EQ(r.I32(4), 341);
    EXPECT_EQ(r.I32(8), 1024);
    // Bitmap rows are padded to 4 bytes: 341 * 24 = 8184 bits, plus 31 and divided by 32 gives 256
    // words, so 1024 bytes a row instead of 1023.
    EXPECT_EQ(r.bytes.size(), 40u + ((341 * 24 + 31) / 32) * 4 * 1024);
    // Turned by 90 degrees the box's sides change places.
    e->Rotation = 90;
    r = Image(h, 1, 1);
    EXPECT_EQ(r.I32(4), 1024);
    EXPECT_EQ(r.I32(8), 341);
    // Without the bitmap asked for: the stored metafile bits.
    r = Image(h, 0, 0);
    EXPECT_EQ(r.bytes, e->Attached().Data);
}

TEST_F(ElementDataTest, APictureWithoutSizeOrBytesIsRefused) {
    LONG h = 0;
    ASSERT_EQ(red->AddPicture(0, 0, 200, 100, HandleValue(emf), 2, &h), S_OK);
    CRedElement* e = Engine().FindElement(static_cast<DWORD>(h));
    // In turn no width, no height, and a box with both sides below one unit; each is refused
    // before any bitmap comes back.
    for (const Point3D& second : {Point3D{0, 100, 0}, Point3D{200, 0, 0}, Point3D{0.5, 0.5, 0}}) {
        e->Box[0] = {0, 0, 0};
        e->Box[1] = second;
        Image(h, 1, 0, E_INVALIDARG);
    }
    // A box running backwards is the same box.
    e->Box[0] = {200, 100, 0};
    e->Box[1] = {0, 0, 0};
    EXPECT_EQ(Image(h, 1, 0).I32(4), 1024);
    // A box 1 wide and 2000 high has no whole pixel of width at 1024.
    e->Box[0] = {0, 0, 0};
    // 1024 * 1 / 2000 is 0.512, which cuts to a width of 0.
    e->Box[1] = {1, 2000, 0};
    Image(h, 1, 0, E_INVALIDARG);
    Image(H(area), 1, 0, E_INVALIDARG);
    Image(12345, 0, 0, E_INVALIDARG);
    EXPECT_EQ(red->GetElementImageData(h, nullptr, 1, 0), E_POINTER);
}

TEST_F(ElementDataTest, BitmapsComeBackAsStoredAndMonochromeRecolours) {
    const std::vector<BYTE> dib = GreyDib(6, 3);
    HGLOBAL g = GlobalCopy(dib);
    LONG d = 0;
    ASSERT_EQ(red->AddPicture64(0, 0, 60, 30, reinterpret_cast<LONGLONG>(g), 1, &d), S_OK);
    GlobalFree(g);
    // A picture stored as a bitmap ignores both the render and the rotate argument. The global
    // block is already freed here, so the bytes come from the element's own copy.
    EXPECT_EQ(Image(d, 1, 1).bytes, dib);

    // A green box on a quarter of the picture's frame.
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HBRUSH green = CreateSolidBrush(RGB(10, 200, 30));
    HGDIOBJ old = SelectObject(meta, green);
    // With a null pen GDI draws the rectangle one unit smaller, so 101 fills up to 100 and no
    // outline colour gets into the picture.
    SelectObject(meta, GetStockObject(NULL_PEN));
    Rectangle(meta, 0, 0, 101, 101);
    // The brush has to be selected out of the metafile's device context before it can be deleted.
    SelectObject(meta, old);
    DeleteObject(green);
    HENHMETAFILE coloured = CloseEnhMetaFile(meta);
    LONG h = 0;
    ASSERT_EQ(red->AddPicture(0, 0, 100, 100, HandleValue(coloured), 2, &h), S_OK);
    DeleteEnhMetaFile(coloured);
    CRedElement* e = Engine().FindElement(static_cast<DWORD>(h));
    e->Box[0] = {0, 0, 0};
    e->Box[1] = {100, 100, 0};
    const Record plain = Image(h, 1, 0);
    ASSERT_EQ(plain.I32(4), 1024);
    const size_t centre = 40 + size_t(512) * 1024 * 3 + 512 * 3;
    EXPECT_EQ(plain.bytes[centre + 1], 200) << "green as drawn";
    // The recolouring applies at render time: the same element is rendered again with nothing
    // changed but this state. Pixels are stored blue, green, red, so RGB(0, 0, 255) puts its 255
    // in the first byte.
    State().m_Monochrome = 1;
    State().m_MonoColor = RGB(0, 0, 255);
    const Record r = Image(h, 1, 0);
    ASSERT_EQ(r.I32(4), 1024);
    EXPECT_EQ(r.bytes[centre + 0], 255) << "blue";
    EXPECT_EQ(r.bytes[centre + 1], 0) << "green";
    EXPECT_EQ(r.bytes[centre + 2], 0) << "red";
}

} // namespace
