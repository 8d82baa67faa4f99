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

// Sends the events, as a window forwards them with its device context, and prints the answer
// of the last one.
void Send(IKvRed* red, BSTR drawing, LONG window, const char* what,
          std::initializer_list<Event> events) {
    LONG refresh = 0;
    LONG status = 0;
    SHORT action = 0;
    for (const Event& e : events)
        red->OnMouse(drawing, window, e.key, e.left, e.right, e.x, e.y, 0, &refresh, &status,
                     &action);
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

void PrintBox(IKvRed* red, LONG handle, const char* when) {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    const HRESULT hr = red->GetElementRect(handle, &left, &top, &right, &bottom);
    std::printf("  the box %s: 0x%08X, (%d, %d) to (%d, %d)\n", when, static_cast<unsigned>(hr),
                static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                static_cast<int>(bottom));
}

} // namespace

void DrawByMouse(IKvRed* red, BSTR drawing, LONG window) {
    std::printf("drawing by mouse:\n");
    if (!PickTool(red, 2, 1))
        return;
    red->put_LineSize(3);
    red->put_Color(0x0000C0); // dark red
    Send(red, drawing, window, "polyline",
         {Press(40, 40), Move(120, 40), Press(120, 40), Move(120, 100), Press(120, 100),
          Move(60, 140), Press(60, 140), RightPress(60, 140)});
    red->put_Color(0xC00000); // dark blue
    PickTool(red, 3, 0);
    Send(red, drawing, window, "box", {Press(200, 40), Move(300, 120), Press(300, 120)});
    red->put_Color(0x008000); // green
    PickTool(red, 2, 3);
    Send(red, drawing, window, "measured area",
         {Press(40, 200), Press(160, 200), Press(160, 300), Press(40, 300), RightPress(40, 300)});
    BSTR text = SysAllocString(u"Checked by mouse");
    red->put_RedText(text);
    SysFreeString(text);
    red->put_Color(0x000000);
    PickTool(red, 5, 0);
    Send(red, drawing, window, "text", {Press(220, 220)});

    PickTool(red, 10, 0);
    Send(red, drawing, window, "rubber band around the box",
         {Press(180, 20), Move(320, 140), Release(320, 140)});
    LONG box = 0;
    red->get_EntityHandle(&box); // the selected element
    PrintBox(red, box, "as drawn");
    Send(red, drawing, window, "press inside the box", {Press(250, 80)});
    Send(red, drawing, window, "drag of the box",
         {Move(300, 120), Move(350, 160), Release(350, 160)});
    PrintBox(red, box, "moved");
    Send(red, drawing, window, "undo of the move", {{kUndoKey, kNone, kNone, 350, 160}});
    PrintBox(red, box, "after the undo");
}
