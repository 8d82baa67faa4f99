// The "R360" dialect: pages written and read back, documents written by hand as peers write
// them, and hostile documents that must leave the page as it was.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/Base64.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Clock.h"
#include "render/PackedDib.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/FakePageTransform.h"
#include "support/PackedDibBytes.h"
#include "support/TestFolder.h"
#include "support/TestText.h"
#include "xml/CR360Reader.h"
#include "xml/CR360Writer.h"
#include "xml/PngPicture.h"
#include "xml/R360Pictures.h"
#include "xml/XmlNode.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> MetafileBits() {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HBRUSH red = CreateSolidBrush(0x0000FF);
    HGDIOBJ old = SelectObject(dc, red);
    Rectangle(dc, 0, 0, 200, 100);
    SelectObject(dc, old);
    DeleteObject(red);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    std::vector<uint8_t> bits(size);
    GetEnhMetaFileBits(emf, size, bits.data());
    DeleteEnhMetaFile(emf);
    return bits;
}

// A 3 × 2 24-bit bottom-up packed DIB with a distinct colour in every pixel.
std::vector<uint8_t> SmallDib() {
    std::vector<uint8_t> dib = PackedDib24(3, 2);
    for (size_t i = 0; i < 24; ++i)
        dib[sizeof(BITMAPINFOHEADER) + i] = static_cast<uint8_t>(i * 10 + 5);
    return dib;
}

std::string PngBase64(const std::vector<uint8_t>& dib) {
    std::vector<BYTE> png;
    EXPECT_EQ(SaveDibAsPngBytes(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &png), S_OK);
    return Base64Encode(png.data(), png.size(), 76);
}

class R360DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { state.m_ScreenRelative = 0; }

    std::unique_ptr<CRedFile> MakePage() {
        auto page = std::make_unique<CRedFile>(&state);
        page->m_MediaMinX = 12.5;
        page->m_MediaMinY = -3.0;
        page->m_MediaMaxX = 800.0;
        page->m_MediaMaxY = 600.0;
        CopyFixedText(page->m_DrawingPath, u"/plans/level 2.dwg");
        return page;
    }

    CRedElement* Add(CRedUser& user, int16_t type, int16_t subType, int16_t alternative,
                     std::vector<Point3D> points = {}) {
        CRedElement* e = nullptr;
        EXPECT_TRUE(user.NewElement(&e));
        e->Type = type;
        e->SubType = subType;
        e->Alternative = alternative;
        e->Box[0] = {100.0, 50.0, 0.0};
        e->Box[1] = {180.0, 90.0, 0.0};
        if (!points.empty()) {
            EXPECT_TRUE(e->SetPoints(points));
        }
        return e;
    }

    std::string Save(CRedFile& page) {
        const fs::path path = dir / "page.xml";
        state.m_LastError = 0;
        EXPECT_EQ(page.Save360XML(Utf8ToUtf16(path.string()).c_str()), 1);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
        EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
        return bytes;
    }

    int Read(CRedFile& page, const std::u16string& text) {
        XmlParseOptions options;
        XmlNode root;
        if (root.Load(text.c_str(), text.size(), options) == nullptr)
            return -1;
        return page.ReadMarkupXml(&root);
    }
    int Read(CRedFile& page, const std::string& utf8) { return Read(page, Utf8ToUtf16(utf8)); }

    // A page that holds one author with one element, to show that a refused document leaves it.
    std::unique_ptr<CRedFile> KeptPage() {
        auto page = MakePage();
        EXPECT_TRUE(page->AddUser(u"Mine"));
        Add(*page->GetUser(0), ELEMENT_SHAPE, SHAPE_RECTANGLE, 0);
        return page;
    }
    static void ExpectKept(const CRedFile& page) {
        ASSERT_EQ(page.m_UserCount, 1);
        EXPECT_EQ(Str(page.GetUser(0)->m_Name), u"Mine");
        EXPECT_EQ(page.GetUser(0)->GetElementCount(), 1);
    }

    // One entity in a document as a peer writes it.
    static std::string Document(const std::string& entities, const std::string& header = "") {
        return "<?xml version=\"1.0\"?><VantrellMarkup><Header><FileVersion>R360</FileVersion>" +
               header + "</Header><Users><User><ID>peer</ID></User></Users><Entities>" + entities +
               "</Entities></VantrellMarkup>";
    }

    CRedElement* ReadOne(CRedFile& page, const std::string& entity,
                         const std::string& header = "") {
        EXPECT_EQ(Read(page, Document(entity, header)), 1);
        CRedUser* user = page.GetCurrentUser();
        return user != nullptr ? user->GetElement(0) : nullptr;
    }

    EngineState state;
    ScopedPageTransformClass transforms;
    TestFolder folder{"vellmark-r360"};
    const fs::path& dir = folder.Dir();
};

