// Export of an element into the host vector block: the entity the drawer opens with its named
// properties, colours, raster operation and width, and the figures of the primitives, as the
// recording fake host receives them.
#include "render/CHostBlockWriter.h"
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exports one shape of a test page into a recording fake host and compares the calls the host
// logged, text for text. The base fixture owns both hosts and page; DrawExportPrimitiveTest builds
// on it, attaches a host by hand and calls the drawing primitives directly, so its logs hold no
// entity calls. A logged call that begins with D: came in through the double interface, one
// without it through the integer interface. An exported element keeps a reference to its host, so
// the hosts have to outlive the page.
class DrawExportTest : public ::testing::Test {
protected:
    DrawExportTest() {
        t.page->m_ExtentY = 1000; // media height: exported y is 1000 - y
        // Noon on 2 January 2024 is day 45293 and a half as an automation date, which is why the
        // logs show r8:45293.5.
        e.Created = SYSTEMTIME{2024, 1, 2, 2, 12, 0, 0, 0};
        CopyFixedText(e.CreatedBy, u"Ann");
        e.Color = RGB(10, 20, 30);
    }

    // Hosts outlive the page: elements hold them until their next export or their end.
    FakeVBlock& Host(FakeVBlock::Answers answers = FakeVBlock::Answers::Integer) {
        hosts.push_back(std::make_unique<FakeVBlock>(answers));
        return *hosts.back();
    }

    // Members are destroyed in reverse order, so the page and its elements go first and can still
    // release their hosts. With these two lines swapped, elements would release hosts that are
    // already gone.
    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
    // A shape of a SubType without an outline: its export is the entity alone.
    CRedElement& e = t.NewElement(ELEMENT_SHAPE, 5);
};

TEST_F(DrawExportTest, FirstElementOfAPageSendsCreatedAndUserOnly) {
    ASSERT_EQ(e.Handle, 0x10000000u);
    FakeVBlock& host = Host(FakeVBlock::Answers::Integer);
    EXPECT_TRUE(e.ExportTo(host.Unknown()));
    EXPECT_EQ(host.Log(), "BeginEntity 0x10000000\n"
                          "SetEntityProperty \"10000000_Created\" r8:45293.5 2\n"
                          "SetEntityProperty \"10000000_User\" \"Ann\" 2\n"
                          "SetLineColor 10,20,30\n"
                          "SetFillColor 10,20,30\n"
                          "SetRasterOp 13\n"
                          "SetLineWidth 1\n"
                          "EndEntity\n");
    // ExportMode has to be back at 0, or the element's next screen draw would still count as an
    // export.
    EXPECT_EQ(e.Work().ExportMode, 0u);
}

// Against the integer log, User and Created change places, and Modified comes only after the
// raster operation. The width 2.5 arrives uncut, and with Marker set the raster operation is 9
// instead of 13.
TEST_F(DrawExportTest, DoubleInterfaceSendsUserFirstAndEveryPropertyThatIsThere) {
    e.Handle = 0xABC;
    CopyFixedText(e.EditExtra().EntityName, u"Door");
    ASSERT_EQ(e.SetCustomData(u"k=v"), S_OK);
    e.EditExtra().Modified = SYSTEMTIME{2024, 1, 3, 3, 0, 0, 0, 0};
    e.Marker = 1;
    e.Width = 2.5;
    FakeVBlock& host = Host(FakeVBlock::Answers::Double);
    EXPECT_TRUE(e.ExportTo(host.Unknown()));
    EXPECT_EQ(host.Log(), "D:BeginEntity 0xABC\n"
                          "D:SetEntityProperty \"abc_User\" \"Ann\" 2\n"
                          "D:SetEntityProperty \"abc_Created\" r8:45293.5 2\n"
                          "D:SetEntityProperty \"abc_Name\" \"Door\" 2\n"
                          "D:SetEntityProperty \"abc_Custom\" \"k=v\" 2\n"
                          "D:SetLineColor 10,20,30\n"
                          "D:SetFillColor 10,20,30\n"
                          "D:SetRasterOp 9\n"
                          "D:SetEntityProperty \"abc_Modified\" r8:45294 2\n"
                          "D:SetLineWidth 2.5\n"
                          "D:EndEntity\n");
}

