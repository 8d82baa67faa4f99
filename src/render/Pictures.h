// Pictures of picture elements: packed DIBs and enhanced metafiles drawn into a rectangle, upright
// or turned by whole degrees, metafiles recoloured for the monochrome mode, the size of a turned
// box, and a picture taken from the clipboard.
//
// Every packed DIB handed in comes with the size of its block and is checked with CheckPackedDib
// before its table or rows are read; a block that fails draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "vellmark/HResult.h"

class CRedDib;
struct EngineState;

// The colour the turned-picture pixel path treats as transparent: RGB(253, 254, 255).
constexpr COLORREF kPictureKeyColor = 0xFFFEFD;

// Stretches the whole DIB into the rectangle (HALFTONE); 32-bit DIBs are blended.
void DrawDib(CRedDib* scratch, HDC target, const BITMAPINFOHEADER* dib, size_t dibSize,
             const RECT& rect);
// Blends a DIB onto the target. A 32-bit DIB blends with its fourth bytes as premultiplied
// alpha, unless they are all 0 (as a plain 32-bit DIB has them), when it is drawn opaque.
HRESULT AlphaBlendDib(HDC target, const BITMAPINFOHEADER* header, const BYTE* bits, int xDest,
                      int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                      BYTE alpha);
// The DIB turned about the centre of the rectangle, through the scratch bitmap.
void DrawDibRotated(CRedDib* scratch, HDC target, const BITMAPINFOHEADER* dib, size_t dibSize,
                    int32_t angle, const RECT& rect);
// The size of a box turned by tenths of a degree, in 16.16 arithmetic.
void GetRotatedExtent(int32_t tenths, int32_t* width, int32_t* height);
// The metafile in the rectangle turned about its centre; recoloured in monochrome mode.
void DrawEmfRotated(CRedDib* scratch, HDC target, HENHMETAFILE emf, int32_t angle, const RECT& rect,
                    const EngineState& state);
// The metafile at the picture rectangle's size, turned about the point half the box's width
// and height from the picture rectangle's top-left corner.
void DrawEmfRotatedPart(CRedDib* scratch, HDC target, HENHMETAFILE emf, int32_t angle,
                        const RECT& picture, const RECT& box, const EngineState& state);
// EnumEnhMetaFile callback of the monochrome mode; data is the EngineState.
int CALLBACK RecolorEmfRecordProc(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record,
                                  int handles, LPARAM data);
BOOL IsWindowsNT();
BOOL IsPrinterDC(HDC hdc);
// The bounding box of a box turned by degrees, in doubles; returns 1.
int GetRotatedBoxSizeReal(double angle, double* width, double* height);
int GetRotatedBoxSize(double angle, int32_t* width, int32_t* height);
// A new packed DIB in a moveable global block for a bitmap, or null.
HGLOBAL BitmapToGlobalDib(HBITMAP bitmap, HPALETTE palette);

// What ReadClipboardImage found: 0 metafile bits, 1 packed DIB.
constexpr uint16_t kClipboardMetafile = 0;
constexpr uint16_t kClipboardDib = 1;
// A malloc'd copy of the clipboard's picture (the caller frees it), or null with size 0: an
// enhanced metafile before a DIB before a bitmap; a DIB that is not a well-formed packed DIB of
// its block's size is refused.
void* ReadClipboardImage(CRedDib* scratch, uint16_t* kind, uint32_t* size, uint32_t* width,
                         uint32_t* height);

// The part after the last backslash, colon or slash, or the whole string.
const WCHAR* GetFileNamePartOrWhole(const WCHAR* path);
