// The settings of a page's markup: saved rotation, measuring units, calibration and drawing
// scale, and whether the stored markup layers govern the display. Stored verbatim in the binary
// markup file, 40 bytes, little-endian; the reserved bytes are kept as read.
#pragma once

#include "vellmark/WinTypes.h"

#include <cstddef>
#include <cstdint>

enum MarkupSettingsFlags : uint32_t {
    MARKUP_SETTINGS_LAYER_OVERRIDE = 0x1, // the stored markup layers govern element display
};

struct MarkupSettings {
    uint8_t Reserved1[8] = {};
    INT SavedRotation = -1;
    SHORT MeasureUnit = -1;
    SHORT MeasureSubUnit = -1;
    double CalibrationValue = 0.0;
    double DrawingScale = 0.0;
    uint32_t Flags = 0;
    uint8_t Reserved2[4] = {};

    bool LayerOverride() const { return (Flags & MARKUP_SETTINGS_LAYER_OVERRIDE) != 0; }
    void SetLayerOverride(bool on) {
        Flags = on ? (Flags | MARKUP_SETTINGS_LAYER_OVERRIDE)
                   : (Flags & ~uint32_t(MARKUP_SETTINGS_LAYER_OVERRIDE));
    }
};

constexpr size_t kMarkupSettingsSize = 40;
static_assert(sizeof(MarkupSettings) == kMarkupSettingsSize);
static_assert(offsetof(MarkupSettings, SavedRotation) == 8);
static_assert(offsetof(MarkupSettings, MeasureUnit) == 12);
static_assert(offsetof(MarkupSettings, MeasureSubUnit) == 14);
static_assert(offsetof(MarkupSettings, CalibrationValue) == 16);
static_assert(offsetof(MarkupSettings, DrawingScale) == 24);
static_assert(offsetof(MarkupSettings, Flags) == 32);

void WriteMarkupSettings(const MarkupSettings& settings, uint8_t (&out)[kMarkupSettingsSize]);
void ReadMarkupSettings(const uint8_t (&in)[kMarkupSettingsSize], MarkupSettings& settings);
