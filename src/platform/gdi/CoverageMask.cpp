#include "platform/gdi/CoverageMask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/ClipRegion.h"

bool DashPattern::On(int64_t position) const {
    if (count <= 0 || total <= 0) {
        return true;
    }
    int64_t p = position % total;
    if (p < 0) {
        p += total;
    }
    for (int i = 0; i < count; ++i) {
        if (p < lengths[i]) {
            return (i & 1) == 0;
        }
        p -= lengths[i];
    }
    return false;
}

namespace {

// How far below the turn of the rows a box may begin before the turn moves, and how many rows
// the turn is set above a box's first row when it moves.
constexpr int kTurnReach = 256;
constexpr int kTurnSlack = 32;

// (2 × first × minor + bias) divided by twoMajor, quotient and remainder. The product only
// needs 128 bits for lines far longer than any bitmap; 64 bits serve otherwise.
void StartOffset(int64_t first, int64_t minor, int64_t bias, int64_t twoMajor, int64_t& offset,
                 int64_t& rest) {
    int64_t start = 0;
    if (!__builtin_mul_overflow(2 * first, minor, &start) &&
        !__builtin_add_overflow(start, bias, &start)) {
        offset = start / twoMajor;
        rest = start % twoMajor;
        return;
    }
    const __int128 wide = 2 * static_cast<__int128>(first) * minor + bias;
    offset = static_cast<int64_t>(wide / twoMajor);
    rest = static_cast<int64_t>(wide % twoMajor);
}

} // namespace

CoverageMask::~CoverageMask() {
    Release();
}

void CoverageMask::Release() {
    if (m_Cairo != nullptr) {
        cairo_destroy(m_Cairo);
        m_Cairo = nullptr;
    }
    if (m_Surface != nullptr) {
        cairo_surface_destroy(m_Surface);
        m_Surface = nullptr;
    }
}

