// The sample host's mouse work: it picks tools through the interface and forwards pointer and
// key events as a viewer's window would.
#pragma once

#include "vellmark/IKvRed.h"

// Draws a polyline, a box, a measured area and a text on the page named drawing by mouse events
// sent with the window's device context (as OnDraw takes it), selects the box by a rubber band,
// moves it by a drag and undoes the move. Prints each step.
void DrawByMouse(IKvRed* red, BSTR drawing, LONG window);
