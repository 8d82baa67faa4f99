// Element queries and edits by handle, as a host drives them through IKvRed.
#include "engine/ElementHostFixture.h"

#include "platform/atl/Utf.h"
#include "shared/FixedText.h"

#include <functional>
#include <string>

namespace {

using ElementsTest = ElementHost;

// Keeps a null BSTR apart from an empty one, which the tests rely on to see whether a value was
// absent. The length comes from the BSTR itself, so an embedded NUL would not cut the text.
std::u16string Text(BSTR b) {
    return b != nullptr ? std::u16string(b, SysStringLen(b)) : std::u16string(u"<null>");
}

// One member called with a handle; the answer for a found element, an unknown handle and with
// no page open. A deleted element is still found and answers as a found one.
struct HandleRow {
    const char* name;
    // Supplies its own outputs and drops them, so that members of very different signatures can be
    // compared by their return code alone.
    std::function<HRESULT(IKvRed&, LONG)> call;
    HRESULT found;
    HRESULT unknown;
    HRESULT noPage;
};

// The rows run in this order on the same element, and their edits stay in place for the rows after
// them. A new row that changes the type or the points can therefore alter the answer of a later
// one.
std::vector<HandleRow> HandleRows() {
    std::vector<HandleRow> rows;
    auto add = [&](const char* name, std::function<HRESULT(IKvRed&, LONG)> call, HRESULT found,
                   HRESULT unknown, HRESULT noPage) {
        rows.push_back({name, std::move(call), found, unknown, noPage});
    };
    // For the info, rectangle, font and author members an unknown handle is S_FALSE, which is a
    // success code: a host testing with SUCCEEDED would not notice it. The location and point
    // members further down answer E_FAIL.
    add(
        "GetElementInfo",
        [](IKvRed& r, LONG h) {
            LONG a, b, c, d, e, f, g;
            double w;
            return r.GetElementInfo(h, &a, &b, &c, &d, &e, &f, &w, &g);
        },
        S_OK, S_FALSE, S_FALSE);
    add(
        "SetElementInfo",
        [](IKvRed& r, LONG h) { return r.SetElementInfo(h, 3, 0, 0, 0, 255, 1, 2.0, 0); }, S_OK,
        S_FALSE, S_FALSE);
    add(
        "GetElementRectD",
        [](IKvRed& r, LONG h) {
            double a, b, c, d;
            return r.GetElementRectD(h, &a, &b, &c, &d);
        },
        S_OK, S_FALSE, S_FALSE);
    add(
        "GetElementRect",
        [](IKvRed& r, LONG h) {
            LONG a, b, c, d;
            return r.GetElementRect(h, &a, &b, &c, &d);
        },
        S_OK, S_FALSE, S_FALSE);
    add(
        "GetElementFont",
        [](IKvRed& r, LONG h) {
            CComBSTR name;
            LONG a, b, c, d, e, f;
            return r.GetElementFont(h, &name, &a, &b, &c, &d, &e, &f);
        },
        S_OK, S_FALSE, S_FALSE);
    add(
        "SetElementFont",
        [](IKvRed& r, LONG h) {
            return r.SetElementFont(h, CComBSTR(u"Arial"), 12, 400, 0, 0, 0, 0);
        },
        S_OK, S_FALSE, S_FALSE);
    add(
        "GetAuthor",
        [](IKvRed& r, LONG h) {
            CComBSTR author;
            return r.GetAuthor(h, &author);
        },
        S_OK, S_FALSE, S_FALSE);
    add(
        "GetElementLocation",
        [](IKvRed& r, LONG h) {
            CComBSTR layout, page;
            LONG a, b, c, d;
            return r.GetElementLocation(h, &layout, &page, &a, &b, &c, &d);
        },
        S_OK, E_FAIL, E_FAIL);
    add(
        "GetElementLocationD",
        [](IKvRed& r, LONG h) {
            CComBSTR layout, page;
            double a, b, c, d;
            return r.GetElementLocationD(h, &layout, &page, &a, &b, &c, &d);
        },
        S_OK, E_FAIL, E_FAIL);
    add(
        "GetElementPoints",
        [](IKvRed& r, LONG h) {
            CComVariant v;
            return r.GetElementPoints(h, &v);
        },
        S_OK, E_FAIL, E_FAIL);
    // The code tells two cases apart: E_FAIL when the element exists but has no text to give,
    // E_POINTER when the handle finds nothing.
    add(
        "GetElementText",
        [](IKvRed& r, LONG h) {
            CComBSTR t;
            return r.GetElementText(h, &t);
        },
        E_FAIL, E_POINTER, E_POINTER); // a polyline carries no text of this member
    add(
        "GetCreated",
        [](IKvRed& r, LONG h) {
            DATE d;
            CComBSTR u;
            return r.GetCreated(h, &d, &u);
        },
        S_OK, E_POINTER, E_POINTER);
    // S_FALSE here means found but never modified. SetElementInfo and SetElementFont have already
    // run on the element by this row, so neither of them sets the modification stamp.
    add(
        "GetLastModified",
        [](IKvRed& r, LONG h) {
            LONG v;
            DATE d;
            CComBSTR u;
            return r.GetLastModified(h, &v, &d, &u);
        },
        S_FALSE, E_POINTER, E_POINTER);
    add(
        "IsDeleted",
        [](IKvRed& r, LONG h) {
            LONG v;
            return r.get_IsDeleted(h, &v);
        },
        S_OK, E_POINTER, E_POINTER);
    add(
        "HasHyperLink",
        [](IKvRed& r, LONG h) {
            LONG v;
            return r.get_HasHyperLink(h, &v);
        },
        S_OK, E_POINTER, E_POINTER);
    add(
        "get_EntityHyperLink",
        [](IKvRed& r, LONG h) {
            CComBSTR v;
            return r.get_EntityHyperLink(h, &v);
        },
        S_OK, E_POINTER, E_POINTER);
    add(
        "put_EntityHyperLink",
        [](IKvRed& r, LONG h) { return r.put_EntityHyperLink(h, CComBSTR(u"http://x")); }, S_OK,
        E_POINTER, E_POINTER);
    add(
        "get_EntityName",
        [](IKvRed& r, LONG h) {
            CComBSTR v;
            return r.get_EntityName(h, &v);
        },
        S_OK, E_FAIL, E_FAIL);
    add(
        "put_EntityName", [](IKvRed& r, LONG h) { return r.put_EntityName(h, CComBSTR(u"n")); },
        S_OK, E_FAIL, E_FAIL);
    add(
        "get_CustomData",
        [](IKvRed& r, LONG h) {
            CComBSTR v;
            return r.get_CustomData(h, &v);
        },
        S_OK, E_FAIL, E_FAIL);
    add(
        "put_MetaData", [](IKvRed& r, LONG h) { return r.put_MetaData(h, CComBSTR(u"m")); }, S_OK,
        E_FAIL, E_FAIL);
    add(
        "get_Category",
        [](IKvRed& r, LONG h) {
            CComBSTR v;
            return r.get_Category(h, &v);
        },
        S_OK, E_FAIL, E_FAIL);
    add(
        "GetElementReplies",
        [](IKvRed& r, LONG h) {
            LONG n;
            return r.GetElementReplies(h, &n);
        },
        S_OK, E_INVALIDARG, E_INVALIDARG);
    // An element without replies answers E_FAIL even for index 0. Once there are replies, an index
    // behind the last is E_INVALIDARG, the code that an unknown handle gets here.
    add(
        "GetElementReply",
        [](IKvRed& r, LONG h) {
            CComBSTR s, t;
            DATE d;
            return r.GetElementReply(h, 0, &s, &t, &d);
        },
        E_FAIL, E_INVALIDARG, E_INVALIDARG); // no replies
    // The 2 is a place and not an index into the points; it appends at the end, so the row
    // succeeds on a path of any length.
    add(
        "InsertPolylinePoint", [](IKvRed& r, LONG h) { return r.InsertPolylinePoint(h, 2, 5, 5); },
        S_OK, E_FAIL, E_FAIL);
    add(
        "SelectElement", [](IKvRed& r, LONG h) { return r.SelectElement(h); }, S_OK, E_FAIL,
        E_FAIL);
    // The one row whose answer without a page differs from that for an unknown handle: with no
    // page the call does nothing and reports S_OK. Each successful run also adds an element to the
    // page.
    add(
        "CopyElement",
        [](IKvRed& r, LONG h) {
            LONG n = 0;
            return r.CopyElement(h, &n);
        },
        S_OK, E_FAIL, S_OK);
    return rows;
}

TEST_F(ElementsTest, MembersByHandleAnswerForFoundUnknownDeletedAndNoPage) {
    // This pass has to come before OpenDrawing, as it needs the state with no page. The handle's
    // value plays no part in it.
    for (const HandleRow& row : HandleRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(*red, 0x10000000), row.noPage) << "no page";
    }
    OpenDrawing(u"a.dwg");
    const LONG live = Make(ELEMENT_POLYLINE, 10, 10, 50, 50, POLYLINE_CLICKED);
    const LONG gone = Make(ELEMENT_POLYLINE, 20, 20, 60, 60, POLYLINE_CLICKED);
    // As if read from a file: a deleted element stays in the list.
    Engine().FindElement(static_cast<DWORD>(gone))->NoStamp = 0;
    ASSERT_EQ(red->DeleteElement(gone), S_OK);
    // Each row runs on the live element, then on the deleted one, then on a handle that no element
    // has. The first two must agree, so these members do not look at the deleted state when they
    // choose their answer.
    for (const HandleRow& row : HandleRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(*red, live), row.found) << "found";
        EXPECT_EQ(row.call(*red, gone), row.found) << "deleted";
        EXPECT_EQ(row.call(*red, 0x7FFF0000), row.unknown) << "unknown";
    }
    LONG deleted = 0;
    // Asked after all rows have run, so it also shows that none of the edits brought the deleted
    // element back.
    ASSERT_EQ(red->get_IsDeleted(gone, &deleted), S_OK);
    EXPECT_EQ(deleted, 1);
}

