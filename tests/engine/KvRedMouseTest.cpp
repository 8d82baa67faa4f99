// Mouse and key input through the interface, as a host sends it: elements made, selected, moved,
// turned, resized and edited by sequences of events, checked through the elements they leave.
#include "element/CRedElement.h"
#include "element/MouseInput.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/KeyState.h"
#include "render/DrawOutput.h"
#include "shared/FixedText.h"
#include "support/EngineObjectTest.h"
#include "support/EventConnection.h"
#include "support/EventLog.h"
#include "support/GdiTestBitmap.h"
#include "support/TestFolder.h"
#include "vellmark/CComPtr.h"
#include "vellmark/KvRedDispIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr SHORT N = BUTTON_NONE;
constexpr SHORT D = BUTTON_DOWN;
constexpr SHORT U = BUTTON_UP;
constexpr SHORT DBL = BUTTON_DOUBLE;

// One event of a sequence: key (-1 for none), left and right button events, page point.
struct Ev {
    LONG key;
    SHORT l;
    SHORT r;
    double x;
    double y;
};

Ev Down(double x, double y) {
    return {-1, D, N, x, y};
}
Ev Move(double x, double y) {
    return {-1, N, N, x, y};
}
Ev Up(double x, double y) {
    return {-1, U, N, x, y};
}
Ev Right(double x, double y) {
    return {-1, N, D, x, y};
}
// A key event carries the point (0,0). A key whose effect depends on the pointer position, such as
// Insert, therefore has to be written out as a full event.
Ev Key(LONG key) {
    return {key, N, N, 0, 0};
}

// The three outputs of one mouse call. They start at zero, so a call that leaves them alone reads
// as no refresh, no status text and no action.
struct Results {
    LONG refresh = 0;
    LONG status = 0;
    SHORT action = 0;
};

// An engine with one open page (no host transform: stored units are page pixels), a sink and a
// small screen-sized bitmap as the host's device context.
class KvRedMouseTest : public EngineObjectTest {
protected:
    // The sink is connected before the page opens, so no event from the page is missed.
    // ASSERT_NO_FATAL_FAILURE is needed because a fatal failure inside the base SetUp only returns
    // from that function. The line size of 2 is what the expected marker box relies on, and the
    // key states are cleared so that a Shift left down elsewhere cannot change a shape.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EngineObjectTest::SetUp());
        ASSERT_EQ(events.Connect(red, &sink), S_OK);
        CComBSTR name(kPage);
        ASSERT_EQ(red->OpenFile(name), S_OK);
        ASSERT_EQ(Page()->AddUser(u"Ann"), 1);
        ASSERT_NE(User(), nullptr);
        State().m_ScreenRelative = 0;
        State().m_LineSize = 2;
        ResetKeyStates();
    }
    // Undoes SetUp in reverse: the sink is disconnected while the engine object still exists, and
    // keys a test left pressed are released even if it stopped early.
    void TearDown() override {
        ResetKeyStates();
        events.Disconnect();
        EngineObjectTest::TearDown();
    }

    // Page and author are looked up on every call, so these follow a test that changes the current
    // author or adds one; a pointer kept from an earlier call would not.
    CRedFile* Page() { return red->GetActiveFile(); }
    CRedUser* User() { return red->GetCurrentUser(); }
    // The interface takes the device context as a LONG, so the handle is narrowed to that type.
    LONG Dc() { return static_cast<LONG>(reinterpret_cast<intptr_t>(hostDc)); }

    // A dc of -1 stands for the host bitmap's context, while 0 is passed on and means that there
    // is none. Every event is expected to return S_OK, also those the engine ignores, so tests
    // judge an ignored event by the outputs and the elements.
    Results Send(const Ev& e, LONG dc = -1, const char16_t* page = kPage) {
        Results r;
        CComBSTR name(page);
        EXPECT_EQ(red->OnWorldMouse2(name, dc == -1 ? Dc() : dc, e.key, e.l, e.r, e.x, e.y, 0.0,
                                     &r.refresh, &r.status, &r.action),
                  S_OK);
        return r;
    }
    // Gives back the outputs of the last event only; a test that needs those of an earlier step
    // sends that step by itself. The parameter hides the fixture's connection of the same name.
    Results Run(const std::vector<Ev>& events, LONG dc = -1) {
        Results last;
        for (const Ev& e : events)
            last = Send(e, dc);
        return last;
    }

    // Writes the drawing tool straight into the engine state. The defaults put subtype and
    // alternative back to 0, so nothing of an earlier tool is left over.
    void Tool(SHORT type, SHORT subType = 0, SHORT alternative = 0) {
        State().m_DrawType = type;
        State().m_DrawSubType = subType;
        State().m_DrawAlternative = alternative;
    }

    // The extents the drawer leaves for an element: its outline widened by the pen and a margin
    // of two device units, as hit tests and bands see it. Elements that draw nothing yet (a note
    // before its text) keep none.
    static void GiveExtents(CRedElement& e) { e.Draw(nullptr, DRAW_MODE_EXTENTS); }

    // A finished element made by the author as the mouse would, with its extents given.
    CRedElement* Make(int16_t type, int16_t subType, Point3D a, Point3D b,
                      std::vector<Point3D> points = {}) {
        // The element is created by the current author and stays in that author's list, so a test
        // adds elements for someone else by changing the current author first.
        CRedElement* e = nullptr;
        EXPECT_EQ(User()->NewElement(&e), 1);
        e->Type = type;
        e->SubType = subType;
        e->Box[0] = a;
        e->Box[1] = b;
        if (!points.empty()) {
            EXPECT_TRUE(e->SetPoints(points));
        }
        // Has to come after the box and points are set, because the extents are worked out from
        // them and hit tests and bands look at the extents. A test that alters the outline
        // afterwards may need to call it again.
        GiveExtents(*e);
        return e;
    }

    // %g prints at most six significant digits and no trailing zeros, so 10.0 becomes "10" and 7.5
    // stays "7.5". Differences smaller than that do not show in the comparisons built on it.
    static std::string Num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    // Lists type, subtype, both box corners and the main path, for example "T2/1 box(0,0)(40,40)
    // pts(0,0)(40,0)(40,40)". Without points the pts part is left out altogether. Z values and
    // cut-out rings are not shown, so tests about those check the fields themselves.
    static std::string Describe(const CRedElement& e) {
        std::string out = "T" + std::to_string(e.Type) + "/" + std::to_string(e.SubType);
        out += " box(" + Num(e.Box[0].x) + "," + Num(e.Box[0].y) + ")(" + Num(e.Box[1].x) + "," +
               Num(e.Box[1].y) + ")";
        if (e.PointCount != 0) {
            out += " pts";
            for (uint32_t i = 0; i < e.PointCount; ++i)
                out += "(" + Num(e.Points[i].x) + "," + Num(e.Points[i].y) + ")";
        }
        return out;
    }
    // Joins the author's elements in list order with "; ", and gives an empty string when there
    // are none, which is how the table below states that a creation was cancelled.
    std::string Elements() {
        std::string out;
        for (int i = 0; i < User()->GetElementCount(); ++i)
            out += (i ? "; " : "") + Describe(*User()->GetElement(i));
        return out;
    }

    // Selects by a rubber band drawn from a to b; a band that is meant to select checks that it
    // did, so that what follows tests a shown selection.
    Results Band(Point3D a, Point3D b, bool selects = true) {
        // The selection tool stays chosen after the band, so a later press outside the selection
        // starts another band rather than an element. With a equal to b the sequence works as a
        // click on one point.
        Tool(ELEMENT_SELECTION_FRAME);
        const Results r = Run({Down(a.x, a.y), Move(b.x, b.y), Up(b.x, b.y)});
        EXPECT_EQ(State().m_ElementSelected, selects ? 1 : 0);
        return r;
    }

    static constexpr const char16_t* kPage = u"page.dwg";
    // The sink is declared before the connection, so it is destroyed after it and a connection
    // still open never points at a dead sink.
    EventLog sink;
    EventConnection events;
    // Must stay above hostDc: members are initialised in the order of their declaration, and
    // hostDc is taken from this bitmap.
    GdiTestBitmap host{64, 64, 24};
    const HDC hostDc = host.Dc();
};

// ---------------------------------------------------------------------------------------------
// Creation

struct CreateCase {
    const char* name;
    SHORT type, subType, alternative;
    BOOL ortho;
    std::vector<Ev> events;
    const char* elements; // what the author holds afterwards
    SHORT action;         // of the last event
};

