// Whole binary markup files: pages written and read back, the version gates, the trailer
// variants, the chosen set, and damaged files.
#include "BinaryTestSupport.h"

#include "platform/sys/Files.h"
#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace binarytest;

namespace {

class BinaryFileTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedFile> MakePage() {
        auto page = std::make_unique<CRedFile>(&state);
        page->m_DirectionX = 1;
        page->m_DirectionY = 1;
        return page;
    }

    // A small page: two authors with a few elements of each kind, views, settings and layers.
    std::unique_ptr<CRedFile> MakeSamplePage() {
        auto page = MakePage();
        page->m_MediaMaxX = 800;
        page->m_MediaMaxY = 600;
        const char16_t* names[] = {u"Ann", u"Bob"};
        for (const char16_t* name : names) {
            page->AddUser(name);
            CRedUser* user = page->GetCurrentUser();
            user->m_TimeStamp = {2023, 3, 0, 4, 5, 6, 7, 0};
            for (int i = 0; i < 3; ++i) {
                CRedElement* e = nullptr;
                user->NewElement(&e);
                e->Created = {2023, 3, 0, 4, 5, 6, 7, 0};
                e->Type = static_cast<int16_t>(i == 0 ? ELEMENT_POLYLINE : ELEMENT_TEXT);
                std::vector<Point3D> points = {{1, 2, 0}, {3, 4, 0}, {5, 6.0 + i, 0}};
                e->SetPoints(points);
                e->SetText(u"note", true);
                CopyFixedText(e->EditExtra().Hyperlink, u"http://h");
                const uint8_t data[] = {1, 2, 3};
                if (i == 2)
                    e->SetData(data, 3);
            }
        }
        page->AddSavedView(u"Overview", 0, 1, 1.5, 0.0, 10.0, 20.0);
        page->m_Views[0].TimeSaved = {2023, 3, 0, 4, 5, 6, 7, 0};
        page->m_Settings.SavedRotation = 90;
        page->m_Settings.SetLayerOverride(true);
        page->m_LayerCount = 2;
        CopyFixedText(page->m_Layers[0].Name, u"Walls");
        page->m_Layers[1].Color = 0x123456;
        return page;
    }

    ScopedPageTransformClass transforms;
    EngineState state;
};

// Header, one author and minimal records, then a trailer of the version's form.
FileBuilder FileOfVersion(uint16_t version) {
    FileBuilder f;
    f.Header(version, 1).Author(u"Ann", 2);
    f.MinimalRecord(version, 0x10000005).MinimalRecord(version, 0x10000009);
    if (version >= 0xA000)
        f.I32(0);
    if (version >= 0xB100)
        f.U32(40).Zeros(8).I32(45).Zeros(28);
    return f;
}

TEST_F(BinaryFileTest, PageRoundTrip) {
    auto page = MakeSamplePage();
    const std::string bytes = SavePage(*page);
    auto read = MakePage();
    const LoadResult r = LoadInto(*read, bytes);
    EXPECT_EQ(r.taken, 1);
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(read->m_UserCount, 2);
    EXPECT_EQ(read->m_Header.Version, 0xB500);
    EXPECT_EQ(read->m_Header.MediaMaxX, 800.0);
    for (int u = 0; u < 2; ++u) {
        CRedUser* a = page->GetUser(u);
        CRedUser* b = read->GetUser(u);
        EXPECT_EQ(FixedTextView(a->m_Name), FixedTextView(b->m_Name));
        EXPECT_EQ(std::u16string(b->m_SourcePath), u"page.rdl");
        EXPECT_EQ(b->m_TimeStamp.wYear, 2023);
        ASSERT_EQ(b->GetElementCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b->GetElement(i)->Handle, a->GetElement(i)->Handle);
            EXPECT_EQ(b->GetElement(i)->Points.size(), 3u);
            EXPECT_EQ(b->GetElement(i)->Attached().Data, a->GetElement(i)->Attached().Data);
        }
    }
    // New elements never reuse a loaded handle.
    EXPECT_GT(read->m_NextHandle, page->GetUser(1)->GetElement(2)->Handle);
    EXPECT_EQ(read->m_ViewCount, 1);
    EXPECT_EQ(FixedTextView(read->m_Views[0].ViewName), u"Overview");
    EXPECT_EQ(read->m_Settings.SavedRotation, 90);
    EXPECT_EQ(read->m_LayerCount, 2);
    EXPECT_EQ(FixedTextView(read->m_Layers[0].Name), u"Walls");
    EXPECT_EQ(read->m_Layers[1].Color, 0x123456u);
}