// A put and get pair of one text field with its bound: the longest text that fits comes back
// whole, one unit more is cut to the field.
struct FieldRow {
    const char* name;
    // One less than the field's size: 99 belongs to a field of 100 units, and 31 to the 32 units
    // of a LOGFONT face name.
    size_t fits; // characters without the NUL
    std::function<HRESULT(IKvRed&, LONG, BSTR)> put;
    std::function<std::u16string(IKvRed&, LONG)> get;
};

// The return code is dropped on purpose of comparing the text alone: b starts as null, so a getter
// that writes nothing reads as "<null>". The BSTR belongs to the caller and is freed here after
// the copy.
std::u16string GetText(std::function<HRESULT(BSTR*)> get) {
    BSTR b = nullptr;
    get(&b);
    std::u16string out = Text(b);
    SysFreeString(b);
    return out;
}

TEST_F(ElementsTest, PutsIntoFixedFieldsAreCutToTheField) {
    OpenDrawing(u"a.dwg");
    const LONG h = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    const FieldRow rows[] = {
        {"EntityName", 99, [](IKvRed& r, LONG e, BSTR v) { return r.put_EntityName(e, v); },
         [](IKvRed& r, LONG e) {
             return GetText([&](BSTR* b) { return r.get_EntityName(e, b); });
         }},
        {"Category", 99, [](IKvRed& r, LONG e, BSTR v) { return r.put_Category(e, v); },
         [](IKvRed& r, LONG e) { return GetText([&](BSTR* b) { return r.get_Category(e, b); }); }},
        {"EntityHyperLink", 3999,
         [](IKvRed& r, LONG e, BSTR v) { return r.put_EntityHyperLink(e, v); },
         [](IKvRed& r, LONG e) {
             return GetText([&](BSTR* b) { return r.get_EntityHyperLink(e, b); });
         }},
        {"FaceName", 31,
         [](IKvRed& r, LONG e, BSTR v) { return r.SetElementFont(e, v, 10, 400, 0, 0, 0, 0); },
         [](IKvRed& r, LONG e) {
             // The font getter wants all its outputs, so these take the values that the row does
             // not compare.
             LONG a, b, c, d, f, g;
             return GetText(
                 [&](BSTR* n) { return r.GetElementFont(e, n, &a, &b, &c, &d, &f, &g); });
         }},
    };
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string fits(row.fits, u'x');
        EXPECT_EQ(row.put(*red, h, CComBSTR(fits.c_str())), S_OK);
        EXPECT_EQ(row.get(*red, h), fits);
        // Ends in a different letter, so the result shows that the last unit was dropped: 99 times
        // x and a y come back as 99 times x. The put still answers S_OK, so a host learns of the
        // cut by reading back.
        const std::u16string over = fits + u"y";
        EXPECT_EQ(row.put(*red, h, CComBSTR(over.c_str())), S_OK);
        EXPECT_EQ(row.get(*red, h), fits);
    }
    // The heap strings hold any length; an absent one reads as null.
    EXPECT_EQ(GetText([&](BSTR* b) { return red->get_MetaData(h, b); }), u"<null>");
    // Well above the longest fixed field in the table, 3999, so a bound of that kind would show.
    const std::u16string big(20000, u'm');
    EXPECT_EQ(red->put_CustomData(h, CComBSTR(big.c_str())), S_OK);
    EXPECT_EQ(GetText([&](BSTR* b) { return red->get_CustomData(h, b); }), big);
    // The face name is stored as given and the height not negated.
    LONG height = 0, weight = 0, a, b, c, d;
    CComBSTR name;
    red->SetElementFont(h, CComBSTR(u"Courier New"), 16, 700, 1, 0, 0, 0);
    ASSERT_EQ(red->GetElementFont(h, &name, &height, &weight, &a, &b, &c, &d), S_OK);
    EXPECT_EQ(Text(name), u"Courier New");
    EXPECT_EQ(height, 16);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(a, 1);
}