struct KindRow {
    int16_t type, subType, alternative;
    uint32_t hatch;
    int16_t readType, readSubType, readAlternative;
};

TEST_F(R360DocumentTest, EveryKindComesBackAsTheDialectKeepsIt) {
    const KindRow rows[] = {
        {ELEMENT_FREEHAND, 0, 0, 3, ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0},
        {ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0, 3, ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0},
        {ELEMENT_POLYLINE, POLYLINE_CLICKED, 0, 3, ELEMENT_POLYLINE, POLYLINE_CLICKED, 0},
        {ELEMENT_POLYLINE, POLYLINE_CLICKED, 1, 3, ELEMENT_POLYLINE, POLYLINE_CLICKED, 1},
        {ELEMENT_POLYLINE, POLYLINE_CLICKED, 2, 3, ELEMENT_POLYLINE, POLYLINE_CLICKED, 2},
        {ELEMENT_POLYLINE, POLYLINE_CLICKED, 3, 3, ELEMENT_POLYLINE, POLYLINE_CLICKED, 3},
        {ELEMENT_POLYLINE, POLYLINE_CLICKED, 4, 2, ELEMENT_POLYLINE, POLYLINE_CLICKED, 4},
        {ELEMENT_POLYLINE, POLYLINE_CURVE, 0, 3, ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0},
        {ELEMENT_POLYLINE, POLYLINE_AREA, 2, 3, ELEMENT_POLYLINE, POLYLINE_AREA, 2},
        {ELEMENT_POLYLINE, POLYLINE_LENGTH, 0, 3, ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0},
        {ELEMENT_SHAPE, SHAPE_RECTANGLE, 2, 3, ELEMENT_SHAPE, SHAPE_RECTANGLE, 2},
        {ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE, 4, 1, ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE, 4},
        {ELEMENT_SHAPE, SHAPE_ELLIPSE, 3, 3, ELEMENT_SHAPE, SHAPE_ELLIPSE, 3},
        {ELEMENT_SHAPE, SHAPE_REVISION_CLOUD, 0, 3, ELEMENT_SHAPE, SHAPE_CLOUD, 0},
        {ELEMENT_LINE, LINE_ARROW, 2, 3, ELEMENT_LINE, LINE_ARROW, 2},
        {ELEMENT_LINE, LINE_DIMENSION_ALIGNED, 1, 3, ELEMENT_LINE, LINE_DIMENSION_ALIGNED, 0},
        {ELEMENT_LINE, LINE_DIMENSION_VERTICAL, 0, 3, ELEMENT_LINE, LINE_DIMENSION_ALIGNED, 0},
        {ELEMENT_TEXT, TEXT_CALLOUT, 1, 3, ELEMENT_TEXT, TEXT_BOX, 0},
        {ELEMENT_MARKER, 0, 2, 3, ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0},
        {ELEMENT_CHECKMARK, 0, 0, 3, ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0},
    };
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"A&B"));
    CRedUser& user = *page->GetUser(0);
    const std::vector<Point3D> path = {{10.25, 20.5, 0.0}, {30.0, -40.125, 0.0}, {55.5, 60.0, 0.0}};
    std::vector<uint32_t> handles;
    for (const KindRow& row : rows) {
        CRedElement* e = Add(user, row.type, row.subType, row.alternative, path);
        e->HatchStyle = row.hatch;
        e->Color = 0x3366CC;
        e->Layer = 7;
        e->Rotation = 90;
        e->Width = 2.5;
        CopyFixedText(e->Layout, u"Sheet <1>");
        CopyFixedText(e->View, u"Page 3");
        e->Font.lfHeight = -16;
        CopyFixedText(e->Font.lfFaceName, u"Tahoma");
        e->SetText(u"note & <tag>", true);
        handles.push_back(e->Handle);
    }
    const std::string text = Save(*page);
    EXPECT_NE(text.find("<ID>A&amp;B</ID>"), std::string::npos);
    EXPECT_NE(text.find("<Rotation>1.5707963</Rotation>"), std::string::npos);
    EXPECT_NE(text.find("<MainImageOffsetX>12.5000s</MainImageOffsetX>"), std::string::npos);

    auto copy = MakePage();
    ASSERT_TRUE(copy->AddUser(u"Old"));
    ASSERT_EQ(copy->LoadFileXML(Utf8ToUtf16((dir / "page.xml").string()).c_str()), S_OK);
    // The engine's own document reads as the dialect: its one author replaces the page's.
    ASSERT_EQ(copy->m_UserCount, 1);
    EXPECT_EQ(Str(copy->GetUser(0)->m_Name), u"A&B");
    const CRedUser& read = *copy->GetUser(0);
    ASSERT_EQ(read.GetElementCount(), static_cast<int>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const KindRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        const CRedElement& e = *read.GetElement(static_cast<int>(i));
        EXPECT_EQ(e.Type, row.readType);
        EXPECT_EQ(e.SubType, row.readSubType);
        EXPECT_EQ(e.Alternative, row.readAlternative);
        if (row.readAlternative == 4) {
            EXPECT_EQ(e.HatchStyle, row.hatch);
        }
        EXPECT_EQ(e.Handle, handles[i]);
        EXPECT_EQ(e.Layer, 7);
        EXPECT_EQ(e.Rotation, 90);
        EXPECT_EQ(Str(e.Layout), u"Sheet <1>");
        EXPECT_EQ(Str(e.View), u"Page 3");
        EXPECT_EQ(Str(e.CreatedBy), u"A&B");
        EXPECT_NE(e.Created.wYear, 1970); // the writer's TimeStamp 0 is no moment
        EXPECT_EQ(e.LineColor, 0x3366CCu);
        EXPECT_EQ(e.FillColor, 0x3366CCu);
        if (row.type != ELEMENT_FREEHAND) {
            EXPECT_DOUBLE_EQ(e.Width, 2.5);
        }
        ASSERT_EQ(e.PointCount, 3u);
        for (size_t p = 0; p < 3; ++p) {
            EXPECT_NEAR(e.Points[p].x, path[p].x, 1e-6);
            EXPECT_NEAR(e.Points[p].y, path[p].y, 1e-6);
        }
        const bool openPolyline =
            row.type == ELEMENT_POLYLINE && row.subType == POLYLINE_CLICKED && row.alternative == 0;
        const double shift = row.type == ELEMENT_TEXT ? 12.8 : 0.0; // 0.8 of the font height
        if (!openPolyline) {
            EXPECT_NEAR(e.Box[0].x, 100.0, 1e-6);
            EXPECT_NEAR(e.Box[0].y, 50.0 + shift, 1e-6);
            EXPECT_NEAR(e.Box[1].x, 180.0, 1e-6);
            EXPECT_NEAR(e.Box[1].y, 90.0 + shift, 1e-6);
        }
        const bool hasText = row.type == ELEMENT_TEXT ||
                             (row.type == ELEMENT_POLYLINE && row.subType == POLYLINE_AREA) ||
                             (row.type == ELEMENT_LINE && row.subType == LINE_DIMENSION_ALIGNED);
        if (hasText) {
            ASSERT_NE(e.GetText(), nullptr);
            EXPECT_EQ(std::u16string(e.GetText()), u"note & <tag>");
            EXPECT_EQ(Str(e.Font.lfFaceName), u"Tahoma");
        } else if (e.GetText() != nullptr) {
            EXPECT_EQ(std::u16string(e.GetText()), u"."); // the dialect's placeholder
        }
    }
    // -16 is written as -11.4286 and read as -11 × 1.5 × 0.92.
    EXPECT_EQ(read.GetElement(17)->Font.lfHeight, -15);
}

