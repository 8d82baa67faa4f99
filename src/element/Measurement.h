// Measured lengths, areas and volumes of elements and the label texts that show them: the number
// format, the unit texts, the planar ring area and path length, the label of a measurement
// element and the dimensions the interface reports for any element.
//
// Labels are plain values: the element keeps the one UpdateMeasureText builds, and the drawer or
// the mouse may build one for an element that is still growing without touching its text.
#pragma once

#include "shared/EngineState.h"
#include "shared/Point3D.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CRedElement;

// Decimals of a measured number: the setting is a 16-bit number that no caller checks, so it is
// bounded here. Beyond 15 decimals a double holds no more digits to show.
constexpr int kMaxMeasureDecimals = 15;
// The label field: 199 units and the NUL. Lines that do not fit whole are left off.
constexpr size_t kMeasureLabelSize = 200;

// Fixed-point text of value with decimals places (bounded to 0..kMaxMeasureDecimals), rounded
// half away from zero on the value's 17 significant digits: "." as the point, no group
// separators, whatever the locale; "0" before the point of a value below 1; "-" only for a
// negative value that does not round to zero. The empty text for a value that is not finite.
std::u16string FormatMeasureNumber(double value, int decimals);

// The length a dimension line of the sub-type measures between its two points: the plane
// distance for an aligned one, the x or y distance for a horizontal or vertical one; on a page
// with depth the distance in space for every sub-type.
double DimensionLength(int16_t subType, Point3D first, Point3D second, bool hasDepth);

// Signed area of the ring of count points (the closing edge always included; z ignored);
// positive for a ring that turns from +x towards +y. 0 for fewer than 3 points.
double SignedArea(int count, const Point3D* points);
// Sum of the planar distances between consecutive points; closed adds the way back from the
// last point to the first. 0 for no points.
double PathLength(int count, const Point3D* points, bool closed);

// Unit texts of the settings, each scaling value from stored units by the dimension scale:
// length × s; area × s (the caller passes the square root of the area and squares the result);
// volume × s³. The area and volume units are their own names when set, else the length unit
// with ² or ³.
std::u16string LengthUnitText(const EngineState& settings, double& value);
std::u16string AreaUnitText(const EngineState& settings, double& value);
std::u16string VolumeUnitText(const EngineState& settings, double& value);

// Whether the element carries a measured label: dimension lines, area polygons and length
// polylines.
bool IsMeasureElement(const CRedElement& element);
// The label of a measurement element from its geometry and the settings, lines joined by
// "\r\n"; the empty text when it has none (not a measurement element, no area, a number that is
// not finite, a first line that does not fit the field). hasDepth: dimension lines measure in
// space. ELEMENT_FLAG_CUSTOM_TEXT is not looked at here.
std::u16string BuildMeasureLabel(const CRedElement& element, const EngineState& settings,
                                 bool hasDepth);

// Length, area and volume of an element in stored units (no scale applied), as the dimension
// queries report them. Area polygons subtract their cut-out rings; areas are exact.
struct ElementDimensions {
    double length = 0.0;
    double area = 0.0;
    double volume = 0.0;
};
ElementDimensions MeasureDimensions(const CRedElement& element);