TEST_F(ElementsTest, InfoRoundTripsWithSixteenBitFieldsSignExtended) {
    OpenDrawing(u"a.dwg");
    const LONG h = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    // Making the shape may itself mark the page, so the flag is cleared to leave the mark of
    // SetElementInfo alone to be seen.
    ClearChanged();
    ASSERT_EQ(red->SetElementInfo(h, 3, 2, 1, 1, 0x123456, 0x1FFFF, 2.5, -30), S_OK);
    EXPECT_EQ(Changed(), 1);
    LONG type, style, alt, marker, color, layer, rotation;
    double width;
    ASSERT_EQ(
        red->GetElementInfo(h, &type, &style, &alt, &marker, &color, &layer, &width, &rotation),
        S_OK);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(style, 2);
    EXPECT_EQ(alt, 1);
    EXPECT_EQ(marker, 1);
    // The colour is not one of the 16-bit fields: 0x123456 needs 21 bits and comes back whole.
    EXPECT_EQ(color, 0x123456);
    EXPECT_EQ(layer, -1); // low 16 bits of 0x1FFFF, sign-extended
    EXPECT_EQ(width, 2.5);
    EXPECT_EQ(rotation, -30);
    // The puts of names and data leave the page flag alone.
    ClearChanged();
    red->put_EntityName(h, CComBSTR(u"n"));
    red->put_Category(h, CComBSTR(u"c"));
    EXPECT_EQ(Changed(), 0);
}

