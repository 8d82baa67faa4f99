// Symbols, stamps, pictures and texts placed by the host without the mouse, and the symbol names
// read back.
#include "engine/PlacedElementsFixture.h"

#include <string>

namespace {

// Gives each test a fresh metafile, twice as wide as high, to place. The base is set up first and
// torn down last, so the metafile is deleted while the base fixture still stands.
class SymbolsTest : public ElementHost {
protected:
    void SetUp() override {
        ElementHost::SetUp();
        emf = BoxMetafile(20, 10);
    }
    void TearDown() override {
        DeleteEnhMetaFile(emf);
        ElementHost::TearDown();
    }
    // Finds an element by the handle a placement answered, or null. Hosts get handles as signed
    // LONG while the engine searches by DWORD, hence the cast.
    CRedElement* Made(LONG handle) { return Engine().FindElement(static_cast<DWORD>(handle)); }
    // Starts at -1 so that a call that writes nothing shows up as neither 0 nor 1.
    LONG Ok2Save() {
        LONG v = -1;
        red->get_Ok2Save(&v);
        return v;
    }

    HENHMETAFILE emf = nullptr;
};

TEST_F(SymbolsTest, NothingIsMadeWithoutAnAuthor) {
    // Opened directly instead of through OpenDrawing, which leaves the page without a current
    // author.
    ASSERT_EQ(red->OpenFile(CComBSTR(u"bare.dwg")), S_OK);
    ASSERT_EQ(Current(), nullptr);
    // A marker value: each of the five refused calls below must leave it as it is.
    LONG h = 99;
    EXPECT_EQ(red->AddSymbol(1, 1, 50, HandleValue(emf), CComBSTR(u"s"), CComBSTR(u"l"),
                             CComBSTR(u"i"), &h),
              E_FAIL);
    EXPECT_EQ(red->AddStamp(1, 1, 50, HandleValue(emf), CComBSTR(u"t"), &h), E_FAIL);
    EXPECT_EQ(red->AddStampEx(0, 0, 10, 10, HandleValue(emf), CComBSTR(u"t"), &h), E_FAIL);
    EXPECT_EQ(red->AddText(0, 0, 10, CComBSTR(u"t"), -1, 0, &h), E_FAIL);
    EXPECT_EQ(red->AddPicture(0, 0, 10, 10, HandleValue(emf), 2, &h), E_FAIL);
    EXPECT_EQ(h, 99) << "no handle written";
    EXPECT_TRUE(sink.created.empty());
}

TEST_F(SymbolsTest, SymbolNamesComeBack) {
    OpenDrawing(u"drawing.dwg");
    LONG h = 0;
    ASSERT_EQ(red->AddSymbolEx(100, 100, 60, HandleValue(emf), CComBSTR(u"Valve"),
                               CComBSTR(u"Pipes"), CComBSTR(u"V-1"), CComBSTR(u"http://x/v"),
                               CComBSTR(u"A valve"), &h),
              S_OK);
    const CRedElement* e = Made(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Type, ELEMENT_PICTURE);
    EXPECT_EQ(e->SubType, PICTURE_SYMBOL);
    EXPECT_FALSE(e->Attached().Data.empty()) << "the element keeps its own copy of the bits";
    // The host is told of the new element once, with the same handle the call answered.
    EXPECT_EQ(sink.created, std::vector<LONG>{h});
    EXPECT_EQ(Ok2Save(), 1);

    // Each string starts out empty, receives its BSTR through m_str and frees it at the end of the
    // test.
    CComBSTR name, library, id, link, description;
    ASSERT_EQ(red->GetSymbolInfoEx(h, &name.m_str, &library.m_str, &id.m_str, &link.m_str,
                                   &description.m_str),
              S_OK);
    EXPECT_EQ(BstrText(name), u"Valve");
    EXPECT_EQ(BstrText(library), u"Pipes");
    EXPECT_EQ(BstrText(id), u"V-1");
    EXPECT_EQ(BstrText(link), u"http://x/v");
    EXPECT_EQ(BstrText(description), u"A valve");
    // New strings are used because writing through m_str of a filled one would lose the BSTR it
    // holds.
    CComBSTR n2, l2, i2, only;
    ASSERT_EQ(red->GetSymbolInfo(h, &n2.m_str, &l2.m_str, &i2.m_str), S_OK);
    EXPECT_EQ(BstrText(i2), u"V-1");
    ASSERT_EQ(red->get_SymbolName(h, &only.m_str), S_OK);
    EXPECT_EQ(BstrText(only), u"Valve");

    // AddSymbol gives no link and no description; null names are empty.
    LONG plain = 0;
    ASSERT_EQ(
        red->AddSymbol(10, 10, 30, HandleValue(emf), nullptr, CComBSTR(u"L"), nullptr, &plain),
        S_OK);
    CComBSTR a, b, c, d, f;
    ASSERT_EQ(red->GetSymbolInfoEx(plain, &a.m_str, &b.m_str, &c.m_str, &d.m_str, &f.m_str), S_OK);
    EXPECT_EQ(BstrText(a), u"");
    EXPECT_EQ(BstrText(b), u"L");
    EXPECT_EQ(BstrText(d), u"");
    EXPECT_EQ(BstrText(f), u"");
}

// Separates two failures: the stamp exists but is no symbol, which gives S_FALSE and leaves the
// string null, while 12345 names no element at all and gives E_FAIL.
TEST_F(SymbolsTest, SymbolQueriesOfOtherElements) {
    OpenDrawing(u"drawing.dwg");
    LONG stamp = 0;
    ASSERT_EQ(red->AddStamp(50, 50, 40, HandleValue(emf), CComBSTR(u"OK"), &stamp), S_OK);
    BSTR untouched = nullptr;
    BSTR l = nullptr, i = nullptr;
    EXPECT_EQ(red->GetSymbolInfo(stamp, &untouched, &l, &i), S_FALSE);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(red->get_SymbolName(stamp, &untouched), S_FALSE);
    EXPECT_EQ(red->GetSymbolInfo(12345, &untouched, &l, &i), E_FAIL);
    EXPECT_EQ(red->get_SymbolName(12345, &untouched), E_FAIL);
    // l and i are passed twice just to fill the five out parameters; no strings are expected from
    // a failed lookup.
    EXPECT_EQ(red->GetSymbolInfoEx(12345, &untouched, &l, &i, &l, &i), E_FAIL);
}

// Every option of the stamp members: at a point fitted into a size, filling a rectangle, the
// text cut to its field, the refusals before anything is looked at and nothing made.
TEST_F(SymbolsTest, StampsWithEachOption) {
    OpenDrawing(u"drawing.dwg");
    LONG h = 0;
    ASSERT_EQ(red->AddStamp(100, 100, 80, HandleValue(emf), CComBSTR(u"PAID"), &h), S_OK);
    const CRedElement* fitted = Made(h);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->SubType, PICTURE_STAMP);
    EXPECT_EQ(fitted->Extra().StampText.View(), u"PAID");
    // The absolute value makes the order of the two box corners irrelevant. The picture is 2 to 1,
    // so a size of 80 allows, for instance, 80 by 40; the bounds of 0.1 and 81 leave room for
    // rounding.
    const double w = std::abs(fitted->Box[1].x - fitted->Box[0].x);
    const double hgt = std::abs(fitted->Box[1].y - fitted->Box[0].y);
    EXPECT_NEAR(w / hgt, 2.0, 0.1) << "the metafile's proportions are kept";
    EXPECT_LE(std::max(w, hgt), 81.0);