TEST_F(DrawExportTest, IntegerInterfaceIsPreferredAndCutsTheWidth) {
    e.Width = 2.9;
    ASSERT_EQ(e.SetCustomData(u""), S_OK); // present, though empty
    FakeVBlock& host = Host(FakeVBlock::Answers::Both);
    EXPECT_TRUE(e.ExportTo(host.Unknown()));
    const std::vector<std::string>& calls = host.Calls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0], "BeginEntity 0x10000000");
    EXPECT_EQ(calls[3], "SetEntityProperty \"10000000_Custom\" \"\" 2");
    EXPECT_EQ(calls[7], "SetLineWidth 2");
}

TEST_F(DrawExportTest, DrawingColourOfMonochromeAndFreehandElements) {
    t.state->m_Monochrome = 1;
    t.state->m_MonoColor = RGB(1, 2, 3);
    FakeVBlock& host = Host();
    e.ExportTo(host.Unknown());
    EXPECT_EQ(host.Calls()[3], "SetLineColor 1,2,3");
    host.Clear();
    // Monochrome is still on, so this also shows that a freehand element takes the page's back
    // colour ahead of m_MonoColor.
    t.page->m_BackColor = RGB(200, 210, 220);
    CRedElement& stroke = t.NewElement(ELEMENT_FREEHAND);
    stroke.ExportTo(host.Unknown());
    EXPECT_EQ(host.Calls()[3], "SetLineColor 200,210,220");
}

// A host that answers neither interface is refused: the element is not drawn for it and no
// entity is closed that was never opened.
TEST_F(DrawExportTest, HostWithoutAVectorBlockIsRefused) {
    FakeVBlock& host = Host(FakeVBlock::Answers::Neither);
    EXPECT_FALSE(e.ExportTo(host.Unknown()));
    EXPECT_TRUE(host.Calls().empty());
    // The refusal must not leave a reference behind, since the element keeps no pointer through
    // which it could release it.
    EXPECT_EQ(host.References(), 0u);
    EXPECT_EQ(e.Work().VBlock, nullptr);
    EXPECT_EQ(e.Work().VBlockD, nullptr);
    EXPECT_EQ(e.Work().ExportMode, 0u);
    EXPECT_FALSE(e.ExportTo(nullptr));
}