TEST_F(ElementsTest, DeleteElementTellsTheHostOnlyOfADeleteThatHappened) {
    OpenDrawing(u"a.dwg");
    const LONG h = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    sink.events.clear();
    ClearChanged();
    // The return code does not tell whether anything was deleted, as an unknown handle, a repeated
    // delete and another author's element all give S_OK. The event and the page flag are what
    // differ.
    EXPECT_EQ(red->DeleteElement(0x7FFF0000), S_OK);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(Changed(), 0);
    EXPECT_EQ(red->DeleteElement(h), S_OK);
    EXPECT_EQ(sink.events, std::vector<std::string>{"Delete:" + std::to_string(h)});
    EXPECT_EQ(Changed(), 1);
    // A second delete of the same element deletes nothing.
    ClearChanged();
    EXPECT_EQ(red->DeleteElement(h), S_OK);
    EXPECT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(Changed(), 0);
    // Another author's element is found by the queries but not deleted by this member.
    Page()->AddUser(u"Bob");
    const LONG bob = Make(ELEMENT_SHAPE, 0, 0, 5, 5);
    Page()->m_CurrentUser = 0;
    sink.events.clear();
    EXPECT_EQ(red->DeleteElement(bob), S_OK);
    // Starts at 1 so that the 0 below must have been written by the call.
    LONG deleted = 1;
    EXPECT_EQ(red->get_IsDeleted(bob, &deleted), S_OK);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ElementsTest, InsertPolylinePointAnswersWhatHappened) {
    OpenDrawing(u"a.dwg");
    // The mouse points are device points; the path is kept in stored ones.
    auto stored = [&](double x) {
        Point3D p{x, 0.0, 0.0};
        Page()->DeviceToFile(p);
        return p.x;
    };
    const LONG line =
        Make(ELEMENT_POLYLINE, LONG(stored(0)), 0, LONG(stored(100)), 0, POLYLINE_CLICKED);
    const LONG box = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    // The second argument chooses the place: 0 lets the nearest segment decide, 2 appends and 1
    // puts the point in front. The path's x values go from 0 100 to 50 0 100, then 50 0 100 120,
    // then -20 50 0 100 120.
    EXPECT_EQ(red->InsertPolylinePoint(line, 0, 50, 5), S_OK);
    EXPECT_EQ(red->InsertPolylinePoint(line, 2, 120, 0), S_OK);
    EXPECT_EQ(red->InsertPolylinePoint(line, 1, -20, 0), S_OK);
    // The path has five points by now, so 3 would be a valid index; it is refused because the
    // argument takes the values 0 to 2.
    EXPECT_EQ(red->InsertPolylinePoint(line, 3, 0, 0), E_INVALIDARG);
    EXPECT_EQ(red->InsertPolylinePoint(line, -1, 0, 0), E_INVALIDARG);
    EXPECT_EQ(red->InsertPolylinePoint(box, 0, 5, 5), E_FAIL); // no path to put it in
    CComVariant points;
    ASSERT_EQ(red->GetElementPoints(line, &points), S_OK);
    ASSERT_EQ(points.vt, VT_ARRAY | VT_R8);
    LONG upper = -1;
    SafeArrayGetUBound(points.parray, 1, &upper);
    // Three doubles a point in one flat array: five points make 15 values, with 14 as the upper
    // bound. The x of point i is at 3 * i.
    ASSERT_EQ(upper, 5 * 3 - 1);
    double* xyz = nullptr;
    SafeArrayAccessData(points.parray, reinterpret_cast<void**>(&xyz));
    // On an open path the first segment puts the point before the first point.
    const double xs[] = {-20, 50, 0, 100, 120};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(xyz[3 * i], stored(xs[i])) << i;
    // Must come before points is passed on again: the failing call below empties the variant, and
    // a SAFEARRAY still locked cannot be destroyed.
    SafeArrayUnaccessData(points.parray);
    EXPECT_EQ(red->GetElementPoints(box, &points), E_FAIL);
    EXPECT_EQ(points.vt, VT_EMPTY);
}

