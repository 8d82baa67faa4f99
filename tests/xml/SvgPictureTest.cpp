// SVG pictures: fitted sizes, transparency, bad text, and no reach into other files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/Files.h"
#include "platform/sys/GlobalMemory.h"
#include "xml/PngPicture.h"
#include "xml/SvgPicture.h"

namespace {

std::string Drawing(const std::string& w, const std::string& h, const std::string& body = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='" +
           w + "' height='" + h + "'>" + body + "</svg>";
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<BYTE> dib;
    // The alpha of pixel (x, y) from the top.
    int Alpha(int x, int y) const {
        const size_t row = static_cast<size_t>(height - 1 - y) * width * 4;
        return dib[40 + row + static_cast<size_t>(x) * 4 + 3];
    }
    int Red(int x, int y) const {
        const size_t row = static_cast<size_t>(height - 1 - y) * width * 4;
        return dib[40 + row + static_cast<size_t>(x) * 4 + 2];
    }
};

Picture Convert(const std::string& text, int size = 1000) {
    Picture p;
    std::vector<uint8_t> png;
    EXPECT_EQ(ConvertSvgToPngBytes(text.c_str(), size, &png), 1) << text;
    HGLOBAL dib = nullptr;
    if (LoadPngBytesAsDib(png.data(), png.size(), &dib) != S_OK) {
        ADD_FAILURE() << "no PNG";
        return p;
    }
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    p.dib.assign(bytes, bytes + GlobalSize(dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, bytes, sizeof(h));
    p.width = h.biWidth;
    p.height = h.biHeight;
    EXPECT_EQ(h.biBitCount, 32);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return p;
}

TEST(SvgPictureTest, DrawingsAreFittedIntoTheSquare) {
    struct Case {
        const char* w;
        const char* h;
        int ew, eh;
    };
    const Case cases[] = {{"200", "100", 1000, 500},
                          {"300", "300", 1000, 1000},
                          {"3", "7", 428, 1000},
                          {"1920", "1080", 1000, 562},
                          {"0.5", "0.25", 1000, 500}};
    for (const Case& c : cases) {
        const Picture p = Convert(Drawing(c.w, c.h));
        EXPECT_EQ(p.width, c.ew) << c.w << " by " << c.h;
        EXPECT_EQ(p.height, c.eh) << c.w << " by " << c.h;
    }
    // No intrinsic size: the whole square.
    const Picture square =
        Convert("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 20'></svg>", 100);
    EXPECT_EQ(square.width, 100);
    EXPECT_EQ(square.height, 100);
}

TEST(SvgPictureTest, UnpaintedAreasStayTransparent) {
    const Picture p =
        Convert(Drawing("200", "100", "<rect x='0' y='0' width='100' height='100' fill='red'/>"));
    EXPECT_EQ(p.Alpha(100, 250), 255);
    EXPECT_EQ(p.Red(100, 250), 255);
    EXPECT_EQ(p.Alpha(900, 250), 0);
}

std::string TempName(const char* name) {
    char folder[260];
    GetTempPathA(260, folder);
    return std::string(folder) + name;
}

TEST(SvgPictureTest, TextThatIsNotSvgGivesNothingAndWritesNoFile) {
    const std::string path = TempName("vm-svg-test-bad.png");
    std::remove(path.c_str());
    for (const char* bad : {"", "not svg at all", "<svg xmlns='http://www.w3.org/2000/svg'",
                            "<html><body/></html>"}) {
        EXPECT_EQ(ConvertSvgToPng(bad, path.c_str(), 1000), 0) << bad;
        EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr) << bad;
    }
    EXPECT_EQ(ConvertSvgToPng(nullptr, path.c_str(), 1000), 0);
    const std::string good = Drawing("20", "10");
    ASSERT_EQ(ConvertSvgToPng(good.c_str(), path.c_str(), 100), 1);
    std::u16string wide(path.begin(), path.end());
    HGLOBAL dib = nullptr;
    ASSERT_EQ(LoadPngAsDib(wide.c_str(), &dib), S_OK);
    GlobalFree(dib);
    std::remove(path.c_str());
}

TEST(SvgPictureTest, OtherFilesAreNotLoaded) {
    // A red picture in a file, referenced by the SVG: it must not show.
    const std::string red = TempName("vm-svg-test-red.svg");
    {
        FILE* f = std::fopen(red.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string text = Drawing("10", "10", "<rect width='10' height='10' fill='red'/>");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (const std::string& href : {"file://" + red, red, std::string("vm-svg-test-red.svg")}) {
        const Picture p = Convert(Drawing("10", "10",
                                          "<image x='0' y='0' width='10' height='10' "
                                          "xlink:href='" +
                                              href + "'/>"),
                                  10);
        EXPECT_EQ(p.Alpha(5, 5), 0) << href;
    }
    std::remove(red.c_str());
}

} // namespace
