// PNG pictures and packed DIBs, both ways, on libpng.
//
// Writing takes uncompressed bottom-up DIBs of 1, 4, 8 (palette PNGs) and 24 bits (RGB PNGs).
// Reading normalises every PNG to a DIB whose rows its bit count describes: grey pictures to
// 8 bits with a 256-entry grey ramp (transparency left out), palette pictures to 1, 4 or 8 bits
// (2-bit ones to 8) with a table of 2^bits entries and biClrUsed saying so, RGB to 24 bits,
// RGB with alpha and grey with alpha to 32 bits with the alpha as the fourth byte; 16-bit samples
// are cut to 8 and interlaced files read like plain ones.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "vellmark/HResult.h"

// S_OK; E_INVALIDARG for a null DIB; E_FAIL when the file cannot be created, libpng fails or the
// DIB is not one written here (the file is then left created and empty); E_OUTOFMEMORY.
HRESULT SaveDibAsPng(const BITMAPINFOHEADER* dib, LPCWSTR path, int32_t xDpi, int32_t yDpi);
// S_OK with a new packed DIB in a moveable global block the caller frees with GlobalFree;
// E_FAIL for a missing, unreadable, cut or foreign file; E_OUTOFMEMORY. The handle is written
// only on success.
HRESULT LoadPngAsDib(LPCWSTR path, HGLOBAL* dib);

// The same conversions in memory, for steps that need no file.
HRESULT SaveDibAsPngBytes(const BITMAPINFOHEADER* dib, std::vector<BYTE>* png);
HRESULT LoadPngBytesAsDib(const BYTE* png, size_t size, HGLOBAL* dib);

// libpng's message callbacks: the engine keeps no libpng message.
void PngErrorProc(struct png_struct_def* png, const char* message);
void PngWarningProc(struct png_struct_def* png, const char* message);
