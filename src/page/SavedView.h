// A saved view of a page: where and how a user looked at the drawing. The binary markup file
// stores the records verbatim after the author blocks, 456 bytes each, little-endian.
#pragma once

#include "vellmark/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct SavedView {
    static constexpr size_t kNameSize = 100;

    INT Layout = 0;
    INT Page = 0;
    char16_t ViewName[kNameSize] = {};
    char16_t UserName[kNameSize] = {}; // the author who saved the view
    SYSTEMTIME TimeSaved = {};         // local time
    double Scale = 0.0;
    double Rotation = 0.0;
    double FileLeft = 0.0;
    double FileTop = 0.0;
};

constexpr size_t kSavedViewSize = 456;
static_assert(sizeof(SavedView) == kSavedViewSize);
static_assert(offsetof(SavedView, ViewName) == 8);
static_assert(offsetof(SavedView, UserName) == 208);
static_assert(offsetof(SavedView, TimeSaved) == 408);
static_assert(offsetof(SavedView, Scale) == 424);
static_assert(offsetof(SavedView, FileTop) == 448);

// The stored form, field by field at the offsets above.
void WriteSavedView(const SavedView& view, uint8_t (&out)[kSavedViewSize]);
void ReadSavedView(const uint8_t (&in)[kSavedViewSize], SavedView& view);