TEST_F(ElementsTest, IndexesOutsideTheAuthorsAndListsAreRefused) {
    LONG count = -1;
    EXPECT_EQ(red->get_NoOfElements(0, &count), S_OK); // no page
    EXPECT_EQ(count, 0);
    OpenDrawing(u"a.dwg");
    const LONG h = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    EXPECT_EQ(red->get_NoOfElements(0, &count), S_OK);
    EXPECT_EQ(count, 1);
    // Below the range, one past the single author, and far past it; 70000 also does not fit in 16
    // bits. The count is reset to -1 each time because a refused call must still write 0.
    for (LONG bad : {-1L, 1L, 1000L, 70000L}) {
        count = -1;
        EXPECT_EQ(red->get_NoOfElements(bad, &count), E_INVALIDARG) << bad;
        EXPECT_EQ(count, 0);
    }
    LONG handle = 0, a, b, c, d, e, f, g;
    double w;
    EXPECT_EQ(red->GetElementInfoIndex(0, 0, &handle, &a, &b, &c, &d, &e, &f, &w, &g), S_OK);
    EXPECT_EQ(handle, h);
    // The first index names the author and the second the element in that author's list. One past
    // either end is E_FAIL here, while get_NoOfElements answers E_INVALIDARG for a bad author.
    EXPECT_EQ(red->GetElementInfoIndex(0, 1, &handle, &a, &b, &c, &d, &e, &f, &w, &g), E_FAIL);
    EXPECT_EQ(red->GetElementInfoIndex(0, -1, &handle, &a, &b, &c, &d, &e, &f, &w, &g), E_FAIL);
    EXPECT_EQ(red->GetElementInfoIndex(1, 0, &handle, &a, &b, &c, &d, &e, &f, &w, &g), E_FAIL);
}