// A press during a clicked path fixes a vertex and leaves the box reaching one unit beyond it,
// hence (10,0)(11,1), until a move sets the far corner. The unfixed point under the pointer is
// dropped at the end. Too few vertices empty the path: a closed one with two fixed vertices keeps
// none. Single-press types get their size from the engine: a text spans 36 units from its press, a
// note 20, a marker the line size of 2 centred on the press, so 9 to 11.
const CreateCase kCreateCases[] = {
    {"freehand grows by one point per event and ends on the release",
     1,
     0,
     0,
     0,
     {Down(0, 0), Move(5, 5), Move(10, 0), Up(10, 0)},
     "T1/0 box(0,0)(10,0) pts(0,0)(0,0)(5,5)(10,0)",
     13},
    {"freehand press and release gives two equal points",
     1,
     0,
     0,
     0,
     {Down(3, 4), Up(3, 4)},
     "T1/0 box(3,4)(3,4) pts(3,4)(3,4)",
     13},
    {"freehand with orthogonal mode keeps every point on a right angle from the press",
     1,
     0,
     0,
     1,
     {Down(0, 0), Move(10, 4), Move(3, 7), Up(3, 7)},
     "T1/0 box(0,0)(0,7) pts(0,0)(0,0)(10,0)(0,7)",
     13},
    {"dragged polyline leaves each step twice",
     2,
     0,
     0,
     0,
     {Down(0, 0), Move(5, 5), Move(10, 0), Up(10, 0)},
     "T2/0 box(10,0)(10,0) pts(5,5)(10,0)(10,0)",
     13},
    {"dragged polyline press and release gives one point",
     2,
     0,
     0,
     0,
     {Down(2, 2), Up(2, 2)},
     "T2/0 box(2,2)(2,2) pts(2,2)",
     13},
    {"clicked polyline finished by a right press drops the rubber-band point",
     2,
     1,
     0,
     0,
     {Down(0, 0), Up(0, 0), Move(10, 0), Down(10, 0), Up(10, 0), Move(10, 10), Right(10, 10)},
     "T2/1 box(10,0)(10,10) pts(0,0)(10,0)",
     13},
    {"clicked polyline finished by Enter",
     2,
     1,
     0,
     0,
     {Down(0, 0), Down(10, 0), Down(10, 10), Move(0, 10), Key(VK_RETURN)},
     "T2/1 box(10,10)(0,10) pts(0,0)(10,0)(10,10)",
     13},
    {"clicked polyline finished by a double click",
     2,
     1,
     0,
     0,
     {Down(0, 0), Down(10, 0), {-1, DBL, N, 10, 0}},
     "T2/1 box(10,0)(11,1) pts(0,0)(10,0)",
     13},
    {"open polyline finished right after its first press keeps no points",
     2,
     1,
     0,
     0,
     {Down(0, 0), Right(0, 0)},
     "T2/1 box(0,0)(0,0)",
     13},
    {"closed polyline needs three vertices",
     2,
     1,
     1,
     0,
     {Down(0, 0), Down(10, 0), Right(0, 0)},
     "T2/1 box(10,0)(11,1)",
     13},
    {"area of three vertices",
     2,
     3,
     0,
     0,
     {Down(0, 0), Down(10, 0), Down(10, 10), Right(0, 0)},
     "T2/3 box(10,10)(11,11) pts(0,0)(10,0)(10,10)",
     13},
    {"curve of four fixed vertices keeps three",
     2,
     2,
     0,
     0,
     {Down(0, 0), Down(10, 0), Down(10, 10), Down(0, 10), Right(0, 0)},
     "T2/2 box(0,10)(1,11) pts(0,0)(10,0)(10,10)",
     13},
    {"curve of five fixed vertices keeps five",
     2,
     2,
     0,
     0,
     {Down(0, 0), Down(10, 0), Down(10, 10), Down(0, 10), Down(5, 5), Right(0, 0)},
     "T2/2 box(5,5)(6,6) pts(0,0)(10,0)(10,10)(0,10)(5,5)",
     13},
    {"backspace replaces the last fixed vertex by the rubber-band point",
     2,
     1,
     0,
     0,
     {Down(0, 0), Down(10, 0), Move(20, 0), Key(VK_BACK), Move(30, 5), Down(30, 5), Right(0, 0)},
     "T2/1 box(30,5)(31,6) pts(0,0)(30,5)",
     13},
    {"shape ends at the next left press, not at the release",
     3,
     0,
     0,
     0,
     {Down(0, 0), Move(10, 5), Up(10, 5), Move(20, 8), Down(20, 8)},
     "T3/0 box(0,0)(20,8)",
     13},
    {"shape cancelled by a right press",
     3,
     0,
     0,
     0,
     {Down(0, 0), Move(10, 5), Right(10, 5)},
     "",
     13},
    {"shape cancelled by Escape", 3, 2, 0, 0, {Down(0, 0), Move(10, 5), Key(VK_ESCAPE)}, "", 13},
    {"line under orthogonal mode",
     4,
     0,
     0,
     1,
     {Down(0, 0), Move(10, 4), Down(10, 4)},
     "T4/0 box(0,0)(10,0)",
     13},
    {"line at 45 degrees",
     4,
     1,
     0,
     1,
     {Down(0, 0), Move(-10, 6), Down(-10, 6)},
     "T4/1 box(0,0)(-10,10)",
     13},
    {"line cancelled by a right press",
     4,
     0,
     0,
     0,
     {Down(0, 0), Move(10, 4), Right(10, 4)},
     "",
     13},
    {"text box is finished by its press", 5, 0, 0, 0, {Down(10, 10)}, "T5/0 box(10,10)(46,46)", 13},
    {"callout: the text follows the pointer, the leader end stays",
     5,
     1,
     0,
     0,
     {Down(10, 10), Move(30, 40), Down(30, 40)},
     "T5/1 box(30,40)(46,46)",
     13},
    // The link test after the author's step finds the note just placed under the pointer.
    {"note is finished by its press", 6, 0, 0, 0, {Down(10, 10)}, "T6/0 box(10,10)(30,30)", 1},
    {"marker spans the line size around the pointer",
     12,
     0,
     0,
     0,
     {Down(10, 10)},
     "T12/0 box(9,9)(11,11)",
     13},
    {"check mark spans the shape size",
     13,
     0,
     0,
     0,
     {Down(10, 10)},
     "T13/0 box(7.5,7.5)(12.5,12.5)",
     13},
    {"a type without a handler makes a bare element",
     7,
     0,
     0,
     0,
     {Down(10, 10)},
     "T7/0 box(0,0)(0,0)",
     13},
    {"draw type 0 makes nothing", 0, 0, 0, 0, {Down(10, 10), Up(10, 10)}, "", 0},
};

TEST_F(KvRedMouseTest, CreatesEveryTypeFromEventSequences) {
    State().m_Signature[0] = u'A';
    CComBSTR text(u"Hi");
    // Texts need a non-empty red text; with an empty one the press would be refused and the text
    // rows would leave no element.
    CopyFixedText(State().m_RedText, u"Hi");
    for (const CreateCase& c : kCreateCases) {
        SCOPED_TRACE(c.name);
        // Removing index 0 until the list is empty lets every row start with no elements, since
        // Elements() describes the whole list.
        while (User()->GetElementCount() > 0)
            User()->RemoveElement(0, FALSE);
        Page()->m_OverLink = 0; // each row starts with the pointer over nothing
        Tool(c.type, c.subType, c.alternative);
        State().m_OrthoMode = c.ortho;
        const Results r = Run(c.events);
        EXPECT_EQ(Elements(), c.elements);
        EXPECT_EQ(r.action, c.action);
        // Holds for every row, finished, cancelled or never started: a creation left open would
        // swallow the first press of the next row.
        EXPECT_EQ(State().m_CreatingElement, 0);
    }
}