// A page read from a file saves as the same bytes: header, authors, records, saved views,
// settings and layers, whatever fields they gain.
TEST_F(BinaryFileTest, SavedPageReadBackSavesTheSameBytes) {
    auto page = MakeSamplePage();
    const std::string bytes = SavePage(*page);
    auto read = MakePage();
    // The header's media box is the drawing's, which the host gives to every page.
    read->m_MediaMaxX = page->m_MediaMaxX;
    read->m_MediaMaxY = page->m_MediaMaxY;
    ASSERT_EQ(LoadInto(*read, bytes).taken, 1);
    EXPECT_EQ(SavePage(*read), bytes);
}

// Elements read from a file take the layout and page names and the creation stamp of their
// records, not those of the reading page; a creation stamp without a year stores no author, so
// that element keeps the reader's signature as a newly made one would.
TEST_F(BinaryFileTest, RecordsBringTheirNamesAndStamps) {
    auto page = MakePage();
    CopyFixedText(page->m_LayoutName, u"Sheet 2");
    CopyFixedText(page->m_PageName, u"Second floor");
    page->AddUser(u"Ann");
    CRedUser* user = page->GetCurrentUser();
    CRedElement* stamped = nullptr;
    CRedElement* yearless = nullptr;
    user->NewElement(&stamped);
    user->NewElement(&yearless);
    stamped->Created = {2021, 5, 0, 6, 7, 8, 9, 0};
    CopyFixedText(stamped->CreatedBy, u"Cid");
    yearless->Created = {};
    CopyFixedText(yearless->CreatedBy, u"Dee");
    const std::string bytes = SavePage(*page);
    CopyFixedText(state.m_Signature, u"Reader");
    auto read = MakePage();
    ASSERT_EQ(LoadInto(*read, bytes).taken, 1);
    ASSERT_EQ(read->m_UserCount, 1);
    ASSERT_EQ(read->GetUser(0)->GetElementCount(), 2);
    const CRedElement* a = read->GetUser(0)->GetElement(0);
    const CRedElement* b = read->GetUser(0)->GetElement(1);
    for (const CRedElement* e : {a, b}) {
        EXPECT_EQ(FixedTextView(e->Layout), u"Sheet 2");
        EXPECT_EQ(FixedTextView(e->View), u"Second floor");
    }
    EXPECT_EQ(a->Created.wYear, 2021);
    EXPECT_EQ(a->Created.wSecond, 9);
    EXPECT_EQ(FixedTextView(a->CreatedBy), u"Cid");
    EXPECT_EQ(b->Created.wYear, 0);
    EXPECT_EQ(FixedTextView(b->CreatedBy), u"Reader");
}