TEST_F(ElementsTest, TextsStampsAndLinksComeBackAsTheElementHoldsThem) {
    OpenDrawing(u"a.dwg");
    // Has to be set before Make, because the new text element takes its text from it.
    SetRedText(u"Hello");
    const LONG text = Make(ELEMENT_TEXT, 0, 0, 10, 10);
    const LONG note = Make(ELEMENT_NOTE, 0, 0, 10, 10);
    CComBSTR t;
    ASSERT_EQ(red->GetElementText(text, &t), S_OK);
    EXPECT_EQ(Text(t), u"Hello");
    CComBSTR n;
    EXPECT_EQ(red->GetElementText(note, &n), E_FAIL);
    EXPECT_EQ(n.m_str, nullptr);

    DATE created = 0;
    CComBSTR by;
    ASSERT_EQ(red->GetCreated(text, &created, &by), S_OK);
    EXPECT_GT(created, 0.0);
    EXPECT_EQ(Text(by), u"Ann");
    LONG version = 0;
    // The outputs start with values that a correct call replaces: a never modified element answers
    // S_FALSE, yet still writes version 1 and the date 0.
    DATE modified = 5;
    CComBSTR modifier(u"x");
    EXPECT_EQ(red->GetLastModified(text, &version, &modified, &modifier), S_FALSE);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(modified, 0.0);

    // A stamp that names no real day gives no date.
    CRedElement* e = Engine().FindElement(static_cast<DWORD>(text));
    // There is no month 13, so the stamp cannot be turned into a DATE. The call then fails and
    // resets the date to 0 instead of leaving the 7.
    e->Created.wMonth = 13;
    created = 7;
    EXPECT_EQ(red->GetCreated(text, &created, &by), E_FAIL);
    EXPECT_EQ(created, 0.0);
    e->EditExtra().Modified = SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(red->GetLastModified(text, &version, &modified, &modifier), E_FAIL);
    e->EditAttached().Replies.push_back(ElementReply{});
    // SYSTEMTIME lists year, month, day of the week and day, so this is 30 February. The reply
    // exists but its time does not convert, hence E_FAIL; index 1 is past the single reply, hence
    // E_INVALIDARG.
    e->EditAttached().Replies.back().Time = SYSTEMTIME{2024, 2, 0, 30, 0, 0, 0, 0};
    CComBSTR sig, body;
    DATE when = 0;
    EXPECT_EQ(red->GetElementReply(text, 0, &sig, &body, &when), E_FAIL);
    EXPECT_EQ(red->GetElementReply(text, 1, &sig, &body, &when), E_INVALIDARG);

    LONG has = 1;
    EXPECT_EQ(red->get_HasHyperLink(text, &has), S_OK);
    EXPECT_EQ(has, 0);
    CComBSTR link(u"x");
    // An absent link is no error: the getter answers S_OK with a null string. Null is not accepted
    // by the put, though, so it cannot be used to remove a link.
    EXPECT_EQ(red->get_EntityHyperLink(text, &link), S_OK);
    EXPECT_EQ(link.m_str, nullptr);
    EXPECT_EQ(red->put_EntityHyperLink(text, nullptr), E_POINTER);
}

TEST_F(ElementsTest, RectanglesComeFromTheExtentsAndTruncate) {
    OpenDrawing(u"a.dwg");
    const LONG h = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    CRedElement* e = Engine().FindElement(static_cast<DWORD>(h));
    // Set by hand to fractions that tell truncation from rounding and from floor: -0.7 becomes 0
    // and not -1, 2.9 becomes 2 and 3.99 becomes 3.
    e->Extents[0] = Point3D{-0.7, 1.2, 0};
    e->Extents[1] = Point3D{2.9, 3.99, 0};
    LONG x1, y1, x2, y2;
    ASSERT_EQ(red->GetElementRect(h, &x1, &y1, &x2, &y2), S_OK);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 1);
    EXPECT_EQ(x2, 2);
    EXPECT_EQ(y2, 3);
    // A null output pointer gets the same S_FALSE as an unknown handle, so the two cannot be told
    // apart by the code.
    EXPECT_EQ(red->GetElementRect(h, nullptr, &y1, &x2, &y2), S_FALSE);
    CComBSTR layout, page;
    ASSERT_EQ(red->GetElementLocation(h, &layout, &page, &x1, &y1, &x2, &y2), S_OK);
    EXPECT_EQ(Text(layout), u"Layout1");
}

