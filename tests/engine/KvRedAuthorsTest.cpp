// Authors, layers, undo, the clipboard paste and the import of another markup file, as a host
// drives them through IKvRed.
#include "engine/ElementHostFixture.h"

#include "io/CRedIO.h"
#include "platform/atl/Utf.h"
#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Clock.h"
#include "platform/sys/GlobalMemory.h"
#include "shared/FixedText.h"
#include "support/PackedDibBytes.h"
#include "support/TestFolder.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::u16string Text(BSTR b) {
    return b != nullptr ? std::u16string(b, SysStringLen(b)) : std::u16string(u"<null>");
}

class AuthorsTest : public ElementHost {
protected:
    void TearDown() override {
        ElementHost::TearDown();
        ClearClipboard();
    }
    std::u16string Path(const std::string& name) const { return folder.PathOf(name); }

    static void ClearClipboard() {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    static void PutOnClipboard(UINT format, HANDLE data) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(format, data);
        CloseClipboard();
    }

    CRedElement* AddTo(CRedUser* user, int16_t type) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = type;
        return e;
    }

    // The page of the file to import: media box (100, 200) to (2100, 1800), twice the size of
    // the importing page's; two authors. Written as the binary writer writes a page.
    void WriteTwoAuthorFile(const std::u16string& path) {
        OpenDrawing(u"source.dwg", 2100, 1800, 100, 200);
        CRedFile* source = Page();
        source->AddUser(u"Bob");
        CRedUser* bob = Current();
        CRedElement* line = AddTo(bob, ELEMENT_POLYLINE);
        line->SetPoints(std::vector<Point3D>{{1100, 1000, 0}, {2100, 1800, 7}});
        CRedElement* shape = AddTo(bob, ELEMENT_SHAPE);
        shape->Box[0] = Point3D{100, 200, 0};
        shape->Box[1] = Point3D{300, 400, 0};
        shape->Width = 4;
        shape->Font.lfHeight = -21;
        CRedElement* caption = AddTo(bob, ELEMENT_TEXT);
        caption->SetText(u"Gate", true);
        caption->Associated = shape->Handle;
        CRedElement* gone = AddTo(bob, ELEMENT_SHAPE);
        gone->NoStamp = 0; // as if read from a file: stored with its deleted mark
        gone->MarkDeleted(u"Bob");
        source->AddUser(u"Cid");
        AddTo(Current(), ELEMENT_MARKER)->Box[1] = Point3D{2100, 1800, 0};
        CRedIO io(&State());
        ASSERT_TRUE(io.OpenWrite(path.c_str()));
        source->WriteMarkupHeader(&io, FALSE, 2);
        source->GetUser(1)->WriteUserBlock(&io);
        source->GetUser(2)->WriteUserBlock(&io);
        source->WriteMarkupTrailer(&io);
        io.Close();
        ASSERT_EQ(State().m_LastError, 0);
        red->CloseFile(CComBSTR(u"source.dwg"));
    }

    TestFolder folder{"authors"};
    const std::filesystem::path& dir = folder.Dir();
};

