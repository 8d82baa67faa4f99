#include "element/MeasureLabel.h"

#include "element/ElementType.h"
#include "platform/atl/FormatW.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxPrecision = 20;

} // namespace

double DimensionLength(int16_t subType, Point3D first, Point3D second, bool hasDepth) {
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    if (hasDepth) {
        const double dz = second.z - first.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    switch (subType) {
    case LINE_DIMENSION_HORIZONTAL:
        return std::fabs(dx);
    case LINE_DIMENSION_VERTICAL:
        return std::fabs(dy);
    default:
        return std::sqrt(dx * dx + dy * dy);
    }
}

std::u16string FormatMeasureLabel(double value, double scale, int precision,
                                  const char16_t* unitName) {
    const int decimals = std::clamp(precision, 0, kMaxPrecision);
    return FormatW(u"%.*f %s", decimals, value * scale, unitName != nullptr ? unitName : u"");
}
