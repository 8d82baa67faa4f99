#include "element/Measurement.h"

#include "element/CRedElement.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The digits of a value as the fixed-point conversion sees them: the 17 significant digits of
// its magnitude and the position of the point counted from the first digit.
struct Digits {
    std::string digits;
    int point = 0;
};

// to_chars, unlike printf, does not follow the process locale.
Digits SignificantDigits(double magnitude) {
    char buffer[40];
    const std::to_chars_result end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 16);
    *end.ptr = 0; // d.dddddddddddddddde+xx
    Digits d;
    d.digits.push_back(buffer[0]);
    d.digits.append(buffer + 2, 16);
    d.point = std::atoi(buffer + 19) + 1;
    return d;
}

// Rounds to keep digits (half away from zero); a carry out of the first digit moves the point.
void RoundTo(Digits& d, int keep) {
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const size_t n = static_cast<size_t>(keep);
    if (n >= d.digits.size()) {
        d.digits.append(n - d.digits.size(), '0');
        return;
    }
    const bool up = d.digits[n] >= '5';
    d.digits.resize(n);
    if (!up)
        return;
    size_t i = n;
    while (i > 0 && d.digits[i - 1] == '9')
        d.digits[--i] = '0';
    if (i > 0) {
        ++d.digits[i - 1];
    } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    }
}

struct Span {
    const Point3D* points = nullptr;
    int count = 0;
};

double PlaneDistance(const Point3D& a, const Point3D& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

int ClampCount(size_t n) {
    return static_cast<int>(std::min<size_t>(n, static_cast<size_t>(INT32_MAX)));
}

// The main path: its points within what the element holds.
Span MainPath(const CRedElement& e) {
    return {e.Points.data(), ClampCount(std::min<size_t>(e.PointCount, e.Points.size()))};
}

// The cut-out rings after the main path; a ring that would reach past the points is left out
// with every ring after it.
std::vector<Span> Cutouts(const CRedElement& e) {
    std::vector<Span> rings;
    size_t at = std::min<size_t>(e.PointCount, e.Points.size());
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(e.CutoutCount, 0)),
                                          e.Attached().CutoutCounts.size());
    for (size_t i = 0; i < count; ++i) {
        const size_t n = e.Attached().CutoutCounts[i];
        if (n > e.Points.size() - at)
            break;
        rings.push_back({e.Points.data() + at, ClampCount(n)});
        at += n;
    }
    return rings;
}

double RingArea(Span s) {
    return std::fabs(SignedArea(s.count, s.points));
}

// Area of the main path less its cut-out rings, at least 0.
double AreaLessCutouts(const CRedElement& e) {
    double area = RingArea(MainPath(e));
    for (const Span& ring : Cutouts(e))
        area -= RingArea(ring);
    return area < 0.0 ? 0.0 : area;
}

double BoxWidth(const CRedElement& e) {
    return std::fabs(e.Box[0].x - e.Box[1].x);
}
double BoxHeight(const CRedElement& e) {
    return std::fabs(e.Box[0].y - e.Box[1].y);
}

std::u16string_view SettingText(const char16_t (&field)[EngineState::kUnitNameSize]) {
    return FixedTextView(field);
}

// One line of a label: the number, a blank and the unit; empty when the number has no text.
std::u16string MeasureLine(const EngineState& s, double value, const std::u16string& unit) {
    std::u16string number = FormatMeasureNumber(value, s.m_DimensionPrecision);
    if (number.empty())
        return number;
    return number + u" " + unit;
}

// The lines joined by "\r\n" as far as each has a number and fits the field whole.
std::u16string JoinLabel(const std::vector<std::u16string>& lines) {
    std::u16string label;
    for (const std::u16string& line : lines) {
        const size_t needed = label.empty() ? line.size() : label.size() + 2 + line.size();
        if (line.empty() || needed >= kMeasureLabelSize)
            break;
        if (!label.empty())
            label += u"\r\n";
        label += line;
    }
    return label;
}

std::u16string LengthLine(const EngineState& s, double length) {
    const std::u16string unit = LengthUnitText(s, length);
    return MeasureLine(s, length, unit);
}

std::u16string VolumeLine(const EngineState& s, double volume) {
    const std::u16string unit = VolumeUnitText(s, volume);
    return MeasureLine(s, volume, unit);
}

bool WantsVolume(const CRedElement& e) {
    return (e.Flags & ELEMENT_FLAG_INCLUDE_VOLUME) != 0 && e.Extra().ElementHeight != 0.0;
}