// A local file is read through a buffer: compressed blocks that lie whole in it, that run over
// its end, and one larger than the buffer all read back as the stream reader takes them, and the
// page saves as the same bytes again.
TEST_F(BinaryFileTest, LocalFileReadsBackBlocksAcrossItsReadBuffer) {
    auto page = MakePage();
    page->AddUser(u"Ann");
    CRedUser* user = page->GetCurrentUser();
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF);
    };
    for (int i = 0; i < 600; ++i) {
        CRedElement* e = nullptr;
        ASSERT_EQ(user->NewElement(&e), 1);
        e->Type = ELEMENT_POLYLINE;
        // Mostly small blocks; every 100th holds more points than the buffer can.
        std::vector<Point3D> points(i % 100 == 50 ? 12000 : 3 + i % 40);
        for (Point3D& p : points)
            p = {next(), next(), 0.0};
        ASSERT_TRUE(e->SetPoints(points));
        // Texts of every length up to a few hundred units, some across the buffer's end.
        if (i % 3 == 0) {
            ASSERT_TRUE(e->SetText(std::u16string(size_t(i % 301), char16_t(u'a' + i % 26)), true));
        }
    }
    const std::string bytes = SavePage(*page);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vm_binary_local";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "page.rdl";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    ASSERT_GT(bytes.size(), size_t(3) * 64 * 1024);
    auto fromFile = MakePage();
    {
        CRedIO io(&state);
        const std::u16string path = file.u16string();
        ASSERT_EQ(io.OpenRead(path.c_str()), 1);
        EXPECT_EQ(fromFile->LoadMarkupFile(path.c_str(), &io, FALSE), 1);
        EXPECT_EQ(state.m_LastError, 0);
        io.Close();
    }
    auto fromStream = MakePage();
    ASSERT_EQ(LoadInto(*fromStream, bytes).taken, 1);
    ASSERT_EQ(fromFile->m_UserCount, 1);
    ASSERT_EQ(fromFile->GetUser(0)->GetElementCount(), 600);
    for (int i = 0; i < 600; ++i) {
        const auto& a = fromFile->GetUser(0)->GetElement(i)->Points;
        const auto& b = fromStream->GetUser(0)->GetElement(i)->Points;
        ASSERT_EQ(a.size(), b.size()) << i;
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Point3D)), 0) << i;
        EXPECT_EQ(fromFile->GetUser(0)->GetElement(i)->Text,
                  fromStream->GetUser(0)->GetElement(i)->Text)
            << i;
        EXPECT_EQ(fromFile->GetUser(0)->GetElement(i)->Text, page->GetUser(0)->GetElement(i)->Text)
            << i;
    }
    EXPECT_EQ(SavePage(*fromFile), bytes);
    std::filesystem::remove_all(dir);
}

// Elements read from a file lie in shared runs: removing some of them, taking others into another
// page's author and letting the pages go in either order frees each run once, after its last
// element (the address sanitizer shows a run freed early or twice).
TEST_F(BinaryFileTest, ElementsOfALoadedPageLeaveInAnyOrder) {
    auto page = MakePage();
    page->AddUser(u"Ann");
    for (int i = 0; i < 300; ++i) {
        CRedElement* e = nullptr;
        ASSERT_EQ(page->GetCurrentUser()->NewElement(&e), 1);
        e->Type = ELEMENT_POLYLINE;
        ASSERT_TRUE(e->SetPoints(std::vector<Point3D>(2 + i % 5, Point3D{double(i), 1.0, 0.0})));
    }
    const std::string bytes = SavePage(*page);
    const ScratchFile file("vm-binary-runs", "page.rdl");
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    for (bool loadedGoesFirst : {true, false}) {
        auto loaded = MakePage();
        ASSERT_EQ(LoadInto(*loaded, bytes).taken, 1);
        CRedUser* user = loaded->GetUser(0);
        ASSERT_EQ(user->GetElementCount(), 300);
        for (int i = 299; i >= 0; i -= 3)
            user->RemoveElement(i, FALSE);
        ASSERT_EQ(user->GetElementCount(), 200);
        auto importer = MakePage();
        importer->AddUser(u"Bob");
        ASSERT_EQ(importer->GetCurrentUser()->ImportFile(file.WidePath().c_str()), 1);
        ASSERT_EQ(importer->GetCurrentUser()->GetElementCount(), 300);
        (loadedGoesFirst ? loaded : importer).reset();
        const CRedFile& kept = loadedGoesFirst ? *importer : *loaded;
        const CRedUser* left = kept.GetUser(0);
        for (int i = 0; i < left->GetElementCount(); ++i) {
            const int source = loadedGoesFirst ? i : i + i / 2; // every third one removed
            EXPECT_EQ(left->GetElement(i)->Points.size(), size_t(2 + source % 5)) << i;
            if (!loadedGoesFirst) { // imported points are fitted to the page
                EXPECT_EQ(left->GetElement(i)->Points[0].x, double(source)) << i;
            }
        }
    }
}

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(VELLMARK_TEST_DATA) + "/binary/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stored fixture is the sample page as the writer lays it out, byte for byte: a change of
// the format shows here. VELLMARK_UPDATE_FIXTURES=1 writes it anew.
TEST_F(BinaryFileTest, WriterMatchesStoredSample) {
    auto page = MakeSamplePage();
    const std::string bytes = SavePage(*page);
    if (std::getenv("VELLMARK_UPDATE_FIXTURES") != nullptr) {
        std::ofstream(std::string(VELLMARK_TEST_DATA) + "/binary/sample_b500.rdl", std::ios::binary)
            << bytes;
    }
    const std::string stored = ReadFixture("sample_b500.rdl");
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(bytes == stored) << "the writer no longer lays the sample out as stored";
    auto read = MakePage();
    const LoadResult r = LoadInto(*read, stored);
    EXPECT_EQ(r.taken, 1);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(SavePage(*read).substr(kMarkupFileHeaderSize), stored.substr(kMarkupFileHeaderSize));
}

