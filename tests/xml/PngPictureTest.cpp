// PNG pictures: DIBs round trip at every depth written, every PNG type reads into rows its bit
// count describes, and cut or foreign files give errors.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/Files.h"
#include "platform/sys/GlobalMemory.h"
#include "render/PackedDib.h"
#include "xml/PngPicture.h"

namespace {

struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<BYTE> trns;              // tRNS chunk bytes as they are stored
    std::vector<std::vector<BYTE>> rows; // packed as PNG stores them, top row first
};

PngSpec Spec(int width, int height, int colorType, int bitDepth) {
    PngSpec s;
    s.width = width;
    s.height = height;
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    return s;
}

void Append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

std::vector<BYTE> MakePng(const PngSpec& spec) {
    std::vector<BYTE> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "test PNG not made";
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    if (!spec.trns.empty()) {
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
        } else {
            png_color_16 c{};
            c.gray = spec.trns[0];
            png_set_tRNS(png, info, nullptr, 0, &c);
        }
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (const auto& row : spec.rows) {
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Loaded {
    HRESULT hr = E_FAIL;
    std::vector<BYTE> block;
    BITMAPINFOHEADER h{};
    PackedDibLayout layout;
    bool consistent = false;
    const BYTE* Row(int topRow) const {
        return block.data() + layout.bitsOffset + (layout.height - 1 - topRow) * layout.stride;
    }
    const RGBQUAD* Table() const {
        return reinterpret_cast<const RGBQUAD*>(block.data() + layout.tableOffset);
    }
};

Loaded Load(const std::vector<BYTE>& png) {
    Loaded out;
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(uintptr_t{0x5A5A});
    out.hr = LoadPngBytesAsDib(png.data(), png.size(), &dib);
    if (FAILED(out.hr)) {
        EXPECT_EQ(dib, reinterpret_cast<HGLOBAL>(uintptr_t{0x5A5A})); // no handle on failure
        return out;
    }
    const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
    out.block.assign(p, p + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    std::memcpy(&out.h, out.block.data(), sizeof(out.h));
    // The block is one that every reader of packed DIBs takes as it is.
    out.consistent = CheckPackedDib(out.block.data(), out.block.size(), &out.layout) &&
                     out.layout.bitsOffset + out.layout.imageBytes == out.block.size();
    return out;
}

// A packed DIB in memory, bottom-up, with a table for up to 8 bits.
std::vector<BYTE> MakeDib(int w, int h, int bits, DWORD clrUsed, uint32_t seed) {
    const int stride = ((w * bits + 31) / 32) * 4;
    const int entries = bits <= 8 ? static_cast<int>(clrUsed != 0 ? clrUsed : 1u << bits) : 0;
    std::vector<BYTE> block(40 + 4 * entries + static_cast<size_t>(stride) * h, 0);
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bits);
    hd.biClrUsed = clrUsed;
    std::memcpy(block.data(), &hd, 40);
    for (int i = 0; i < entries; ++i) {
        block[40 + 4 * i] = static_cast<BYTE>(i * 7);
        block[41 + 4 * i] = static_cast<BYTE>(255 - i);
        block[42 + 4 * i] = static_cast<BYTE>(i * 3);
    }
    BYTE* rows = block.data() + 40 + 4 * entries;
    for (int y = 0; y < h; ++y) {
        for (int b = 0; b < (w * bits + 7) / 8; ++b) {
            seed = seed * 1103515245u + 12345u;
            BYTE v = static_cast<BYTE>(seed >> 16);
            if (bits == 8 && entries < 256) {
                v = static_cast<BYTE>(v % entries);
            }
            rows[y * stride + b] = v;
        }
        // Bits past the last pixel of a row are not part of the picture.
        const int used = w * bits;
        if (used % 8 != 0) {
            rows[y * stride + used / 8] &= static_cast<BYTE>(0xFF << (8 - used % 8));
        }
    }
    return block;
}

TEST(PngPictureTest, DibsRoundTripAtEveryDepthWritten) {
    struct Case {
        int bits;
        DWORD clrUsed;
        int paletteEntries;
    };
    const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {4, 16, 16}, {8, 0, 256}, {8, 16, 16}, {24, 0, 0}};
    for (const Case& c : cases) {
        const std::vector<BYTE> dib = MakeDib(13, 5, c.bits, c.clrUsed, 42);
        std::vector<BYTE> png;
        ASSERT_EQ(SaveDibAsPngBytes(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &png),
                  S_OK)
            << c.bits;
        const Loaded back = Load(png);
        ASSERT_EQ(back.hr, S_OK) << c.bits;
        EXPECT_TRUE(back.consistent) << c.bits;
        EXPECT_EQ(back.h.biBitCount, c.bits);
        EXPECT_EQ(back.h.biWidth, 13);
        EXPECT_EQ(back.h.biHeight, 5);
        PackedDibLayout in;
        ASSERT_TRUE(CheckPackedDib(dib.data(), dib.size(), &in));
        for (int y = 0; y < 5; ++y) {
            const BYTE* a = dib.data() + in.bitsOffset + (4 - y) * in.stride;
            EXPECT_EQ(std::memcmp(a, back.Row(y), (13 * c.bits + 7) / 8), 0) << c.bits << " " << y;
        }
        const auto* table = reinterpret_cast<const RGBQUAD*>(dib.data() + 40);
        for (int i = 0; i < c.paletteEntries; ++i) {
            EXPECT_EQ(std::memcmp(&table[i], &back.Table()[i], 3), 0) << c.bits << " entry " << i;
        }
        // The palette written has one entry per table entry of the DIB.
        if (c.bits <= 8) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
            EXPECT_EQ(static_cast<int>(image.colormap_entries), c.paletteEntries) << c.bits;
            png_image_free(&image);
        }
    }
}