// Dimension lines measure between their box corners.
std::u16string DimensionLabel(const CRedElement& e, const EngineState& s, bool hasDepth) {
    return JoinLabel({LengthLine(s, DimensionLength(e.SubType, e.Box[0], e.Box[1], hasDepth))});
}

std::u16string LengthLabel(const CRedElement& e, const EngineState& s, bool) {
    const Span path = MainPath(e);
    const double length = PathLength(path.count, path.points, false);
    std::vector<std::u16string> lines{LengthLine(s, length)};
    if (WantsVolume(e))
        lines.push_back(VolumeLine(s, length * e.Extra().ElementWidth * e.Extra().ElementHeight));
    return JoinLabel(lines);
}

// An area polygon of fewer than 3 points has no area and so no label.
std::u16string AreaLabel(const CRedElement& e, const EngineState& s, bool) {
    const Span path = MainPath(e);
    if (path.count < 3 || !(RingArea(path) > 0.0))
        return {};
    const double area = AreaLessCutouts(e);
    double side = std::sqrt(area);
    const std::u16string unit = AreaUnitText(s, side);
    std::vector<std::u16string> lines{MeasureLine(s, side * side, unit)};
    if ((e.Flags & ELEMENT_FLAG_INCLUDE_PERIMETER) != 0) {
        double perimeter = PathLength(path.count, path.points, true);
        for (const Span& ring : Cutouts(e))
            perimeter += PathLength(ring.count, ring.points, true);
        lines.push_back(LengthLine(s, perimeter));
    }
    if (WantsVolume(e))
        lines.push_back(VolumeLine(s, area * e.Extra().ElementHeight));
    return JoinLabel(lines);
}

struct LabelRule {
    int16_t type;
    int16_t subType;
    std::u16string (*build)(const CRedElement&, const EngineState&, bool);
};
constexpr LabelRule kLabelRules[] = {
    {ELEMENT_LINE, LINE_DIMENSION_ALIGNED, DimensionLabel},
    {ELEMENT_LINE, LINE_DIMENSION_HORIZONTAL, DimensionLabel},
    {ELEMENT_LINE, LINE_DIMENSION_VERTICAL, DimensionLabel},
    {ELEMENT_POLYLINE, POLYLINE_AREA, AreaLabel},
    {ELEMENT_POLYLINE, POLYLINE_LENGTH, LengthLabel},
};

const LabelRule* FindLabelRule(const CRedElement& e) {
    for (const LabelRule& rule : kLabelRules)
        if (rule.type == e.Type && rule.subType == e.SubType)
            return &rule;
    return nullptr;
}

// The dimension queries, by type and subtype.
ElementDimensions OpenPathDimensions(const CRedElement& e) {
    const Span path = MainPath(e);
    return {PathLength(path.count, path.points, false), 0.0, 0.0};
}

ElementDimensions ClickedPathDimensions(const CRedElement& e) {
    const Span path = MainPath(e);
    return {PathLength(path.count, path.points, e.Alternative != 0), RingArea(path), 0.0};
}

ElementDimensions AreaDimensions(const CRedElement& e) {
    const Span path = MainPath(e);
    ElementDimensions d{PathLength(path.count, path.points, true), AreaLessCutouts(e), 0.0};
    if (e.Extra().ElementHeight != 0.0)
        d.volume = d.area * e.Extra().ElementHeight;
    return d;
}

ElementDimensions LengthDimensions(const CRedElement& e) {
    ElementDimensions d = OpenPathDimensions(e);
    if (e.Extra().ElementWidth != 0.0)
        d.area = d.length * e.Extra().ElementWidth;
    if (e.Extra().ElementHeight != 0.0)
        d.volume = d.area * e.Extra().ElementHeight;
    return d;
}

ElementDimensions RectangleDimensions(const CRedElement& e) {
    const double w = BoxWidth(e);
    const double h = BoxHeight(e);
    return {2 * w + 2 * h, w * h, 0.0};
}

// The perimeter is the quadratic-mean approximation, with the constants the reports have
// always shown.
ElementDimensions EllipseDimensions(const CRedElement& e) {
    const double a = BoxWidth(e) / 2;
    const double b = BoxHeight(e) / 2;
    return {6.2831853 * std::sqrt((a * a + b * b) / 2), 3.14159265 * a * b, 0.0};
}

ElementDimensions LineDimensions(const CRedElement& e) {
    const double dx = e.Box[0].x - e.Box[1].x;
    const double dy = e.Box[0].y - e.Box[1].y;
    return {std::sqrt(dx * dx + dy * dy), 0.0, 0.0};
}

