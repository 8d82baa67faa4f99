// The picture calls a host on this platform needs to hand the engine an enhanced metafile for
// a symbol, a stamp or a picture: a metafile handle made from the host's own EMF bytes, and its
// deletion. The engine keeps a copy of the bits; the host still owns and deletes the handle.
#pragma once

#include "vellmark/Export.h"
#include "vellmark/WinTypes.h"

// A metafile from a copy of EMF bytes; null when the header or any record does not fit.
VELLMARK_API HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
VELLMARK_API BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);