TEST_F(KvRedMouseTest, CreationStartsWithActionSixAndAnnouncesTheElementWhenFinished) {
    Tool(ELEMENT_SHAPE);
    // The first press only opens the creation. The host hears of the element through NewElement
    // when the second press finishes it, not before.
    Results r = Send(Down(0, 0));
    EXPECT_EQ(r.action, MOUSE_ACTION_STARTED);
    EXPECT_EQ(State().m_CreatingElement, 1);
    EXPECT_EQ(sink.Count(KvRedEventsDispId::NewElement), 0);
    Send(Move(5, 5));
    r = Send(Down(5, 5));
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    ASSERT_EQ(User()->GetElementCount(), 1);
    // Compares the full list of calls, so a second NewElement or any other event before this point
    // would fail the test too.
    EXPECT_EQ(sink.calls, (std::vector<std::pair<DISPID, uint32_t>>{
                              {KvRedEventsDispId::NewElement, User()->GetElement(0)->Handle}}));
    EXPECT_EQ(Page()->Ok2Save, 1u);
    EXPECT_EQ(Page()->RedlinesChanged, 1u);
    // A finished element is not left selected; selecting it takes a band of its own.
    EXPECT_EQ(User()->GetElement(0)->Selected, 0u);
}

TEST_F(KvRedMouseTest, TextWithoutRedTextIsRefusedAndRemoved) {
    Tool(ELEMENT_TEXT);
    // An empty red text makes the press create nothing lasting. The action and refresh still
    // report a change, so the host redraws.
    State().m_RedText[0] = 0;
    const Results r = Send(Down(10, 10));
    EXPECT_EQ(User()->GetElementCount(), 0);
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(r.refresh, 1);
}

TEST_F(KvRedMouseTest, TextLengthsOfTextsAndNotes) {
    CopyFixedText(State().m_RedText, u"Hello");
    Tool(ELEMENT_TEXT);
    Send(Down(0, 0));
    Tool(ELEMENT_NOTE);
    Send(Down(0, 0));
    ASSERT_EQ(User()->GetElementCount(), 2);
    // For the same five characters a text counts one more than a note does. Code that reads
    // TextLength has to take the element type into account.
    EXPECT_EQ(User()->GetElement(0)->TextLength, 6u);
    EXPECT_EQ(User()->GetElement(1)->TextLength, 5u);
}

TEST_F(KvRedMouseTest, WidthIsNeverBelowOne) {
    // A line size of 0 would give a pen without width; the element gets 1 instead.
    State().m_LineSize = 0;
    Tool(ELEMENT_LINE);
    Run({Down(0, 0), Down(5, 5)});
    ASSERT_EQ(User()->GetElementCount(), 1);
    EXPECT_EQ(User()->GetElement(0)->Width, 1.0);
}

TEST_F(KvRedMouseTest, ShiftMakesASquareSizedByTheHorizontalDistance) {
    Tool(ELEMENT_SHAPE);
    Send(Down(10, 10));
    SetKeyState(VK_SHIFT, true);
    // With Shift held the horizontal distance, 4 - 10 = -6, is used for both axes with its sign.
    // The corner therefore lands at (4,4), above the start, although the pointer is at y = 30.
    Send(Move(4, 30));
    SetKeyState(VK_SHIFT, false);
    // Shift is already up here, yet the box stays square: the finishing press closes the shape as
    // the last move left it and does not take its own point as the corner.
    Send(Down(4, 30));
    ASSERT_EQ(User()->GetElementCount(), 1);
    EXPECT_EQ(Describe(*User()->GetElement(0)), "T3/0 box(10,10)(4,4)");
}

TEST_F(KvRedMouseTest, RectangleBecomesAnAreaWhenAsked) {
    State().m_EditRectAsPolygon = 1;
    Tool(ELEMENT_SHAPE);
    Run({Down(0, 0), Move(10, 5), Down(10, 5)});
    // The result is an area polyline that repeats its first corner, so a rectangle gives five
    // points. The box remains that of the drawn rectangle.
    EXPECT_EQ(Elements(), "T2/3 box(0,0)(10,5) pts(0,0)(0,5)(10,5)(10,0)(0,0)");
}

TEST_F(KvRedMouseTest, ConstraintTable) {
    struct Row {
        Point3D in;
        Point3D out;
    };
    // When the smaller distance is well below half the larger one, the point snaps to the axis;
    // otherwise it goes to the diagonal, sized by the larger distance. So (10,4) becomes (10,0)
    // and (10,6) becomes (10,10). Signs are kept, as (-6,-10) giving (-10,-10) shows, the start
    // point itself stays put, and z passes through unchanged.
    const Row rows[] = {
        {{10, 4, 7}, {10, 0, 7}},    {{10, 6, 0}, {10, 10, 0}},     {{3, 7, 0}, {0, 7, 0}},
        {{-10, 6, 0}, {-10, 10, 0}}, {{0, 0, 0}, {0, 0, 0}},        {{-5, -5, 0}, {-5, -5, 0}},
        {{4, -10, 0}, {0, -10, 0}},  {{-6, -10, 0}, {-10, -10, 0}},
    };
    for (const Row& r : rows) {
        Point3D p = r.in;
        CRedElement::ConstrainOrtho(Point3D{0, 0, 0}, p);
        EXPECT_EQ(p.x, r.out.x) << r.in.x << "," << r.in.y;
        EXPECT_EQ(p.y, r.out.y) << r.in.x << "," << r.in.y;
        EXPECT_EQ(p.z, r.out.z);
    }
}

// ---------------------------------------------------------------------------------------------
// Selection, moving, turning, resizing

TEST_F(KvRedMouseTest, RubberBandSelectsOneOrSeveral) {
    Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Make(ELEMENT_SHAPE, 0, {20, 0, 0}, {30, 10, 0});
    // The band ends at x = 15, so it covers the first shape and stops short of the second, which
    // begins at 20.
    Results r = Band({-5, -5, 0}, {15, 15, 0});
    EXPECT_EQ(r.action, MOUSE_ACTION_SELECTED_ONE);
    EXPECT_EQ(r.status, 1);
    // The layer is shown one higher than it is stored, as the test with Bob's layer 4 shows, so
    // "layer 2" means a stored 1.
    EXPECT_EQ(std::u16string(FixedTextView(State().m_StatusText)),
              std::u16string(FixedTextView(User()->m_Name)) + u", layer 2");
    EXPECT_EQ(State().m_ElementSelected, 1);
    EXPECT_EQ(User()->m_MouseState, 2);

    r = Send(Key(VK_ESCAPE));
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(State().m_ElementSelected, 0);

    r = Band({-5, -5, 0}, {40, 40, 0});
    EXPECT_EQ(r.action, MOUSE_ACTION_SELECTED_MANY);
    // With several elements selected there is no single author and layer to name, so no status
    // text is announced.
    EXPECT_EQ(r.status, 0);
}

TEST_F(KvRedMouseTest, HoverOverASelectionReportsWhereThePointerIs) {
    Make(ELEMENT_SHAPE, 0, {10, 10, 0}, {30, 30, 0});
    Band({0, 0, 0}, {40, 40, 0});
    // These moves press no button, so they only report. The point (30,30) is a corner of the
    // selection frame and counts as a grip, not as the inside.
    EXPECT_EQ(Send(Move(20, 20)).action, MOUSE_ACTION_INSIDE_SELECTION);
    EXPECT_EQ(Send(Move(30, 30)).action, MOUSE_ACTION_ON_GRIP);
    EXPECT_EQ(Send(Move(60, 60)).action, MOUSE_ACTION_OUTSIDE_SELECTION);
}

TEST_F(KvRedMouseTest, DragMovesTheWholeElementAndUndoPutsItBack) {
    CRedElement* e =
        Make(ELEMENT_POLYLINE, 1, {0, 0, 0}, {40, 40, 0}, {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}});
    Band({-5, -5, 0}, {50, 50, 0});
    // The press is inside the triangle and away from the frame's corners; on a corner it would
    // start an edit, a turn or a resize instead of a move.
    Results r = Send(Down(30, 10));
    EXPECT_EQ(r.action, MOUSE_ACTION_MOVE_STARTED);
    Send(Move(35, 20));
    Send(Move(40, 30));
    Send(Up(40, 30));
    // The whole drag runs from (30,10) to (40,30), an offset of (10,20). Each step may add only
    // what is new since the step before it: adding the full distance at each move would put the
    // path at (15,30).
    EXPECT_EQ(Describe(*e), "T2/1 box(10,20)(50,60) pts(10,20)(50,20)(50,60)");
    EXPECT_EQ(User()->m_MouseState, 2);

    r = Send(Key('Z'));
    const char* before = "T2/1 box(0,0)(40,40) pts(0,0)(40,0)(40,40)";
    EXPECT_EQ(Describe(*User()->GetElement(0)), before);
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    // The undo is used up by the first Z.
    EXPECT_EQ(Page()->Ok2Undo, 0u);
    // A second Z with nothing armed undoes nothing.
    Send(Key('Z'));
    EXPECT_EQ(Describe(*User()->GetElement(0)), before);
}