constexpr int16_t kAnySubType = -32768;

struct DimensionRule {
    int16_t type;
    int16_t subType;
    ElementDimensions (*measure)(const CRedElement&);
};
constexpr DimensionRule kDimensionRules[] = {
    {ELEMENT_FREEHAND, kAnySubType, OpenPathDimensions},
    {ELEMENT_POLYLINE, POLYLINE_DRAGGED, OpenPathDimensions},
    {ELEMENT_POLYLINE, POLYLINE_CLICKED, ClickedPathDimensions},
    {ELEMENT_POLYLINE, POLYLINE_CURVE, ClickedPathDimensions},
    {ELEMENT_POLYLINE, POLYLINE_AREA, AreaDimensions},
    {ELEMENT_POLYLINE, POLYLINE_LENGTH, LengthDimensions},
    {ELEMENT_SHAPE, SHAPE_RECTANGLE, RectangleDimensions},
    {ELEMENT_SHAPE, SHAPE_REVISION_CLOUD, RectangleDimensions},
    {ELEMENT_SHAPE, SHAPE_ELLIPSE, EllipseDimensions},
    {ELEMENT_LINE, kAnySubType, LineDimensions},
};

} // namespace

std::u16string FormatMeasureNumber(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    decimals = std::clamp(decimals, 0, kMaxMeasureDecimals);
    Digits d = SignificantDigits(std::fabs(value));
    RoundTo(d, d.point + decimals);
    std::string text;
    if (value < 0 && d.digits.find_first_not_of('0') != std::string::npos)
        text += '-';
    std::string fraction;
    if (d.digits.empty()) {
        text += '0';
        fraction.assign(static_cast<size_t>(decimals), '0');
    } else if (d.point > 0) {
        text.append(d.digits, 0, static_cast<size_t>(d.point));
        fraction = d.digits.substr(static_cast<size_t>(d.point));
    } else {
        text += '0';
        fraction.assign(static_cast<size_t>(-d.point), '0');
        fraction += d.digits;
    }
    if (decimals > 0)
        text += '.' + fraction;
    return std::u16string(text.begin(), text.end());
}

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

double SignedArea(int count, const Point3D* points) {
    if (count < 3 || points == nullptr)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i + 1 < count; ++i)
        sum += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
    sum += points[count - 1].x * points[0].y - points[0].x * points[count - 1].y;
    return sum / 2;
}

double PathLength(int count, const Point3D* points, bool closed) {
    if (count < 1 || points == nullptr)
        return 0.0;
    double length = 0.0;
    for (int i = 0; i + 1 < count; ++i)
        length += PlaneDistance(points[i], points[i + 1]);
    const Point3D& first = points[0];
    const Point3D& last = points[count - 1];
    if (closed && (last.x != first.x || last.y != first.y))
        length += PlaneDistance(last, first);
    return length;
}

std::u16string LengthUnitText(const EngineState& settings, double& value) {
    value *= settings.m_DimensionScale;
    return std::u16string(SettingText(settings.m_DimensionName));
}

std::u16string AreaUnitText(const EngineState& settings, double& value) {
    value *= settings.m_DimensionScale;
    if (settings.m_AreaName[0] != 0)
        return std::u16string(SettingText(settings.m_AreaName));
    return std::u16string(SettingText(settings.m_DimensionName)) + u"\u00B2";
}

std::u16string VolumeUnitText(const EngineState& settings, double& value) {
    const double s = settings.m_DimensionScale;
    value = value * s * s * s;
    if (settings.m_VolumeName[0] != 0)
        return std::u16string(SettingText(settings.m_VolumeName));
    return std::u16string(SettingText(settings.m_DimensionName)) + u"\u00B3";
}

bool IsMeasureElement(const CRedElement& element) {
    return FindLabelRule(element) != nullptr;
}

std::u16string BuildMeasureLabel(const CRedElement& element, const EngineState& settings,
                                 bool hasDepth) {
    const LabelRule* rule = FindLabelRule(element);
    return rule != nullptr ? rule->build(element, settings, hasDepth) : std::u16string();
}

ElementDimensions MeasureDimensions(const CRedElement& element) {
    for (const DimensionRule& rule : kDimensionRules)
        if (rule.type == element.Type &&
            (rule.subType == kAnySubType || rule.subType == element.SubType))
            return rule.measure(element);
    return {};
}
