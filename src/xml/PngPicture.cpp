#include "xml/PngPicture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/sys/Files.h"
#include "platform/sys/GlobalMemory.h"
#include "render/PackedDib.h"

namespace {

// The largest DIB block or file handled: far above any picture of a page, far below what
// would exhaust memory.
constexpr uint64_t kMaxBlock = uint64_t{256} << 20;

// Deflate cannot expand its input more than 1032 times, so a file can never carry more filtered
// image bytes than this many times its own size: a header claiming more is a lie to refuse
// before any buffer is sized from it.
constexpr uint64_t kMaxInflation = 1032;
// The widest and tallest picture taken; libpng refuses larger headers itself.
constexpr png_uint_32 kMaxSide = 1000000;
// Chunks libpng may keep in memory, and the largest one it may allocate: no chunk read here
// needs more than a few kilobytes, and none can be larger than the file.
constexpr png_uint_32 kMaxCachedChunks = 16;
constexpr size_t kMaxChunkBytes = size_t{1} << 20;

struct ReadSource {
    const BYTE* bytes;
    size_t size;
    size_t at;
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (source->size - source->at < count) {
        png_error(png, "cut");
    }
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

void WriteBytes(png_structp png, png_bytep data, size_t count) {
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "memory");
    }
}

void FlushNothing(png_structp) {}

// What a PNG becomes: the DIB's depth and table, and the transformations that get libpng there.
struct DibLayout {
    int bitCount = 0;
    uint32_t tableEntries = 0;
    bool grey = false;
};

DibLayout ChooseLayout(png_structp png, int colorType, int bitDepth) {
    DibLayout layout;
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        // Grey samples only: a transparency chunk is left out, so rows stay one byte a pixel.
        if (bitDepth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        layout.bitCount = 8;
        layout.tableEntries = 256;
        layout.grey = true;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        if (bitDepth == 2) {
            png_set_packing(png); // no 2-bit DIBs: one index a byte
        }
        layout.bitCount = bitDepth == 2 ? 8 : bitDepth;
        layout.tableEntries = 1u << layout.bitCount;
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_bgr(png);
        layout.bitCount = 24;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        layout.bitCount = 32;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        layout.bitCount = 32;
        break;
    default:
        break;
    }
    return layout;
}

void WriteColorTable(png_structp png, png_infop info, const DibLayout& layout, BYTE* table) {
    std::memset(table, 0, size_t{layout.tableEntries} * 4);
    if (layout.grey) {
        for (uint32_t i = 0; i < 256; ++i) {
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<BYTE>(i);
        }
        return;
    }
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == 0 || palette == nullptr) {
        return;
    }
    for (int i = 0; i < count && static_cast<uint32_t>(i) < layout.tableEntries; ++i) {
        table[4 * i] = palette[i].blue;
        table[4 * i + 1] = palette[i].green;
        table[4 * i + 2] = palette[i].red;
    }
}

