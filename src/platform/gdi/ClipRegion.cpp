#include "platform/gdi/ClipRegion.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/DevicePath.h"

namespace {

bool Keep(bool a, bool b, int mode) {
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return b;
    }
}

// Two rows of spans combined: every span edge toggles its side, the result keeps the runs the
// operation keeps.
std::vector<int> CombineRow(const std::vector<int>* a, const std::vector<int>* b, int mode) {
    static const std::vector<int> kNone;
    const std::vector<int>& ra = a != nullptr ? *a : kNone;
    const std::vector<int>& rb = b != nullptr ? *b : kNone;
    std::vector<int> out;
    size_t i = 0;
    size_t j = 0;
    bool inA = false;
    bool inB = false;
    bool in = false;
    while (i < ra.size() || j < rb.size()) {
        const int x = j >= rb.size() || (i < ra.size() && ra[i] < rb[j]) ? ra[i] : rb[j];
        while (i < ra.size() && ra[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < rb.size() && rb[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool now = Keep(inA, inB, mode);
        if (now != in) {
            out.push_back(x);
            in = now;
        }
    }
    return out;
}

struct Edge {
    double x0, y0, x1, y1;
    int direction;
};

int CentreAtOrAfter(double x) {
    return static_cast<int>(std::clamp(std::ceil(x - 0.5), -1073741824.0, 1073741824.0));
}

} // namespace

ClipRegion ClipRegion::FromRect(const RECT& r) {
    ClipRegion region;
    if (r.right > r.left && r.bottom > r.top) {
        region.m_Bands.push_back(Band{r.top, r.bottom, {r.left, r.right}});
    }
    return region;
}

ClipRegion ClipRegion::FromOutline(const DevicePath& path, bool winding, const RECT& limit) {
    ClipRegion region;
    std::vector<Edge> edges;
    for (const DevicePath::Figure& f : path.figures) {
        for (size_t i = 0; i < f.count; ++i) {
            const DevicePoint a = path.points[f.first + i];
            const DevicePoint b = path.points[f.first + (i + 1) % f.count];
            if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) {
                continue;
            }
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
        }
    }
    if (edges.empty()) {
        return region;
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double top = edges.front().y0;
    double bottom = top;
    for (const Edge& e : edges) {
        bottom = std::max(bottom, e.y1);
    }
    const int y0 = std::max<int>(limit.top, CentreAtOrAfter(top));
    const int y1 = std::min<int>(limit.bottom, CentreAtOrAfter(bottom));
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        while (next < edges.size() && edges[next].y0 <= yc) {
            active.push_back(&edges[next++]);
        }
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [yc](const Edge* e) { return e->y1 <= yc; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) {
            const double t = (yc - e->y0) / (e->y1 - e->y0);
            crossings.emplace_back(e->x0 + t * (e->x1 - e->x0), e->direction);
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<int> xs;
        int count = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            count += winding ? crossings[k].second : 1;
            const bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside) {
                continue;
            }
            const int a = std::max<int>(limit.left, CentreAtOrAfter(crossings[k].first));
            const int b = std::min<int>(limit.right, CentreAtOrAfter(crossings[k + 1].first));
            if (a >= b) {
                continue;
            }
            if (!xs.empty() && xs.back() >= a) {
                xs.back() = std::max(xs.back(), b);
            } else {
                xs.push_back(a);
                xs.push_back(b);
            }
        }
        region.Append(y, y + 1, std::move(xs));
    }
    return region;
}

void ClipRegion::Append(int y0, int y1, std::vector<int> xs) {
    if (xs.empty() || y1 <= y0) {
        return;
    }
    if (!m_Bands.empty() && m_Bands.back().y1 == y0 && m_Bands.back().xs == xs) {
        m_Bands.back().y1 = y1;
        return;
    }
    m_Bands.push_back(Band{y0, y1, std::move(xs)});
}

ClipRegion ClipRegion::Combine(const ClipRegion& other, int mode) const {
    if (mode == RGN_COPY) {
        return other;
    }
    std::vector<int> ys;
    ys.reserve(2 * (m_Bands.size() + other.m_Bands.size()));
    for (const ClipRegion* r : {this, &other}) {
        for (const Band& b : r->m_Bands) {
            ys.push_back(b.y0);
            ys.push_back(b.y1);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    ClipRegion out;
    size_t i = 0;
    size_t j = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y = ys[k];
        while (i < m_Bands.size() && m_Bands[i].y1 <= y) {
            ++i;
        }
        while (j < other.m_Bands.size() && other.m_Bands[j].y1 <= y) {
            ++j;
        }
        const std::vector<int>* a =
            i < m_Bands.size() && m_Bands[i].y0 <= y ? &m_Bands[i].xs : nullptr;
        const std::vector<int>* b =
            j < other.m_Bands.size() && other.m_Bands[j].y0 <= y ? &other.m_Bands[j].xs : nullptr;
        out.Append(y, ys[k + 1], CombineRow(a, b, mode));
    }
    return out;
}

RECT ClipRegion::Bounds() const {
    if (m_Bands.empty()) {
        return RECT{0, 0, 0, 0};
    }
    RECT r{m_Bands.front().xs.front(), m_Bands.front().y0, m_Bands.front().xs.back(),
           m_Bands.back().y1};
    for (const Band& b : m_Bands) {
        r.left = std::min<LONG>(r.left, b.xs.front());
        r.right = std::max<LONG>(r.right, b.xs.back());
    }
    return r;
}

const std::vector<int>* ClipRegion::Row(int y) const {
    auto it = std::upper_bound(m_Bands.begin(), m_Bands.end(), y,
                               [](int v, const Band& b) { return v < b.y1; });
    if (it == m_Bands.end() || it->y0 > y) {
        return nullptr;
    }
    return &it->xs;
}

bool ClipRegion::Contains(int x, int y) const {
    const std::vector<int>* xs = Row(y);
    if (xs == nullptr) {
        return false;
    }
    // Inside when an odd number of span edges lie at or left of x.
    const auto at = std::upper_bound(xs->begin(), xs->end(), x);
    return ((at - xs->begin()) & 1) != 0;
}