TEST_F(R360DocumentTest, PicturesTravelAsPng) {
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"Ann"));
    CRedElement* dib = Add(*page->GetUser(0), ELEMENT_PICTURE, PICTURE_DIB, 0);
    const std::vector<uint8_t> small = SmallDib();
    ASSERT_TRUE(dib->SetData(small.data(), static_cast<uint32_t>(small.size())));
    CRedElement* emf = Add(*page->GetUser(0), ELEMENT_PICTURE, PICTURE_METAFILE, 0);
    const std::vector<uint8_t> bits = MetafileBits();
    ASSERT_TRUE(emf->SetData(bits.data(), static_cast<uint32_t>(bits.size())));
    // Corners the other way round still make a picture; a box without height makes none, and
    // its record is closed all the same.
    CRedElement* reversed = Add(*page->GetUser(0), ELEMENT_PICTURE, PICTURE_METAFILE, 0);
    ASSERT_TRUE(reversed->SetData(bits.data(), static_cast<uint32_t>(bits.size())));
    std::swap(reversed->Box[0], reversed->Box[1]);
    CRedElement* flat = Add(*page->GetUser(0), ELEMENT_PICTURE, PICTURE_METAFILE, 0);
    ASSERT_TRUE(flat->SetData(bits.data(), static_cast<uint32_t>(bits.size())));
    flat->Box[1].y = flat->Box[0].y;
    // A turned picture holds the bounding box of the turned image.
    CRedElement* turned = Add(*page->GetUser(0), ELEMENT_PICTURE, PICTURE_METAFILE, 0);
    ASSERT_TRUE(turned->SetData(bits.data(), static_cast<uint32_t>(bits.size())));
    turned->Rotation = 30;

    const std::string text = Save(*page);
    size_t images = 0;
    for (size_t at = text.find("<Image"); at != std::string::npos; at = text.find("<Image", at + 1))
        ++images;
    EXPECT_EQ(images, 4u);
    EXPECT_NE(
        text.find("<Image type=\"png\" encoding=\"base64\">\n<![CDATA[data:image/png;base64,"),
        std::string::npos);

    auto copy = MakePage();
    ASSERT_EQ(Read(*copy, text), 1);
    const CRedUser& read = *copy->GetUser(0);
    ASSERT_EQ(read.GetElementCount(), 5);
    // The bitmap comes back pixel for pixel.
    const CRedElement& d = *read.GetElement(0);
    EXPECT_EQ(d.Type, ELEMENT_PICTURE);
    EXPECT_EQ(d.SubType, PICTURE_DIB);
    PackedDibLayout layout;
    ASSERT_TRUE(CheckPackedDib(d.Attached().Data.data(), d.Attached().Data.size(), &layout));
    ASSERT_EQ(layout.width, 3);
    ASSERT_EQ(layout.height, 2);
    ASSERT_EQ(layout.bitCount, 24);
    for (int row = 0; row < 2; ++row) // the pixels of each row; the padding is not kept
        EXPECT_EQ(0, std::memcmp(d.Attached().Data.data() + layout.bitsOffset + row * layout.stride,
                                 small.data() + 40 + row * 12, 9));
    // The metafile is drawn on white, its longer side 1024 pixels: the box is 80 × 40.
    const CRedElement& m = *read.GetElement(1);
    ASSERT_TRUE(CheckPackedDib(m.Attached().Data.data(), m.Attached().Data.size(), &layout));
    EXPECT_EQ(layout.width, 1024);
    EXPECT_EQ(layout.height, 512);
    EXPECT_FALSE(read.GetElement(2)->Attached().Data.empty());
    EXPECT_TRUE(read.GetElement(3)->Attached().Data.empty());
    const CRedElement& t = *read.GetElement(4);
    ASSERT_TRUE(CheckPackedDib(t.Attached().Data.data(), t.Attached().Data.size(), &layout));
    EXPECT_EQ(layout.width, 1024);
    EXPECT_NEAR(layout.height, 1024 * 74.64 / 89.28, 2);
    EXPECT_EQ(t.Rotation, 30);
}