TEST_F(AuthorsTest, ImportFitsTheElementsOfEveryAuthorIntoThePage) {
    const std::u16string file = Path("two.rdl");
    WriteTwoAuthorFile(file);
    OpenDrawing(u"target.dwg");
    // Ann's own element takes the page's first handle, the one the file's first element has.
    const LONG own = Make(ELEMENT_SHAPE, 1, 1, 2, 2);
    sink.events.clear();
    ClearChanged();
    ASSERT_EQ(red->ImportFile(CComBSTR(file.c_str())), S_OK);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(Changed(), 1);
    CRedUser* ann = Current();
    ASSERT_EQ(ann->GetElementCount(), 5); // the deleted one stays out
    const CRedElement* line = ann->GetElement(1);
    const CRedElement* shape = ann->GetElement(2);
    const CRedElement* caption = ann->GetElement(3);
    const CRedElement* marker = ann->GetElement(4);
    ASSERT_EQ(line->Points.size(), 2u);
    EXPECT_EQ(line->Points[0].x, 500.0);
    EXPECT_EQ(line->Points[0].y, 400.0);
    EXPECT_EQ(line->Points[1].x, 1000.0);
    EXPECT_EQ(line->Points[1].y, 800.0);
    EXPECT_EQ(line->Points[1].z, 7.0); // z is left
    EXPECT_EQ(shape->Box[0].x, 0.0);
    EXPECT_EQ(shape->Box[1].y, 100.0);
    EXPECT_EQ(shape->Width, 2.0);
    EXPECT_EQ(shape->Font.lfHeight, -10);
    EXPECT_EQ(marker->Box[1].x, 1000.0);
    // The caption stays with its own parent, not with Ann's element of the same old handle.
    EXPECT_EQ(caption->Associated, shape->Handle);
    EXPECT_NE(caption->Associated, static_cast<uint32_t>(own));
    EXPECT_EQ(shape->HasAttached, 1u);
    for (int i = 1; i < 5; ++i) {
        const CRedElement* e = ann->GetElement(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(e->CreatedBy.View(), u"Ann");
        EXPECT_EQ(e->Revision, 1u);
        EXPECT_EQ(e->NoStamp, 1u);
        EXPECT_EQ(e->Extra().Modified.wYear, 0);
        EXPECT_EQ(e->Layout.View(), u"Layout1");
        for (int j = 0; j < i; ++j)
            EXPECT_NE(e->Handle, ann->GetElement(j)->Handle);
        // Every imported element is found by handle as the current author's.
        CComBSTR author;
        EXPECT_EQ(red->GetAuthor(static_cast<LONG>(e->Handle), &author), S_OK);
    }
}

TEST_F(AuthorsTest, ImportRefusesWhatItCannotRead) {
    const std::u16string missing = Path("missing.rdl");
    EXPECT_EQ(red->ImportFile(CComBSTR(missing.c_str())), E_FAIL); // no page
    OpenDrawing(u"target.dwg");
    EXPECT_EQ(red->ImportFile(CComBSTR(missing.c_str())), E_FAIL);
    const std::u16string comments = Utf8ToUtf16(VELLMARK_TEST_DATA "/older/comments2800.xcm");
    EXPECT_EQ(red->ImportFile(CComBSTR(comments.c_str())), E_FAIL);
    // A version newer than the reader's is not read, as the page's loader does not read it.
    const std::u16string newer = Utf8ToUtf16(VELLMARK_TEST_DATA "/binary/gate_b501.rdl");
    EXPECT_EQ(red->ImportFile(CComBSTR(newer.c_str())), E_FAIL);
    {
        const std::string junk = "not a markup file at all, just some text of some length here";
        FILE* f = std::fopen((dir / "junk.rdl").c_str(), "wb");
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(red->ImportFile(CComBSTR(Path("junk.rdl").c_str())), E_FAIL);
    EXPECT_EQ(Current()->GetElementCount(), 0);
}

TEST_F(AuthorsTest, ImportOfAFileWithoutAMediaBoxMovesOnlyTheOrigin) {
    const std::u16string file = Path("flat.rdl");
    OpenDrawing(u"source.dwg", 0, 0); // no media box
    CRedElement* e = AddTo(Current(), ELEMENT_SHAPE);
    e->Box[1] = Point3D{40, 30, 0};
    e->Width = 3;
    {
        CRedIO io(&State());
        ASSERT_TRUE(io.OpenWrite(file.c_str()));
        Page()->WriteMarkupHeader(&io, TRUE, 1);
        Current()->WriteUserBlock(&io);
        Page()->WriteMarkupTrailer(&io);
        io.Close();
    }
    red->CloseFile(CComBSTR(u"source.dwg"));
    OpenDrawing(u"target.dwg", 1000, 800, 10, 20);
    ASSERT_EQ(red->ImportFile(CComBSTR(file.c_str())), S_OK);
    const CRedElement* got = Current()->GetElement(0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Box[1].x, 50.0);
    EXPECT_EQ(got->Box[1].y, 50.0);
    EXPECT_EQ(got->Width, 3.0);
}

TEST_F(AuthorsTest, ImportOfStoredFixturesKeepsEveryLiveElement) {
    const char* const kFixtures[] = {"/binary/sample_b500.rdl", "/older/v6500.rdl",
                                     "/older/v7000.rdl", "/older/vA000.rdl"};
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const std::u16string fixture = Utf8ToUtf16(std::string(VELLMARK_TEST_DATA) + name);
        // The same file opened as a page's markup, for the count of its live elements.
        ASSERT_EQ(red->OpenFileAs(CComBSTR(u"ref.dwg"), CComBSTR(fixture.c_str())), S_OK);
        FakePageContainer* host = FakePageContainer::Create();
        red->OpenPage(CComBSTR(u"ref.dwg"), CComBSTR(u"Layout1"), static_cast<IDispatch*>(host));
        host->Release();
        int live = 0;
        for (int a = 0; a < Page()->m_UserCount; ++a)
            for (int i = 0; i < Page()->GetUser(a)->GetElementCount(); ++i)
                live += Page()->GetUser(a)->GetElement(i)->IsDeleted == 0 ? 1 : 0;
        EXPECT_GT(live, 0);
        red->CloseFile(CComBSTR(u"ref.dwg"));
        OpenDrawing(u"target.dwg");
        EXPECT_EQ(red->ImportFile(CComBSTR(fixture.c_str())), S_OK);
        EXPECT_EQ(Current()->GetElementCount(), live);
        red->CloseFile(CComBSTR(u"target.dwg"));
    }
}

TEST_F(AuthorsTest, ApplyNewSetsOneDefaultOnEveryElement) {
    EXPECT_EQ(red->ApplyNew(2), S_OK); // no page
    OpenDrawing(u"a.dwg");
    CRedElement* text = AddTo(Current(), ELEMENT_TEXT);
    CRedElement* line = AddTo(Current(), ELEMENT_LINE);
    line->MarkDeleted(u"Ann"); // deleted ones too
    EngineState& s = State();
    s.m_Color = 0x00FF00;
    s.m_Layer = 7;
    s.m_LineSize = 0;
    s.m_LogFont.lfHeight = -33;
    CopyFixedText(s.m_Signature, u"Zed");
    for (SHORT none : {SHORT(0), SHORT(7), SHORT(-1)})
        EXPECT_EQ(red->ApplyNew(none), S_OK);
    EXPECT_NE(text->Color, 0x00FF00u);
    red->ApplyNew(2);
    EXPECT_EQ(text->Color, 0x00FF00u);
    EXPECT_EQ(line->Color, 0x00FF00u);
    red->ApplyNew(3);
    EXPECT_EQ(line->Layer, 7);
    red->ApplyNew(4);
    EXPECT_EQ(line->Width, 1.0); // raised to 1
    red->ApplyNew(5);
    EXPECT_EQ(text->Font.lfHeight, -33);
    EXPECT_NE(line->Font.lfHeight, -33);
    s.m_LogFont.lfHeight = -44;
    red->ApplyNew(6);
    EXPECT_EQ(line->Font.lfHeight, -44);
    EXPECT_EQ(text->Font.lfHeight, -33);
    red->ApplyNew(1);
    EXPECT_EQ(FixedTextView(Current()->m_Name), u"Zed");
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(AuthorsTest, AuthorsAreListedShownHiddenAndMarked) {
    SHORT users = -1;
    red->get_NoOfUsers(&users);
    EXPECT_EQ(users, 0);
    BSTR untouched = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(red->GetUserInfo(0, &untouched, nullptr, nullptr), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
    OpenDrawing(u"a.dwg");
    Page()->AddUser(u"Bob");
    red->get_NoOfUsers(&users);
    EXPECT_EQ(users, 2);
    // Saved at 23:30 UTC, shown in a zone two hours east: the next day.
    Page()->GetUser(1)->m_TimeStamp = SYSTEMTIME{2024, 3, 0, 9, 23, 30, 5, 0};
    SetTimeZoneBiasMinutes(-120);
    CComBSTR name, date, file;
    ASSERT_EQ(red->GetUserInfo(1, &name, &date, &file), S_OK);
    ClearTimeZoneBias();
    EXPECT_EQ(Text(name), u"Bob");
    EXPECT_EQ(Text(date), u"3/10/2024 - 1:30:05 AM");
    EXPECT_EQ(Text(file), u"");
    for (SHORT bad : {SHORT(-1), SHORT(2), SHORT(1000)}) {
        EXPECT_EQ(red->SetUserEnable(bad, 0), S_OK);
        EXPECT_EQ(red->SetUserDelFlag(bad, 1), S_OK);
        LONG on = 7;
        EXPECT_EQ(red->GetUserEnable(bad, &on), S_OK);
        EXPECT_EQ(on, 0);
    }
    LONG on = 0;
    red->GetUserEnable(1, &on);
    EXPECT_EQ(on, 1);
    red->SetUserEnable(1, 0);
    red->GetUserEnable(1, &on);
    EXPECT_EQ(on, 0);
    red->SetUserDelFlag(1, 1);
    EXPECT_EQ(Page()->GetUser(1)->m_DeleteFlag, 1);
    // One extra author, named once; its name is cut to the field.
    const std::u16string longName(150, u'E');
    red->CreateUser(CComBSTR(longName.c_str()));
    red->CreateUser(CComBSTR(u"Other"));
    ASSERT_NE(Page()->GetExtraUser(), nullptr);
    EXPECT_EQ(FixedTextView(Page()->GetExtraUser()->m_Name), longName.substr(0, 99));
    red->get_NoOfUsers(&users);
    EXPECT_EQ(users, 2);
}

TEST_F(AuthorsTest, LayerIndexesOutsideTheTablesAreRefused) {
    EXPECT_EQ(red->get_NumLayers(nullptr), E_POINTER);
    LONG count = -1;
    EXPECT_EQ(red->get_NumLayers(&count), E_FAIL); // no page
    EXPECT_EQ(red->SetMarkupLayerInfo(0, 1, 0, nullptr), E_FAIL);
    LONG on = -1;
    EXPECT_EQ(red->GetLayerEnable(999, &on), S_OK); // display layers need no page
    EXPECT_EQ(on, 1);
    for (SHORT bad : {SHORT(-1), SHORT(1000), SHORT(32767)}) {
        EXPECT_EQ(red->GetLayerEnable(bad, &on), E_INVALIDARG);
        EXPECT_EQ(red->SetLayerEnable(bad, 0), E_INVALIDARG);
    }
    EXPECT_EQ(red->SetLayerEnable(3, 0), S_OK);
    EXPECT_EQ(State().m_LayerEnable[3], 0);

    OpenDrawing(u"a.dwg");
    const std::u16string name(300, u'L');
    ASSERT_EQ(red->SetMarkupLayerInfo(999, 5, 0x112233, CComBSTR(name.c_str())), S_OK);
    LONG state = 0, color = 0;
    CComBSTR got;
    ASSERT_EQ(red->GetMarkupLayerInfo(999, &state, &color, &got), S_OK);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(color, 0x112233);
    EXPECT_EQ(Text(got), name.substr(0, 255));
    for (LONG bad : {-1L, 1000L}) {
        EXPECT_EQ(red->SetMarkupLayerInfo(bad, 1, 0, nullptr), E_INVALIDARG);
        EXPECT_EQ(red->GetMarkupLayerInfo(bad, &state, &color, &got), E_INVALIDARG);
    }
    EXPECT_EQ(red->put_NumLayers(1000), S_OK);
    EXPECT_EQ(red->put_NumLayers(1001), E_INVALIDARG);
    EXPECT_EQ(red->put_NumLayers(-1), E_INVALIDARG);
    red->get_NumLayers(&count);
    EXPECT_EQ(count, 1000);
    red->put_LayerOverride(9);
    LONG over = 0;
    red->get_LayerOverride(&over);
    EXPECT_EQ(over, 1);
}

HENHMETAFILE Box20By10() {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SelectObject(meta, GetStockObject(NULL_PEN));
    Rectangle(meta, 0, 0, 21, 11);
    return CloseEnhMetaFile(meta);
}

// The device box of the last element of the current author.
std::string DeviceBox(CRedFile* page, const CRedElement& e) {
    Point3D a = e.Box[0], b = e.Box[1];
    page->FileToDevice(a);
    page->FileToDevice(b);
    const auto n = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
    return n(std::min(a.x, b.x)) + "," + n(std::min(a.y, b.y)) + " " + n(std::max(a.x, b.x)) + "," +
           n(std::max(a.y, b.y));
}

TEST_F(AuthorsTest, PasteTakesAPictureFromTheClipboardAndUndoRemovesIt) {
    EXPECT_EQ(red->PasteFromClipBoard(), S_OK); // no page: nothing done
    OpenDrawing(u"a.dwg");
    ClearClipboard();
    EXPECT_EQ(red->PasteFromClipBoard(), E_FAIL);
    EXPECT_EQ(Current()->GetElementCount(), 0);

    PutOnClipboard(CF_ENHMETAFILE, Box20By10());
    sink.events.clear();
    ASSERT_EQ(red->PasteFromClipBoard(), S_OK);
    ASSERT_EQ(Current()->GetElementCount(), 1);
    const CRedElement* picture = Current()->GetElement(0);
    EXPECT_EQ(picture->Type, ELEMENT_PICTURE);
    EXPECT_EQ(picture->SubType, PICTURE_METAFILE);
    EXPECT_EQ(picture->Selected, 1u);
    EXPECT_EQ(DeviceBox(Page(), *picture), "10,10 29,19");
    EXPECT_EQ(sink.events, std::vector<std::string>{"New:" + std::to_string(picture->Handle)});
    LONG ok2 = 0;
    red->get_Ok2Undo(&ok2);
    EXPECT_EQ(ok2, 1);
    LONG save = 0;
    red->get_Ok2Save(&save);
    EXPECT_EQ(save, 1);
    ASSERT_EQ(red->Undo(), S_OK);
    EXPECT_EQ(Current()->GetElementCount(), 0);
    red->get_Ok2Undo(&ok2);
    EXPECT_EQ(ok2, 0);
    EXPECT_EQ(red->Undo(), S_OK); // nothing to undo: nothing happens

    // A top-down DIB counts its rows as its height.
    PutOnClipboard(CF_DIB, GlobalCopy(GreyDib(6, -4)));
    ASSERT_EQ(red->PasteFromClipBoard(), S_OK);
    const CRedElement* dib = Current()->GetElement(0);
    EXPECT_EQ(dib->SubType, PICTURE_DIB);
    EXPECT_EQ(DeviceBox(Page(), *dib), "10,10 16,14");

    // A DIB whose header promises more rows than its block holds is no picture.
    std::vector<BYTE> cut = GreyDib(6, 4);
    cut.resize(cut.size() - 10);
    PutOnClipboard(CF_DIB, GlobalCopy(cut));
    EXPECT_EQ(red->PasteFromClipBoard(), E_FAIL);
    std::vector<BYTE> shortHeader = GreyDib(6, 4);
    shortHeader.resize(20);
    PutOnClipboard(CF_DIB, GlobalCopy(shortHeader));
    EXPECT_EQ(red->PasteFromClipBoard(), E_FAIL);
    EXPECT_EQ(Current()->GetElementCount(), 1);
}

TEST_F(AuthorsTest, AddedPicturesAreFittedOrRefused) {
    OpenDrawing(u"a.dwg");
    CRedUser* user = Current();
    LONG handle = 0;
    HENHMETAFILE emf = Box20By10();
    // A 19 by 9 metafile into a 300 by 300 rectangle: 300 by 142, at corner 1.
    ASSERT_EQ(user->AddPicture64(10, 10, 310, 310, emf, CRedElement::kPictureKindMetafile, &handle),
              1);
    const CRedElement* fitted = Engine().FindElement(static_cast<DWORD>(handle));
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(DeviceBox(Page(), *fitted), "10,10 310,152");
    EXPECT_EQ(fitted->Selected, 0u);
    EXPECT_EQ(State().m_ElementSelected, 0);
    EXPECT_EQ(Page()->Ok2Undo, 1u);
    const int made = user->GetElementCount();

    HGLOBAL top = GlobalCopy(GreyDib(600, -200));
    ASSERT_EQ(user->AddPicture64(0, 0, 300, 300, top, CRedElement::kPictureKindDib, &handle), 1);
    EXPECT_EQ(DeviceBox(Page(), *Engine().FindElement(static_cast<DWORD>(handle))), "0,0 300,100");
    // Refused, with nothing left behind: a kind that names no picture, a block that is no
    // packed DIB, a DIB of no pixels, a metafile that measures nothing, no handle to answer.
    HGLOBAL wide = GlobalCopy(GreyDib(0, 4));
    HGLOBAL junk = GlobalCopy(std::vector<BYTE>(64, 0xEE));
    HDC emptyDc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HENHMETAFILE empty = CloseEnhMetaFile(emptyDc);
    EXPECT_EQ(user->AddPicture64(0, 0, 9, 9, emf, 3, &handle), 0);
    EXPECT_EQ(user->AddPicture64(0, 0, 9, 9, junk, CRedElement::kPictureKindDib, &handle), 0);
    EXPECT_EQ(user->AddPicture64(0, 0, 9, 9, wide, CRedElement::kPictureKindDib, &handle), 0);
    EXPECT_EQ(user->AddPicture64(0, 0, 9, 9, empty, CRedElement::kPictureKindMetafile, &handle), 0);
    EXPECT_EQ(user->AddPicture64(0, 0, 9, 9, emf, CRedElement::kPictureKindMetafile, nullptr), 0);
    EXPECT_EQ(user->GetElementCount(), made + 1);
    // Symbol strings and the stamp text are cut to their fields.
    const std::u16string longText(2000, u's');
    ASSERT_EQ(user->AddSymbolEx(0, 0, 50, emf, longText.c_str(), longText.c_str(), longText.c_str(),
                                longText.c_str(), longText.c_str(), &handle),
              1);
    const CRedElement* symbol = Engine().FindElement(static_cast<DWORD>(handle));
    EXPECT_EQ(symbol->Extra().SymbolName.size(), 199u);
    EXPECT_EQ(symbol->Extra().SymbolLink.size(), 259u);
    EXPECT_EQ(symbol->Extra().SymbolDescription.size(), 259u);
    ASSERT_EQ(user->AddStamp(0, 0, 50, emf, longText.c_str(), &handle), 1);
    EXPECT_EQ(Engine().FindElement(static_cast<DWORD>(handle))->Extra().StampText.size(), 1023u);
    GlobalFree(top);
    GlobalFree(wide);
    GlobalFree(junk);
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(empty);
}

TEST_F(AuthorsTest, CopyRedlinesCopiesTheSelectionInPlace) {
    OpenDrawing(u"a.dwg");
    const LONG a = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    const LONG b = Make(ELEMENT_SHAPE, 50, 50, 60, 60);
    ASSERT_EQ(red->SelectElement(a), S_OK);
    sink.events.clear();
    ASSERT_EQ(red->CopyRedlines(), S_OK);
    ASSERT_EQ(Current()->GetElementCount(), 3);
    const CRedElement* copy = Current()->GetElement(2);
    const CRedElement* source = Engine().FindElement(static_cast<DWORD>(a));
    EXPECT_EQ(sink.events, std::vector<std::string>{"New:" + std::to_string(copy->Handle)});
    EXPECT_EQ(copy->Selected, 0u);
    EXPECT_EQ(source->Selected, 1u);
    EXPECT_EQ(copy->Box[0].x, 0.0);
    EXPECT_EQ(source->Box[0].x, 8.0);
    EXPECT_EQ(Engine().FindElement(static_cast<DWORD>(b))->Box[0].x, 50.0);
}

TEST_F(AuthorsTest, AddedTextsAndStampsArePlacedAndUndoneOnce) {
    OpenDrawing(u"a.dwg");
    CRedUser* user = Current();
    LONG handle = 0;
    // Stamp corners in any order give the same box, whatever the metafile's proportions.
    HENHMETAFILE emf = Box20By10();
    ASSERT_EQ(user->AddStampEx(90, 80, 10, 20, emf, u"Approved", &handle), 1);
    const CRedElement* stamp = Engine().FindElement(static_cast<DWORD>(handle));
    EXPECT_EQ(stamp->SubType, PICTURE_STAMP);
    EXPECT_EQ(stamp->Box[0].x, 10.0);
    EXPECT_EQ(stamp->Box[0].y, 20.0);
    EXPECT_EQ(stamp->Box[1].x, 90.0);
    EXPECT_EQ(stamp->Box[1].y, 80.0);
    EXPECT_EQ(stamp->Extra().StampText.View(), u"Approved");
    DeleteEnhMetaFile(emf);

    // Without a colour the text keeps the colours it was made with.
    ASSERT_EQ(user->AddText(100, 100, 20, u"Plain", 0xFFFFFFFF, 3, &handle), 1);
    const CRedElement* plain = Engine().FindElement(static_cast<DWORD>(handle));
    EXPECT_EQ(plain->Type, ELEMENT_TEXT);
    EXPECT_EQ(plain->Alternative, 3);
    EXPECT_EQ(plain->Font.lfHeight, 20);
    EXPECT_EQ(plain->Flags & ELEMENT_FLAG_COLORS,
              State().m_Enable360Mode ? ELEMENT_FLAG_COLORS : 0u);
    EXPECT_EQ(std::u16string(plain->GetText()), u"Plain");
    EXPECT_EQ(plain->TextLength, 6u);
    EXPECT_EQ(plain->Display().TextOrigin.x, plain->Box[0].x);
    EXPECT_GT(plain->Box[1].x, plain->Box[0].x);
    // With a colour and bit 31 of the style: centred on the point, text in that colour.
    const INT centred = static_cast<INT>(0x80000000u | 0x10002u);
    ASSERT_EQ(user->AddText(100, 100, 20, u"Centred", 0x0000FF, centred, &handle), 1);
    const CRedElement* text = Engine().FindElement(static_cast<DWORD>(handle));
    EXPECT_EQ(text->Alternative, 2);
    EXPECT_NE(text->Flags & ELEMENT_FLAG_COLORS, 0u);
    EXPECT_EQ(text->TextColor, 0x0000FFu);
    EXPECT_EQ(text->LineColor, text->Color);
    EXPECT_NEAR((text->Box[0].x + text->Box[1].x) / 2, 100.0, 1.0);
    EXPECT_NEAR((text->Box[0].y + text->Box[1].y) / 2, 100.0, 1.0);
    EXPECT_EQ(user->AddText(0, 0, 10, nullptr, 0, 0, &handle), 0);

    // Each Add arms the undo of the element it made: one Undo removes it, a second does nothing.
    const int before = user->GetElementCount();
    LONG ok2 = 0;
    red->get_Ok2Undo(&ok2);
    ASSERT_EQ(ok2, 1);
    ASSERT_EQ(red->Undo(), S_OK);
    EXPECT_EQ(user->GetElementCount(), before - 1);
    EXPECT_EQ(Engine().FindElement(static_cast<DWORD>(handle)), nullptr);
    ASSERT_EQ(red->Undo(), S_OK);
    EXPECT_EQ(user->GetElementCount(), before - 1);
}

} // namespace