    LONG r = 0;
    // Here the corners are given, and the box must match them exactly instead of being fitted into
    // a size.
    ASSERT_EQ(red->AddStampEx(10, 20, 210, 120, HandleValue(emf), CComBSTR(u"Rect"), &r), S_OK);
    const CRedElement* rect = Made(r);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(std::min(rect->Box[0].x, rect->Box[1].x), 10.0);
    EXPECT_EQ(std::max(rect->Box[0].x, rect->Box[1].x), 210.0);
    EXPECT_EQ(std::max(rect->Box[0].y, rect->Box[1].y), 120.0);

    const std::u16string longText(2000, u'x');
    LONG cut = 0;
    ASSERT_EQ(red->AddStamp(5, 5, 20, HandleValue(emf), CComBSTR(longText.c_str()), &cut), S_OK);
    // Of the 2000 characters the first 1023 are kept, and the call still succeeds.
    EXPECT_EQ(Made(cut)->Extra().StampText.View(), longText.substr(0, 1023));
    LONG nullText = 0;
    ASSERT_EQ(red->AddStamp(5, 5, 20, HandleValue(emf), nullptr, &nullText), S_OK);
    EXPECT_EQ(Made(nullText)->Extra().StampText.View(), u"");

    // Refusals and nothing made: an error and no handle.
    const size_t made = sink.created.size();
    LONG kept = 4711;
    // A zero picture handle or a null result pointer is an invalid argument. A nonzero handle that
    // yields no picture gets as far as E_FAIL instead.
    EXPECT_EQ(red->AddStamp(1, 1, 20, 0, CComBSTR(u"t"), &kept), E_INVALIDARG);
    EXPECT_EQ(red->AddStamp(1, 1, 20, HandleValue(emf), CComBSTR(u"t"), nullptr), E_INVALIDARG);
    EXPECT_EQ(red->AddStampEx(0, 0, 9, 9, 0, CComBSTR(u"t"), &kept), E_INVALIDARG);
    EXPECT_EQ(red->AddStampEx(0, 0, 9, 9, HandleValue(emf), CComBSTR(u"t"), nullptr), E_INVALIDARG);
    // Closing the device context without drawing gives a real metafile handle with nothing in it,
    // a different case from the made-up 0x7654321.
    HDC emptyDc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HENHMETAFILE empty = CloseEnhMetaFile(emptyDc);
    EXPECT_EQ(red->AddStamp(1, 1, 20, 0x7654321, CComBSTR(u"t"), &kept), E_FAIL)
        << "a handle that names no metafile";
    EXPECT_EQ(red->AddStamp(1, 1, 20, HandleValue(empty), CComBSTR(u"t"), &kept), E_FAIL);
    EXPECT_EQ(red->AddStampEx(0, 0, 9, 9, 0x7654321, CComBSTR(u"t"), &kept), E_FAIL);
    DeleteEnhMetaFile(empty);
    EXPECT_EQ(kept, 4711);
    EXPECT_EQ(sink.created.size(), made);
}