TEST(PngPictureTest, ThirtyTwoBitPicturesKeepTheirAlpha) {
    PngSpec rgba = Spec(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    rgba.rows = {{10, 20, 30, 40, 50, 60, 70, 80}};
    const Loaded a = Load(MakePng(rgba));
    ASSERT_EQ(a.hr, S_OK);
    EXPECT_TRUE(a.consistent);
    EXPECT_EQ(a.h.biBitCount, 32);
    const std::vector<BYTE> bgra(a.Row(0), a.Row(0) + 8);
    EXPECT_EQ(bgra, (std::vector<BYTE>{30, 20, 10, 40, 70, 60, 50, 80}));

    // 16-bit samples are cut to their high bytes; rows are 4 × width bytes.
    PngSpec deep = Spec(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16);
    deep.rows = {std::vector<BYTE>(24, 0)};
    deep.rows[0][0] = 0xAB;
    deep.rows[0][6] = 0xCD;
    const Loaded d = Load(MakePng(deep));
    ASSERT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.h.biBitCount, 32);
    EXPECT_EQ(d.layout.stride, 12u);
    EXPECT_EQ(d.Row(0)[2], 0xAB);
    EXPECT_EQ(d.Row(0)[3], 0xCD);
    // A DIB of 32 bits, or one stored top-down, is not written.
    std::vector<BYTE> dib = MakeDib(2, 2, 24, 0, 1);
    reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biBitCount = 32;
    std::vector<BYTE> png;
    EXPECT_EQ(SaveDibAsPngBytes(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &png),
              E_FAIL);
    dib = MakeDib(2, 2, 24, 0, 1);
    reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biHeight = -2;
    EXPECT_EQ(SaveDibAsPngBytes(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &png),
              E_FAIL);
}

TEST(PngPictureTest, GreyPicturesBecomeEightBitsWithTheGreyRamp) {
    PngSpec two = Spec(4, 1, PNG_COLOR_TYPE_GRAY, 2);
    two.rows = {{0x1B}}; // samples 0, 1, 2, 3
    const Loaded g = Load(MakePng(two));
    ASSERT_EQ(g.hr, S_OK);
    EXPECT_TRUE(g.consistent);
    EXPECT_EQ(g.h.biBitCount, 8);
    EXPECT_EQ(g.h.biClrUsed, 0u);
    EXPECT_EQ(std::vector<BYTE>(g.Row(0), g.Row(0) + 4), (std::vector<BYTE>{0, 85, 170, 255}));
    for (int i : {0, 85, 200, 255}) {
        EXPECT_EQ(g.Table()[i].rgbRed, i);
        EXPECT_EQ(g.Table()[i].rgbBlue, i);
    }
    PngSpec sixteen = Spec(2, 1, PNG_COLOR_TYPE_GRAY, 16);
    sixteen.rows = {{0x12, 0x34, 0xFE, 0xDC}};
    const Loaded s = Load(MakePng(sixteen));
    ASSERT_EQ(s.hr, S_OK);
    EXPECT_EQ(s.h.biBitCount, 8);
    EXPECT_EQ(s.Row(0)[0], 0x12);
    EXPECT_EQ(s.Row(0)[1], 0xFE);
    // Low-depth grey with a transparency chunk: one byte a pixel all the same, nothing beyond.
    PngSpec keyed = Spec(9, 2, PNG_COLOR_TYPE_GRAY, 1);
    keyed.trns = {1};
    keyed.rows = {{0xAA, 0x80}, {0x55, 0x00}};
    const Loaded k = Load(MakePng(keyed));
    ASSERT_EQ(k.hr, S_OK);
    EXPECT_TRUE(k.consistent);
    EXPECT_EQ(k.h.biBitCount, 8);
    EXPECT_EQ(k.Row(0)[0], 255);
    EXPECT_EQ(k.Row(0)[1], 0);
    EXPECT_EQ(k.Row(0)[8], 255);
    EXPECT_EQ(k.Row(1)[1], 255);
    // Grey with alpha becomes 32 bits.
    PngSpec ga = Spec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8);
    ga.rows = {{77, 99}};
    const Loaded a = Load(MakePng(ga));
    ASSERT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.h.biBitCount, 32);
    EXPECT_EQ(std::vector<BYTE>(a.Row(0), a.Row(0) + 4), (std::vector<BYTE>{77, 77, 77, 99}));
}