TEST_F(BinaryFileTest, StoredHandBuiltGates) {
    auto newer = MakePage();
    EXPECT_EQ(LoadInto(*newer, ReadFixture("gate_b501.rdl")).taken, 0);
    auto older = MakePage();
    const LoadResult r = LoadInto(*older, ReadFixture("gate_b100.rdl"));
    EXPECT_EQ(r.taken, 1);
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(older->m_UserCount, 1);
    EXPECT_EQ(older->GetUser(0)->GetElementCount(), 2);
}

TEST_F(BinaryFileTest, VersionGates) {
    struct Case {
        uint16_t version;
        int taken;
        int elements;
        INT rotation; // read from the settings block, -1 when the version has none
    };
    const Case cases[] = {
        {0xB501, 0, 0, -1}, // newer than this reader
        {0xB500, 1, 2, 45},
        {0xB100, 1, 2, 45},
        {0xB000, 1, 2, -1}, // older layouts have files of their own (OlderFormatsTest)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto page = MakePage();
        const LoadResult r = LoadInto(*page, FileOfVersion(c.version).Bytes());
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(page->m_UserCount, c.taken);
        if (c.taken) {
            EXPECT_EQ(page->GetUser(0)->GetElementCount(), c.elements);
            EXPECT_EQ(FixedTextView(page->GetUser(0)->GetElement(1)->Layout), u"Layout");
        }
        EXPECT_EQ(page->m_Settings.SavedRotation, c.rotation);
    }
}

TEST_F(BinaryFileTest, WrongFormatTextOrShortHeaderIsRefused) {
    std::string bytes = FileOfVersion(0xB500).Bytes();
    std::string wrong = bytes;
    wrong[3] = 'X';
    const std::string inputs[] = {wrong, bytes.substr(0, 33), bytes.substr(0, 135)};
    for (const std::string& input : inputs) {
        auto page = MakePage();
        EXPECT_EQ(LoadInto(*page, input).taken, 0);
        EXPECT_EQ(page->m_UserCount, 0);
    }
}

TEST_F(BinaryFileTest, NoAuthorsFallsBackToXmlOnlyWhenAsked) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vm_binary_xml";
    std::filesystem::create_directories(dir);
    const std::u16string xmlPath = (dir / "page.xml").u16string();
    auto saved = MakeSamplePage();
    ASSERT_EQ(saved->SaveFileXML(xmlPath.c_str()), 1);

    const std::string empty = FileBuilder().Header(0xB500, 0).Bytes();
    auto page = MakePage();
    EXPECT_EQ(LoadInto(*page, empty, FALSE, xmlPath.c_str()).taken, 0);
    EXPECT_EQ(page->m_UserCount, 0);
    EXPECT_EQ(LoadInto(*page, empty, TRUE, xmlPath.c_str()).taken, 1);
    EXPECT_EQ(page->m_UserCount, 2);
    std::filesystem::remove_all(dir);
}

