// Writes a bitmap (a DIB section or a compatible bitmap) as a PNG file, so that what a drawing
// test drew can be looked at. Files go to the png/ folder beside the test program, inside the
// build tree.
#pragma once

#include "platform/gdi/Gdi.h"

#include <string>

// The pixels of the bitmap as 8-bit RGB; false when the bitmap or the file cannot be had.
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);

// Where a test's PNG named `name` (without extension) goes.
std::string TestPngPath(const std::string& name);

// Writes the bitmap under the running test's name when that test has failed so far.
void SaveBitmapPngOnFailure(HBITMAP bitmap, const std::string& suffix = "");
