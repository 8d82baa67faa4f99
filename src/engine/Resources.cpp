/*
 * Draws the engine's bitmaps from character art and registers each under its resource id.
 * RegisterEngineBitmaps walks the picture table, PackedDibOf turns each picture into a header and
 * pixel rows, and InkOf supplies the colour of each character. The sizes in the table are kept by
 * hand beside the art, so a new picture needs its rows and a matching table entry. Everything but
 * the DIB being built is constant data.
 */
#include "engine/Resources.h"

#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

struct InkRow {
    char ink;
    BYTE red, green, blue;
};

// The colours the pictures are drawn with.
constexpr InkRow kInks[] = {
    {'k', 0, 0, 0},       {'w', 255, 255, 255}, {'y', 255, 255, 192}, {'o', 255, 204, 0},
    {'g', 128, 128, 128}, {'l', 192, 192, 192}, {'b', 0, 0, 160},     {'r', 192, 0, 0},
};

constexpr const char* kBadgeZ[] = {
    "kkkkkkkkk", "kyyyyyyyk", "kykkkkkyk", "kyyyyykyk", "kyyyykyyk", "kyyykyyyk",
    "kyykyyyyk", "kykyyyyyk", "kykkkkkyk", "kyyyyyyyk", "kkkkkkkkk",
};

constexpr const char* kBadgeR[] = {
    "kkkkkkkkk", "kyyyyyyyk", "kykkkkyyk", "kykyyykyk", "kykyyykyk", "kykkkkyyk",
    "kykyykyyk", "kykyyykyk", "kykyyykyk", "kyyyyyyyk", "kkkkkkkkk",
};

constexpr const char* kBadgeC[] = {
    "kkkkkkkkk", "kyyyyyyyk", "kyykkkkyk", "kykyyyyyk", "kykyyyyyk", "kykyyyyyk",
    "kykyyyyyk", "kykyyyyyk", "kyykkkkyk", "kyyyyyyyk", "kkkkkkkkk",
};

constexpr const char* kNoteIcon[] = {
    "llllllllllllllll", "lkkkkkkkkkkkllll", "lkoooooooookklll", "lkoooooooookwkll",
    "lkoggggggookkkkl", "lkooooooooooookl", "lkoggggggggggokl", "lkooooooooooookl",
    "lkoggggggggggokl", "lkooooooooooookl", "lkogggggggggookl", "lkooooooooooookl",
    "lkoggggggoooookl", "lkooooooooooookl", "lkkkkkkkkkkkkkkl", "llllllllllllllll",
};

constexpr const char* kTextNoteIcon[] = {
    "llllllllllllllllllllllllllllllll", "llkkkkkkkkkkkkkkkkkkkkkkklllllll",
    "llkwwwwwwwwwwwwwwwwwwwwwwkllllll", "llkwwwwwwwwwwwwwwwwwwwwwwwklllll",
    "llkwwwwwwwwwwwwwwwwwwwwwwwwkllll", "llkwwbbbbbbbbbbbwwwwwwwwkkkkklll",
    "llkwwbbbbbbbbbbbwwwwwwwwwwwwklll", "llkwwbwwwbbbwwwbwwwwwwwwwwwwklll",
    "llkwwwwwwbbbwwwwwwwwwwwwwwwwklll", "llkwwwwwwbbbwwwwwwwwwwwwwwwwklll",
    "llkwwwwwwbbbwwwwwwggggggggwwklll", "llkwwwwwwbbbwwwwwwwwwwwwwwwwklll",
    "llkwwwwwwbbbwwwwwwggggggggwwklll", "llkwwwwwwbbbwwwwwwwwwwwwwwwwklll",
    "llkwwwwwwbbbwwwwwwggggggggwwklll", "llkwwwwwbbbbbwwwwwwwwwwwwwwwklll",
    "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll", "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll",
    "llkwwgggggggggggggggggggggwwklll", "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll",
    "llkwwgggggggggggggggggggggwwklll", "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll",
    "llkwwgggggggggggggggggggggwwklll", "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll",
    "llkwwgggggggggggggggggggggwwklll", "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll",
    "llkwwggggggggggggggwwwwwwwwwklll", "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll",
    "llkwwwwwwwwwwwwwwwwwwwwwwwwwklll", "llkkkkkkkkkkkkkkkkkkkkkkkkkkklll",
    "llllllllllllllllllllllllllllllll", "llllllllllllllllllllllllllllllll",
};

// rows must point to at least height strings, because PackedDibOf reads that many without knowing
// the array's length. A width below that of the art cuts it off on the right.
struct Picture {
    WORD id;
    const char* const* rows;
    int width;
    int height;
};

constexpr Picture kPictures[] = {
    {kBitmapBadgeZ, kBadgeZ, 9, 11},
    {kBitmapBadgeR, kBadgeR, 9, 11},
    {kBitmapBadgeC, kBadgeC, 9, 11},
    {kBitmapNoteIcon, kNoteIcon, 16, 16},
    {kBitmapTextNoteIcon, kTextNoteIcon, 32, 32},
};

const InkRow& InkOf(char c) {
    for (const InkRow& ink : kInks) {
        if (ink.ink == c) {
            return ink;
        }
    }
    // The fallback is found by position, so 'w' has to stay second in kInks.
    return kInks[1]; // white for anything else
}

// A 24-bit bottom-up packed DIB of a picture; a row shorter than the width is padded with white.
std::vector<BYTE> PackedDibOf(const Picture& p) {
    // DIB rows are padded to a multiple of four bytes. A 9-pixel badge needs 27 bytes and gets (27
    // + 3) & ~3 = 28; widths of 16 and 32 give 48 and 96 with no padding.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t{3};
    // The zero fill also sets the padding bytes. At 24 bits there is no colour table, so the
    // pixels follow the header directly: 40 + 28 * 11 = 348 bytes for a badge.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + stride * static_cast<size_t>(p.height), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = p.width;
    h.biHeight = p.height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(p.height));
    std::memcpy(dib.data(), &h, sizeof(h));
    for (int y = 0; y < p.height; ++y) {
        // A positive biHeight means the bottom row is stored first, so the art is placed in
        // reverse: row 0 of a badge goes to slot 10, at byte 40 + 280 = 320.
        BYTE* row = dib.data() + sizeof(h) + static_cast<size_t>(p.height - 1 - y) * stride;
        const char* art = p.rows[y];
        const size_t length = std::strlen(art);
        for (int x = 0; x < p.width; ++x) {
            const InkRow& ink = InkOf(static_cast<size_t>(x) < length ? art[x] : 'w');
            // A 24-bit DIB stores blue, green, red, the reverse of the order in InkRow.
            row[3 * x] = ink.blue;
            row[3 * x + 1] = ink.green;
            row[3 * x + 2] = ink.red;
        }
    }
    return dib;
}

} // namespace

BOOL RegisterEngineBitmaps() {
    BOOL ok = TRUE;
    for (const Picture& p : kPictures) {
        const std::vector<BYTE> dib = PackedDibOf(p);
        // A refused picture does not stop the loop, so the others are still registered and the
        // result reports the failure.
        if (!RegisterBitmapResource(nullptr, p.id, dib.data(), dib.size())) {
            ok = FALSE;
        }
    }
    return ok;
}