TEST_F(BinaryFileTest, TrailerVariants) {
    auto page = MakeSamplePage();
    // A selection export has no trailer: end of file there is a complete file.
    {
        auto read = MakePage();
        const LoadResult r = LoadInto(*read, SavePage(*page, false));
        EXPECT_EQ(r.taken, 1);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(read->m_UserCount, 2);
    }
    FileBuilder head;
    head.Header(0xB500, 1).Author(u"Ann", 0);
    // Settings length 24: 24 bytes read, the other 16 keep their values.
    {
        FileBuilder f = head;
        f.I32(0).U32(24).Zeros(8).I32(180).U16(3).U16(4).F64(2.5);
        auto read = MakePage();
        read->m_Settings.DrawingScale = 7.0;
        const LoadResult r = LoadInto(*read, f.Bytes());
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(read->m_Settings.SavedRotation, 180);
        EXPECT_EQ(read->m_Settings.CalibrationValue, 2.5);
        EXPECT_EQ(read->m_Settings.DrawingScale, 7.0);
    }
    // 150 views and 1200 layers: 100 views kept, the rest passed over; 1000 layers stored.
    {
        FileBuilder f = head;
        f.I32(150);
        for (int i = 0; i < 150; ++i) {
            f.I32(i).Zeros(kSavedViewSize - 4);
        }
        f.U32(40).Zeros(32).U32(MARKUP_SETTINGS_LAYER_OVERRIDE).Zeros(4).I32(1200);
        for (int i = 0; i < 1200; ++i)
            f.Zeros(512).U32(uint32_t(i)).Zeros(4);
        auto read = MakePage();
        const LoadResult r = LoadInto(*read, f.Bytes());
        EXPECT_EQ(r.taken, 1);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(read->m_ViewCount, 100);
        EXPECT_EQ(read->m_Views[99].Layout, 99);
        EXPECT_EQ(read->m_LayerCount, 1000);
        EXPECT_EQ(read->m_Layers[999].Color, 999u);
    }
    // A count below 1 reads no layer record: the file is complete without them.
    for (const int32_t count : {0, -3, INT32_MIN}) {
        SCOPED_TRACE(count);
        FileBuilder f = head;
        f.I32(0).U32(40).Zeros(32).U32(MARKUP_SETTINGS_LAYER_OVERRIDE).Zeros(4).I32(count);
        auto read = MakePage();
        read->m_LayerCount = 5;
        const LoadResult r = LoadInto(*read, f.Bytes());
        EXPECT_EQ(r.taken, 1);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(read->m_LayerCount, 0);
        EXPECT_EQ(read->m_UserCount, 1);
    }
}

TEST_F(BinaryFileTest, EarliestSetOfTheCurrentUserIsChosen) {
    state.m_EditOldRedlines = 1;
    CopyFixedText(state.m_Signature, u"ann");
    FileBuilder f;
    f.Header(0xB500, 4);
    const uint16_t years[] = {2019, 2021, 2018, 2019};
    const char16_t* names[] = {u"Ann", u"Ann", u"Bob", u"ANN"};
    for (int i = 0; i < 4; ++i) {
        f.Masked(names[i]).U16(years[i]).U16(5).U16(0).U16(1).U16(2).U16(3).U16(4).U16(0);
        f.U16(0);
    }
    f.I32(0).U32(40).Zeros(40);
    auto page = MakePage();
    EXPECT_EQ(LoadInto(*page, f.Bytes()).taken, 1);
    EXPECT_EQ(page->m_ChosenSet, 3);
}