TEST_F(ElementsTest, EditsThroughThePageActOnTheCurrentAuthor) {
    LONG none = 77;
    // Without a page the creating members report S_OK and leave their output as it was, so the 77
    // survives. Selecting and inserting a point fail instead.
    EXPECT_EQ(red->CopyElement(1, &none), S_OK); // no page: nothing done
    EXPECT_EQ(none, 77);
    EXPECT_EQ(red->CreateElement(0, 0, 1, 1), S_OK);
    EXPECT_EQ(red->SelectElement(1), E_FAIL);
    EXPECT_EQ(red->InsertPolylinePoint(1, 0, 0, 0), E_FAIL);

    OpenDrawing(u"a.dwg");
    const LONG back = Make(ELEMENT_SHAPE, 0, 0, 10, 10);
    const LONG front = Make(ELEMENT_SHAPE, 20, 20, 30, 30);
    // front was made last and so stood behind back in the list; pushing with 1 moves it to index
    // 0.
    ASSERT_EQ(red->PushByHandle(front, 1), S_OK);
    EXPECT_EQ(Current()->GetElement(0)->Handle, static_cast<uint32_t>(front));

    // A copy takes the source's place; the source moves by 16 units (device = page here).
    sink.events.clear();
    LONG copy = 0;
    // The new element keeps the old position and the element with the old handle is the one that
    // moves: its left edge goes from 0 to 16 and its second y from 10 to 26. A host that wants the
    // moved one must keep using the old handle.
    ASSERT_EQ(red->CopyElement(back, &copy), S_OK);
    EXPECT_NE(copy, back);
    EXPECT_EQ(sink.events, std::vector<std::string>{"New:" + std::to_string(copy)});
    const CRedElement* source = Engine().FindElement(static_cast<DWORD>(back));
    const CRedElement* made = Engine().FindElement(static_cast<DWORD>(copy));
    EXPECT_EQ(made->Box[0].x, 0.0);
    EXPECT_EQ(source->Box[0].x, 16.0);
    EXPECT_EQ(source->Box[1].y, 26.0);

    // A caption is a text on the parent's box, attached to it.
    SetRedText(u"");
    sink.events.clear();
    ClearChanged();
    ASSERT_EQ(red->AttachCaption(front, CComBSTR(u"Gate")), S_OK);
    // Unlike CopyElement, attaching a caption raises no event for the new element, but the page is
    // marked as changed.
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(Changed(), 1);
    const CRedElement* caption = Current()->GetElement(Current()->GetElementCount() - 1);
    EXPECT_EQ(caption->Type, ELEMENT_TEXT);
    // The link is kept on both sides: the caption holds the parent's handle and the parent has
    // HasAttached set. Code that changes one side has to keep the other in step.
    EXPECT_EQ(caption->Associated, static_cast<uint32_t>(front));
    EXPECT_EQ(std::u16string(caption->GetText()), u"Gate");
    EXPECT_EQ(Engine().FindElement(static_cast<DWORD>(front))->HasAttached, 1u);

    // Selecting makes the element the entity of EntityHandle.
    LONG entity = -1;
    red->get_EntityHandle(&entity);
    EXPECT_EQ(entity, 0);
    // Before this the entity handle is 0, meaning nothing selected; the -1 it started with was
    // overwritten by the call.
    ASSERT_EQ(red->SelectElement(back), S_OK);
    red->get_EntityHandle(&entity);
    EXPECT_EQ(entity, back);

    // Elements made on the extra author are found by no handle member.
    red->CreateUser(CComBSTR(u"Extra"));
    sink.created.clear();
    red->CreateElement(0, 0, 5, 5);
    ASSERT_EQ(sink.created.size(), 1u);
    CComBSTR author;
    // The host was told this handle through the sink, yet looking it up gives the answer for an
    // unknown one.
    EXPECT_EQ(red->GetAuthor(sink.created[0], &author), S_FALSE);
}

} // namespace