TEST_F(KvRedMouseTest, UndoOfANewElementRemovesIt) {
    Tool(ELEMENT_SHAPE);
    Run({Down(0, 0), Move(4, 4), Down(4, 4)});
    ASSERT_EQ(User()->GetElementCount(), 1);
    // For an element just created, undo means taking it out of the list, not giving it an earlier
    // outline.
    const Results r = Send(Key('Z'));
    EXPECT_EQ(User()->GetElementCount(), 0);
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(r.refresh, 1);
}

TEST_F(KvRedMouseTest, SeveralElementsMoveTogetherAndAreStampedAndAnnounced) {
    CRedElement* locked = Make(ELEMENT_SHAPE, 0, {40, 0, 0}, {50, 10, 0});
    CRedElement* a = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    CRedElement* b = Make(ELEMENT_SHAPE, 0, {20, 0, 0}, {30, 10, 0});
    locked->Flags2 |= ELEMENT_FLAG2_LOCKED;
    for (CRedElement* e : {a, b, locked})
        e->NoStamp = 0; // as read from a file
    // The band takes in all three shapes. The locked one can be selected; it is only kept from
    // moving.
    Band({-5, -5, 0}, {60, 20, 0});
    ASSERT_EQ(User()->m_SingleSelection, 0);
    // Selecting alone must not mark an element as modified; the mark comes with the first real
    // move.
    EXPECT_EQ(a->ModifyPending, 0u);
    sink.calls.clear();
    // The steps add up to (3,4), from (5,5) to (8,9). The two unlocked shapes move by that and are
    // marked, while the locked one keeps both its place and its clear mark.
    Run({Down(5, 5), Move(6, 7), Move(8, 9), Up(8, 9)});
    EXPECT_EQ(Describe(*a), "T3/0 box(3,4)(13,14)");
    EXPECT_EQ(Describe(*b), "T3/0 box(23,4)(33,14)");
    EXPECT_EQ(Describe(*locked), "T3/0 box(40,0)(50,10)");
    EXPECT_EQ(a->ModifyPending, 1u);
    EXPECT_EQ(b->ModifyPending, 1u);
    EXPECT_EQ(locked->ModifyPending, 0u);
    // During the drag nothing is announced. Ending the selection raises one ChangeElement for each
    // selected element, the locked one included, hence three.
    EXPECT_EQ(sink.Count(KvRedEventsDispId::ChangeElement), 0);
    Send(Key(VK_ESCAPE));
    EXPECT_EQ(sink.Count(KvRedEventsDispId::ChangeElement), 3);

    // The undo of the move moves them back.
    Page()->Ok2Undo = 1;
    // The test arms the undo itself, after the selection has ended. The shapes still go back by
    // (3,4) to where they started, which shows that the offset of the drag outlives the selection.
    Send(Key('Z'));
    EXPECT_EQ(Describe(*a), "T3/0 box(0,0)(10,10)");
    EXPECT_EQ(Describe(*b), "T3/0 box(20,0)(30,10)");
}

TEST_F(KvRedMouseTest, UndoRightAfterSelectingSeveralMovesNothing) {
    CRedElement* a = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    CRedElement* b = Make(ELEMENT_SHAPE, 0, {20, 0, 0}, {30, 10, 0});
    // An earlier drag left its press point behind.
    User()->m_PressPoint = Point3D{-100, -100, 0};
    Band({-5, -5, 0}, {40, 40, 0});
    ASSERT_EQ(User()->m_SingleSelection, 0);
    // An undo that shifted the shapes by their distance from the old press point at (-100,-100)
    // would throw them far off. Since nothing has been dragged in this selection, they must stay
    // where they are.
    Send(Key('Z'));
    EXPECT_EQ(Describe(*a), "T3/0 box(0,0)(10,10)");
    EXPECT_EQ(Describe(*b), "T3/0 box(20,0)(30,10)");
}

TEST_F(KvRedMouseTest, EscapeAfterSelectingWithoutChangeRaisesNothing) {
    Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Band({-5, -5, 0}, {20, 20, 0});
    // The band's own events are dropped so that the count covers the Escape alone. Escape after a
    // change does raise ChangeElement, as the test with several elements shows.
    sink.calls.clear();
    Send(Key(VK_ESCAPE));
    EXPECT_EQ(sink.Count(KvRedEventsDispId::ChangeElement), 0);
}

TEST_F(KvRedMouseTest, PressOutsideEndsTheSelectionAndStartsABand) {
    CRedElement* e = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Band({-5, -5, 0}, {20, 20, 0});
    sink.calls.clear();
    // Unlike Escape, a press outside announces the element even though nothing was changed. The
    // same press already opens the next band, which is why an element counts as being created
    // afterwards.
    const Results r = Send(Down(50, 50));
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(r.refresh, 1);
    EXPECT_EQ(sink.calls, (std::vector<std::pair<DISPID, uint32_t>>{
                              {KvRedEventsDispId::ChangeElement, e->Handle}}));
    EXPECT_EQ(State().m_CreatingElement, 1);
}

TEST_F(KvRedMouseTest, RotateAndResizeByTheFrameGrips) {
    CRedElement* e = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Band({-5, -5, 0}, {20, 20, 0});
    // Corner 1 (max x, min y) turns: from a bearing of 45 to one of 135 degrees.
    Run({Down(10, 0), Move(10, 10), Up(10, 10)});
    // Bearings are taken from the middle of the shape, (5,5): the press at (10,0) lies at 45
    // degrees and the release at (10,10) at 135, so the element turns by 90.
    EXPECT_EQ(e->Rotation, 90);
    // The rotation is cleared on the element and on the frame, and the frame is brought up to date
    // in between; with a turned frame the resize grip would not be at (10,10).
    e->Rotation = 0;
    User()->UpdateSelectionFrame();
    User()->m_pFrame->Rotation = 0;
    // Corner 2 (max x, max y) resizes.
    Run({Down(10, 10), Move(20, 30), Up(20, 30)});
    // The resize moves the far corner by the drag of (10,20), while the first corner stays fixed.
    EXPECT_EQ(Describe(*e), "T3/0 box(0,0)(20,30)");
}

TEST_F(KvRedMouseTest, RotationWrapsAtFullTurns) {
    // The new rotation is the old one plus the bearing of the point minus the press angle, brought
    // back into range by whole turns. A result of 360 is kept and not turned into 0. In the last
    // row 2000000000 is 5555555 full turns and 200 degrees, so 200 remains.
    struct Row {
        int16_t before;
        int pressAngle;
        Point3D to; // bearing from (0,0)
        int16_t after;
    };
    // Bearings from the anchor: (0,-1) is 0 degrees, (1,0) 90, (0,1) 180.
    const Row rows[] = {
        {0, 350, {1, -1, 0}, 55},          // 45 - 350 + 0 -> -305 -> 55
        {350, 340, {0, -1, 0}, 10},        // 350 + 0 - 340
        {0, 0, {0, -1, 0}, 0},             // nothing turns
        {300, 0, {0, 1, 0}, 120},          // 480 -> 120
        {180, 0, {0, 1, 0}, 360},          // 360 stays 360
        {10, 20, {0, -1, 0}, 350},         // -10 -> 350
        {0, -2000000000, {0, -1, 0}, 200}, // a far-out press angle still ends in range
    };
    for (const Row& r : rows) {
        // The element is built on the engine state alone, with null for its other two arguments,
        // so the turning is tested without a page, a selection or mouse events.
        CRedElement e(nullptr, &State(), nullptr);
        e.Rotation = r.before;
        Point3D to = r.to;
        e.MoveBy(0, FRAME_HIT_ROTATE, r.pressAngle, Point3D{}, to);
        EXPECT_EQ(e.Rotation, r.after) << r.before << " " << r.pressAngle;
    }
}

TEST_F(KvRedMouseTest, ResizeOfATextKeepsTheSignOfItsHeight) {
    // The drag changes the size of the height and leaves its sign: -16 dragged by 4 becomes -20,
    // and 2.7 counts as 2. In GDI a negative lfHeight means character height, a positive one cell
    // height, and 0 asks for a default size. That is why a drag of -40 stops at 1 or -1: reaching
    // 0 or changing sign would give a different kind of font size.
    struct Row {
        LONG height;
        double dy;
        LONG after;
    };
    const Row rows[] = {
        {-16, 4, -20}, {-16, -4, -12}, {-16, -40, -1}, {16, 4, 20}, {16, -40, 1}, {-16, 2.7, -18},
    };
    for (const Row& r : rows) {
        CRedElement e(nullptr, &State(), nullptr);
        e.Type = ELEMENT_TEXT;
        e.Font.lfHeight = r.height;
        Point3D to{0, r.dy, 0};
        e.MoveBy(0, FRAME_HIT_RESIZE, 0, Point3D{}, to);
        EXPECT_EQ(e.Font.lfHeight, r.after) << r.height << " " << r.dy;
    }
}