bool CoverageMask::Fit(int width, int height) {
    if (width == m_Width && height == m_Height && !m_Data.empty()) {
        return true;
    }
    Release();
    m_Data.clear();
    m_Width = m_Height = m_Stride = 0;
    m_Box = {};
    m_Turn = 0;
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    if (stride <= 0) {
        return false;
    }
    try {
        m_Data.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Stride = stride;
    return true;
}

void CoverageMask::Begin(MaskBox box) {
    for (int y = m_Box.y0; y < m_Box.y1; ++y) {
        std::memset(Row(y) + m_Box.x0, 0, static_cast<size_t>(m_Box.x1 - m_Box.x0));
    }
    box.x0 = std::clamp(box.x0, 0, m_Width);
    box.x1 = std::clamp(box.x1, 0, m_Width);
    box.y0 = std::clamp(box.y0, 0, m_Height);
    box.y1 = std::clamp(box.y1, 0, m_Height);
    m_Box = box.Empty() ? MaskBox{} : box; // every row outside it is clear
    // The turn moves only when the box leaves the rows near it, so that the figures of one
    // line of text, a little above or below one another, keep one cairo context.
    if (!box.Empty() && (box.y0 < m_Turn || box.y0 >= m_Turn + kTurnReach)) {
        m_Turn = std::max(0, box.y0 - kTurnSlack);
    }
}

cairo_t* CoverageMask::Cairo(bool antialias) {
    if (m_Data.empty()) {
        return nullptr;
    }
    if (m_Cairo != nullptr && cairo_status(m_Cairo) != CAIRO_STATUS_SUCCESS) {
        Release(); // a cairo context in error stays in error; start a fresh one
    }
    if (m_Cairo == nullptr) {
        m_Surface = cairo_image_surface_create_for_data(m_Data.data(), CAIRO_FORMAT_A8, m_Width,
                                                        m_Height, m_Stride);
        m_Offset = 0;
        m_Cairo = cairo_create(m_Surface);
        if (cairo_status(m_Cairo) != CAIRO_STATUS_SUCCESS) {
            Release();
            return nullptr;
        }
        cairo_set_source_rgba(m_Cairo, 0, 0, 0, 1);
    }
    if (m_Offset != m_Turn) {
        // Cairo takes the turn of the rows as a device offset; a context notes the offset
        // when it is made, so a new one follows it.
        cairo_destroy(m_Cairo);
        cairo_surface_set_device_offset(m_Surface, 0, -m_Turn);
        m_Cairo = cairo_create(m_Surface);
        if (cairo_status(m_Cairo) != CAIRO_STATUS_SUCCESS) {
            Release();
            return nullptr;
        }
        cairo_set_source_rgba(m_Cairo, 0, 0, 0, 1);
        m_Offset = m_Turn;
    }
    cairo_identity_matrix(m_Cairo);
    cairo_reset_clip(m_Cairo);
    cairo_new_path(m_Cairo);
    cairo_rectangle(m_Cairo, m_Box.x0, m_Box.y0, m_Box.x1 - m_Box.x0, m_Box.y1 - m_Box.y0);
    cairo_clip(m_Cairo);
    cairo_set_antialias(m_Cairo, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_dash(m_Cairo, nullptr, 0, 0);
    return m_Cairo;
}

void CoverageMask::ThinLine(int x0, int y0, int x1, int y1, const DashPattern* dash,
                            int64_t& phase) {
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const int64_t steps = xMajor ? adx : ady; // pixel `steps` is the one left out
    const int64_t major = xMajor ? adx : ady;
    const int64_t minor = xMajor ? ady : adx;
    const int64_t startPhase = phase;
    phase += steps;
    if (steps == 0 || m_Box.Empty()) {
        return;
    }
    // Only the steps whose major coordinate lies in the box are walked, so a line far outside
    // the bitmap costs nothing.
    const int64_t a0 = xMajor ? x0 : y0;
    const int sa = xMajor ? sx : sy;
    const int64_t lo = xMajor ? m_Box.x0 : m_Box.y0;
    const int64_t hi = xMajor ? m_Box.x1 - 1 : m_Box.y1 - 1;
    int64_t first = sa > 0 ? lo - a0 : a0 - hi;
    int64_t last = sa > 0 ? hi - a0 : a0 - lo;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    if (first > last) {
        return;
    }
    // Pixel i lies nearest to the true line. The diamond convention settles a tie (the line
    // halfway between two pixels) toward the smaller coordinate: the left or the upper pixel.
    // In steps away from the start, that rounds halves down when the minor axis grows and up
    // when it shrinks. The offset is computed once, then stepped.
    const int64_t a0Minor = xMajor ? y0 : x0;
    const int sMinor = xMajor ? sy : sx;
    const int64_t twoMajor = 2 * major;
    const int64_t bias = sMinor > 0 ? major - 1 : major;
    int64_t offset = 0;
    int64_t rest = bias;
    if (first > 0) {
        StartOffset(first, minor, bias, twoMajor, offset, rest);
    }
    for (int64_t i = first; i <= last; ++i) {
        const uint8_t value = dash == nullptr || dash->On(startPhase + i) ? 0xFF : dash->gap;
        if (value != 0) {
            const int64_t a = a0 + sa * i;
            const int64_t b = a0Minor + sMinor * offset;
            const int64_t px = xMajor ? a : b;
            const int64_t py = xMajor ? b : a;
            if (px >= m_Box.x0 && px < m_Box.x1 && py >= m_Box.y0 && py < m_Box.y1) {
                uint8_t& cell = Row(static_cast<int>(py))[px];
                cell = std::max(cell, value);
            }
        }
        rest += 2 * minor;
        if (rest >= twoMajor) {
            rest -= twoMajor;
            ++offset;
        }
    }
}

void CoverageMask::ClipTo(const ClipRegion& region) {
    for (int y = m_Box.y0; y < m_Box.y1; ++y) {
        uint8_t* row = Row(y);
        const std::vector<int>* xs = region.Row(y);
        int x = m_Box.x0;
        if (xs != nullptr) {
            for (size_t i = 0; i + 1 < xs->size() && x < m_Box.x1; i += 2) {
                const int a = std::clamp((*xs)[i], x, m_Box.x1);
                std::memset(row + x, 0, static_cast<size_t>(a - x));
                x = std::max(x, std::min((*xs)[i + 1], m_Box.x1));
            }
        }
        std::memset(row + x, 0, static_cast<size_t>(m_Box.x1 - x));
    }
}
