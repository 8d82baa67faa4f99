#include "HostImage.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by a long jump back into the function that set it up; nothing in that
// function may need a destructor between setjmp and the jump.
bool WriteRows(std::FILE* file, png_uint_32 width, png_uint_32 height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

HostImage::HostImage(LONG width, LONG height) : m_Width(width), m_Height(height) {
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_Dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    m_Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_Dc == nullptr || m_Bitmap == nullptr || bits == nullptr)
        return;
    m_Old = SelectObject(m_Dc, m_Bitmap);
    m_Bits = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        m_Bits[i] = 0xFFFFFF;
}

HostImage::~HostImage() {
    if (m_Dc != nullptr && m_Old != nullptr)
        SelectObject(m_Dc, m_Old);
    if (m_Bitmap != nullptr)
        DeleteObject(m_Bitmap);
    if (m_Dc != nullptr)
        DeleteDC(m_Dc);
}

LONG HostImage::DcValue() const {
    return static_cast<LONG>(HandleValue(m_Dc));
}

bool HostImage::WritePng(const std::string& path) const {
    if (!IsValid())
        return false;
    const size_t w = size_t(m_Width);
    std::vector<png_byte> rgb(w * size_t(m_Height) * 3);
    std::vector<png_bytep> rows(static_cast<size_t>(m_Height));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = rgb.data() + y * w * 3;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t pixel = m_Bits[y * w + x]; // blue in the low byte
            rows[y][3 * x] = png_byte(pixel >> 16);
            rows[y][3 * x + 1] = png_byte(pixel >> 8);
            rows[y][3 * x + 2] = png_byte(pixel);
        }
    }
    // Written beside the target and renamed over it, so a failed write leaves the old picture.
    const std::string temporary = path + ".part";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (!file)
        return false;
    const bool written =
        WriteRows(file.get(), png_uint_32(m_Width), png_uint_32(m_Height), rows.data());
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
