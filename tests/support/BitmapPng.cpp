#include "support/BitmapPng.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<png_byte> rows; // 3 bytes a pixel, top row first
};

// Reads the bitmap through GetDIBits as 32-bit top-down rows and keeps red, green and blue.
bool ReadRgb(HBITMAP bitmap, Rgb& out) {
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return false;
    const int w = info.bmWidth;
    const int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = w;
    request.bmiHeader.biHeight = -h;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> bgrx(size_t(w) * size_t(h) * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, UINT(h), bgrx.data(), &request, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines != h)
        return false;
    out.width = w;
    out.height = h;
    out.rows.resize(size_t(w) * size_t(h) * 3);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
        out.rows[i * 3 + 0] = bgrx[i * 4 + 2];
        out.rows[i * 3 + 1] = bgrx[i * 4 + 1];
        out.rows[i * 3 + 2] = bgrx[i * 4 + 0];
    }
    return true;
}

// The one libpng call sequence, with its error jump kept inside this function.
bool EncodePng(FILE* file, const Rgb& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop pngInfo = png_create_info_struct(png);
    if (pngInfo == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] =
            const_cast<png_bytep>(image.rows.data() + size_t(y) * size_t(image.width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pngInfo);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, pngInfo, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, pngInfo, rows.data());
    png_write_png(png, pngInfo, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &pngInfo);
    return true;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

std::string SafeName(std::string name) {
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            c = '_';
    return name;
}

} // namespace

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path) {
    Rgb image;
    if (!ReadRgb(bitmap, image))
        return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const bool written = EncodePng(file.get(), image);
    file.reset();
    if (!written)
        std::remove(path.c_str());
    return written;
}

std::string TestPngPath(const std::string& name) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec);
    folder = ec ? std::filesystem::current_path() / "png" : folder.parent_path() / "png";
    std::filesystem::create_directories(folder, ec);
    return (folder / (SafeName(name) + ".png")).string();
}

void SaveBitmapPngOnFailure(HBITMAP bitmap, const std::string& suffix) {
    if (!::testing::Test::HasFailure())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : std::string("bitmap");
    if (!suffix.empty())
        name += "-" + suffix;
    const std::string path = TestPngPath(name);
    if (WriteBitmapPng(bitmap, path))
        std::printf("drawing written to %s\n", path.c_str());
}
