// The byte record that hands one element to the host: a fixed part of 492 bytes, then the text,
// the stroke counts and the points of the main path, little-endian, at offsets hosts read by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CRedElement;

namespace ElementDataRecord {

constexpr uint32_t kVersion = 6;

// Offsets of the fixed part.
constexpr size_t kMode360 = 0;
constexpr size_t kRecordVersion = 4;
constexpr size_t kType = 8;
constexpr size_t kLineColor = 12;
constexpr size_t kFillColor = 16;
constexpr size_t kTextColor = 20;
constexpr size_t kLineOpacity = 24;
constexpr size_t kFillOpacity = 32;
constexpr size_t kTextOpacity = 40;
constexpr size_t kPageRotation = 48;
constexpr size_t kHatchStyle = 56;
constexpr size_t kLineStyle = 60;
constexpr size_t kLineStyleScale = 64;
constexpr size_t kOffset = 72;
constexpr size_t kArrowSize = 80;
constexpr size_t kInnerRadius = 88;
constexpr size_t kOuterRadius = 96;
constexpr size_t kFlags = 104;
constexpr size_t kFlags2 = 108;
constexpr size_t kAuthor = 112;
constexpr size_t kAuthorUnits = 100;
constexpr size_t kSubType = 312;
constexpr size_t kAlternative = 314;
constexpr size_t kMarker = 316;
constexpr size_t kOn = 320;
constexpr size_t kLayer = 324;
constexpr size_t kRotation = 326;
constexpr size_t kWidth = 328;
constexpr size_t kFont = 336;
constexpr size_t kFontSize = 92;
constexpr size_t kFirstCorner = 428;
constexpr size_t kSecondCorner = 452;
constexpr size_t kTimeStamp = 476;
constexpr size_t kTextLength = 484;
constexpr size_t kPointCount = 488;
constexpr size_t kFixedSize = 492;

// Each field ends where the next begins.
static_assert(kRecordVersion == kMode360 + 4 && kType == kRecordVersion + 4);
static_assert(kLineColor == kType + 4 && kFillColor == kLineColor + 4);
static_assert(kTextColor == kFillColor + 4 && kLineOpacity == kTextColor + 4);
static_assert(kFillOpacity == kLineOpacity + 8 && kTextOpacity == kFillOpacity + 8);
static_assert(kPageRotation == kTextOpacity + 8 && kHatchStyle == kPageRotation + 8);
static_assert(kLineStyle == kHatchStyle + 4 && kLineStyleScale == kLineStyle + 4);
static_assert(kOffset == kLineStyleScale + 8 && kArrowSize == kOffset + 8);
static_assert(kInnerRadius == kArrowSize + 8 && kOuterRadius == kInnerRadius + 8);
static_assert(kFlags == kOuterRadius + 8 && kFlags2 == kFlags + 4 && kAuthor == kFlags2 + 4);
static_assert(kSubType == kAuthor + 2 * kAuthorUnits && kAlternative == kSubType + 2);
static_assert(kMarker == kAlternative + 2 && kOn == kMarker + 4 && kLayer == kOn + 4);
static_assert(kRotation == kLayer + 2 && kWidth == kRotation + 2 && kFont == kWidth + 8);
static_assert(kFontSize == 5 * 4 + 8 + 32 * 2 && kFirstCorner == kFont + kFontSize);
static_assert(kSecondCorner == kFirstCorner + 24 && kTimeStamp == kSecondCorner + 24);
static_assert(kTextLength == kTimeStamp + 8 && kPointCount == kTextLength + 4);
static_assert(kFixedSize == kPointCount + 4);

// The record's length for an element, or 0 when it would not fit 32 bits.
size_t Length(const CRedElement& e);
// Writes the record into out, which holds Length(e) bytes. author is the name of the author
// whose list holds the element (used unless the element is a 360 element).
void Write(const CRedElement& e, std::u16string_view author, uint8_t* out);

} // namespace ElementDataRecord
