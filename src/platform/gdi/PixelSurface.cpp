#include "platform/gdi/PixelSurface.h"

#include <bit>

namespace {

struct Channel {
    int shift = 0;
    int bits = 0;
};

Channel ChannelOf(DWORD mask) {
    if (mask == 0) {
        return {};
    }
    const int shift = std::countr_zero(mask);
    return {shift, std::countr_one(mask >> shift)};
}

// Scales an 8-bit channel into a mask's field and back.
uint32_t PackChannel(DWORD mask, BYTE value) {
    const Channel c = ChannelOf(mask);
    if (c.bits == 0) {
        return 0;
    }
    const uint32_t field = c.bits >= 8 ? static_cast<uint32_t>(value) << (c.bits - 8)
                                       : static_cast<uint32_t>(value) >> (8 - c.bits);
    return (field << c.shift) & mask;
}

BYTE UnpackChannel(DWORD mask, uint32_t value) {
    const Channel c = ChannelOf(mask);
    if (c.bits == 0) {
        return 0;
    }
    const uint32_t field = (value & mask) >> c.shift;
    if (c.bits >= 8) {
        return static_cast<BYTE>(field >> (c.bits - 8));
    }
    // Repeat the high bits into the low ones, so that a full field gives 255.
    uint32_t v = field << (8 - c.bits);
    for (int filled = c.bits; filled < 8; filled += c.bits) {
        v |= v >> c.bits;
    }
    return static_cast<BYTE>(v & 0xFF);
}

void MasksOf(const PixelSurface& s, DWORD out[3]) {
    if (s.bitfields) {
        out[0] = s.masks[0];
        out[1] = s.masks[1];
        out[2] = s.masks[2];
    } else if (s.bitCount == 16) {
        out[0] = 0x7C00;
        out[1] = 0x03E0;
        out[2] = 0x001F;
    } else {
        out[0] = 0xFF0000;
        out[1] = 0x00FF00;
        out[2] = 0x0000FF;
    }
}

} // namespace

int64_t DibStride(int64_t width, int bitCount) {
    if (width < 0 || bitCount <= 0 || bitCount > 32 || width > (int64_t{1} << 31)) {
        return 0;
    }
    return ((width * bitCount + 31) / 32) * 4;
}

bool IsDibBitCount(int bitCount) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

uint32_t ReadPixel(const PixelSurface& s, int x, int y) {
    const uint8_t* row = s.Row(y);
    switch (s.bitCount) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case 8:
        return row[x];
    case 16:
        return static_cast<uint32_t>(row[2 * x]) | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
    case 24: {
        const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16);
    }
    case 32: {
        const uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    default:
        return 0;
    }
}

void WritePixel(const PixelSurface& s, int x, int y, uint32_t value) {
    uint8_t* row = s.Row(y);
    switch (s.bitCount) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        row[x >> 3] =
            static_cast<uint8_t>((value & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0u) | (value & 0x0Fu))
                    : static_cast<uint8_t>((b & 0x0Fu) | ((value & 0x0Fu) << 4));
        break;
    }
    case 8:
        row[x] = static_cast<uint8_t>(value);
        break;
    case 16:
        row[2 * x] = static_cast<uint8_t>(value);
        row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
    case 24: {
        uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    }
    case 32: {
        uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        p[3] = static_cast<uint8_t>(value >> 24);
        break;
    }
    default:
        break;
    }
}

int NearestColorIndex(const RGBQUAD* colors, int count, COLORREF color) {
    const int r = GetRValue(color);
    const int g = GetGValue(color);
    const int b = GetBValue(color);
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int dr = colors[i].rgbRed - r;
        const int dg = colors[i].rgbGreen - g;
        const int db = colors[i].rgbBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) {
                break;
            }
        }
    }
    return best;
}

uint32_t ColorToPixel(const PixelSurface& s, COLORREF color) {
    if (s.bitCount <= 8) {
        if (s.colors == nullptr || s.colorCount <= 0) {
            // Without a table, a one-bit bitmap is black and white.
            return (GetRValue(color) + GetGValue(color) + GetBValue(color)) >= 384 ? 1u : 0u;
        }
        return static_cast<uint32_t>(NearestColorIndex(s.colors, s.colorCount, color));
    }
    DWORD m[3];
    MasksOf(s, m);
    return PackChannel(m[0], GetRValue(color)) | PackChannel(m[1], GetGValue(color)) |
           PackChannel(m[2], GetBValue(color));
}

COLORREF PixelToColor(const PixelSurface& s, uint32_t value) {
    if (s.bitCount <= 8) {
        if (s.colors == nullptr || s.colorCount <= 0) {
            return value ? RGB(255, 255, 255) : RGB(0, 0, 0);
        }
        if (value >= static_cast<uint32_t>(s.colorCount)) {
            return RGB(0, 0, 0);
        }
        const RGBQUAD& q = s.colors[value];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    DWORD m[3];
    MasksOf(s, m);
    return RGB(UnpackChannel(m[0], value), UnpackChannel(m[1], value), UnpackChannel(m[2], value));
}

uint32_t PixelValueMask(const PixelSurface& s) {
    switch (s.bitCount) {
    case 1:
        return 0x1;
    case 4:
        return 0xF;
    case 8:
        return 0xFF;
    case 16:
        return 0xFFFF;
    case 32:
        if (s.bitfields) {
            return s.masks[0] | s.masks[1] | s.masks[2];
        }
        return 0xFFFFFF;
    default:
        return 0xFFFFFF;
    }
}