TEST_F(R360DocumentTest, PeerDocumentsAreReadAsWritten) {
    auto page = MakePage();
    // Keys in any letter case and order, attributes in any order, a "#" colour and an rgba one
    // with an alpha, radians, milliseconds, replies.
    const CRedElement* e = ReadOne(
        *page, "<Entity><TYPE>3</TYPE><subtype>1</subtype><Alternative>7</Alternative>"
               "<fillcolor>#FF8000</fillcolor><LineColor>rgba(1,2,3,0.5)</LineColor>"
               "<Rotation>3.14159265</Rotation><TimeStamp>86400000</TimeStamp>"
               "<Rect h='14' w='13' y='10' x='10'/><Layer>4</Layer>"
               "<Comments><Comment Time='2024-05-06T07:08:09' Signature='ben'>fine</Comment>"
               "<Comment>plain</Comment><!-- a remark --></Comments></Entity>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Type, ELEMENT_SHAPE);
    EXPECT_EQ(e->SubType, SHAPE_ROUNDED_RECTANGLE);
    EXPECT_EQ(e->Alternative, 4);
    EXPECT_EQ(e->HatchStyle, 4u);
    EXPECT_EQ(e->FillColor, 0x0080FFu);
    EXPECT_EQ(e->Color, 0x0080FFu);
    EXPECT_EQ(e->LineColor, 0x030201u);
    EXPECT_EQ(e->LineOpacity, 0.5);
    EXPECT_EQ(e->Marker, 1u);
    EXPECT_EQ(e->Rotation, 180);
    EXPECT_EQ(e->TimeStamp, 86400);
    EXPECT_EQ(e->Layer, 4);
    EXPECT_EQ(e->Box[1].x, 23.0);
    EXPECT_EQ(e->Box[1].y, 24.0);
    ASSERT_EQ(e->ReplyCount, 2u);
    EXPECT_EQ(Str(e->Attached().Replies[0].Signature), u"ben");
    EXPECT_EQ(Str(e->Attached().Replies[0].Reply), u"fine");
    EXPECT_EQ(e->Attached().Replies[0].Time.wYear, 2024);
    EXPECT_EQ(e->Attached().Replies[0].Time.wSecond, 9);
    EXPECT_EQ(Str(e->Attached().Replies[1].Signature), u"");
    EXPECT_NE(e->Flags2 & ELEMENT_FLAG2_REPLIES, 0u);
    EXPECT_EQ(Str(page->GetUser(0)->m_Name), u"peer");

    // A circle given by its centre and a point on it; no Users: the author is Web.
    auto other = MakePage();
    ASSERT_EQ(Read(*other, std::string("<VantrellMarkup><Header><FileVersion>R360</FileVersion>"
                                       "</Header><Entities><E><Type>4</Type><Subtype>1</Subtype>"
                                       "<Rect x='10' y='10' w='13' h='14'/></E></Entities>"
                                       "</VantrellMarkup>")),
              1);
    const CRedElement* circle = other->GetUser(0)->GetElement(0);
    EXPECT_EQ(Str(other->GetUser(0)->m_Name), u"Web");
    EXPECT_EQ(circle->SubType, SHAPE_ELLIPSE);
    EXPECT_DOUBLE_EQ(circle->Box[0].x, 5.0);
    EXPECT_DOUBLE_EQ(circle->Box[1].y, 15.0);
}

TEST_F(R360DocumentTest, NestedEntitiesAreGroupedWithTheirLines) {
    auto page = MakePage();
    ASSERT_EQ(
        Read(*page, Document("<Entity><Type>3</Type><EntityA><Type>7</Type></EntityA>"
                             "<Entity><Type>9</Type><Text>t</Text></Entity>"
                             "<entity><Type>9</Type></entity></Entity>"
                             "<Entity><Type>3</Type><Entity><Type>9</Type></Entity></Entity>")),
        1);
    const CRedUser& user = *page->GetUser(0);
    ASSERT_EQ(user.GetElementCount(), 5);
    EXPECT_NE(user.GetElement(0)->Flags2 & ELEMENT_FLAG2_GROUPED, 0u);
    EXPECT_EQ(user.GetElement(1)->Type, ELEMENT_LINE);
    EXPECT_NE(user.GetElement(1)->Flags2 & ELEMENT_FLAG2_GROUPED, 0u);
    EXPECT_EQ(user.GetElement(2)->Type, ELEMENT_TEXT);
    EXPECT_EQ(user.GetElement(3)->Flags2 & ELEMENT_FLAG2_GROUPED, 0u);
    EXPECT_EQ(user.GetElement(4)->Flags2 & ELEMENT_FLAG2_GROUPED, 0u);
}

TEST_F(R360DocumentTest, PeerPicturesSvgAndStamps) {
    const std::string png = PngBase64(SmallDib());
    struct Row {
        std::string image;
        bool picture;
    } rows[] = {
        {"<Image><![CDATA[data:image/png;base64," + png + "]]></Image>", true},
        {"<Image>\n<![CDATA[" + png + "]]></Image>", true},
        {"<Image>&lt;![CDATA[data:image/png;base64," + png + "]]&gt;</Image>", true},
    };
    for (const Row& row : rows) {
        auto page = MakePage();
        const CRedElement* e = ReadOne(*page, "<Entity><Type>11</Type>" + row.image + "</Entity>");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Type, ELEMENT_PICTURE);
        EXPECT_EQ(!e->Attached().Data.empty(), row.picture);
    }
    // SVG replaces the picture of the Image key; it fits into 1000 pixels.
    auto page = MakePage();
    const CRedElement* svg =
        ReadOne(*page, "<Entity><Type>11</Type><Image><![CDATA[" + png +
                           "]]></Image><SvgContent>&lt;svg xmlns='http://www.w3.org/2000/svg' "
                           "width='20' height='10'&gt;&lt;rect width='20' height='10' "
                           "fill='red'/&gt;&lt;/svg&gt;</SvgContent></Entity>");
    PackedDibLayout layout;
    ASSERT_TRUE(CheckPackedDib(svg->Attached().Data.data(), svg->Attached().Data.size(), &layout));
    EXPECT_EQ(layout.width, 1000);
    EXPECT_EQ(layout.height, 500);
    // A stamp is drawn from the element's text.
    auto stamps = MakePage();
    const CRedElement* stamp =
        ReadOne(*stamps, "<Entity><Type>12</Type><Text>APPROVED</Text><FontHeight>20</FontHeight>"
                         "<Rect x='0' y='0' w='200' h='50'/></Entity>");
    EXPECT_EQ(stamp->Type, ELEMENT_PICTURE);
    EXPECT_EQ(stamp->SubType, PICTURE_STAMP);
    EXPECT_EQ(stamp->Font.lfHeight, 27);
    EXPECT_FALSE(stamp->Attached().Data.empty());
}