TEST_F(KvRedMouseTest, MoveShiftsRingsAndKeepsTheCalloutLeader) {
    CRedElement area(nullptr, &State(), nullptr);
    area.Type = ELEMENT_POLYLINE;
    const Point3D pts[] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {2, 2, 0}, {3, 2, 0}, {3, 3, 0}};
    const uint32_t ring[] = {3};
    // The array holds a main path of three points and, behind it, one ring of three. A move has to
    // shift the ring as well, or the hole would stay behind: its last point goes from (3,3) to
    // (8,9). The z values are not touched.
    ASSERT_TRUE(area.SetPoints(pts, 3, ring, 1));
    Point3D to{5, 6, 0};
    area.MoveBy(0, FRAME_HIT_INSIDE, 0, Point3D{}, to);
    EXPECT_EQ(area.Points[5].x, 8);
    EXPECT_EQ(area.Points[5].y, 9);
    EXPECT_EQ(area.Points[0].z, 1);

    CRedElement callout(nullptr, &State(), nullptr);
    callout.Type = ELEMENT_TEXT;
    callout.SubType = TEXT_CALLOUT;
    callout.Box[1] = Point3D{50, 50, 0};
    // Only the text end, the first box corner, is moved. The second corner is the leader's end and
    // keeps pointing at the same spot.
    callout.MoveBy(0, FRAME_HIT_INSIDE, 0, Point3D{}, to);
    EXPECT_EQ(callout.Box[0].x, 5);
    EXPECT_EQ(callout.Box[1].x, 50);

    CRedElement locked(nullptr, &State(), nullptr);
    locked.Flags2 = ELEMENT_FLAG2_LOCKED;
    // The lock is respected inside MoveBy itself, so it also holds for callers that do not check
    // it.
    locked.MoveBy(0, FRAME_HIT_INSIDE, 0, Point3D{}, to);
    EXPECT_EQ(locked.Box[0].x, 0);
}

// ---------------------------------------------------------------------------------------------
// Vertex editing and inserted points

TEST_F(KvRedMouseTest, VertexEditingThroughCornerZeroAndADrag) {
    CRedElement* e =
        Make(ELEMENT_POLYLINE, 1, {0, 0, 0}, {10, 10, 0}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    Band({-5, -5, 0}, {20, 20, 0});
    Send(Down(0, 0)); // corner 0
    LONG mode = 0;
    // On a path, a press on corner 0 of the frame switches to editing single points, which the
    // host can see through this property.
    EXPECT_EQ(red->get_EditPointsMode(&mode), S_OK);
    EXPECT_EQ(mode, 1);
    sink.calls.clear();
    // Now the drag takes hold of the vertex at (10,10), not of the frame's resize grip at the same
    // place, so only that point moves.
    Run({Down(10, 10), Move(20, 25), Up(20, 25)});
    // The box keeps its old far corner (10,10) although the vertex is now outside it. Code that
    // needs the outline of an edited path must not read it from the box.
    EXPECT_EQ(Describe(*e), "T2/1 box(0,0)(10,10) pts(0,0)(10,0)(20,25)");
    // A vertex edit is announced as soon as its drag ends, whereas a move of several elements is
    // announced when the selection is dropped.
    EXPECT_EQ(sink.calls, (std::vector<std::pair<DISPID, uint32_t>>{
                              {KvRedEventsDispId::ChangeElement, e->Handle}}));
    // The delete keys are not vertex numbers: they leave the element as it is.
    Send(Key(VK_DELETE));
    EXPECT_EQ(e->IsDeleted, 0u);
    EXPECT_EQ(User()->m_MouseState, 2);
    // The undo of the edit gives the path back as it was selected.
    Send(Key('Z'));
    EXPECT_EQ(Describe(*User()->GetElement(0)), "T2/1 box(0,0)(10,10) pts(0,0)(10,0)(10,10)");
    // The undo also leaves point editing, so the next press on the frame is an ordinary one again.
    EXPECT_EQ(red->get_EditPointsMode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
}

TEST_F(KvRedMouseTest, CornerZeroOnAShapeAsksTheHostToEditIt) {
    Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Band({-5, -5, 0}, {20, 20, 0});
    // A shape has no points to edit, so the same corner that opens vertex editing on a path passes
    // the request on to the host. The C key does the same.
    const Results r = Send(Down(0, 0));
    EXPECT_EQ(r.action, MOUSE_ACTION_EDIT_REQUEST);
    EXPECT_EQ(r.refresh, 1);
    EXPECT_EQ(Send(Key('C')).action, MOUSE_ACTION_EDIT_REQUEST);
}

TEST_F(KvRedMouseTest, DeleteKeysNeedADeviceContextAndAreNotNumpadDigits) {
    CRedElement* e = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Band({-5, -5, 0}, {20, 20, 0});
    Send(Key('D'), 0); // no device context: a pointer move
    EXPECT_EQ(e->IsDeleted, 0u);
    // The codes 100 and 99 are also the lower-case letters d and c. They arrive here as key codes,
    // so they must not act as the delete and edit keys.
    Send(Key(100)); // numeric pad 4
    EXPECT_EQ(e->IsDeleted, 0u);
    Send(Key(99)); // numeric pad 3
    EXPECT_EQ(State().m_ElementSelected, 1);
    sink.calls.clear();
    const Results r = Send(Key('D'));
    // Deleting sets a mark and keeps the element in the list. That is what lets the host be told
    // its handle and lets the undo below bring it back by clearing the mark.
    EXPECT_EQ(e->IsDeleted, 1u);
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(sink.calls, (std::vector<std::pair<DISPID, uint32_t>>{
                              {KvRedEventsDispId::DeleteElement, e->Handle}}));
    // The test arms the undo by hand, so that the Z is tested by itself.
    Page()->Ok2Undo = 1;
    Send(Key('Z'));
    EXPECT_EQ(e->IsDeleted, 0u);
}

TEST_F(KvRedMouseTest, InsertKeyAddsAPointAtTheNearestSegment) {
    CRedElement* e = Make(ELEMENT_POLYLINE, 1, {0, 0, 0}, {20, 0, 0},
                          {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    e->Extents[1].y = 5;
    Band({-5, -5, 0}, {40, 20, 0});
    // Sent as a full event because the key needs the pointer position. The point (15,1) is nearest
    // to the segment from (10,0) to (20,0) and goes between its ends, and the box shrinks to the
    // new point.
    Send({VK_INSERT, N, N, 15, 1});
    EXPECT_EQ(Describe(*e), "T2/1 box(15,1)(15,1) pts(0,0)(10,0)(15,1)(20,0)(30,0)");
}

// One insertion into a bare element. The position chooses the place: 0 by the nearest segment, 1
// before the first point, 2 after the last point of the main path, and any other number nowhere.
// totalPoints counts the rings too, whereas expected shows the main path alone.
struct InsertCase {
    const char* name;
    int16_t alternative;
    std::vector<Point3D> path;
    std::vector<uint32_t> rings; // cut-out ring sizes; their points follow the path
    INT position;
    Point3D point;
    const char* expected; // main path after the insertion
    uint32_t totalPoints;
};

// On an open path the end segments extend the line instead of splitting it: (5,1) beside the first
// segment becomes the new first point, and (11,5) beside the last one is appended. Only a middle
// segment takes the point between its ends. With two points the only segment is first and last at
// once, and first wins. A closed path also has the segment from its last point back to its first,
// and a point near it goes after the last.
const InsertCase kInsertCases[] = {
    {"open 3-point path near the first segment: new first point",
     0,
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
     {},
     0,
     {5, 1, 0},
     "pts(5,1)(0,0)(10,0)(10,10)",
     4},
    {"open 4-point path near the middle segment: third point",
     0,
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}},
     {},
     0,
     {11, 5, 0},
     "pts(0,0)(10,0)(11,5)(10,10)(20,10)",
     5},
    {"open path near the last segment: appended",
     0,
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
     {},
     0,
     {11, 5, 0},
     "pts(0,0)(10,0)(10,10)(11,5)",
     4},
    {"open 2-point path: always first",
     0,
     {{0, 0, 0}, {10, 0, 0}},
     {},
     0,
     {9, 1, 0},
     "pts(9,1)(0,0)(10,0)",
     3},
    {"closed path near the closing segment: after the last point",
     1,
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
     {},
     0,
     {-1, 5, 0},
     "pts(0,0)(10,0)(10,10)(0,10)(-1,5)",
     5},
    {"closed path with a ring: still the closing segment, the ring intact",
     1,
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {4, 4, 0}, {6, 4, 0}, {6, 6, 0}},
     {3},
     0,
     {-1, 5, 0},
     "pts(0,0)(10,0)(10,10)(0,10)(-1,5)",
     8},
    {"position 2 with a ring appends to the main path, not after the ring",
     1,
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {4, 4, 0}, {6, 4, 0}, {6, 6, 0}},
     {3},
     2,
     {20, 20, 0},
     "pts(0,0)(10,0)(10,10)(20,20)",
     7},
    {"position 1 puts the point first",
     0,
     {{0, 0, 0}, {10, 0, 0}},
     {},
     1,
     {7, 7, 0},
     "pts(7,7)(0,0)(10,0)",
     3},
    {"position 2 on an empty path gives one point", 0, {}, {}, 2, {7, 7, 0}, "pts(7,7)", 1},
    {"one point on an open path: no segment to choose",
     0,
     {{1, 1, 0}},
     {},
     0,
     {7, 7, 0},
     "pts(1,1)",
     1},
    {"an unknown position inserts nothing",
     0,
     {{0, 0, 0}, {10, 0, 0}},
     {},
     5,
     {7, 7, 0},
     "pts(0,0)(10,0)",
     2},
};

