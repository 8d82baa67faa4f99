// The attribute block of an element: the plain structure from Version to DataSize that the binary
// markup file stores verbatim as the first 200 bytes of each element record. Padding is explicit
// so that bytes read from a file are carried back unchanged.
#pragma once

#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr uint16_t kElementVersion = 0xB500;

struct ElementAttributes {
    uint16_t Version = 0;
    int16_t Type = 0;
    int16_t SubType = 0;
    int16_t Alternative = 0;
    uint32_t Marker = 0;
    uint32_t On = 0;
    int16_t Layer = 0;
    uint8_t Padding1[2] = {};
    COLORREF Color = 0;
    int16_t Rotation = 0;
    uint8_t Padding2[6] = {};
    double Width = 0.0;
    LOGFONTW Font = {};
    uint8_t Padding3[4] = {};
    Point3D Box[2] = {};
    uint32_t TextLength = 0;
    uint32_t PointCount = 0;
    uint32_t DataSize = 0;
    uint8_t Padding4[4] = {};
};

constexpr size_t kElementAttributesSize = 200;
static_assert(sizeof(ElementAttributes) == kElementAttributesSize);
static_assert(offsetof(ElementAttributes, Layer) == 16);
static_assert(offsetof(ElementAttributes, Color) == 20);
static_assert(offsetof(ElementAttributes, Rotation) == 24);
static_assert(offsetof(ElementAttributes, Width) == 32);
static_assert(offsetof(ElementAttributes, Font) == 40);
static_assert(offsetof(ElementAttributes, Box) == 136);
static_assert(offsetof(ElementAttributes, TextLength) == 184);
static_assert(offsetof(ElementAttributes, DataSize) == 192);

// Offset of lfFaceName inside the stored block (the binary file masks those 32 units).
constexpr size_t kElementFaceNameOffset = 68;

// Little-endian forms of the block, field by field at the offsets above; padding bytes as held.
void WriteElementAttributes(const ElementAttributes& block, uint8_t (&out)[kElementAttributesSize]);
void ReadElementAttributes(const uint8_t (&in)[kElementAttributesSize], ElementAttributes& block);