TEST_F(R360DocumentTest, ValuesBeyondTheirFieldsAreBounded) {
    auto page = MakePage();
    std::string lines;
    for (int i = 0; i < 250; ++i)
        lines += "<Line><Point x='" + std::to_string(i) + "' y='1'/><Point x='2' y='3'/></Line>";
    const std::string longName(300, 'n');
    const std::string longReply(500, 'r');
    const CRedElement* e = ReadOne(
        *page, "<Entity><Type>0</Type><Subtype>1</Subtype>" + lines + "<Signature>" + longName +
                   "</Signature><Comments><C Signature='" + longName + "'>" + longReply +
                   "</C></Comments><TimeStamp>99999999999999999</TimeStamp>"
                   "<Color>#12</Color><FillColor>#12345</FillColor><Scaling>0</Scaling>"
                   "<MainImageScaling>0</MainImageScaling><Font height='30'/>"
                   "<Points count='99999999'></Points></Entity>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Type, ELEMENT_FREEHAND);
    EXPECT_EQ(e->StrokeCount, 250u);
    EXPECT_EQ(e->PointCount, 500u);
    EXPECT_EQ(e->Attached().StrokeCounts[249], 2u);
    EXPECT_EQ(e->Points[498].x, 249.0);
    EXPECT_NE(e->Flags & ELEMENT_FLAG_SEPARATE_STROKES, 0u);
    EXPECT_EQ(e->Extra().Signature.size(), 99u);
    EXPECT_EQ(FixedTextLength(e->Attached().Replies[0].Signature), 99u);
    EXPECT_EQ(FixedTextLength(e->Attached().Replies[0].Reply), 199u);
    EXPECT_EQ(e->TimeStamp, 0);     // out of range: not taken
    EXPECT_NE(e->Created.wYear, 0); // the stamp of its making stays
    CRedElement fresh(nullptr, &state, nullptr);
    EXPECT_EQ(e->FillColor, fresh.FillColor); // neither colour text changed anything
    EXPECT_EQ(e->Color, fresh.Color);
    EXPECT_TRUE(std::isfinite(e->Points[0].x));
    EXPECT_TRUE(std::isfinite(e->Width));
}

TEST_F(R360DocumentTest, HostileDocumentsLeaveThePageAsItWas) {
    const std::string png = PngBase64(SmallDib());
    const std::string documents[] = {
        Document("<Entity><Type>11</Type><Image><![CDATA[data:image/png;base64,@@@@]]></Image>"
                 "</Entity>"),
        Document("<Entity><Type>11</Type><Image><![CDATA[" + Base64Encode("not a png at all", 16) +
                 "]]></Image></Entity>"),
        Document("<Entity><Type>11</Type><Image><![CDATA[" + png.substr(0, png.size() / 2) +
                 "]]></Image></Entity>"),
        "<VantrellMarkup><Header><FileVersion>R360</FileVersion></Header><Users/>"
        "</VantrellMarkup>",
    };
    for (const std::string& document : documents) {
        auto page = KeptPage();
        EXPECT_EQ(Read(*page, document), 0);
        ExpectKept(*page);
    }
    // More entities than an author can hold.
    std::string many;
    for (int i = 0; i < CRedUser::kMaxElements + 1; ++i)
        many += "<E/>";
    auto page = KeptPage();
    EXPECT_EQ(Read(*page, Document(many)), 0);
    ExpectKept(*page);
}

// A picture that cannot be read is left out alone: the rest of its entity is read, mapped and
// scaled; the document reader then refuses the document (above).
TEST_F(R360DocumentTest, UnreadablePictureLeavesTheRestOfItsEntity) {
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"Ann"));
    CRedElement* e = nullptr;
    ASSERT_TRUE(page->GetUser(0)->NewElement(&e));
    const std::string entity = "<Entity><Type>11</Type><Image><![CDATA[" +
                               Base64Encode("no png", 6) +
                               "]]></Image><Layer>5</Layer><MainImageOffsetX>3</MainImageOffsetX>"
                               "<Rect x='1' y='2' w='3' h='4'/></Entity>";
    const std::u16string text = Utf8ToUtf16(entity);
    XmlParseOptions options;
    XmlNode node;
    ASSERT_NE(node.Load(text.c_str(), text.size(), options), nullptr);
    const CR360Reader reader{R360ReadContext{}};
    EXPECT_EQ(reader.ReadEntity(*e, node), S_FALSE);
    EXPECT_EQ(e->Type, ELEMENT_PICTURE);
    EXPECT_EQ(e->SubType, PICTURE_DIB);
    EXPECT_EQ(e->Layer, 5);
    EXPECT_EQ(e->Box[0].x, 4.0);
    EXPECT_EQ(e->Box[1].x, 7.0);
    EXPECT_TRUE(e->Attached().Data.empty());
}

