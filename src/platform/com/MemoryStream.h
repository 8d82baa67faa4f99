// IStream over memory. CreateStreamOnHGlobal with a null HGLOBAL makes a growable stream that
// owns its bytes; global memory handles themselves are not supported yet (E_NOTIMPL).
//
// Read answers S_OK with fewer bytes at the end; Write past the end grows the stream (a gap left
// by a seek is zero-filled); Seek may go past the end but not before the start
// (STG_E_INVALIDFUNCTION); SetSize keeps the position. Clone shares the bytes and copies the
// position. CopyTo reads from the position; Commit and Revert do nothing; region locks are not
// supported (STG_E_INVALIDFUNCTION).
#pragma once

#include "vellmark/ComTypes.h"

#include <cstddef>
#include <vector>

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);

// A memory stream holding a copy of the bytes, positioned at the start.
HRESULT CreateMemoryStream(const void* data, size_t size, IStream** ppstm);
// All bytes of any stream (from its start, whatever its position, which is kept).
HRESULT GetStreamBytes(IStream* stream, std::vector<BYTE>* bytes);