TEST(PngPictureTest, PaletteTablesAgreeWithBiClrUsed) {
    PngSpec two = Spec(5, 1, PNG_COLOR_TYPE_PALETTE, 2);
    two.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    two.trns = {128};
    two.rows = {{0x1B, 0x80}}; // 0, 1, 2, 3 (beyond the palette), 2
    const Loaded p = Load(MakePng(two));
    ASSERT_EQ(p.hr, S_OK);
    EXPECT_TRUE(p.consistent);
    EXPECT_EQ(p.h.biBitCount, 8);
    EXPECT_EQ(p.h.biClrUsed, 256u);
    EXPECT_EQ(std::vector<BYTE>(p.Row(0), p.Row(0) + 5), (std::vector<BYTE>{0, 1, 2, 3, 2}));
    EXPECT_EQ(p.Table()[2].rgbBlue, 255);
    EXPECT_EQ(p.Table()[3].rgbBlue, 0); // beyond the palette: black
    PngSpec four = Spec(3, 1, PNG_COLOR_TYPE_PALETTE, 4);
    four.palette = {{1, 2, 3}, {4, 5, 6}};
    four.rows = {{0x10, 0x00}};
    const Loaded f = Load(MakePng(four));
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_TRUE(f.consistent);
    EXPECT_EQ(f.h.biBitCount, 4);
    EXPECT_EQ(f.h.biClrUsed, 16u);
    EXPECT_EQ(f.Table()[1].rgbRed, 4);
}

TEST(PngPictureTest, InterlacedEqualsPlain) {
    PngSpec plain = Spec(11, 9, PNG_COLOR_TYPE_RGB, 8);
    for (int y = 0; y < 9; ++y) {
        std::vector<BYTE> row;
        for (int x = 0; x < 33; ++x) {
            row.push_back(static_cast<BYTE>(x * 7 + y * 31));
        }
        plain.rows.push_back(row);
    }
    PngSpec laced = plain;
    laced.interlaced = true;
    const Loaded a = Load(MakePng(plain));
    const Loaded b = Load(MakePng(laced));
    ASSERT_EQ(a.hr, S_OK);
    ASSERT_EQ(b.hr, S_OK);
    EXPECT_EQ(a.block, b.block);
}

TEST(PngPictureTest, CutForeignAndEmptyFilesGiveErrors) {
    const std::vector<BYTE> dib = MakeDib(20, 20, 24, 0, 9);
    std::vector<BYTE> good;
    ASSERT_EQ(SaveDibAsPngBytes(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &good),
              S_OK);
    const std::vector<std::vector<BYTE>> bad = {
        {},
        std::vector<BYTE>(good.begin(), good.begin() + 6), // shorter than the signature
        std::vector<BYTE>(good.begin(), good.begin() + 40),
        std::vector<BYTE>(good.begin(), good.end() - 30),
        {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0},
    };
    for (const auto& bytes : bad) {
        EXPECT_EQ(Load(bytes).hr, E_FAIL) << bytes.size();
    }
    std::vector<BYTE> flipped = good;
    flipped[good.size() / 2] ^= 0xFF;
    EXPECT_TRUE(FAILED(Load(flipped).hr) || Load(flipped).consistent);
}

