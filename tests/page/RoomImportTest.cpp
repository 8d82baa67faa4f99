// Room description import: rooms become polygons of a new author, and the copy of the file names
// the handle of every outline's element.
#include "OlderFormatFixtures.h"
#include "OpenSaveFixture.h"

#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace olderfixture;

namespace {

std::string Points(const CRedElement& e) {
    std::ostringstream out;
    for (size_t i = 0; i < e.Points.size(); ++i)
        out << (i ? " " : "") << e.Points[i].x << "," << e.Points[i].y;
    return out.str();
}

std::string Box(const CRedElement& e) {
    std::ostringstream out;
    out << e.Box[0].x << "," << e.Box[0].y << ";" << e.Box[1].x << "," << e.Box[1].y;
    return out.str();
}

std::string HandleLine(const CRedElement& e) {
    return "m_Handle=" + std::to_string(static_cast<int>(e.Handle)) + "\r\n\r\n";
}

// Two sections with several outlines each. Section 2 starts with outline 1 again, the number
// section 1 ended with: outline numbers count within their section.
const std::vector<RoomSection> kTwoSections = {
    {"[<R1>]",
     "Rum",
     {{2, {{100000, 200000}, {300000, 200000}, {300000, 400000}}},
      {1, {{500000, 500000}, {600000, 500000}, {600000, 600000}, {500000, 600000}}}}},
    {"[<R2>]",
     "Hyr",
     {{1, {{10000, 10000}, {20000, 10000}, {20000, 30000}}},
      {3, {{70000, 70000}, {80000, 75000}, {75000, 80000}}}}},
};

class RoomImportTest : public OpenSaveTest {
protected:
    // A page of 1000 x 800 units and no resolution, as the host reports it.
    std::unique_ptr<CRedFile> MakePage() {
        auto page = std::make_unique<CRedFile>(&state);
        page->m_MediaMaxX = 1000;
        page->m_MediaMaxY = 800;
        CopyFixedText(page->m_MarkupPath, u"hall.XCM");
        return page;
    }
    int Import(CRedFile& page, const std::string& text, const std::string& name = "rooms.INI") {
        Put(name, text);
        CRedIO io(&state);
        EXPECT_TRUE(io.OpenRead(Path(name).c_str()));
        const int answer = page.ImportRoomIni(Path(name).c_str(), &io);
        io.Close();
        return answer;
    }

    EngineState state;
};

} // namespace