TEST_F(R360DocumentTest, DocumentCutAnywhereLeavesThePageAsItWas) {
    auto source = MakePage();
    ASSERT_TRUE(source->AddUser(u"Ann"));
    CRedElement* picture = Add(*source->GetUser(0), ELEMENT_PICTURE, PICTURE_DIB, 0);
    const std::vector<uint8_t> small = SmallDib();
    picture->SetData(small.data(), static_cast<uint32_t>(small.size()));
    Add(*source->GetUser(0), ELEMENT_POLYLINE, POLYLINE_CLICKED, 1, {{1, 2, 0}, {3, 4, 0}});
    const std::u16string text = Utf8ToUtf16(Save(*source));
    for (size_t cut = 0; cut < text.size(); ++cut) {
        auto page = KeptPage();
        if (Read(*page, text.substr(0, cut)) == 1) {
            // Only a cut after the root's end tag (in the line end) reads whole.
            ASSERT_GE(cut, text.size() - 2) << cut;
            continue;
        }
        ExpectKept(*page);
    }
}

TEST_F(R360DocumentTest, PdfPagesAreWrittenScaledAndReadBack) {
    auto page = MakePage();
    CopyFixedText(page->m_FilterName, kR360PdfFilter);
    ASSERT_TRUE(page->AddUser(u"Ann"));
    Add(*page->GetUser(0), ELEMENT_POLYLINE, POLYLINE_CLICKED, 1, {{100, 200, 0}, {300, 50, 0}});
    const std::string text = Save(*page);
    EXPECT_NE(text.find("<Format>pdfjs</Format>"), std::string::npos);
    EXPECT_NE(text.find("<Point x='10.5000000' y='23.6400000'/>"), std::string::npos);
    auto copy = MakePage();
    ASSERT_EQ(Read(*copy, text), 1);
    const CRedElement& e = *copy->GetUser(0)->GetElement(0);
    EXPECT_NEAR(e.Points[0].x, 100.0, 1e-6);
    EXPECT_NEAR(e.Points[0].y, 200.0, 1e-6);
    EXPECT_NEAR(e.Points[1].x, 300.0, 1e-6);

    // A filter name that differs in letter case is no PDF page.
    auto other = MakePage();
    CopyFixedText(other->m_FilterName, u"kvfilterdynapdf");
    ASSERT_TRUE(other->AddUser(u"Ann"));
    Add(*other->GetUser(0), ELEMENT_POLYLINE, POLYLINE_CLICKED, 1, {{100, 200, 0}});
    EXPECT_EQ(Save(*other).find("<Format>"), std::string::npos);
}

