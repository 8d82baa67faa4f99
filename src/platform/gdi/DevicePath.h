// A figure's outline in device coordinates (doubles), built from logical coordinates through the
// context's transform, and handed to cairo clipped to a guard box around the bitmap. Cairo keeps
// coordinates in 24.8 fixed point, so a figure reaching millions of pixels beyond the bitmap (a
// deep zoom) is clipped in doubles first; the clip edges lie outside the guard, where no pixel
// shows them.
#pragma once

#include <vector>

#include <cairo.h>

#include "platform/gdi/CoverageMask.h"
#include "platform/gdi/GdiDc.h"

struct DevicePath {
    struct Figure {
        size_t first = 0;
        size_t count = 0;
        bool closed = false;
    };
    std::vector<DevicePoint> points;
    std::vector<Figure> figures;

    void Add(const std::vector<DevicePoint>& outline, bool closed);
    // The smallest box holding every point (empty when there is none).
    bool Bounds(double& x0, double& y0, double& x1, double& y1) const;
};

void AddPointsPath(DevicePath& path, const DcState& s, const POINT* points, size_t count,
                   bool closed);
void AddRectanglePath(DevicePath& path, const DcState& s, double l, double t, double r, double b);
void AddEllipsePath(DevicePath& path, const DcState& s, double l, double t, double r, double b);
void AddRoundRectPath(DevicePath& path, const DcState& s, double l, double t, double r, double b,
                      double width, double height);

// Whether every point lies inside the guard (edges included): such a figure goes to cairo as it
// is; any other is cut to the guard first, a closed one by CutToGuard.
bool InsideGuard(const DevicePoint* pts, size_t count, const MaskBox& guard);
// The part of a closed outline inside the guard, into `out`.
void CutToGuard(const DevicePoint* pts, size_t count, const MaskBox& guard,
                std::vector<DevicePoint>& out);

// Writes the path into cairo, shifted by `offset` (0.5 puts a pen on pixel centres), with every
// figure clipped to `guard`.
void EmitPath(cairo_t* cr, const DevicePath& path, const MaskBox& guard, double offset);
