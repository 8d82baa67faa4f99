// The raster operations as bitwise formulas on pixel values. A binary operation (R2_*) is a
// truth table over (pen bit, destination bit); with the pen fixed it becomes, for every bit, one
// of 0, 1, D or not D, so it applies as dst = (dst & and) ^ xor. A ternary operation (the block
// transfers) is a truth table over (pattern, source, destination) held in bits 16-23 of its code.
#pragma once

#include <cstdint>

#include "platform/gdi/GdiTypes.h"

struct RopMasks {
    uint32_t andMask = 0;
    uint32_t xorMask = 0;
    uint32_t Apply(uint32_t dst) const { return (dst & andMask) ^ xorMask; }
};

inline bool IsValidRop2(int rop2) {
    return rop2 >= R2_BLACK && rop2 <= R2_WHITE;
}

inline RopMasks Rop2Masks(int rop2, uint32_t pen) {
    const uint32_t t = static_cast<uint32_t>(IsValidRop2(rop2) ? rop2 - 1 : R2_COPYPEN - 1);
    auto all = [t](int bit) { return ((t >> bit) & 1u) ? 0xFFFFFFFFu : 0u; };
    // Truth-table bit 2*P + D: bits 0 and 1 hold the pen-0 half, bits 2 and 3 the pen-1 half.
    const uint32_t and0 = all(0) ^ all(1);
    const uint32_t and1 = all(2) ^ all(3);
    RopMasks m;
    m.andMask = (pen & and1) | (~pen & and0);
    m.xorMask = (pen & all(2)) | (~pen & all(0));
    return m;
}

inline uint8_t Rop3Code(DWORD rop) {
    return static_cast<uint8_t>((rop >> 16) & 0xFF);
}

inline uint32_t ApplyRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((code >> i) & 1u) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r;
}

// Whether the result depends on the source (or on the pattern): the table differs when that
// input flips.
inline bool Rop3UsesSource(uint8_t code) {
    return ((code >> 2) ^ code) & 0x33;
}
inline bool Rop3UsesPattern(uint8_t code) {
    return ((code >> 4) ^ code) & 0x0F;
}
