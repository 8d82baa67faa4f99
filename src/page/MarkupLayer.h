// One markup layer of a page: name, colour and state. Stored verbatim in the binary markup file,
// 520 bytes, little-endian; the padding is kept as read.
#pragma once

#include "vellmark/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct MarkupLayer {
    static constexpr size_t kNameSize = 256;

    char16_t Name[kNameSize] = {};
    uint32_t Color = 0;
    uint8_t State = 0; // 0 or 1
    uint8_t Padding[3] = {};
};

constexpr size_t kMarkupLayerSize = 520;
static_assert(sizeof(MarkupLayer) == kMarkupLayerSize);
static_assert(offsetof(MarkupLayer, Color) == 512);
static_assert(offsetof(MarkupLayer, State) == 516);

void WriteMarkupLayer(const MarkupLayer& layer, uint8_t (&out)[kMarkupLayerSize]);
void ReadMarkupLayer(const uint8_t (&in)[kMarkupLayerSize], MarkupLayer& layer);
