// The measured label of an element and its cut-out rings.
#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "element/Measurement.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <numeric>
#include <vector>

namespace {

// Where the points of ring index begin: after the main path and the rings before it.
uint64_t RingStart(const CRedElement& e, size_t index) {
    const std::vector<uint32_t>& counts = e.Attached().CutoutCounts;
    // The 64-bit start value keeps the whole sum in 64 bits. With 10 main points and rings of 4
    // and 5, index 1 gives 14 and index 2 gives 19, the end of the last ring. index must not
    // exceed the number of counts.
    return std::accumulate(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(index),
                           uint64_t(e.PointCount));
}

} // namespace

void CRedElement::UpdateMeasureText() {
    if (Owner == nullptr || !IsMeasureElement(*this) || (Flags & ELEMENT_FLAG_CUSTOM_TEXT) != 0)
        return;
    // Emptied first, so that an empty label leaves no stale text behind.
    SetText(std::u16string_view(), false);
    const std::u16string label =
        BuildMeasureLabel(*this, *Owner, Page != nullptr && Page->HasDepth());
    if (!label.empty())
        SetText(label, true); // out of memory the element keeps no text
}

HRESULT CRedElement::AddCutout(uint32_t count, const Point3D* points) {
    if (count != 0 && points == nullptr)
        return E_POINTER;
    // Only x and y decide whether the ring is closed; an open one gets its first point repeated at
    // the end.
    const bool open =
        count != 0 && (points[count - 1].x != points[0].x || points[count - 1].y != points[0].y);
    const uint64_t ringSize = uint64_t(count) + (open ? 1 : 0);
    // The closing point counts: two different points make 3 and pass, while one point or none
    // fails.
    if (ringSize < 3)
        return E_FAIL;
    const std::vector<uint32_t>& stored = Attached().CutoutCounts;
    // The smaller of CutoutCount and the stored counts is used, and a negative count is taken as
    // 0, so the iterators into the counts stay in range.
    const size_t rings =
        std::min<size_t>(static_cast<size_t>(std::max(CutoutCount, 0)), stored.size());
    const uint64_t at = std::min<uint64_t>(RingStart(*this, rings), Points.size());
    if (Points.size() + ringSize > uint64_t(INT32_MAX) || rings >= size_t(INT32_MAX))
        return E_OUTOFMEMORY;
    try {
        std::vector<uint32_t> counts(stored.begin(),
                                     stored.begin() + static_cast<std::ptrdiff_t>(rings));
        counts.push_back(static_cast<uint32_t>(ringSize));
        // The new path is built apart from Points, so the caller's points may even lie inside
        // Points, and a failed allocation leaves the old path in place.
        RunVector<Point3D> grown(Points.get_allocator());
        grown.reserve(Points.size() + ringSize);
        grown.assign(Points.begin(), Points.begin() + static_cast<std::ptrdiff_t>(at));
        grown.insert(grown.end(), points, points + count);
        if (open)
            grown.push_back(points[0]);
        EditAttached().CutoutCounts = std::move(counts); // may throw: before the points change
        Points = std::move(grown);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    CutoutCount = static_cast<int32_t>(Attached().CutoutCounts.size());
    // Comes last, so that the label is built from the element with its new ring and count in
    // place.
    UpdateMeasureText();
    return S_OK;
}

HRESULT CRedElement::RemoveCutout(uint32_t index) {
    const size_t rings = std::min<size_t>(static_cast<size_t>(std::max(CutoutCount, 0)),
                                          Attached().CutoutCounts.size());
    if (index >= rings)
        return E_INVALIDARG;
    // Both ends are worked out while this ring's count is still listed, and clamped so that the
    // erase stays within Points.
    const uint64_t start = std::min<uint64_t>(RingStart(*this, index), Points.size());
    const uint64_t end = std::min<uint64_t>(start + Attached().CutoutCounts[index], Points.size());
    Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(start),
                 Points.begin() + static_cast<std::ptrdiff_t>(end));
    OnDemandVector<uint32_t>& counts = EditAttached().CutoutCounts; // held: index < rings
    counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(index));
    CutoutCount = static_cast<int32_t>(counts.size());
    UpdateMeasureText();
    return S_OK;
}