TEST_F(KvRedMouseTest, InsertPolylinePointTable) {
    for (const InsertCase& c : kInsertCases) {
        SCOPED_TRACE(c.name);
        CRedElement e(nullptr, &State(), nullptr);
        e.Type = ELEMENT_POLYLINE;
        e.SubType = POLYLINE_CLICKED;
        e.Alternative = c.alternative;
        // Each row lists the ring points behind the main path, so the length of the main path is
        // what remains after the rings: 7 points with a ring of 3 leave 4.
        uint32_t ringTotal = 0;
        for (uint32_t n : c.rings)
            ringTotal += n;
        ASSERT_TRUE(e.SetPoints(c.path.data(), uint32_t(c.path.size()) - ringTotal, c.rings.data(),
                                uint32_t(c.rings.size())));
        // The result is 1 for every row, also where no point is added, so a caller has to compare
        // the point counts to learn whether something was inserted.
        EXPECT_EQ(e.InsertPolylinePoint(nullptr, c.position, c.point), 1);
        std::string got = "pts";
        for (uint32_t i = 0; i < e.PointCount; ++i)
            got += "(" + Num(e.Points[i].x) + "," + Num(e.Points[i].y) + ")";
        EXPECT_EQ(got, c.expected);
        // PointCount covers the main path only, while GetPointCount includes the rings. The stored
        // array has to match the second, or the rings would be read from the wrong place.
        EXPECT_EQ(uint32_t(e.GetPointCount()), c.totalPoints);
        EXPECT_EQ(e.Points.size(), size_t(e.GetPointCount()));
        // Inserting into the main path pushes the ring points back by one place. If the new point
        // were added at the very end of the array, it would be taken for a part of the ring.
        if (!c.rings.empty()) {
            EXPECT_EQ(e.Points.back().x, 6); // the ring's last point is still the ring's
            EXPECT_EQ(e.Points.back().y, c.path.back().y);
        }
    }
}

TEST_F(KvRedMouseTest, InsertPolylinePointThroughTheInterface) {
    CRedElement* e = Make(ELEMENT_POLYLINE, 1, {0, 0, 0}, {10, 0, 0}, {{0, 0, 0}, {10, 0, 0}});
    // Position 2 appends, so the path of two points grows to three. A handle that no element has
    // gives E_FAIL.
    EXPECT_EQ(red->InsertPolylinePoint(LONG(e->Handle), 2, 20, 5), S_OK);
    EXPECT_EQ(e->PointCount, 3u);
    EXPECT_EQ(red->InsertPolylinePoint(0x7777, 2, 20, 5), E_FAIL);
}

TEST_F(KvRedMouseTest, DimensionLabelOffsetTakesTheSideOfThePointer) {
    // The size of the offset is the distance from the pointer to the line, and past the ends the
    // distance to the nearer end: (13,-4) is 3 and 4 away from (10,0), so 5. The sign gives the
    // side: positive is towards larger x for a vertical dimension and towards smaller y for a
    // horizontal one.
    struct Row {
        int16_t subType;
        Point3D c1, c2, to;
        double offset;
    };
    const Row rows[] = {
        {LINE_DIMENSION_VERTICAL, {0, 0, 0}, {0, 10, 0}, {4, 5, 0}, 4},
        {LINE_DIMENSION_VERTICAL, {0, 0, 0}, {0, 10, 0}, {-4, 5, 0}, -4},
        {LINE_DIMENSION_HORIZONTAL, {0, 0, 0}, {10, 0, 0}, {5, -3, 0}, 3},
        {LINE_DIMENSION_HORIZONTAL, {0, 0, 0}, {10, 0, 0}, {5, 3, 0}, -3},
        // Beyond the ends the foot on the extended line decides the side.
        {LINE_DIMENSION_HORIZONTAL, {0, 0, 0}, {10, 0, 0}, {13, -4, 0}, 5},
        {LINE_DIMENSION_HORIZONTAL, {0, 0, 0}, {10, 0, 0}, {13, 4, 0}, -5},
        {LINE_DIMENSION_VERTICAL, {0, 0, 0}, {0, 10, 0}, {3, 14, 0}, 5},
        {LINE_DIMENSION_VERTICAL, {0, 0, 0}, {0, 10, 0}, {-3, 14, 0}, -5},
    };
    for (const Row& r : rows) {
        CRedElement e(nullptr, &State(), nullptr);
        e.Type = ELEMENT_LINE;
        e.SubType = r.subType;
        e.Box[0] = r.c1;
        e.Box[1] = r.c2;
        Point3D to = r.to;
        e.MoveBy(1, 2, 0, Point3D{}, to);
        EXPECT_NEAR(e.Extra().DimensionOffset, r.offset, 1e-9) << r.to.x << "," << r.to.y;
    }
}

// ---------------------------------------------------------------------------------------------
// Links and notes

TEST_F(KvRedMouseTest, HoverOverANoteAndOffIt) {
    CRedElement* note = Make(ELEMENT_NOTE, 0, {0, 0, 0}, {20, 20, 0});
    ASSERT_TRUE(note->SetText(u"remember", false));
    // Draw type 0 creates nothing, so the moves below test the link search alone.
    Tool(0);
    sink.calls.clear();
    Results r = Send(Move(5, 5));
    EXPECT_EQ(r.action, MOUSE_ACTION_OVER_LINK);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::u16string(FixedTextView(State().m_StatusText)), u"remember");
    EXPECT_EQ(sink.Count(KvRedEventsDispId::PickElement), 1);
    // Leaving is reported once. The page remembers that the pointer was over a link, and the next
    // move outside finds that memory cleared and reports nothing.
    r = Send(Move(50, 50));
    EXPECT_EQ(r.action, MOUSE_ACTION_LEFT_LINK);
    r = Send(Move(50, 50));
    EXPECT_EQ(r.action, MOUSE_ACTION_NONE);
}

TEST_F(KvRedMouseTest, ReleaseOverATextNoteGivesItsText) {
    CRedElement* t = Make(ELEMENT_TEXT, TEXT_NOTE, {0, 0, 0}, {20, 20, 0});
    ASSERT_TRUE(t->SetText(u"note text", true));
    Tool(0);
    // On release the text goes into the red text with an action of its own; hovering over a note
    // only puts it into the status text.
    const Results r = Send(Up(5, 5));
    EXPECT_EQ(r.action, MOUSE_ACTION_NOTE_TEXT);
    EXPECT_EQ(std::u16string(FixedTextView(State().m_RedText)), u"note text");
}