// What libpng may allocate for one file: nothing from a chunk the DIB does not use (the PNG's
// ancillary chunks other than transparency are skipped unread, not buffered), and no chunk or
// row buffer larger than the file could fill.
void LimitReading(png_structp png, size_t size) {
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_set_chunk_malloc_max(png, std::min(size, kMaxChunkBytes)); // never 0: that is no limit
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

// Whether the compressed bytes of a file of this size can hold the filtered rows its header
// declares (one filter byte and the packed samples per row; interlaced files need more).
bool FitsInFile(png_structp png, png_infop info, png_uint_32 height, size_t size) {
    const uint64_t filtered = (uint64_t{png_get_rowbytes(png, info)} + 1) * height;
    return filtered / kMaxInflation <= size;
}

struct ReadState {
    HGLOBAL block = nullptr;
    BYTE* locked = nullptr;
    std::unique_ptr<png_bytep[]> rows;
    HRESULT failure = E_FAIL;
};

// The one function that calls libpng to read; its jump buffer ends every libpng error here.
HRESULT DecodePng(const BYTE* bytes, size_t size, HGLOBAL* out) {
    if (bytes == nullptr || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        return E_FAIL;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc, PngWarningProc);
    if (png == nullptr) {
        return E_FAIL;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return E_FAIL;
    }
    ReadSource source{bytes, size, 0};
    auto state = std::make_unique<ReadState>(); // on the heap: kept across the jump
    ReadState* s = state.get();
    if (setjmp(png_jmpbuf(png))) {
        if (s->locked != nullptr) {
            GlobalUnlock(s->block);
        }
        if (s->block != nullptr) {
            GlobalFree(s->block);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return s->failure;
    }
    png_set_read_fn(png, &source, ReadBytes);
    LimitReading(png, size);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!FitsInFile(png, info, height, size)) {
        png_error(png, "cut");
    }
    const DibLayout layout = ChooseLayout(png, colorType, bitDepth);
    if (layout.bitCount == 0) {
        png_error(png, "type");
    }
    if (interlace != PNG_INTERLACE_NONE) {
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);
    // The rows libpng will deliver must be exactly what the DIB's bit count describes.
    const uint64_t rowBytes = (uint64_t{width} * layout.bitCount + 7) / 8;
    if (png_get_rowbytes(png, info) != rowBytes || width == 0 || height == 0 || width > INT32_MAX ||
        height > INT32_MAX) {
        png_error(png, "rows");
    }
    const uint64_t stride = ((uint64_t{width} * layout.bitCount + 31) / 32) * 4;
    const uint64_t table = uint64_t{layout.tableEntries} * 4;
    const uint64_t image = stride * height;
    if (image > kMaxBlock || sizeof(BITMAPINFOHEADER) + table + image > kMaxBlock) {
        s->failure = E_OUTOFMEMORY;
        png_error(png, "size");
    }
    s->block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(40 + table + image));
    s->rows.reset(new (std::nothrow) png_bytep[height]);
    if (s->block == nullptr || !s->rows) {
        s->failure = E_OUTOFMEMORY;
        png_error(png, "memory");
    }
    s->locked = static_cast<BYTE*>(GlobalLock(s->block));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(layout.bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(image);
    h.biClrUsed = layout.grey ? 0 : layout.tableEntries;
    std::memcpy(s->locked, &h, sizeof(h));
    BYTE* pixels = s->locked + sizeof(h) + table;
    for (png_uint_32 i = 0; i < height; ++i) {
        s->rows[i] = pixels + (height - 1 - i) * stride; // bottom-up
    }
    png_read_image(png, s->rows.get());
    WriteColorTable(png, info, layout, s->locked + sizeof(h));
    png_read_end(png, nullptr);
    GlobalUnlock(s->block);
    png_destroy_read_struct(&png, &info, nullptr);
    *out = s->block;
    return S_OK;
}

// What the writer accepts: uncompressed bottom-up DIBs of 1, 4, 8 or 24 bits.
bool Writable(const BITMAPINFOHEADER& h) {
    const bool depth =
        h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24;
    const uint32_t limit = h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
    return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biCompression == BI_RGB && h.biWidth > 0 &&
           h.biHeight > 0 && depth && (h.biBitCount > 8 ? h.biClrUsed == 0 : h.biClrUsed <= limit);
}

// The one function that calls libpng to write.
HRESULT EncodePng(const BITMAPINFOHEADER* dib, std::vector<BYTE>* out) {
    const BITMAPINFOHEADER& h = *dib;
    if (!Writable(h)) {
        return E_FAIL;
    }
    const uint64_t stride =
        ((uint64_t{static_cast<uint32_t>(h.biWidth)} * h.biBitCount + 31) / 32) * 4;
    if (stride * static_cast<uint64_t>(h.biHeight) > kMaxBlock) {
        return E_OUTOFMEMORY;
    }
    std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[stride]);
    if (!row) {
        return E_OUTOFMEMORY;
    }
    const BYTE* rows = GetDibBits(dib);
    const auto* colors =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib) + h.biSize);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc, PngWarningProc);
    if (png == nullptr) {
        return E_FAIL;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return E_FAIL;
    }
    png_colorp volatile palette = nullptr; // read again after a jump
    if (setjmp(png_jmpbuf(png))) {
        png_free(png, palette);
        png_destroy_write_struct(&png, &info);
        return E_FAIL;
    }
    png_set_write_fn(png, out, WriteBytes, FlushNothing);
    const bool indexed = h.biBitCount <= 8;
    png_set_IHDR(png, info, static_cast<png_uint_32>(h.biWidth),
                 static_cast<png_uint_32>(h.biHeight), indexed ? h.biBitCount : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (indexed) {
        const int colorCount = GetDibColorCount(dib);
        palette = static_cast<png_colorp>(png_malloc(png, 256 * sizeof(png_color)));
        for (int i = 0; i < colorCount; ++i) {
            RGBQUAD q;
            std::memcpy(&q, colors + i, sizeof(q));
            palette[i] = png_color{q.rgbRed, q.rgbGreen, q.rgbBlue};
        }
        png_set_PLTE(png, info, palette, colorCount);
    }
    png_write_info(png, info);
    for (int32_t y = h.biHeight - 1; y >= 0; --y) {
        const BYTE* in = rows + static_cast<size_t>(y) * stride;
        if (indexed) {
            std::memcpy(row.get(), in, stride);
        } else {
            for (int32_t x = 0; x < h.biWidth; ++x) {
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        }
        png_bytep one = row.get();
        png_write_rows(png, &one, 1);
    }
    png_write_end(png, nullptr);
    png_free(png, palette);
    png_destroy_write_struct(&png, &info);
    return S_OK;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

} // namespace

void PngErrorProc(png_structp png, const char*) {
    png_longjmp(png, 1); // straight to the caller's jump buffer, with no message kept
}

void PngWarningProc(png_structp, const char*) {}

HRESULT SaveDibAsPngBytes(const BITMAPINFOHEADER* dib, std::vector<BYTE>* png) {
    if (dib == nullptr || png == nullptr) {
        return E_INVALIDARG;
    }
    png->clear();
    const HRESULT hr = EncodePng(dib, png);
    if (FAILED(hr)) {
        png->clear();
    }
    return hr;
}

HRESULT LoadPngBytesAsDib(const BYTE* png, size_t size, HGLOBAL* dib) {
    if (dib == nullptr) {
        return E_INVALIDARG;
    }
    HGLOBAL block = nullptr;
    const HRESULT hr = DecodePng(png, size, &block);
    if (SUCCEEDED(hr)) {
        *dib = block;
    }
    return hr;
}

HRESULT SaveDibAsPng(const BITMAPINFOHEADER* dib, LPCWSTR path, int32_t /*xDpi*/,
                     int32_t /*yDpi*/) {
    if (dib == nullptr) {
        return E_INVALIDARG;
    }
    File file(_wfopen(path, u"wb"));
    if (!file) {
        return E_FAIL;
    }
    std::vector<BYTE> bytes;
    HRESULT hr = E_OUTOFMEMORY;
    try {
        hr = SaveDibAsPngBytes(dib, &bytes);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        return hr;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return E_FAIL;
    }
    return std::fclose(file.release()) == 0 ? S_OK : E_FAIL;
}

HRESULT LoadPngAsDib(LPCWSTR path, HGLOBAL* dib) {
    if (dib == nullptr) {
        return E_INVALIDARG;
    }
    File file(_wfopen(path, u"rb"));
    if (!file) {
        return E_FAIL;
    }
    std::vector<BYTE> bytes;
    try {
        BYTE chunk[65536];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0) {
            if (bytes.size() + n > kMaxBlock) {
                return E_OUTOFMEMORY;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (std::ferror(file.get()) != 0 || bytes.empty()) {
        return E_FAIL;
    }
    return LoadPngBytesAsDib(bytes.data(), bytes.size(), dib);
}
