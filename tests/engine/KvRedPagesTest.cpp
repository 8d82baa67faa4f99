/*
 * Drives the page table of the engine object through its host calls: pages are opened, activated
 * and closed by name, then the shared EngineState is read to check the table, the active page and
 * the last error. The fixture wraps the BSTR handling, so tests pass plain UTF-16 literals. Pages
 * opened within one test pile up in the table until they are closed, and a new page goes behind
 * the others and becomes active. Later tests cover file lists, a markup stream and the page flags.
 */
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/EngineObjectTest.h"
#include "support/TestStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KvRedPagesTest : public EngineObjectTest {
protected:
    HRESULT Open(const char16_t* name) {
        CComBSTR b(name);
        return red->OpenFile(b);
    }
    HRESULT Close(const char16_t* name) {
        CComBSTR b(name);
        return red->CloseFile(b);
    }
    HRESULT Activate(const char16_t* name) {
        CComBSTR b(name);
        return red->SetActiveFile(b);
    }
    // Joins the drawing names in table order without a separator, so "AB" means A in slot 0 and B
    // in slot 1.
    std::string Names() {
        std::string out;
        for (int i = 0; i < State().m_FileCount; ++i)
            out += Utf16ToUtf8(std::u16string(FixedTextView(State().m_Files[i]->m_DrawingPath)));
        return out;
    }
    // An empty result stands for no active page.
    std::string ActiveName() {
        CRedFile* page = red->GetActiveFile();
        return page ? Utf16ToUtf8(std::u16string(FixedTextView(page->m_DrawingPath))) : "";
    }
};

TEST_F(KvRedPagesTest, OpenFileMakesTheNewPageActiveWithAnEmptyMarkupName) {
    ASSERT_EQ(Open(u"a.dwg"), S_OK);
    ASSERT_EQ(Open(u"b.dwg"), S_OK);
    EXPECT_EQ(Names(), "a.dwgb.dwg");
    EXPECT_EQ(ActiveName(), "b.dwg");
    EXPECT_EQ(red->GetActiveFile()->m_MarkupPath[0], 0);

    CComBSTR drawing(u"c.dwg"), markup(u"/x/c.XCM");
    ASSERT_EQ(red->OpenFileAs(drawing, markup), S_OK);
    EXPECT_EQ(std::u16string(FixedTextView(red->GetActiveFile()->m_MarkupPath)), u"/x/c.XCM");
}

TEST_F(KvRedPagesTest, TwoHundredPagesAtMost) {
    // The names run from p0 to p199, so p199 must still be active after the refused call.
    for (int i = 0; i < EngineState::kMaxFiles; ++i)
        ASSERT_EQ(Open((u"p" + Utf8ToUtf16(std::to_string(i))).c_str()), S_OK);
    EXPECT_EQ(Open(u"one too many"), E_FAIL);
    LONG error = 0;
    // The host learns of the full table twice: from E_FAIL and from error 2 here.
    red->get_LastError(&error);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(State().m_FileCount, 200);
    EXPECT_EQ(ActiveName(), "p199");
    // One close frees one slot; after the successful open the last error reads 0 again.
    ASSERT_EQ(Close(u"p5"), S_OK);
    EXPECT_EQ(Open(u"now it fits"), S_OK);
    red->get_LastError(&error);
    EXPECT_EQ(error, 0);
}

TEST_F(KvRedPagesTest, NamesLongerThanTheirFieldAreRefused) {
    // kPathSize includes the terminating zero: that many characters are refused without leaving a
    // page, one fewer fits.
    const std::u16string longName(CRedFile::kPathSize, u'a');
    EXPECT_EQ(Open(longName.c_str()), E_INVALIDARG);
    EXPECT_EQ(State().m_FileCount, 0);
    const std::u16string fits(CRedFile::kPathSize - 1, u'a');
    EXPECT_EQ(Open(fits.c_str()), S_OK);
}

// One row of the close test: A, B and C are open and "active" is current when "closed" is closed.
// The last two fields are the expected Names() and ActiveName().
struct CloseCase {
    const char16_t* active;
    const char16_t* closed;
    const char* left;
    const char* activeAfter;
};

// Closing keeps the active page active unless it is the page closed; then the page in front of
// it (or, for the first page, the one that moves into its slot) becomes active.
const CloseCase kCloseCases[] = {
    {u"C", u"A", "BC", "C"},  {u"B", u"C", "AB", "B"}, {u"A", u"C", "AB", "A"},
    {u"B", u"B", "AC", "A"},  {u"A", u"A", "BC", "B"}, {u"C", u"C", "AB", "B"},
    {u"B", u"X", "ABC", "B"},
};

TEST_F(KvRedPagesTest, CloseFileKeepsTheActivePage) {
    for (const CloseCase& c : kCloseCases) {
        // Clears what the previous row left. Closing a name that is not open does no harm, so the
        // results are not checked.
        Close(u"A");
        Close(u"B");
        Close(u"C");
        Open(u"A");
        Open(u"B");
        Open(u"C");
        ASSERT_EQ(Activate(c.active), S_OK);
        // Set before each close to show that the selection is dropped every time, even in the row
        // that closes the unknown page X.
        State().m_ElementSelected = 1;
        EXPECT_EQ(Close(c.closed), S_OK);
        const std::string label =
            "active " + Utf16ToUtf8(c.active) + " closed " + Utf16ToUtf8(c.closed);
        EXPECT_EQ(Names(), c.left) << label;
        EXPECT_EQ(ActiveName(), c.activeAfter) << label;
        EXPECT_EQ(State().m_ElementSelected, 0) << label;
        EXPECT_EQ(State().m_LastError, 0) << label;
    }
}