TEST_F(RoomImportTest, OpeningAPageWithoutMarkupImportsTheRoomsBesideTheDrawing) {
    Put("hall.dwg.INI", RoomDescription(kTwoSections));
    Viewer viewer(u"Ann");
    ASSERT_EQ(viewer.Open(Path("hall.dwg")), S_OK);
    ASSERT_EQ(viewer.sink.names.size(), 1u);
    EXPECT_EQ(viewer.sink.names[0], u"");
    CRedFile* page = viewer.Page();
    // Later saves write the markup file the naming rules give.
    EXPECT_EQ(FixedTextView(page->m_MarkupPath), Path("hall.XCM"));
    EXPECT_EQ(page->RedlinesChanged, 1u);
    ASSERT_EQ(page->m_UserCount, 1);
    const CRedUser* user = viewer.Current();
    EXPECT_EQ(FixedTextView(user->m_Name), u"Ann");
    EXPECT_EQ(user->m_OwnFile, 1);
    ASSERT_EQ(user->GetElementCount(), 4);

    struct Expected {
        COLORREF color;
        int16_t alternative;
        const char* points;
        const char* box;
    };
    // size = 1000 (the larger media side): x' = x / 10000, y' = y / 10000.
    const Expected expected[] = {
        {0x00FF00, 4, "10,20 30,20 30,40", "10,20;30,40"},
        {0x00FF00, 4, "50,50 60,50 60,60 50,60", "50,50;60,60"},
        // "Hyr" is blue and keeps the hatched fill of the rooms before it
        {0xFF0000, 4, "1,1 2,1 2,3", "1,1;2,3"},
        {0xFF0000, 4, "7,7 8,7.5 7.5,8", "7,7;8,8"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CRedElement& e = *user->GetElement(i);
        EXPECT_EQ(e.Type, ELEMENT_POLYLINE);
        EXPECT_EQ(e.SubType, POLYLINE_CLICKED);
        EXPECT_EQ(e.Color, expected[i].color);
        EXPECT_EQ(e.LineColor, expected[i].color);
        EXPECT_EQ(e.Alternative, expected[i].alternative);
        EXPECT_EQ(e.Marker, 0u);
        EXPECT_EQ(Points(e), expected[i].points);
        EXPECT_EQ(Box(e), expected[i].box);
    }

    // The copy: every line with CR LF (no CR CR LF), empty lines inside sections left out, and
    // each outline's handle line right after its last point.
    const CRedElement* e[4];
    for (int i = 0; i < 4; ++i)
        e[i] = user->GetElement(i);
    const std::string copy =
        "; rooms\r\n"
        "[<R1>]\r\nType=Rum;\r\nm_Attr=1\r\n"
        "Poly_2=100000;200000\r\nPoly_2=300000;200000\r\nPoly_2=300000;400000\r\n" +
        HandleLine(*e[0]) +
        "Poly_1=500000;500000\r\nPoly_1=600000;500000\r\n"
        "Poly_1=600000;600000\r\nPoly_1=500000;600000\r\n" +
        HandleLine(*e[1]) +
        "[<R2>]\r\nType=Hyr;\r\nm_Attr=1\r\n"
        "Poly_1=10000;10000\r\nPoly_1=20000;10000\r\nPoly_1=20000;30000\r\n" +
        HandleLine(*e[2]) + "Poly_3=70000;70000\r\nPoly_3=80000;75000\r\nPoly_3=75000;80000\r\n" +
        HandleLine(*e[3]);
    EXPECT_EQ(Bytes("hall.dwg.INI.new"), copy);

    // The rooms are saved as the author's markup.
    EXPECT_EQ(viewer.red->SaveFile(), S_OK);
    EXPECT_EQ(Stored("hall.XCM"), "Ann:4");
}

TEST_F(RoomImportTest, KeptDescriptionIsWhatTheGeneratorMakes) {
    // VELLMARK_WRITE_FIXTURES=1 writes it again, with the fuzz target's seed.
    const std::filesystem::path data(VELLMARK_TEST_DATA);
    const std::filesystem::path files[] = {data / "rooms" / "two-sections.INI",
                                           data / ".." / ".." / "fuzz" / "corpus" / "roomini" /
                                               "two-sections.INI"};
    const std::string text = RoomDescription(kTwoSections);
    for (const auto& path : files) {
        if (std::getenv("VELLMARK_WRITE_FIXTURES") != nullptr) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << path;
    }
}

TEST_F(RoomImportTest, ResolutionScalesThePoints) {
    auto page = MakePage();
    page->m_LpiX = 300;
    ASSERT_EQ(Import(*page, "[<R1>]\nPoly_1=254000;508000\n"), 1);
    const CRedElement& e = *page->GetCurrentUser()->GetElement(0);
    EXPECT_EQ(Points(e), "300,600");
    // Without a Type line the file's starting look: red, closed outline.
    EXPECT_EQ(e.Color, 0x0000FFu);
    EXPECT_EQ(e.Alternative, POLYLINE_FILL_CLOSED);
}

TEST_F(RoomImportTest, UpperBoundsOfNegativeOutlinesAndExtents) {
    auto page = MakePage();
    page->m_MediaMinX = 5;
    page->m_MediaMinY = 3;
    page->m_MediaMaxX = 1005;
    page->m_MediaMaxY = 803;
    ASSERT_EQ(Import(*page, "[<R1>]\nPoly_1=-300000;-400000\nPoly_1=-100000;-250000\n"), 1);
    const CRedElement& e = *page->GetCurrentUser()->GetElement(0);
    // x' = x / 10000 + 5, y' = y / 10000 - 3: both corners lie below 0.
    EXPECT_EQ(Points(e), "-25,-43 -5,-28");
    EXPECT_EQ(Box(e), "-25,-43;-5,-28");
    EXPECT_EQ(e.Extents[0].x, -20);
    EXPECT_EQ(e.Extents[0].y, -46);
    EXPECT_EQ(e.Extents[1].x, 0);
    EXPECT_EQ(e.Extents[1].y, -31);
}

TEST_F(RoomImportTest, LongLinesAndLargeOutlinesAreTakenWhole) {
    std::string text = "; " + std::string(400, 'x') +
                       "\r\n[<R1>]\r\nm_Attr=" + std::string(300, 'a') + "\r\nType=Byg" +
                       std::string(200, ' ') + "\r\n";
    for (int i = 0; i < 250; ++i)
        text += "Poly_7=" + std::to_string(i * 10000) + ";" + std::to_string(i * 10000) + "\r\n";
    auto page = MakePage();
    ASSERT_EQ(Import(*page, text), 1);
    const CRedUser* user = page->GetCurrentUser();
    ASSERT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->GetElement(0)->Points.size(), 250u);
    EXPECT_EQ(user->GetElement(0)->PointCount, 250u);
    EXPECT_EQ(user->GetElement(0)->Color, 0x00FF00u);
    EXPECT_EQ(Box(*user->GetElement(0)), "0,0;249,249");
    const std::string copy = Bytes("rooms.INI.new");
    EXPECT_EQ(copy.substr(0, 405), "; " + std::string(400, 'x') + "\r\n[");
    EXPECT_EQ(copy.find("\r\r"), std::string::npos);
}