TEST_F(BinaryFileTest, BlockCountIsSixteenBitSigned) {
    // The writer stores at most what the count can hold; a full list reads back whole.
    auto page = MakePage();
    page->AddUser(u"Ann");
    CRedUser* user = page->GetCurrentUser();
    while (user->NewElement()) {
    }
    ASSERT_EQ(user->GetElementCount(), CRedUser::kMaxElements);
    auto read = MakePage();
    const LoadResult r = LoadInto(*read, SavePage(*page));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(read->GetUser(0)->GetElementCount(), CRedUser::kMaxElements);

    // A negative count is refused.
    FileBuilder f;
    f.Header(0xB500, 1).Author(u"Ann", -1);
    auto bad = MakePage();
    const LoadResult b = LoadInto(*bad, f.Bytes());
    EXPECT_EQ(b.taken, 1);
    EXPECT_EQ(b.error, 5);
    EXPECT_EQ(bad->GetUser(0)->GetElementCount(), 0);
}

void ExpectConsistent(const CRedFile& page) {
    for (int u = 0; u < page.m_UserCount; ++u) {
        const CRedUser* user = page.GetUser(u);
        for (int i = 0; i < user->GetElementCount(); ++i) {
            const CRedElement* e = user->GetElement(i);
            EXPECT_EQ(e->Points.size(), size_t(e->GetPointCount()));
            EXPECT_TRUE(e->TextLength == 0 || e->Text.size() == size_t(e->TextLength) + 1);
            EXPECT_EQ(e->Attached().Data.size(), e->DataSize);
        }
    }
}

TEST_F(BinaryFileTest, EveryTruncationGivesAnErrorAndNoCrash) {
    auto page = MakeSamplePage();
    const std::string bytes = SavePage(*page);
    const size_t trailerStart = SavePage(*page, false).size();
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        auto read = MakePage();
        const LoadResult r = LoadInto(*read, bytes.substr(0, length));
        if (length < kMarkupFileHeaderSize) {
            EXPECT_EQ(r.taken, 0);
            EXPECT_EQ(read->m_UserCount, 0);
            continue;
        }
        EXPECT_EQ(r.taken, 1);
        EXPECT_EQ(r.error, length == trailerStart ? 0 : 5);
        ExpectConsistent(*read);
    }
}

TEST_F(BinaryFileTest, BitFlipsGiveNoCrash) {
    auto page = MakeSamplePage();
    const std::string bytes = SavePage(*page);
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(flipped[i] ^ bit);
            auto read = MakePage();
            LoadInto(*read, flipped);
            ExpectConsistent(*read);
            ASSERT_LE(read->m_ViewCount, CRedFile::kMaxViews);
            ASSERT_LE(read->m_LayerCount, CRedFile::kMaxLayers);
        }
    }
}

TEST_F(BinaryFileTest, ShortRecordRemovesItsElementAndStopsTheFile) {
    FileBuilder f;
    f.Header(0xB500, 2).Author(u"Ann", 2).MinimalRecord(0xB500, 0x10000001);
    f.Raw("\x00\xB5", 2); // the next record comes short
    auto page = MakePage();
    const LoadResult r = LoadInto(*page, f.Bytes());
    EXPECT_EQ(r.taken, 1);
    EXPECT_EQ(r.error, 5);
    ASSERT_EQ(page->m_UserCount, 1);
    EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
}

} // namespace

namespace {

TEST_F(BinaryFileTest, SelectedBlockHoldsOnlyTheSelection) {
    auto page = MakeSamplePage();
    CRedUser* user = page->GetUser(0);
    user->GetElement(0)->Selected = 1;
    user->GetElement(2)->Selected = 1;
    const std::string bytes = WriteBytesWith(state, [&](CRedIO& io) {
        page->WriteMarkupHeader(&io, TRUE, 1);
        user->WriteElementsBlock(&io, true);
    });
    auto read = MakePage();
    const LoadResult r = LoadInto(*read, bytes);
    EXPECT_EQ(r.error, 0); // a selection export ends where the trailer would begin
    ASSERT_EQ(read->m_UserCount, 1);
    EXPECT_EQ(read->GetUser(0)->m_OwnFile, 1);
    ASSERT_EQ(read->GetUser(0)->GetElementCount(), 2);
    EXPECT_EQ(read->GetUser(0)->GetElement(1)->Handle, user->GetElement(2)->Handle);
}

} // namespace

