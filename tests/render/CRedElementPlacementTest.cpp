// Symbols and stamps fitted into their square, on a page shown upright and turned.
#include "element/CRedElement.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "shared/EngineState.h"
#include "support/FakeElementPage.h"

#include <gtest/gtest.h>

namespace {

// A page shown turned by a quarter: device x is stored y and device y stored x.
class TurnedPage : public FakeElementPage {
public:
    void FileToDevice(Point3D& p) override { std::swap(p.x, p.y); }
    void DeviceToFile(Point3D& p) override { std::swap(p.x, p.y); }
};

// A metafile whose bounds reach 200 by 100.
HENHMETAFILE Metafile200By100() {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SelectObject(meta, GetStockObject(NULL_PEN));
    Rectangle(meta, 0, 0, 202, 102);
    return CloseEnhMetaFile(meta);
}

std::string BoxText(const CRedElement& e) {
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    return n(e.Box[0].x) + "," + n(e.Box[0].y) + " " + n(e.Box[1].x) + "," + n(e.Box[1].y);
}

TEST(CRedElementPlacementTest, SymbolsKeepTheirProportionsOnUprightAndTurnedViews) {
    EngineState state;
    HENHMETAFILE emf = Metafile200By100();
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    ASSERT_EQ(header.rclBounds.right, 200);
    ASSERT_EQ(header.rclBounds.bottom, 100);

    FakeElementPage upright;
    CRedElement symbol(nullptr, &state, &upright);
    ASSERT_EQ(symbol.SetSymbol(10, 10, 50, emf), 1);
    EXPECT_EQ(symbol.AxesSwapped(), 0);
    EXPECT_EQ(symbol.Type, ELEMENT_PICTURE);
    EXPECT_EQ(symbol.SubType, PICTURE_SYMBOL);
    EXPECT_EQ(BoxText(symbol), "10,10 60,35");
    EXPECT_EQ(symbol.DataSize, symbol.Attached().Data.size());

    TurnedPage turned;
    CRedElement stamp(nullptr, &state, &turned);
    ASSERT_EQ(stamp.SetStamp(10, 10, 50, emf), 1);
    EXPECT_EQ(stamp.AxesSwapped(), 1);
    EXPECT_EQ(stamp.SubType, PICTURE_STAMP);
    // Device (10, 10) to (35, 60), stored with the axes exchanged.
    EXPECT_EQ(BoxText(stamp), "10,10 60,35");
    Point3D corner = stamp.Box[1];
    turned.FileToDevice(corner);
    EXPECT_EQ(corner.x, 35.0);
    EXPECT_EQ(corner.y, 60.0);

    CRedElement none(nullptr, &state, &upright);
    EXPECT_EQ(none.SetSymbol(0, 0, 50, nullptr), 0);
    EXPECT_EQ(none.SetPicture(0, 0, 50, 50, emf, 0), 0);
    EXPECT_TRUE(none.Attached().Data.empty());
    DeleteEnhMetaFile(emf);
}

} // namespace