// A chunk as a PNG stores it: length, type, data and the checksum of type and data.
std::vector<BYTE> Chunk(const char* type, const std::vector<BYTE>& data, uint32_t length) {
    std::vector<BYTE> out;
    out.reserve(12 + data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(BYTE(length >> shift));
    }
    for (int i = 0; i < 4; ++i) {
        out.push_back(BYTE(type[i]));
    }
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(BYTE(crc >> shift));
    }
    return out;
}

// The PNG with a chunk put right after its header.
std::vector<BYTE> WithChunkAfterHeader(const std::vector<BYTE>& png,
                                       const std::vector<BYTE>& chunk) {
    std::vector<BYTE> out(png.begin(), png.begin() + 33); // signature and IHDR
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// The process's peak resident memory since the last reset, in kilobytes; -1 where unknown.
long PeakKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kb;
}

bool ResetPeak() {
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr) {
        return false;
    }
    const bool done = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && done;
}

TEST(PngPictureTest, ClaimsLargerThanTheFileAreRefusedWithoutBuffers) {
    PngSpec spec = Spec(7, 5, PNG_COLOR_TYPE_PALETTE, 4);
    for (int i = 0; i < 16; ++i) {
        spec.palette.push_back(png_color{BYTE(i * 16), BYTE(255 - i * 16), BYTE(i)});
    }
    spec.rows.assign(5, std::vector<BYTE>{0x01, 0x23, 0x45, 0x60});
    const std::vector<BYTE> good = MakePng(spec);
    ASSERT_EQ(Load(good).hr, S_OK);

    // A suggested-palette chunk claiming 1.9 GB in a 265-byte file (found by fuzzing: libpng
    // allocated the claimed size before finding the file cut).
    const std::vector<BYTE> claim = {0x73, 0x73, 0x73, 0x73};
    const std::vector<BYTE> huge = WithChunkAfterHeader(good, Chunk("sPLT", claim, 0x73737373));
    // A header claiming 20000 x 20000 pixels, which no file of this size can carry.
    std::vector<BYTE> tall = good;
    const std::vector<BYTE> ihdr = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 0, 0, 0, 0};
    const std::vector<BYTE> header = Chunk("IHDR", ihdr, 13);
    std::copy(header.begin(), header.end(), tall.begin() + 8);

    const bool measured = ResetPeak();
    const long before = PeakKilobytes();
    EXPECT_EQ(Load(huge).hr, E_FAIL);
    EXPECT_EQ(Load(tall).hr, E_FAIL);
    if (measured && before > 0) {
        EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
    }

    // Ancillary chunks the picture does not use, known to libpng or not, are passed over
    // however large.
    const std::vector<BYTE> note(3 << 20, 'n');
    for (const char* type : {"noTe", "zTXt", "eXIf", "sPLT"}) {
        const Loaded noted = Load(WithChunkAfterHeader(good, Chunk(type, note, note.size())));
        ASSERT_EQ(noted.hr, S_OK) << type;
        EXPECT_EQ(noted.block, Load(good).block) << type;
    }
}

std::u16string TempPath(const char16_t* name) {
    char16_t folder[260];
    GetTempPathW(260, folder);
    return std::u16string(folder) + name;
}

TEST(PngPictureTest, FilesAreWrittenAndRead) {
    const std::u16string path = TempPath(u"vm-png-test-roundtrip.png");
    const std::vector<BYTE> dib = MakeDib(1, 1, 24, 0, 5);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    EXPECT_EQ(SaveDibAsPng(nullptr, path.c_str(), 96, 96), E_INVALIDARG);
    ASSERT_EQ(SaveDibAsPng(header, path.c_str(), 96, 96), S_OK);
    HGLOBAL back = nullptr;
    ASSERT_EQ(LoadPngAsDib(path.c_str(), &back), S_OK);
    const auto* p = static_cast<const BYTE*>(GlobalLock(back));
    EXPECT_EQ(std::memcmp(p + 40, dib.data() + 40, 3), 0); // the one pixel keeps its colour
    GlobalUnlock(back);
    GlobalFree(back);
    // A DIB that is not written leaves the file created and empty.
    std::vector<BYTE> deep = dib;
    reinterpret_cast<BITMAPINFOHEADER*>(deep.data())->biBitCount = 32;
    EXPECT_EQ(
        SaveDibAsPng(reinterpret_cast<const BITMAPINFOHEADER*>(deep.data()), path.c_str(), 96, 96),
        E_FAIL);
    HGLOBAL none = nullptr;
    EXPECT_EQ(LoadPngAsDib(path.c_str(), &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    _wremove(path.c_str());
    EXPECT_EQ(LoadPngAsDib(path.c_str(), &none), E_FAIL); // no file
}

} // namespace