namespace {

// A masked string as another writer might store it: the units XORed with a mask of its own,
// the count saying how many there are.
FileBuilder& MaskedWith(FileBuilder& f, std::u16string_view text, uint16_t mask, uint32_t count) {
    f.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        f.U16(static_cast<uint16_t>((i < text.size() ? text[i] : 0) ^ mask));
    return f;
}

} // namespace

TEST_F(BinaryFileTest, MaskedStringMustEndWithItsNul) {
    struct Case {
        const char* what;
        uint16_t mask;
        uint32_t count; // units stored, NUL included
        bool taken;
    };
    const std::u16string name = u"Bob";
    const Case cases[] = {
        {"the format's mask", kMarkupStringMask, 4, true},
        {"another mask", 0x1234, 4, false},
        {"no mask", 0, 4, false},
        {"count one short: no NUL", kMarkupStringMask, 3, false},
        {"longer than the name field, NUL last", kMarkupStringMask, 150, true},
        {"longer than the name field, no NUL", 0x1234, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ann's set reads whole; Bob's name decides whether his block is taken.
        FileBuilder f;
        f.Header(0xB500, 2).Author(u"Ann", 1).MinimalRecord(0xB500, 0x10000001);
        MaskedWith(f, name, c.mask, c.count).Zeros(16).U16(1);
        f.MinimalRecord(0xB500, 0x10000002).I32(0).U32(40).Zeros(40);
        auto page = MakePage();
        const LoadResult r = LoadInto(*page, f.Bytes());
        EXPECT_EQ(r.taken, 1);
        EXPECT_EQ(r.error, c.taken ? 0 : 5);
        ASSERT_EQ(page->m_UserCount, c.taken ? 2 : 1);
        EXPECT_EQ(FixedTextView(page->GetUser(0)->m_Name), u"Ann");
        EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
        if (c.taken) {
            EXPECT_EQ(FixedTextView(page->GetUser(1)->m_Name), u"Bob");
            EXPECT_EQ(page->GetUser(1)->GetElementCount(), 1);
        }
    }
    // An element string masked otherwise ends its record: the element before it stays.
    FileBuilder f;
    f.Header(0xB500, 1).Author(u"Ann", 2).MinimalRecord(0xB500, 0x10000001);
    FileBuilder second;
    second.MinimalRecord(0xB500, 0x10000002);
    std::string bytes = f.Bytes() + second.Bytes();
    const size_t layout = f.Bytes().size() + 200 + 4; // the first unit of its Layout
    bytes[layout] = static_cast<char>(bytes[layout] ^ 0x55);
    bytes[layout + 2 * 6] = static_cast<char>(bytes[layout + 2 * 6] ^ 0x55); // and its NUL
    auto page = MakePage();
    const LoadResult r = LoadInto(*page, bytes);
    EXPECT_EQ(r.error, 5);
    ASSERT_EQ(page->m_UserCount, 1);
    EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
}

// A file of no bytes holds no markup yet, as a missing one; a file cut inside its header is
// incomplete; one that ends where the trailer would begin is a selection export, complete.
TEST_F(BinaryFileTest, EmptyShortAndTrailerlessFiles) {
    auto sample = MakeSamplePage();
    const std::string whole = SavePage(*sample);
    const std::string noTrailer = SavePage(*sample, false);
    struct Case {
        size_t length;
        int taken;
        INT error;
        int authors;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, 5, 0},
        {33, 0, 5, 0},
        {34, 0, 5, 0},
        {135, 0, 5, 0},
        {noTrailer.size(), 1, 0, 2},
        {noTrailer.size() + 2, 1, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string bytes =
            (c.length <= noTrailer.size() ? noTrailer : whole).substr(0, c.length);
        auto page = MakePage();
        const LoadResult r = LoadInto(*page, bytes, TRUE);
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(page->m_UserCount, c.authors);
    }
}
