// The text services of DirectWrite: text formats over the installed faces, and texts laid out in
// a layout rectangle as glyph outlines (natural advances, hard breaks at CR LF, CR, LF and the
// line separator, word wrapping at blanks to the rectangle's width).
#pragma once

#include "platform/d2d/DWriteTextServices.h"

// The services this layer offers; installed by InstallDWriteTextServices.
const DWriteTextServices& DWriteTextStandIn();
void InstallDWriteTextServices();