TEST_F(R360DocumentTest, ImageFormatTakesCoordinatesAsTheyStand) {
    auto page = MakePage();
    ASSERT_EQ(Read(*page, std::string("<VantrellMarkup><Header><FileVersion>R370</FileVersion>"
                                      "<Format>Image</Format></Header><Entities><Entity>"
                                      "<Type>9</Type><Font height='10'/>"
                                      "<MainImageScaling>0.5</MainImageScaling>"
                                      "<MainImageOffsetX>7</MainImageOffsetX>"
                                      "<Rect x='4' y='6' w='2' h='2'/></Entity></Entities>"
                                      "</VantrellMarkup>")),
              1);
    const CRedElement* e = page->GetUser(0)->GetElement(0);
    EXPECT_EQ(e->Font.lfHeight, 27);
    EXPECT_EQ(e->Box[0].x, 4.0);
    // Below version 0x370 the old rule holds: the offset is applied.
    auto old = MakePage();
    ASSERT_EQ(Read(*old, std::string("<VantrellMarkup><Header><FileVersion>R36F</FileVersion>"
                                     "<Format>image</Format></Header><Entities><Entity>"
                                     "<Type>9</Type><MainImageOffsetX>7</MainImageOffsetX>"
                                     "<Rect x='4' y='6' w='2' h='2'/></Entity></Entities>"
                                     "</VantrellMarkup>")),
              1);
    EXPECT_EQ(old->GetUser(0)->GetElement(0)->Box[0].x, 11.0);
}