TEST_F(SymbolsTest, PicturesFromMetafilesAndBitmaps) {
    OpenDrawing(u"drawing.dwg");
    LONG m = 0;
    ASSERT_EQ(red->AddPicture(0, 0, 200, 100, HandleValue(emf), 2, &m), S_OK);
    EXPECT_EQ(Made(m)->SubType, PICTURE_METAFILE);
    const std::vector<BYTE> dib = GreyDib(8, 4);
    HGLOBAL g = GlobalCopy(dib);
    LONG d = 0;
    // The 64-bit member takes a handle of full pointer size. The number after the handle picks the
    // kind: 2 gave a metafile above, 1 gives a bitmap here, and 3 is refused below.
    ASSERT_EQ(red->AddPicture64(0, 0, 80, 40, reinterpret_cast<LONGLONG>(g), 1, &d), S_OK);
    const CRedElement* picture = Made(d);
    EXPECT_EQ(picture->SubType, PICTURE_DIB);
    EXPECT_EQ(picture->Attached().Data, dib);
    // The caller keeps ownership of the global block and frees it; the element holds its own copy
    // of the bits.
    GlobalFree(g);
    LONG none = 3;
    EXPECT_EQ(red->AddPicture(0, 0, 9, 9, HandleValue(emf), 3, &none), E_INVALIDARG);
    EXPECT_EQ(red->AddPicture(0, 0, 9, 9, 0, 2, &none), E_INVALIDARG);
    EXPECT_EQ(red->AddPicture(0, 0, 9, 9, HandleValue(emf), 2, nullptr), E_INVALIDARG);
    // A 32-bit handle above 0x7FFFFFFF goes on unsigned: it names nothing here.
    EXPECT_EQ(red->AddPicture(0, 0, 9, 9, static_cast<LONG>(0x80000001u), 2, &none), E_FAIL);
    EXPECT_EQ(none, 3);
}

TEST_F(SymbolsTest, TextsWithAndWithoutTheirOwnColour) {
    OpenDrawing(u"drawing.dwg");
    LONG h = 0;
    // The third argument becomes the font height and the sixth the Alternative. A colour is stored
    // and sets ELEMENT_FLAG_COLORS, whereas -1, used further down, leaves that flag clear.
    ASSERT_EQ(red->AddText(50, 60, 12, CComBSTR(u"Note"), 0x00FF00, 2, &h), S_OK);
    const CRedElement* e = Made(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Type, ELEMENT_TEXT);
    EXPECT_EQ(e->Alternative, 2);
    EXPECT_EQ(e->Font.lfHeight, 12);
    EXPECT_EQ(e->TextColor, 0x00FF00u);
    EXPECT_NE(e->Flags & ELEMENT_FLAG_COLORS, 0u);
    LONG plain = 0;
    ASSERT_EQ(red->AddText(50, 60, 12, CComBSTR(u"Plain"), -1, 0, &plain), S_OK);
    EXPECT_EQ(Made(plain)->Flags & ELEMENT_FLAG_COLORS, 0u);
    LONG kept = 8;
    // A null text is not an invalid argument: the call goes on, makes no element and fails with
    // E_FAIL.
    EXPECT_EQ(red->AddText(1, 1, 10, nullptr, -1, 0, &kept), E_FAIL) << "nothing made";
    EXPECT_EQ(kept, 8);
    EXPECT_EQ(red->AddText(1, 1, 10, CComBSTR(u"x"), -1, 0, nullptr), E_INVALIDARG);
}

TEST_F(SymbolsTest, OnePlacementIsOneUndo) {
    OpenDrawing(u"drawing.dwg");
    // Taken before the placement, since a single Undo has to bring the count back to exactly this
    // number and make the handle unknown again. A placement recorded as two steps would fail here.
    const int before = Current()->GetElementCount();
    LONG h = 0;
    ASSERT_EQ(red->AddStamp(20, 20, 40, HandleValue(emf), CComBSTR(u"U"), &h), S_OK);
    LONG undo = 0;
    red->get_Ok2Undo(&undo);
    EXPECT_EQ(undo, 1);
    EXPECT_EQ(Changed(), 1);
    ASSERT_EQ(red->Undo(), S_OK);
    EXPECT_EQ(Current()->GetElementCount(), before);
    EXPECT_EQ(Made(h), nullptr);
}

} // namespace
