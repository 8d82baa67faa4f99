// What the host needs to know of a markup file before it opens it: the media box of the page it
// was made on, and the directions of that page's axes, read from the file's header (binary) or
// Header element (XML). A file that tells neither gets a sheet of 1000 by 800 units.
#pragma once

#include "HostPage.h"

#include <string>

// The directions as the page that wrote the file held them: negative for a mirrored axis.
struct MediaBox {
    double minX = 0.0, maxX = 1000.0;
    double minY = 0.0, maxY = 800.0;
    SHORT directionX = 1, directionY = 1;
};

MediaBox ReadMediaBox(const std::string& path);
// The view of the whole box with its longer side maxPixels long, with the directions a host
// reports for the page to hold the file's (the engine mirrors the x axis unless the host reports
// it negative, and the y axis only when the host reports it negative).
HostView FitMediaBox(const MediaBox& box, double maxPixels);
// The file name without its folder and without its extension.
std::string FileStem(const std::string& path);
