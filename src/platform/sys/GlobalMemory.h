// Global memory blocks: handles from a table of the process, so that a stale or foreign handle
// fails the call instead of being dereferenced. A block stays where it is while it lives, so the
// pointer from GlobalLock is good until GlobalFree.
#pragma once

#include "vellmark/WinTypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Null when the size is 0 or the memory cannot be had; the bytes start zero.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked by an earlier lock.
BOOL GlobalUnlock(HGLOBAL hMem);
// 0 for a handle that names no block.
SIZE_T GlobalSize(HGLOBAL hMem);
// Null on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL hMem);
