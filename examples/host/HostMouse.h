// The sample host's mouse work: it picks tools through the interface and forwards pointer and
// key events as a viewer's window would.
#pragma once

#include "vellmark/IKvRed.h"

// Draws a polyline, a box, a measured area and a text on the page named drawing by mouse events,
// moves the box by a rubber-band selection and a drag, and undoes the move. Prints each step.
void DrawByMouse(IKvRed* red, BSTR drawing);
