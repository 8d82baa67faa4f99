#include "platform/atl/WideCase.h"

#include <cstdint>

namespace {

// A run of upper-case letters whose lower-case forms sit at a fixed distance (delta), or, when
// alternating, pairs in which each even unit is upper case and the odd one after it lower case.
struct CaseRange {
    char16_t first;
    char16_t last; // upper-case end of the run
    int delta;
    bool alternating;
};

constexpr CaseRange kRanges[] = {
    {0x0041, 0x005A, 32, false}, // A-Z
    {0x00C0, 0x00D6, 32, false}, // Latin-1 letters before the multiplication sign
    {0x00D8, 0x00DE, 32, false}, // and after it
    {0x0100, 0x012F, 1, true},   // Latin Extended-A, in pairs
    {0x0132, 0x0137, 1, true},   {0x014A, 0x0177, 1, true},
    {0x0391, 0x03A1, 32, false},                              // Greek capitals
    {0x03A3, 0x03AB, 32, false}, {0x0400, 0x040F, 80, false}, // Cyrillic
    {0x0410, 0x042F, 32, false}, {0x0460, 0x0481, 1, true},
    {0x048A, 0x04BF, 1, true},   {0x04D0, 0x04FF, 1, true},
};

// Odd-start pairs of Latin Extended-A (upper case on the odd unit).
constexpr CaseRange kOddPairs[] = {
    {0x0139, 0x0148, 1, true},
    {0x0179, 0x017E, 1, true},
};

} // namespace

char16_t ToUpperW(char16_t c) {
    if (c == 0x00FF)
        return 0x0178;
    for (const CaseRange& r : kRanges) {
        if (r.alternating) {
            if (c >= r.first && c <= r.last && (c - r.first) % 2 == 1)
                return static_cast<char16_t>(c - 1);
        } else if (c >= r.first + r.delta && c <= r.last + r.delta) {
            return static_cast<char16_t>(c - r.delta);
        }
    }
    for (const CaseRange& r : kOddPairs)
        if (c >= r.first && c <= r.last && (c - r.first) % 2 == 1)
            return static_cast<char16_t>(c - 1);
    return c;
}

char16_t ToLowerW(char16_t c) {
    if (c == 0x0178)
        return 0x00FF;
    for (const CaseRange& r : kRanges) {
        if (r.alternating) {
            if (c >= r.first && c <= r.last && (c - r.first) % 2 == 0)
                return static_cast<char16_t>(c + 1);
        } else if (c >= r.first && c <= r.last) {
            return static_cast<char16_t>(c + r.delta);
        }
    }
    for (const CaseRange& r : kOddPairs)
        if (c >= r.first && c <= r.last && (c - r.first) % 2 == 0)
            return static_cast<char16_t>(c + 1);
    return c;
}

int CompareNoCaseW(std::u16string_view a, std::u16string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t k = 0; k < n; ++k) {
        const int ca = ToLowerW(a[k]);
        const int cb = ToLowerW(b[k]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