TEST_F(KvRedMouseTest, LinkTargetsAreLookedForBesideTheDrawingOnlyOnAClick) {
    const TestFolder folder("vellmark-mouse");
    folder.Write("spec.pdf", "x");
    const std::u16string drawing = folder.PathOf("drawing.dwg");
    // The page is given a path inside the test folder, because targets are searched for beside the
    // drawing. Events must then name the page by this new path, which is why the test has its own
    // send instead of using Send.
    CopyFixedText(Page()->m_DrawingPath, drawing);
    CComBSTR drawingName(drawing.c_str());

    CRedElement* e = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {20, 20, 0});
    CopyFixedText(e->EditExtra().Hyperlink, u"C:\\elsewhere\\spec.pdf");
    Tool(0);
    auto send = [&](const Ev& ev) {
        Results r;
        red->OnWorldMouse2(drawingName, 0, ev.key, ev.l, ev.r, ev.x, ev.y, 0, &r.refresh, &r.status,
                           &r.action);
        return r;
    };
    // While hovering, the link is shown just as it is stored, and no search for the file takes
    // place.
    Results r = send(Move(5, 5));
    EXPECT_EQ(r.action, MOUSE_ACTION_OVER_LINK);
    EXPECT_EQ(std::u16string(FixedTextView(State().m_StatusText)), u"C:\\elsewhere\\spec.pdf");
    // The stored folder does not hold the file, so on the click its name alone is looked for
    // beside the drawing, and the red text receives the path in the test folder.
    r = send(Up(5, 5));
    EXPECT_EQ(r.action, MOUSE_ACTION_LINK_TARGET);
    EXPECT_EQ(r.status, 1);
    const std::u16string found(FixedTextView(State().m_RedText));
    EXPECT_NE(found.find(u"spec.pdf"), std::u16string::npos);
    EXPECT_NE(found.find(Utf8ToUtf16(folder.Dir().string())), std::u16string::npos);

    // A share on another machine is taken as given, also on a click.
    CopyFixedText(e->EditExtra().Hyperlink, u"\\\\server\\share\\spec.pdf");
    r = send(Up(5, 5));
    EXPECT_EQ(std::u16string(FixedTextView(State().m_RedText)), u"\\\\server\\share\\spec.pdf");
}

TEST_F(KvRedMouseTest, LongNoteAndLinkTextsAreCutToTheirFields) {
    CRedElement* note = Make(ELEMENT_NOTE, 0, {0, 0, 0}, {20, 20, 0});
    ASSERT_TRUE(note->SetText(std::u16string(10000, u'n'), false));
    // Placed at x = 100 to 120, so that the click at (105,5) meets this element and not the note.
    CRedElement* link = Make(ELEMENT_SHAPE, 0, {100, 0, 0}, {120, 20, 0});
    CopyFixedText(link->EditExtra().Hyperlink,
                  std::u16string(CRedElement::kHyperlinkSize - 1, u'h'));
    Tool(0);
    Send(Up(5, 5));
    // One place in the field is kept for the closing zero, so 10000 characters come out as the
    // size less one. The red text is cut to the status text's length as well, so the two always
    // agree for a note.
    EXPECT_EQ(FixedTextView(State().m_StatusText).size(), EngineState::kStatusTextSize - 1);
    EXPECT_EQ(FixedTextView(State().m_RedText).size(), EngineState::kStatusTextSize - 1);
    Send(Up(105, 5));
    EXPECT_EQ(FixedTextView(State().m_StatusText).size(), EngineState::kStatusTextSize - 1);
}

TEST_F(KvRedMouseTest, ABandOnAnotherAuthorsElementNamesItsAuthor) {
    // Adding an author also makes him the current one, so Make puts the next element into Bob's
    // list.
    ASSERT_EQ(Page()->AddUser(u"Bob"), 1);
    CRedElement* bobs = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {20, 20, 0});
    bobs->Layer = 4;
    Page()->m_CurrentUser = 0; // back to the first author
    sink.calls.clear();
    // A band from a point to itself is a click. Another author's element cannot be selected this
    // way, but its author and layer are shown and it is reported as picked.
    const Results r = Band({5, 5, 0}, {5, 5, 0}, false);
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::u16string(FixedTextView(State().m_StatusText)), u"Bob, layer 5");
    EXPECT_EQ(sink.calls, (std::vector<std::pair<DISPID, uint32_t>>{
                              {KvRedEventsDispId::PickElement, bobs->Handle}}));
}

TEST_F(KvRedMouseTest, DrawTypeElevenLeavesOk2SaveAndTextOrBandSkipTheLinkTest) {
    CRedElement* note = Make(ELEMENT_NOTE, 0, {0, 0, 0}, {20, 20, 0});
    ASSERT_TRUE(note->SetText(u"n", false));
    // The value 7 is one the engine does not set in this test, so finding it again proves that the
    // flag was left alone. A plain move with draw type 0 sets it to 1 even though nothing was
    // changed.
    Page()->Ok2Save = 7;
    Tool(11);
    Results r = Send(Move(5, 5));
    EXPECT_EQ(Page()->Ok2Save, 7u);
    EXPECT_EQ(r.action, MOUSE_ACTION_OVER_LINK);
    Tool(0);
    Send(Move(5, 5));
    EXPECT_EQ(Page()->Ok2Save, 1u);
    for (SHORT type : {SHORT(5), SHORT(10)}) {
        // Without this reset, the link found by the earlier moves would still be remembered and
        // could show up in the result of this one.
        Page()->m_OverLink = 0;
        Tool(type);
        EXPECT_EQ(Send(Move(5, 5)).action, MOUSE_ACTION_NONE) << type;
    }
}

TEST_F(KvRedMouseTest, ClickedPathsAreHitInsideTheirOutlineOnly) {
    CRedElement* path = Make(ELEMENT_POLYLINE, POLYLINE_CLICKED, {0, 0, 0}, {20, 20, 0},
                             {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}});
    CopyFixedText(path->EditExtra().Hyperlink, u"a link");
    SHORT type = 0, layer = 0;
    INT link = 0;
    // The slanted side runs along x + y = 20. The point (15,15) is inside the extents but beyond
    // that side, so it misses; (3,3) is inside the triangle and gives index 0, with the link flag
    // set because of the hyperlink.
    EXPECT_EQ(User()->HitTest(nullptr, FALSE, &type, &layer, Point3D{15, 15, 0}, &link), -1);
    EXPECT_EQ(User()->HitTest(nullptr, FALSE, &type, &layer, Point3D{3, 3, 0}, &link), 0);
    EXPECT_EQ(link, 1);
    EXPECT_EQ(type, ELEMENT_POLYLINE);
}

// An element the drawer no longer shows is neither picked nor selected, whatever extents an
// earlier draw left on it.
TEST_F(KvRedMouseTest, ElementsTheDrawerDoesNotShowAreNotHit) {
    CRedElement* t = Make(ELEMENT_TEXT, TEXT_NOTE, {0, 0, 0}, {20, 20, 0});
    ASSERT_TRUE(t->SetText(u"note text", true));
    GiveExtents(*t);
    // Makes sure that the extents really cover something before the text is taken away; with empty
    // ones the misses below would prove nothing.
    ASSERT_GT(t->Extents[1].x, t->Extents[0].x);
    ASSERT_TRUE(t->SetText(u"", false));
    EXPECT_EQ(User()->HitTest(nullptr, TRUE, nullptr, nullptr, Point3D{5, 5, 0}, nullptr), -1);
    // Tried both as a click on the element and as a band around it, since either way could select
    // it.
    Band({5, 5, 0}, {5, 5, 0}, false);
    Band({-10, -10, 0}, {40, 40, 0}, false);
    EXPECT_EQ(t->Selected, 0);
}