// A markup file list adds the document's author to those read before; a handle one of them has
// is not taken twice.
TEST_F(R360DocumentTest, DocumentJoinsTheAuthorsOfAFileList) {
    auto page = KeptPage();
    const uint32_t mine = page->GetUser(0)->GetElement(0)->Handle;
    XmlParseOptions options;
    XmlNode root;
    const std::u16string text =
        Utf8ToUtf16(Document("<Entity><Type>3</Type><Handle>" + std::to_string(mine) +
                             "</Handle></Entity>"
                             "<Entity><Type>3</Type><Handle>300000000</Handle></Entity>"));
    ASSERT_NE(root.Load(text.c_str(), text.size(), options), nullptr);
    ASSERT_EQ(page->ReadMarkupXml(&root, CRedFile::XmlAddAuthors), 1);
    ASSERT_EQ(page->m_UserCount, 2);
    EXPECT_EQ(Str(page->GetUser(0)->m_Name), u"Mine");
    EXPECT_EQ(page->GetCurrentUser(), page->GetUser(1));
    EXPECT_NE(page->GetUser(1)->GetElement(0)->Handle, mine);
    EXPECT_EQ(page->GetUser(1)->GetElement(1)->Handle, 300000000u);
}

TEST_F(R360DocumentTest, DeletedElementsAreLeftOutAndTheirAuthorsListed) {
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"Gone"));
    CRedElement* e = Add(*page->GetUser(0), ELEMENT_SHAPE, SHAPE_RECTANGLE, 0);
    e->MarkDeleted(u"Gone");
    ASSERT_TRUE(page->AddUser(u"Empty"));
    const std::string text = Save(*page);
    EXPECT_NE(text.find("<ID>Gone</ID>"), std::string::npos);
    EXPECT_EQ(text.find("<ID>Empty</ID>"), std::string::npos);
    EXPECT_EQ(text.find("<Entity "), std::string::npos);
}

TEST_F(R360DocumentTest, HostSavesAndLoadsThroughTheInterface) {
    IKvRed* object = nullptr;
    ASSERT_EQ(CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object)), S_OK);
    auto* red = static_cast<CKvRed*>(object);
    const std::u16string path = Utf8ToUtf16((dir / "host.xml").string());
    EXPECT_EQ(red->Save360XML(CComBSTR(path.c_str())), S_OK); // no page: nothing to do
    ASSERT_EQ(red->OpenFile(CComBSTR(u"host.dwg")), S_OK);
    CRedFile* page = red->GetActiveFile();
    ASSERT_TRUE(page->AddUser(u"Ann"));
    Add(*page->GetCurrentUser(), ELEMENT_LINE, LINE_ARROW, 3);
    EXPECT_EQ(red->Save360XML(CComBSTR(path.c_str())), S_OK);
    EXPECT_EQ(red->Save360XML(CComBSTR((path + u"/no/such/dir.xml").c_str())), E_FAIL);
    ASSERT_TRUE(page->AddUser(u"Bob"));
    EXPECT_EQ(red->LoadFileXML(CComBSTR(path.c_str())), S_OK);
    ASSERT_EQ(page->m_UserCount, 1);
    EXPECT_EQ(Str(page->GetUser(0)->m_Name), u"Ann");
    EXPECT_EQ(page->GetUser(0)->GetElement(0)->Alternative, 3);
    object->Release();
}

} // namespace