TEST_F(KvRedPagesTest, PagesOfOneNameAreClosedTogetherAndTheFirstIsActivated) {
    Open(u"same");
    Open(u"other");
    Open(u"same");
    // Borrowed from the table, which owns the page; it is compared only before the close that
    // removes it.
    CRedFile* first = State().m_Files[0].get();
    ASSERT_EQ(Activate(u"same"), S_OK);
    EXPECT_EQ(red->GetActiveFile(), first);
    Close(u"same");
    EXPECT_EQ(Names(), "other");
    EXPECT_EQ(ActiveName(), "other");
    Close(u"other");
    EXPECT_EQ(State().m_FileCount, 0);
    // The index is 0 with no pages too, so it does not tell by itself whether a page is active.
    EXPECT_EQ(State().m_ActiveFile, 0);
}

TEST_F(KvRedPagesTest, SetActiveFileComparesCase) {
    Open(u"Plan.dwg");
    Open(u"other");
    EXPECT_EQ(Activate(u"plan.dwg"), E_FAIL);
    EXPECT_EQ(State().m_LastError, 3);
    EXPECT_EQ(ActiveName(), "other");
    EXPECT_EQ(Activate(u"Plan.dwg"), S_OK);
    EXPECT_EQ(State().m_LastError, 0);
    EXPECT_EQ(ActiveName(), "Plan.dwg");
}

TEST_F(KvRedPagesTest, SharedSurfaceModeRefusesButMakesTheSharedBitmap) {
    State().m_SharedSurface = 1;
    Open(u"a");
    Open(u"b");
    // Page "a" is open, yet activation fails with the same error 3 as an unknown name.
    EXPECT_EQ(Activate(u"a"), E_FAIL);
    EXPECT_EQ(State().m_LastError, 3);
    EXPECT_EQ(ActiveName(), "b");
    EXPECT_NE(State().m_hSharedDib, nullptr);
}

TEST_F(KvRedPagesTest, FileListEndsWithASeparator) {
    CComBSTR drawing(u"d"), empty(u""), list(u"a.XCM;b.XCM");
    ASSERT_EQ(red->OpenFileList(drawing, empty), S_OK);
    ASSERT_NE(red->GetActiveFile()->m_pFileList, nullptr);
    // Even an empty list is stored as one separator.
    EXPECT_EQ(*red->GetActiveFile()->m_pFileList, u";");
    ASSERT_EQ(red->OpenFileList(drawing, list), S_OK);
    EXPECT_EQ(*red->GetActiveFile()->m_pFileList, u"a.XCM;b.XCM;");
}

TEST_F(KvRedPagesTest, SetMarkupStreamTakesOnlyAStreamInterface) {
    CComBSTR name(u"stream page");
    VARIANT number;
    VariantInit(&number);
    // A number carries no interface pointer: no page is opened, and the last error stays 0 despite
    // E_FAIL.
    number.vt = VT_I4;
    number.lVal = 7;
    EXPECT_EQ(red->SetMarkupStream(number, name), E_FAIL);
    EXPECT_EQ(State().m_FileCount, 0);
    EXPECT_EQ(State().m_LastError, 0);

    TestStream* stream = TestStream::Create();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = stream;
    ASSERT_EQ(red->SetMarkupStream(v, name), S_OK);
    CRedFile* page = red->GetActiveFile();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(static_cast<IStream*>(page->m_pStream), static_cast<IStream*>(stream));
    EXPECT_EQ(std::u16string(FixedTextView(page->m_StreamName)), u"stream page");
    EXPECT_EQ(std::u16string(FixedTextView(page->m_DrawingPath)), u"stream page");
    EXPECT_EQ(page->m_MarkupPath[0], 0);
    // Gives back the test's own reference. VariantClear is not called on v, as it would release
    // the same pointer again.
    stream->Release();
}

TEST_F(KvRedPagesTest, PageFlagsWithAndWithoutAPage) {
    LONG value = 9;
    // Without a page this getter answers S_FALSE and the next two S_OK, but the value is 0 in each
    // case.
    EXPECT_EQ(red->get_IsConsolidated(&value), S_FALSE);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(red->get_Ok2Save(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(red->get_RedlinesChanged(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(red->Abort(), S_OK);

    Open(u"a");
    value = 9;
    EXPECT_EQ(red->get_IsConsolidated(&value), S_OK);
    EXPECT_EQ(value, 0);
    red->GetActiveFile()->Ok2Save = 1;
    red->GetActiveFile()->RedlinesChanged = 1;
    EXPECT_EQ(red->get_Ok2Save(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(red->get_RedlinesChanged(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(red->get_Ok2Save(nullptr), E_POINTER);
}

} // namespace