TEST_F(RoomImportTest, SectionsThatFollowWithoutAGapAreOnlyCopied) {
    auto page = MakePage();
    const std::string text = "[<R1>]\nType=Rum\nPoly_1=0;0\nPoly_1=10000;0\n[<R2>]\n"
                             "Poly_1=50000;50000\nPoly_1=60000;50000\n";
    ASSERT_EQ(Import(*page, text), 1);
    const CRedUser* user = page->GetCurrentUser();
    ASSERT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(Points(*user->GetElement(0)), "0,0 1,0");
    EXPECT_EQ(Bytes("rooms.INI.new"), "[<R1>]\r\nType=Rum\r\nPoly_1=0;0\r\nPoly_1=10000;0\r\n" +
                                          HandleLine(*user->GetElement(0)) +
                                          "[<R2>]\r\nPoly_1=50000;50000\r\nPoly_1=60000;50000\r\n");
}

TEST_F(RoomImportTest, WithoutItsCopyTheImportStillTakesTheRooms) {
    auto page = MakePage();
    Put("rooms.INI", "[<R1>]\nPoly_1=0;0\nPoly_1=10000;0\n");
    CRedIO io(&state);
    ASSERT_TRUE(io.OpenRead(Path("rooms.INI").c_str()));
    const std::u16string nowhere = Path("no-such-folder/rooms.INI");
    EXPECT_EQ(page->ImportRoomIni(nowhere.c_str(), &io), 1);
    io.Close();
    EXPECT_EQ(page->GetCurrentUser()->GetElementCount(), 1);
    EXPECT_FALSE(Exists("no-such-folder"));
}

TEST_F(RoomImportTest, APageFullOfAuthorsTakesNoRoomsButIsMarkedChanged) {
    auto page = MakePage();
    while (page->AddUser(u"x")) {
    }
    ASSERT_EQ(page->m_UserCount, CRedFile::kMaxUsers);
    EXPECT_EQ(Import(*page, "[<R1>]\nPoly_1=0;0\n"), 1);
    EXPECT_EQ(page->RedlinesChanged, 1u);
    EXPECT_FALSE(Exists("rooms.INI.new"));
}
