// The sample host's mouse work: tools picked through the interface, then the events a window
// would forward, in device pixels, with what the engine answers printed.
#include "HostMouse.h"

#include "vellmark/OleAuto.h"

#include <cstdio>
#include <initializer_list>

namespace {

constexpr SHORT kNone = 0;
constexpr SHORT kDown = 1;
constexpr SHORT kUp = 2;
constexpr LONG kNoKey = -1;
constexpr LONG kUndoKey = 'Z';

struct Event {
    LONG key;
    SHORT left;
    SHORT right;
    LONG x;
    LONG y;
};

Event Press(LONG x, LONG y) {
    return {kNoKey, kDown, kNone, x, y};
}
Event Move(LONG x, LONG y) {
    return {kNoKey, kNone, kNone, x, y};
}
Event Release(LONG x, LONG y) {
    return {kNoKey, kUp, kNone, x, y};
}
Event RightPress(LONG x, LONG y) {
    return {kNoKey, kNone, kDown, x, y};
}

// Sends the events and prints the answer of the last one.
void Send(IKvRed* red, BSTR drawing, const char* what, std::initializer_list<Event> events) {
    LONG refresh = 0;
    LONG status = 0;
    SHORT action = 0;
    for (const Event& e : events)
        red->OnMouse(drawing, 0, e.key, e.left, e.right, e.x, e.y, 0, &refresh, &status, &action);
    std::printf("  %s: action %d, refresh %d, status %d\n", what, static_cast<int>(action),
                static_cast<int>(refresh), static_cast<int>(status));
}

bool PickTool(IKvRed* red, SHORT type, SHORT subType) {
    const HRESULT hr = red->put_DrawType(type);
    if (FAILED(hr)) {
        std::printf("  DrawType answered 0x%08X: no tool to draw with\n",
                    static_cast<unsigned>(hr));
        return false;
    }
    red->put_DrawSubType(subType);
    return true;
}

} // namespace

void DrawByMouse(IKvRed* red, BSTR drawing) {
    std::printf("drawing by mouse:\n");
    if (!PickTool(red, 2, 1))
        return;
    Send(red, drawing, "polyline",
         {Press(40, 40), Move(120, 40), Press(120, 40), Move(120, 100), Press(120, 100),
          RightPress(120, 100)});
    PickTool(red, 3, 0);
    Send(red, drawing, "box", {Press(200, 40), Move(300, 120), Press(300, 120)});
    PickTool(red, 2, 3);
    Send(red, drawing, "measured area",
         {Press(40, 200), Press(160, 200), Press(160, 300), Press(40, 300), RightPress(40, 300)});
    BSTR text = SysAllocString(u"Checked");
    red->put_RedText(text);
    SysFreeString(text);
    PickTool(red, 5, 0);
    Send(red, drawing, "text", {Press(220, 220)});

    PickTool(red, 10, 0);
    Send(red, drawing, "rubber band around the box",
         {Press(190, 30), Move(310, 130), Release(310, 130)});
    Send(red, drawing, "move of the box",
         {Press(250, 80), Move(270, 100), Move(290, 120), Release(290, 120)});
    Send(red, drawing, "undo of the move", {{kUndoKey, kNone, kNone, 290, 120}});
}