TEST_F(KvRedMouseTest, SnapMarkerSavesAndRestoresTheScreenUnderIt) {
    const RECT all{0, 0, 64, 64};
    // The bitmap is filled with one known colour, so any other colour at the probed pixel comes
    // from the marker, and its return to white shows that the saved screen was put back.
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(hostDc, &all, white);
    DeleteObject(white);
    struct Row {
        SHORT kind;
        bool drawsCorner; // the figure passes through (x - 5, y - 5)
    };
    // Kind 77 has no figure. It still counts as shown and has to be hidden like the others, so the
    // flag does not tell whether anything was drawn.
    const Row rows[] = {{1, true}, {256, true}, {2, true}, {16, true}, {77, false}};
    for (const Row& r : rows) {
        // With the centre at (20,20), the figures that reach their corner pass through (15,15),
        // the pixel probed below. The colour is a COLORREF, so 0x0000FF is red.
        User()->DrawSnapMarker(hostDc, 1, r.kind, 0x0000FF, 20, 20);
        EXPECT_EQ(User()->m_SnapShown, 1) << r.kind;
        EXPECT_EQ(GetPixel(hostDc, 15, 15) != 0xFFFFFF, r.drawsCorner) << r.kind;
        // Hiding needs no position: the zeros passed here show that the place to restore is
        // remembered from the call that showed the marker.
        User()->DrawSnapMarker(hostDc, 0, r.kind, 0, 0, 0);
        EXPECT_EQ(User()->m_SnapShown, 0);
        EXPECT_EQ(GetPixel(hostDc, 15, 15), COLORREF(0xFFFFFF)) << r.kind;
    }
    // A centre far out of the view draws nothing there and overflows nothing.
    for (INT far : {std::numeric_limits<INT>::min(), std::numeric_limits<INT>::max()}) {
        User()->DrawSnapMarker(hostDc, 1, 2, 0x0000FF, far, far);
        User()->DrawSnapMarker(hostDc, 0, 2, 0, 0, 0);
    }
    // Adding or subtracting the marker's half size at the limits of INT would overflow and could
    // wrap back into the bitmap, so the corner must still be white.
    EXPECT_EQ(GetPixel(hostDc, 15, 15), COLORREF(0xFFFFFF));
}

TEST_F(KvRedMouseTest, ASelectionTheEngineNoLongerShowsIsNotWrittenOver) {
    CRedElement* e = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Band({-5, -5, 0}, {20, 20, 0});
    // The author still holds the selected shape while the engine state says that nothing is
    // selected. The line drawn next has to become a second element and must not reuse the selected
    // one.
    State().m_ElementSelected = 0; // another page was made active and this one again
    Tool(ELEMENT_LINE);
    Run({Down(30, 30), Down(40, 40)});
    EXPECT_EQ(Describe(*e), "T3/0 box(0,0)(10,10)");
    ASSERT_EQ(User()->GetElementCount(), 2);
    EXPECT_EQ(User()->GetElement(1)->Type, ELEMENT_LINE);
}

TEST_F(KvRedMouseTest, EscapeDuringABandRemovesNoElement) {
    Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    Tool(ELEMENT_SELECTION_FRAME);
    Run({Down(50, 50), Move(60, 60)});
    // Escape during a band drops the frame only. The same key removes a shape in the making, so
    // the two cases must be told apart, or the last finished element would be lost here.
    const Results r = Send(Key(VK_ESCAPE));
    EXPECT_EQ(r.action, MOUSE_ACTION_CHANGED);
    EXPECT_EQ(r.refresh, 1);
    EXPECT_EQ(User()->GetElementCount(), 1);
    EXPECT_EQ(State().m_CreatingElement, 0);
}

TEST_F(KvRedMouseTest, TheLinkTestAnswersLastAfterTheAuthorsStep) {
    CRedElement* linked = Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {50, 50, 0});
    CopyFixedText(linked->EditExtra().Hyperlink, u"http://example.invalid/a");
    Tool(ELEMENT_POLYLINE, POLYLINE_CLICKED);
    // The right press ends the path, which by itself would answer with the changed action. The
    // pointer at (20,20) is also over the linked shape, and since the link test runs afterwards,
    // its action is the one the host receives.
    const Results r = Run({Down(10, 10), Down(20, 10), Down(20, 20), Right(20, 20)});
    EXPECT_EQ(r.action, MOUSE_ACTION_OVER_LINK);
    EXPECT_EQ(User()->GetElementCount(), 2);
    EXPECT_EQ(std::u16string(FixedTextView(State().m_RedText)), u"http://example.invalid/a");
}

// ---------------------------------------------------------------------------------------------
// The members themselves, and input a host can send by mistake

TEST_F(KvRedMouseTest, MouseDisabledOrUnknownPageChangesNothing) {
    Tool(ELEMENT_SHAPE);
    // A disabled mouse and a page name that is not open both end in S_OK with zero outputs and no
    // element, so a host cannot tell them from an event without effect.
    State().m_MouseDisabled = 1;
    Results r = Send(Down(0, 0));
    EXPECT_EQ(r.action, 0);
    EXPECT_EQ(User()->GetElementCount(), 0);
    State().m_MouseDisabled = 0;
    r = Send(Down(0, 0), -1, u"other.dwg");
    EXPECT_EQ(r.action, 0);
    EXPECT_EQ(r.refresh, 0);
    EXPECT_EQ(User()->GetElementCount(), 0);

    Results w;
    CComBSTR name(kPage);
    // OnMouse starts the shape and OnWorldMouse moves and finishes it, which shows that the two
    // share one creation. The outputs may be null. The last press at (1,1) only closes the shape,
    // so its corner stays at (9,9) from the move.
    EXPECT_EQ(red->OnMouse(name, 0, -1, D, N, 3, 4, 0, &w.refresh, &w.status, &w.action), S_OK);
    EXPECT_EQ(w.action, MOUSE_ACTION_STARTED);
    EXPECT_EQ(red->OnWorldMouse(name, 0, -1, N, N, 9, 9, 0, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(red->OnWorldMouse(name, 0, -1, D, N, 1, 1, 0, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(User()->GetElementCount(), 1);
    EXPECT_EQ(Describe(*User()->GetElement(0)), "T3/0 box(3,4)(9,9)");
}

TEST_F(KvRedMouseTest, HostilePointsAndKeysCrashNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    for (SHORT type : {1, 2, 3, 4, 5, 6, 10, 12, 13}) {
        Tool(type, 1);
        // Set again for each type, because a text needs it to be non-empty and the events of an
        // earlier round may have replaced it.
        CopyFixedText(State().m_RedText, u"t");
        // Mixes NaN and huge coordinates with key codes and button values that have no meaning.
        // The Escape at the end closes whatever is still open, so the next type starts from a
        // press. Each call is still expected to return S_OK.
        Run({Down(nan, nan),
             Move(huge, -huge),
             {0x7FFFFFFF, D, D, nan, 0},
             {-5, 7, -3, 1, 1},
             Key(VK_BACK),
             Key(VK_RETURN),
             Up(huge, huge),
             Right(0, 0),
             Key(VK_ESCAPE)});
        // A normal drag without a device context follows, to show that the input before it left a
        // state that can still be worked with.
        Run({Down(1, 1), Move(2, 2), Down(3, 3), Up(3, 3)}, 0);
        Send(Key(VK_ESCAPE));
    }
    SUCCEED();
}

TEST_F(KvRedMouseTest, OrthoModeAndEditPointsModeNeedAPage) {
    EXPECT_EQ(red->put_OrthoMode(1), S_OK);
    LONG v = 0;
    EXPECT_EQ(red->get_OrthoMode(&v), S_OK);
    EXPECT_EQ(v, 1);
    CComBSTR name(kPage);
    red->CloseFile(name);
    // Without a page the setter succeeds but keeps nothing, so the state still reads 1, and the
    // getter leaves the 7 it was given. EditPointsMode behaves differently: it fails and sets its
    // output to 0.
    EXPECT_EQ(red->put_OrthoMode(0), S_OK);
    EXPECT_EQ(State().m_OrthoMode, 1);
    v = 7;
    EXPECT_EQ(red->get_OrthoMode(&v), S_OK);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(red->get_EditPointsMode(&v), E_FAIL);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(red->put_EditPointsMode(1), E_FAIL);
}

TEST_F(KvRedMouseTest, EditPointsModeStartsOnlyOnPathsAndLines) {
    Make(ELEMENT_SHAPE, 0, {0, 0, 0}, {10, 10, 0});
    // Returns S_OK although point editing does not start on a shape, so a host has to read the
    // mode back to know. Nothing is selected here; once a line has been made after the shape, the
    // same call does start it.
    EXPECT_EQ(red->put_EditPointsMode(1), S_OK);
    EXPECT_EQ(User()->m_EditPoints, 0);
    Make(ELEMENT_LINE, 0, {0, 0, 0}, {10, 10, 0});
    EXPECT_EQ(red->put_EditPointsMode(1), S_OK);
    EXPECT_EQ(User()->m_EditPoints, 1);
    EXPECT_EQ(red->put_EditPointsMode(0), S_OK);
    // Leaving the mode also drops the point being edited; -1 stands for none.
    EXPECT_EQ(User()->m_EditPart, -1);
}

} // namespace