TEST_F(DrawExportTest, ElementNotShownOpensAndClosesNoEntity) {
    FakeVBlock& host = Host();
    e.Hidden = 1;
    // Not being shown is no failure: the export returns true with nothing sent, unlike a refused
    // host.
    EXPECT_TRUE(e.ExportTo(host.Unknown()));
    EXPECT_TRUE(host.Calls().empty());
    e.Hidden = 0;
    CopyFixedText(e.View, u"Elsewhere");
    EXPECT_TRUE(e.ExportTo(host.Unknown()));
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(DrawExportTest, ExportIgnoresTheViewAndKeepsTheHostUntilTheNext) {
    t.page->m_CullToView = 1;
    t.page->m_ViewMin = {0, 0, 0};
    t.page->m_ViewMax = {10, 10, 0};
    // These extents lie wholly outside the view of 0 to 10, so a screen draw would be culled.
    e.Extents[0] = {100, 100, 0};
    e.Extents[1] = {200, 200, 0};
    FakeVBlock& first = Host();
    e.ExportTo(first.Unknown());
    EXPECT_FALSE(first.Calls().empty());
    EXPECT_EQ(first.References(), 1u);
    FakeVBlock& second = Host(FakeVBlock::Answers::Double);
    e.ExportTo(second.Unknown());
    EXPECT_EQ(first.References(), 0u);
    EXPECT_EQ(second.References(), 1u);
    // Index 0 is e, the fixture's first element. Its removal ends it, so e must not be touched
    // after this line.
    t.author->RemoveElement(0, FALSE);
    EXPECT_EQ(second.References(), 0u);
}

// The primitives during an export: figures go to the host with y turned upward, nothing to
// the device context.
class DrawExportPrimitiveTest : public DrawExportTest {
protected:
    void Attach(FakeVBlock& host) {
        // A failed ASSERT in a helper leaves only the helper: ExportMode then stays 0 and the test
        // itself runs on.
        ASSERT_TRUE(
            CHostBlockWriter::Attach(host.Unknown(), &e.EditWork().VBlock, &e.EditWork().VBlockD));
        e.EditWork().ExportMode = 1;
    }
    void TearDown() override {
        e.EditWork().ExportMode = 0;
        e.ReleaseHostBlock();
    }
    CRedDib dib{40, 40, 24};
};

TEST_F(DrawExportPrimitiveTest, LineAndBoxInWholeNumbers) {
    FakeVBlock& host = Host();
    Attach(host);
    const COLORREF before = GetPixel(dib.m_hMemDC, 15, 15);
    // The y value is turned before it is cut: 1000 - 20.2 = 979.8 gives 979, where cutting first
    // would give 980.
    e.DrawLine(dib.m_hMemDC, 0, RGB(1, 2, 3), 2.9, {10.9, 20.2, 0}, {30.7, 40, 0}, 1);
    const Point3D box[2] = {{10, 10, 0}, {20.5, 30, 0}};
    e.DrawBox(dib.m_hMemDC, FILL_SOLID, 0, RGB(4, 5, 6), RGB(7, 8, 9), 1.0, box);
    e.DrawBox(dib.m_hMemDC, FILL_OPEN, 0, RGB(4, 5, 6), RGB(7, 8, 9), 1.0, box);
    e.DrawCircle(dib.m_hMemDC, FILL_COLOR, 1, RGB(4, 5, 6), RGB(7, 8, 9), 3.0, 15, 15, 7.9);
    // A negative radius passes through unchanged, and a hatch fill reaches the host as a bare
    // outline.
    e.DrawCircle(dib.m_hMemDC, FILL_HATCH, 0, 0, 0, 1.0, 15, 15, -5);
    EXPECT_EQ(host.Log(), "SetLineWidth 2\n"
                          "SetLineColor 1,2,3\n"
                          "Line 10 979 30 960\n"
                          "SetLineWidth 1\n"
                          "Rectangle 10 990 20 970 filled\n"
                          "SetLineWidth 1\n"
                          "Rectangle 10 990 20 970 outline\n"
                          "Circle 15 985 7 filled\n"
                          "Circle 15 985 -5 outline\n");
    // The point (15, 15) lies inside the boxes and is the centre of both circles, so a filled
    // figure drawn on the device context would show there.
    EXPECT_EQ(GetPixel(dib.m_hMemDC, 15, 15), before);
}

TEST_F(DrawExportPrimitiveTest, ColourFilledBoxIsAFillInHostColoursThenTheOutline) {
    FakeVBlock& host = Host(FakeVBlock::Answers::Double);
    Attach(host);
    const Point3D box[2] = {{10.25, 10.5, 0}, {20.75, 30.25, 0}};
    // A null device context is enough here. The colour 7,8,9 never reaches the host: the fill runs
    // after both colours are reset, then 4,5,6 is set for the outline.
    e.DrawBox(nullptr, FILL_COLOR, 0, RGB(4, 5, 6), RGB(7, 8, 9), 1.5, box);
    EXPECT_EQ(host.Log(), "D:SetLineWidth 1.5\n"
                          "D:ResetLineColor\n"
                          "D:ResetFillColor\n"
                          "D:Rectangle 10.25 989.5 20.75 969.75 filled\n"
                          "D:SetLineColor 4,5,6\n"
                          "D:SetFillColor 4,5,6\n"
                          "D:Rectangle 10.25 989.5 20.75 969.75 outline\n");
}

TEST_F(DrawExportPrimitiveTest, GripsGoToTheHostAsBoxesAndLines) {
    FakeVBlock& host = Host();
    Attach(host);
    t.state->m_SysColorFace = RGB(192, 192, 192);
    // The box spans x 96 to 105 and y 46 to 55, four units before the point and five after it;
    // turned upward, y becomes 954 and 945.
    e.DrawGrip(dib.m_hMemDC, {100, 50, 0});
    EXPECT_EQ(host.Log(), "SetLineWidth 1\n"
                          "Rectangle 96 954 105 945 filled\n");
}

} // namespace
