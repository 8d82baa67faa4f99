// Pictures of the "R360" dialect: a picture element's data turned into the PNG its record
// carries, and the pictures an entity brings (a PNG in base64, SVG text, a stamp drawn from the
// element's text) turned into picture data. Everything stays in memory: no temporary files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vellmark/HResult.h"

class CRedElement;

// The larger side of a metafile picture's PNG, in pixels.
constexpr int32_t kR360PictureSide = 1024;
// The square an SVG picture is fitted into, in pixels.
constexpr int32_t kR360SvgSide = 1000;

// The PNG of a picture element: a metafile is played on white into a bitmap whose larger side
// is 1024 pixels (turned by the element's rotation), a packed DIB is written at its own size.
// S_OK with the bytes; S_FALSE when the element has no picture that can be shown (no data, data
// that is neither a metafile nor a packed DIB, a box without width or height); E_OUTOFMEMORY or
// E_FAIL when the bitmap or the PNG could not be made.
HRESULT MakeR360Png(const CRedElement& element, std::vector<uint8_t>* png);

// The bytes of an Image text: the character data of the element as a peer writes it, with or
// without the "<![CDATA[" opening and "]]>" end written as text, with or without a
// "data:...;base64," prefix, base64 in lines or not. False for text that is not base64.
bool DecodeR360ImageText(std::u16string_view text, std::vector<uint8_t>* bytes);

// A packed DIB from PNG bytes; false for bytes that are not a readable PNG.
bool R360PngToDib(const std::vector<uint8_t>& png, std::vector<uint8_t>* dib);
// A packed DIB of the SVG text fitted into 1000 × 1000; false when it cannot be drawn.
bool R360SvgToDib(const std::u16string& svg, std::vector<uint8_t>* dib);

// The stamp of a "R360" stamp entity: the element's text drawn by the stamp generator into a
// metafile of the element's box (colours, opacity and pen width from the element, the font height
// taken × 1.35); the element becomes a stamp picture. S_OK when made, S_FALSE when no stamp could
// be drawn (the element unchanged), E_OUTOFMEMORY.
HRESULT MakeR360Stamp(CRedElement& element);
