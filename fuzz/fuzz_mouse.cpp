// Feeds random sequences of mouse and key events, with tool changes between them, through the
// interface to a page with a few elements of two authors (a box, a path with a cut-out ring, a
// linked shape, a note, a dimension), with and without a device context: nothing may crash, and
// every element's buffers must still agree with its counts.
#include "../tests/support/GdiTestBitmap.h"
#include "FuzzHost.h"

#include "platform/gdi/Gdi.h"
#include "platform/sys/KeyState.h"
#include "shared/FixedText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// A small bitmap as the host's window: drawing into it is cheap.
HDC HostDc() {
    static const GdiTestBitmap window(64, 64, 24);
    return window.Dc();
}

void GiveExtents(CRedElement& e) {
    Point3D lo = e.Box[0], hi = e.Box[0];
    auto grow = [&](const Point3D& p) {
        lo.x = std::fmin(lo.x, p.x);
        lo.y = std::fmin(lo.y, p.y);
        hi.x = std::fmax(hi.x, p.x);
        hi.y = std::fmax(hi.y, p.y);
    };
    grow(e.Box[1]);
    for (const Point3D& p : e.Points)
        grow(p);
    e.Extents[0] = lo;
    e.Extents[1] = hi;
    e.Display().LabelAnchor = Point3D{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0};
}

CRedElement* Add(CRedUser& user, int16_t type, int16_t subType, Point3D a, Point3D b) {
    CRedElement* e = nullptr;
    if (!user.NewElement(&e) || e == nullptr)
        std::abort();
    e->Type = type;
    e->SubType = subType;
    e->Box[0] = a;
    e->Box[1] = b;
    return e;
}

void Populate(FuzzPage& page) {
    page.AddAuthor(u"Other", false);
    CRedUser& other = *page.Page().GetCurrentUser();
    GiveExtents(*Add(other, ELEMENT_SHAPE, 0, {40, 40, 0}, {60, 60, 0}));
    page.AddAuthor(u"Fuzz", false);
    CRedUser& user = *page.Page().GetCurrentUser();
    GiveExtents(*Add(user, ELEMENT_SHAPE, 0, {0, 0, 0}, {20, 20, 0}));
    CRedElement* area = Add(user, ELEMENT_POLYLINE, POLYLINE_AREA, {0, 0, 0}, {30, 30, 0});
    const Point3D pts[] = {{0, 0, 0},   {30, 0, 0},  {30, 30, 0}, {0, 30, 0},
                           {10, 10, 0}, {20, 10, 0}, {20, 20, 0}};
    const uint32_t ring[] = {3};
    area->SetPoints(pts, 4, ring, 1);
    area->Alternative = 1;
    GiveExtents(*area);
    CRedElement* linked = Add(user, ELEMENT_SHAPE, 1, {25, 0, 0}, {35, 8, 0});
    CopyFixedText(linked->EditExtra().Hyperlink, u"\\\\server\\share\\file.pdf");
    GiveExtents(*linked);
    CRedElement* note = Add(user, ELEMENT_NOTE, 0, {5, 25, 0}, {15, 35, 0});
    note->SetText(u"note", false);
    GiveExtents(*note);
    CRedElement* dim = Add(user, ELEMENT_LINE, LINE_DIMENSION_ALIGNED, {0, 50, 0}, {30, 55, 0});
    dim->Associated = linked->Handle;
    linked->HasAttached = 1;
    GiveExtents(*dim);
}

void CheckElements(const CRedFile& page) {
    for (int u = 0; u < page.m_UserCount; ++u) {
        const CRedUser* user = page.GetUser(u);
        if (user == nullptr)
            continue;
        for (int i = 0; i < user->GetElementCount(); ++i) {
            const CRedElement& e = *user->GetElement(i);
            Check(e.Points.size() == size_t(e.GetPointCount()));
            Check(e.Text.empty() ? e.TextLength == 0 : e.Text.size() == e.TextLength + 1u);
        }
    }
}

constexpr LONG kKeys[] = {-1,        -1,  -1,  -1,  VK_RETURN, VK_BACK, VK_ESCAPE,  VK_INSERT,
                          VK_DELETE, 'C', 'D', 'Z', 99,        100,     0x7FFFFFFF, -7};
constexpr SHORT kDrawTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, -3, 500};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPage page(FUZZ_PAGE_MAIN);
    CKvRed& engine = FuzzEngine();
    EngineState& s = engine.State();
    s.m_CreatingElement = 0;
    s.m_ElementSelected = 0;
    s.m_MouseDisabled = 0;
    s.m_ScreenRelative = 0;
    s.m_EditRectAsPolygon = 0;
    s.m_OrthoMode = 0;
    s.m_DrawType = 10;
    CopyFixedText(s.m_RedText, u"text");
    ResetKeyStates();
    Populate(page);

    const CComBSTR name(kFuzzDrawings[FUZZ_PAGE_MAIN]);
    // Each event takes 6 bytes: what it is, buttons, key, device context, x, y.
    for (size_t at = 0; at + 6 <= size && at < 6 * 400; at += 6) {
        const uint8_t* e = data + at;
        if ((e[0] & 0xF0) == 0xF0) {
            // A tool or mode change between events, as a host's toolbar makes it.
            s.m_DrawType = kDrawTypes[e[1] % std::size(kDrawTypes)];
            s.m_DrawSubType = static_cast<SHORT>(e[2] % 6);
            s.m_DrawAlternative = static_cast<SHORT>(e[3] % 3);
            s.m_OrthoMode = e[4] & 1;
            s.m_EditRectAsPolygon = (e[4] >> 1) & 1;
            SetKeyState(VK_SHIFT, (e[4] & 4) != 0);
            if (e[5] & 1)
                s.m_RedText[0] = 0;
            else
                CopyFixedText(s.m_RedText, u"text");
            continue;
        }
        const SHORT lBut = static_cast<SHORT>(e[1] & 3);
        const SHORT rBut = static_cast<SHORT>((e[1] >> 2) & 3);
        const LONG key = kKeys[e[2] % std::size(kKeys)];
        const LONG dc = (e[3] & 1) ? static_cast<LONG>(reinterpret_cast<intptr_t>(HostDc())) : 0;
        double x = double(int8_t(e[4]));
        double y = double(int8_t(e[5]));
        if ((e[0] & 0x0F) == 0x0E) {
            x = std::nan("");
            y = 1e300;
        }
        LONG refresh = 0;
        LONG status = 0;
        SHORT action = 0;
        switch (e[0] % 3) {
        case 0:
            engine.OnWorldMouse2(name, dc, key, lBut, rBut, x, y, 0.0, &refresh, &status, &action);
            break;
        case 1:
            engine.OnMouse(name, dc, key, lBut, rBut, LONG(e[4]), LONG(e[5]), 0, &refresh, &status,
                           &action);
            break;
        default:
            engine.OnWorldMouse(name, dc, key, lBut, rBut, LONG(int8_t(e[4])), LONG(int8_t(e[5])),
                                0, &refresh, &status, &action);
            break;
        }
        Check(action >= 0 && action <= 14 && action != 4);
        CheckElements(page.Page());
    }
    ResetKeyStates();
    return 0;
}
