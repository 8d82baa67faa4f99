/*
 * Tests how an element is written as an XML record and read back, and how the readers turn
 * attribute and child texts into numbers. Most cases go through the fixture: Save writes an
 * element to a string, Load parses a string and fills a new element, and Entity wraps loose
 * children in a record for Load. The elements of one test share its engine state and fake page, so
 * settings such as depth, scale and the handle counter must be in place before the element that
 * depends on them is made or loaded. FillEverything and ExpectCarried belong together: a field
 * added to one needs its counterpart in the other.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "io/CStringWrite.h"
#include "platform/atl/Base64.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/FakeElementPage.h"
#include "support/TestText.h"
#include "xml/XmlNode.h"
#include "xml/XmlValueReaders.h"

namespace {

// The generator's sequence is fixed by the standard, so a seed gives the same bytes on every run.
// Such bytes gain nothing from zlib, which is why the records expected for them carry base64
// without a compressed attribute.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Repeats after 97 bytes, so zlib shrinks it well. The cast wraps: i = 96 gives 288, stored as 32.
std::vector<uint8_t> PatternBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i % 97) * 3);
    return bytes;
}

// Widens char by char without decoding, which is right for ASCII such as digits and base64.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// gtest makes a new fixture for each test, so the counter, authors and last error do not carry
// over from one test to the next.
class ElementXmlTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedElement> Make() {
        return std::make_unique<CRedElement>(nullptr, &state, &page);
    }
    // Gives an empty string for a deleted element. Saving is not free of side effects: a pending
    // modification can raise the element's revision.
    std::u16string Save(CRedElement& element) {
        CStringWrite out(&state);
        element.SaveXML(&out);
        return out.m_Text.str();
    }
    // Parses one record and reads it into a new element of the page.
    std::unique_ptr<CRedElement> Load(const std::u16string& text, int* result = nullptr) {
        XmlParseOptions options;
        XmlNode node;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. A parse failure is therefore recorded and the load goes on.
        EXPECT_NE(node.Load(text.c_str(), text.size(), options), nullptr) << "does not parse";
        auto element = Make();
        // The node tree lives until this function returns, so the element is filled here, before
        // it is handed out.
        const int r = element->LoadXML(&node);
        if (result)
            *result = r;
        return element;
    }
    std::unique_ptr<CRedElement> Entity(const std::u16string& children, int* result = nullptr) {
        return Load(u"<Entity>" + children + u"</Entity>", result);
    }

    EngineState state;
    FakeElementPage page;
};

// An element with every field the record carries set to a value other than its default, texts
// with every character that needs escaping.
void FillEverything(CRedElement& e, const std::vector<uint8_t>& data) {
    // Values differ from field to field where they could be mixed up, and the negative ones show
    // that the sign survives the text form.
    e.Type = 9;
    e.SubType = -2;
    e.Alternative = 3;
    e.Layer = 12;
    e.Rotation = -45;
    // The real numbers in this function are short binary fractions: 2.5 or 100.125 has an exact
    // decimal form with few digits, so ExpectCarried can compare with EXPECT_EQ. A value such as
    // 0.1 would tie the test to rounding.
    e.Width = 2.5;
    CopyFixedText(e.Layout, u"Model <&> 'A'");
    CopyFixedText(e.View, u"Sheet \\1\\");
    e.Version = 0xB500;
    e.Handle = 0x10000042;
    e.LineStyle = 2;
    e.HatchStyle = 5;
    e.Color = 0x00336699;
    e.Marker = 1;
    e.On = 0;
    // Zeroed first because ExpectCarried compares the whole struct as bytes, including the units
    // of the face name behind its terminator.
    e.Font = {};
    e.Font.lfHeight = -13;
    e.Font.lfWidth = 4;
    e.Font.lfEscapement = 900;
    e.Font.lfOrientation = 900;
    e.Font.lfWeight = 700;
    e.Font.lfItalic = 1;
    e.Font.lfUnderline = 1;
    e.Font.lfStrikeOut = 1;
    e.Font.lfCharSet = 204;
    e.Font.lfOutPrecision = 3;
    e.Font.lfClipPrecision = 2;
    e.Font.lfQuality = 5;
    e.Font.lfPitchAndFamily = 34;
    CopyFixedText(e.Font.lfFaceName, u"O'Neil \\Sans & \"Co\"");
    e.Box[0] = {1.5, -2.25, 3.0};
    e.Box[1] = {100.125, 200.0, -4.5};
    e.SetCustomData(u"custom <data> & \"more\"");
    CopyFixedText(e.EditExtra().Hyperlink, u"http://host/a?b=1&c=2");
    CopyFixedText(e.EditExtra().EntityName, u"Entity 'name'");
    CopyFixedText(e.EditExtra().StampText, u"APPROVED > 5");
    CopyFixedText(e.EditExtra().SymbolLink, u"C:\\symbols\\a.svg");
    e.EditExtra().DimensionOffset = -7.25;
    // One character above ASCII and one above U+FFFF, which takes a surrogate pair in UTF-16.
    CopyFixedText(e.EditExtra().SymbolDescription, u"desc \u00E9\U0001F600");
    CopyFixedText(e.EditExtra().SymbolName, u"sym");
    CopyFixedText(e.EditExtra().LibraryName, u"lib");
    CopyFixedText(e.EditExtra().SymbolID, u"id-7");
    e.SetMetaData(u"{\"k\": \"v\\n\"}");
    e.Associated = 0x10000007;
    // Or-ed in, so flags the element already has stay set.
    e.Flags |= ELEMENT_FLAG_HIDE_MEASURE_TEXT | ELEMENT_FLAG_INCLUDE_PERIMETER |
               ELEMENT_FLAG_TEXT_BACK_COLOR | ELEMENT_FLAG_ELEMENT_HEIGHT |
               ELEMENT_FLAG_ELEMENT_WIDTH;
    e.TextBackColor = 0x00ABCDEF;
    e.SetElementHeight(2.5);
    e.SetElementWidth(0.125);
    e.EditExtra().AreaTextOffset = {3.5, -1.25, 0.75};
    // The third member is the day of the week and the fourth the day of the month. They differ, so
    // a reader that swapped them would be noticed.
    e.Created = {2021, 5, 2, 4, 13, 14, 15, 0};
    CopyFixedText(e.CreatedBy, u"Ann O'Hara");
    e.EditExtra().Modified = {2022, 6, 3, 5, 16, 17, 18, 0};
    CopyFixedText(e.EditExtra().ModifiedBy, u"Bob \\ <b>");
    e.EditExtra().Deleted = {2023, 7, 4, 6, 19, 20, 21, 0};
    CopyFixedText(e.EditExtra().DeletedBy, u"Cy & Co");
    e.Revision = 4;
    // Puts both kinds of quotes, markup characters, a backslash and a CR LF into one text, so each
    // escape is exercised together with the others.
    e.SetText(u"line one \"q\" 'a' <&> C:\\dir\r\nline two", true);
    // Two of the points have a z other than 0, without which losing z on a flat page could not be
    // told from keeping it.
    e.SetPoints(std::vector<Point3D>{{0.5, 1.5, 2.5}, {-10.25, 20.75, 0.0}, {1e6, -1e6, 3.0}});
    // For the cases without data the size is 0, and the record is then expected to have no Data
    // block.
    e.SetData(data.data(), static_cast<uint32_t>(data.size()));
}

// Takes the source as a and the element read back as b. With depth false the z coordinates are
// expected to come back as 0, whatever the source held.
void ExpectCarried(const CRedElement& a, const CRedElement& b, bool depth) {
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.SubType, b.SubType);
    EXPECT_EQ(a.Alternative, b.Alternative);
    EXPECT_EQ(a.Layer, b.Layer);
    EXPECT_EQ(a.Rotation, b.Rotation);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(Str(a.Layout), Str(b.Layout));
    EXPECT_EQ(Str(a.View), Str(b.View));
    EXPECT_EQ(a.Version, b.Version);
    EXPECT_EQ(a.Handle, b.Handle);
    EXPECT_EQ(a.LineStyle, b.LineStyle);
    EXPECT_EQ(a.HatchStyle, b.HatchStyle);
    EXPECT_EQ(a.Color, b.Color);
    // The record carries one color, and the reader spreads it over the line, fill and text colors
    // of the copy. The source's own three are not looked at.
    EXPECT_EQ(b.LineColor, a.Color);
    EXPECT_EQ(b.FillColor, a.Color);
    EXPECT_EQ(b.TextColor, a.Color);
    EXPECT_EQ(a.Marker, b.Marker);
    EXPECT_EQ(a.On, b.On);
    // A byte comparison, so it also fails on differences behind the end of the face name.
    EXPECT_EQ(0, std::memcmp(&a.Font, &b.Font, sizeof(LOGFONTW)));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.Box[i].x, b.Box[i].x);
        EXPECT_EQ(a.Box[i].y, b.Box[i].y);
        EXPECT_EQ(depth ? a.Box[i].z : 0.0, b.Box[i].z);
    }
    EXPECT_EQ(a.Attached().CustomData, b.Attached().CustomData);
    EXPECT_EQ(Str(a.Extra().Hyperlink), Str(b.Extra().Hyperlink));
    EXPECT_EQ(Str(a.Extra().EntityName), Str(b.Extra().EntityName));
    EXPECT_EQ(Str(a.Extra().StampText), Str(b.Extra().StampText));
    EXPECT_EQ(Str(a.Extra().SymbolLink), Str(b.Extra().SymbolLink));
    EXPECT_EQ(a.Extra().DimensionOffset, b.Extra().DimensionOffset);
    EXPECT_EQ(Str(a.Extra().SymbolDescription), Str(b.Extra().SymbolDescription));
    EXPECT_EQ(Str(a.Extra().SymbolName), Str(b.Extra().SymbolName));
    EXPECT_EQ(Str(a.Extra().LibraryName), Str(b.Extra().LibraryName));
    EXPECT_EQ(Str(a.Extra().SymbolID), Str(b.Extra().SymbolID));
    EXPECT_EQ(a.Attached().MetaData, b.Attached().MetaData);
    EXPECT_EQ(a.Associated, b.Associated);
    // FillEverything sets five flags, but just these two are compared as bits. Back color, height
    // and width are checked by their values below.
    const uint32_t carried = ELEMENT_FLAG_HIDE_MEASURE_TEXT | ELEMENT_FLAG_INCLUDE_PERIMETER;
    EXPECT_EQ(a.Flags & carried, b.Flags & carried);
    EXPECT_EQ(a.TextBackColor, b.TextBackColor);
    EXPECT_EQ(a.Extra().ElementHeight, b.Extra().ElementHeight);
    EXPECT_EQ(a.Extra().ElementWidth, b.Extra().ElementWidth);
    EXPECT_EQ(a.Extra().AreaTextOffset.x, b.Extra().AreaTextOffset.x);
    EXPECT_EQ(a.Extra().AreaTextOffset.y, b.Extra().AreaTextOffset.y);
    EXPECT_EQ(depth ? a.Extra().AreaTextOffset.z : 0.0, b.Extra().AreaTextOffset.z);
    // Leaves out the milliseconds, so a loss there would go unnoticed by this check.
    const auto sameTime = [](const SYSTEMTIME& x, const SYSTEMTIME& y) {
        return x.wYear == y.wYear && x.wMonth == y.wMonth && x.wDayOfWeek == y.wDayOfWeek &&
               x.wDay == y.wDay && x.wHour == y.wHour && x.wMinute == y.wMinute &&
               x.wSecond == y.wSecond;
    };
    EXPECT_TRUE(sameTime(a.Created, b.Created));
    EXPECT_TRUE(sameTime(a.Extra().Modified, b.Extra().Modified));
    EXPECT_TRUE(sameTime(a.Extra().Deleted, b.Extra().Deleted));
    EXPECT_EQ(Str(a.CreatedBy), Str(b.CreatedBy));
    EXPECT_EQ(Str(a.Extra().ModifiedBy), Str(b.Extra().ModifiedBy));
    EXPECT_EQ(Str(a.Extra().DeletedBy), Str(b.Extra().DeletedBy));
    EXPECT_EQ(a.Revision, b.Revision);
    EXPECT_EQ(a.TextLength, b.TextLength);
    EXPECT_EQ(std::u16string(a.GetText()), std::u16string(b.GetText()));
    // Fatal, so the loop below cannot index past the end of the copy's points when the counts
    // differ.
    ASSERT_EQ(a.PointCount, b.PointCount);
    for (size_t i = 0; i < a.PointCount; ++i) {
        EXPECT_EQ(a.Points[i].x, b.Points[i].x);
        EXPECT_EQ(a.Points[i].y, b.Points[i].y);
        EXPECT_EQ(depth ? a.Points[i].z : 0.0, b.Points[i].z);
    }
    EXPECT_EQ(a.DataSize, b.DataSize);
    EXPECT_TRUE(a.Attached().Data == b.Attached().Data);
    // The source has a deletion time and a deleting author, yet neither of them marks the copy as
    // deleted.
    EXPECT_EQ(b.IsDeleted, 0u);
}

// One round trip: whether the page has depth, the bytes attached, and the expected start of the
// Data block. Just the start is given, since the compressed size that follows is up to zlib.
struct RoundTripCase {
    const char* name;
    bool depth;
    std::vector<uint8_t> data;
    const char16_t* dataOpening; // how the Data block starts, or null for none
};

TEST_F(ElementXmlTest, EveryCarriedFieldSurvivesTheRecord) {
    const RoundTripCase cases[] = {
        {"no data, flat page", false, {}, nullptr},
        {"no data, page with depth", true, {}, nullptr},
        {"57 random bytes", false, RandomBytes(57, 1),
         u"<Data uncompressed='57' encoding='base64'>\r\n<![CDATA["},
        {"100000 random bytes", true, RandomBytes(100000, 2),
         u"<Data uncompressed='100000' encoding='base64'>\r\n<![CDATA["},
        {"100000 compressible bytes", false, PatternBytes(100000),
         u"<Data uncompressed='100000' compressed='"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the element is made, as writer and reader both work against this page and
        // must agree on its depth.
        page.Depth = c.depth;
        auto source = Make();
        FillEverything(*source, c.data);
        const std::u16string text = Save(*source);
        EXPECT_EQ(state.m_LastError, 0);
        // rfind with position 0 can match at the start alone, so a result of 0 means that the text
        // begins with this.
        EXPECT_EQ(text.rfind(u"<Entity>\r\n<Type>9</Type>\r\n", 0), 0u);
        const size_t data = text.find(u"<Data ");
        if (c.dataOpening) {
            ASSERT_NE(data, std::u16string::npos);
            EXPECT_EQ(text.compare(data, std::char_traits<char16_t>::length(c.dataOpening),
                                   c.dataOpening),
                      0);
        } else {
            EXPECT_EQ(data, std::u16string::npos);
        }
        // A page with depth writes its bounds as Box and a flat one as Rect, never both.
        EXPECT_EQ(text.find(u"<Box ") != std::u16string::npos, c.depth);
        EXPECT_EQ(text.find(u"<Rect ") != std::u16string::npos, !c.depth);
        int result = 0;
        auto copy = Load(text, &result);
        EXPECT_EQ(result, 1);
        ExpectCarried(*source, *copy, c.depth);
    }
}

TEST_F(ElementXmlTest, Base64LinesOfSeventySixCharacters) {
    auto e = Make();
    const std::vector<uint8_t> data = RandomBytes(57, 3);
    e->SetData(data.data(), 57);
    const std::u16string text = Save(*e);
    const std::string b64 = Base64Encode(data.data(), data.size());
    // 57 bytes are 19 groups of three, and 19 groups of four characters fill exactly one line of
    // 76. The writer still puts a line break after that full line, before the CDATA section
    // closes.
    ASSERT_EQ(b64.size(), 76u);
    const std::u16string expected = u"<Data uncompressed='57' encoding='base64'>\r\n<![CDATA[" +
                                    Wide(b64) + u"\r\n]]></Data>\r\n</Entity>\r\n";
    EXPECT_EQ(text.substr(text.find(u"<Data ")), expected);

    // One byte more: the last group follows the full line's break and the text ends on it.
    const std::vector<uint8_t> more = RandomBytes(58, 4);
    // 58 bytes encode to 80 characters: a full line of 76, a break, then the last 4 with the
    // closing bracket directly behind them.
    e->SetData(more.data(), 58);
    const std::u16string text58 = Save(*e);
    const std::string b58 = Base64Encode(more.data(), more.size());
    EXPECT_NE(text58.find(Wide(b58.substr(0, 76)) + u"\r\n" + Wide(b58.substr(76)) + u"]]>"),
              std::u16string::npos);
}

TEST_F(ElementXmlTest, WriterLeavesOutDefaultsAndDeletedElements) {
    auto e = Make();
    // Cleared so that the writer leaves the Font child out, which the list below expects.
    e->Font = {};
    const std::u16string text = Save(*e);
    for (const char16_t* absent :
         {u"<LineStyle>", u"<HatchStyle>", u"<Font ", u"<CustomData>", u"<Hyperlink>",
          u"<TextBackColor>", u"<ElementHeight>", u"<AreaTextOffset", u"<Modified ", u"<Deleted ",
          u"<Text>", u"<Points ", u"<Data "})
        EXPECT_EQ(text.find(absent), std::u16string::npos) << static_cast<char>(absent[1]);
    auto back = Load(text);
    // An absent child does not always mean zero: without HatchStyle the reader gives 3, without
    // LineStyle 0. Writer and reader have to agree on these values, or a left-out default would
    // change on the way.
    EXPECT_EQ(back->HatchStyle, 3u);
    EXPECT_EQ(back->LineStyle, 0u);

    e->IsDeleted = 1;
    EXPECT_EQ(Save(*e), u"");
}

TEST_F(ElementXmlTest, PendingModificationRaisesTheRevisionOnce) {
    auto e = Make();
    // Cleared so that the pending modification counts. The fresh element below keeps the value it
    // was made with and stays at revision 3.
    e->NoStamp = 0;
    e->ModifyPending = 1;
    e->Revision = 3;
    EXPECT_NE(Save(*e).find(u"<Revision>4</Revision>"), std::u16string::npos);
    // The first save took the revision from 3 to 4. Saving again must give 4 too, not 5.
    EXPECT_NE(Save(*e).find(u"<Revision>4</Revision>"), std::u16string::npos);

    auto fresh = Make(); // a new element gets no revision step
    fresh->ModifyPending = 1;
    fresh->Revision = 3;
    EXPECT_NE(Save(*fresh).find(u"<Revision>3</Revision>"), std::u16string::npos);
}

TEST_F(ElementXmlTest, ReaderRulesForKeysAndValues) {
    // Element names match in any case, and the comment node holding a key's name is not taken for
    // that key. SubType has a leading space and a trailing letter: the number between them counts.
    auto e = Entity(u"<wIdTh>2.5000</wIdTh><TYPE>7</TYPE><subtype> -3x</subtype>"
                    u"<ElementHeight>2.5000</ElementHeight>"
                    u"<Color>#FF0000</Color><LineStyle>abc</LineStyle>"
                    u"<TextBackColor>-1</TextBackColor><Marker>TRUE</Marker><On>yes</On>"
                    u"<Points count='2'><Point X='5' y='6'/><Other x='1.5' y='2' z='3'/></Points>"
                    u"<IncludePerimeter>0</IncludePerimeter><!-- Type --><Type>8</Type>");
    EXPECT_EQ(e->Width, 2.5);
    EXPECT_EQ(e->Extra().ElementHeight, 2.5);
    EXPECT_EQ(e->Type, 8); // the later child wins
    EXPECT_EQ(e->SubType, -3);
    // The text is red, green, blue, while the stored value has red in its lowest byte, so FF0000
    // becomes 0x000000FF.
    EXPECT_EQ(e->Color, 0x000000FFu);
    EXPECT_EQ(e->LineColor, 0x000000FFu);
    EXPECT_EQ(e->LineStyle, 0u);
    // The text is read as a signed number and stored unsigned, which turns -1 into all ones.
    EXPECT_EQ(e->TextBackColor, 0xFFFFFFFFu);
    EXPECT_EQ(e->Marker, 1u);
    EXPECT_EQ(e->On, 0u);
    // The second child is named Other and still counts: children of Points are taken by place, not
    // by name.
    ASSERT_EQ(e->PointCount, 2u);
    EXPECT_EQ(e->Points[0].x, 0.0); // attribute names match exactly
    EXPECT_EQ(e->Points[0].y, 6.0);
    EXPECT_EQ(e->Points[1].x, 1.5);
    EXPECT_EQ(e->Points[1].z, 3.0);
    // The child being present is not enough, since its value 0 leaves the flag clear.
    EXPECT_EQ(e->Flags & ELEMENT_FLAG_INCLUDE_PERIMETER, 0u);

    EXPECT_EQ(Entity(u"<Color>0x00FF00</Color>")->Color, 0x0000FF00u);
    // Deleted has two forms. Text content sets the deleted mark, while attributes describe who
    // deleted the element and when, and leave the mark alone.
    EXPECT_EQ(Entity(u"<Deleted>true</Deleted>")->IsDeleted, 1u);
    EXPECT_EQ(Entity(u"<Deleted name='x' year='2020'/>")->IsDeleted, 0u);
}

TEST_F(ElementXmlTest, MissingFontTakesTheEngineFontInPageUnits) {
    state.m_LogFont = {};
    state.m_LogFont.lfHeight = -25;
    CopyFixedText(state.m_LogFont.lfFaceName, u"Arial");
    page.Scale = 2.0;
    // The page scale of 2 divides the font height just while this is set: -25 becomes -12 here,
    // and stays -25 once it is 0 again.
    state.m_ScreenRelative = 1;
    auto e = Entity(u"<Type>1</Type>");
    EXPECT_EQ(e->Font.lfHeight, -12); // -12.5 cut toward zero
    EXPECT_EQ(Str(e->Font.lfFaceName), u"Arial");
    state.m_ScreenRelative = 0;
    EXPECT_EQ(Entity(u"<Type>1</Type>")->Font.lfHeight, -25);
}

TEST_F(ElementXmlTest, StoredHandlesStayUniqueOnThePage) {
    CRedElement first(nullptr, &state, &page);
    CRedElement last(nullptr, &state, &page);
    first.Handle = 0x10000100;
    last.Handle = 0x10000200;
    // The handles of these two count as taken because the page lists them under an author.
    // Elements made by the calls below are not added to the list.
    page.Authors = {{&first, &last}};
    // Put back below both handles, so the counter alone would not tell that they are in use.
    page.Counter = 0x10000010;

    // Taken by an element that is not last in its list.
    auto a = Entity(u"<Handle>268435712</Handle>");
    EXPECT_NE(a->Handle, 0x10000100u);
    // Taken by the last element of its list: still taken.
    auto b = Entity(u"<Handle>268435968</Handle>");
    EXPECT_NE(b->Handle, 0x10000200u);
    EXPECT_NE(b->Handle, a->Handle);

    // A free handle is kept and the counter moves past it.
    auto c = Entity(u"<Handle>268439552</Handle>"); // 0x10001000
    EXPECT_EQ(c->Handle, 0x10001000u);
    EXPECT_GT(page.Counter, 0x10001000u);
    auto d = Make();
    // Had the counter stayed behind the kept handle, a later new element could have been given the
    // same one.
    EXPECT_GT(d->Handle, 0x10001000u);

    // 0 is no handle: the element gets a new one.
    auto zero = Entity(u"<Handle>0</Handle>");
    EXPECT_GT(zero->Handle, d->Handle);
}

// Builds a Data block whose stated length is free to differ from the real one. The compressed
// attribute is the true packed size.
std::u16string CompressedData(const std::vector<uint8_t>& data, int statedLength) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> packed(length);
    // length goes in as the buffer's capacity and comes out as the bytes used. The encoding below
    // takes just that many, not the whole buffer.
    compress(packed.data(), &length, data.data(), static_cast<uLong>(data.size()));
    return u"<Data uncompressed='" + Wide(std::to_string(statedLength)) + u"' compressed='" +
           Wide(std::to_string(length)) + u"'><![CDATA[" +
           Wide(Base64Encode(packed.data(), length, 76)) + u"]]></Data>";
}

// Children for one record, with the number of points and of data bytes that must be left after
// reading.
struct HostileCase {
    const char* name;
    std::u16string children;
    uint32_t points;
    uint32_t dataSize;
};

TEST_F(ElementXmlTest, HostileRecordsAreReadSafely) {
    const std::vector<uint8_t> hundred = PatternBytes(100);
    const std::u16string plain100 = Wide(Base64Encode(hundred.data(), hundred.size()));
    // A point count is an upper bound: 3 with one child gives 1 point, and -5 gives none. Data is
    // all or nothing: if the decoded or inflated size differs from the stated one, no bytes are
    // kept. The cut stream loses 40 base64 characters, which is 30 bytes, so the base64 still
    // decodes but the zlib stream is incomplete.
    const HostileCase cases[] = {
        {"huge point count", u"<Points count='2000000000'><Point x='1'/><Point x='2'/></Points>", 2,
         0},
        {"negative point count", u"<Points count='-5'><Point x='1'/></Points>", 0, 0},
        {"fewer points than counted", u"<Points count='3'><Point x='1'/></Points>", 1, 0},
        {"count beyond 32 bits", u"<Points count='99999999999'><Point/></Points>", 1, 0},
        {"bad base64", u"<Data uncompressed='3'><![CDATA[@@@@]]></Data>", 0, 0},
        {"plain data longer than stated",
         u"<Data uncompressed='5'><![CDATA[" + plain100 + u"]]></Data>", 0, 0},
        {"plain data shorter than stated",
         u"<Data uncompressed='1000'><![CDATA[" + plain100 + u"]]></Data>", 0, 0},
        {"negative length", u"<Data uncompressed='-1'><![CDATA[" + plain100 + u"]]></Data>", 0, 0},
        {"no character data", u"<Data uncompressed='4'/>", 0, 0},
        {"inflates to more than stated", CompressedData(PatternBytes(5000), 100), 0, 0},
        {"inflates to less than stated", CompressedData(PatternBytes(100), 5000), 0, 0},
        {"huge stated length", CompressedData(PatternBytes(100), 2000000000), 0, 0},
        {"not a zlib stream",
         u"<Data uncompressed='100' compressed='100'><![CDATA[" + plain100 + u"]]></Data>", 0, 0},
        {"cut zlib stream", CompressedData(RandomBytes(3000, 5), 3000).replace(60, 40, u""), 0, 0},
        {"right length", CompressedData(PatternBytes(5000), 5000), 0, 5000},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        auto e = Entity(c.children, &result);
        EXPECT_EQ(e->PointCount, c.points);
        // Checks the container as well as the counter, so a huge stated count cannot leave behind
        // room for points that were not there.
        EXPECT_EQ(e->Points.size(), c.points);
        EXPECT_EQ(e->DataSize, c.dataSize);
        EXPECT_EQ(e->Attached().Data.size(), c.dataSize);
        // In these cases 1 goes with data taken. Points alone do not give it: the first row reads
        // two and still returns 0.
        EXPECT_EQ(result, c.dataSize != 0 ? 1 : 0);
    }
}

TEST_F(ElementXmlTest, LongTextsAreCutToTheirFields) {
    const std::u16string longText(5000, u'x');
    int result = 1;
    auto e = Entity(u"<Hyperlink>" + longText + u"</Hyperlink><EntityName>" + longText +
                        u"</EntityName><Font height='1' facename='" + longText +
                        u"'/><Created name='" + longText + u"' year='2020'/>",
                    &result);
    EXPECT_EQ(result, 0);
    // One unit of each field is kept for the terminator, hence the sizes less one.
    EXPECT_EQ(Str(e->Extra().Hyperlink).size(), CRedElement::kHyperlinkSize - 1);
    EXPECT_EQ(Str(e->Extra().EntityName).size(), CRedElement::kNameSize - 1);
    EXPECT_EQ(Str(e->Font.lfFaceName).size(), size_t(LF_FACESIZE - 1));
    EXPECT_EQ(Str(e->CreatedBy).size(), CRedElement::kNameSize - 1);
    // An author name that is too long is cut without losing the attributes that follow it.
    EXPECT_EQ(e->Created.wYear, 2020);
}

TEST(XmlValueReaders, NumbersAndTruthValues) {
    EXPECT_EQ(XmlTextToInt(u"  -42abc"), -42);
    EXPECT_EQ(XmlTextToInt(u"+7"), 7);
    EXPECT_EQ(XmlTextToInt(u"x1"), 0);
    // Values out of range stop at the nearest limit and do not wrap, so a count like this one
    // stays positive.
    EXPECT_EQ(XmlTextToInt(u"99999999999"), INT32_MAX);
    EXPECT_EQ(XmlTextToInt(u"-99999999999"), INT32_MIN);
    EXPECT_EQ(XmlTextToInt(nullptr), 0);
    EXPECT_EQ(XmlTextToHex(u"0xB500"), 0xB500u);
    EXPECT_EQ(XmlTextToHex(u"b500"), 0xB500u);
    // A prefix without digits reads as 0.
    EXPECT_EQ(XmlTextToHex(u"0x"), 0u);
    EXPECT_EQ(XmlTextToReal(u" 2.5000"), 2.5);
    EXPECT_EQ(XmlTextToReal(u"-1.5e2x"), -150.0);
    EXPECT_EQ(XmlTextToReal(u".5"), 0.5);
    // An exponent without digits is ignored, leaving the number before it.
    EXPECT_EQ(XmlTextToReal(u"1e"), 1.0);
    // Words that strtod would accept are not numbers here.
    EXPECT_EQ(XmlTextToReal(u"nan"), 0.0);
    EXPECT_EQ(XmlTextToReal(u"abc"), 0.0);
    EXPECT_EQ(XmlTextToReal(u"1e999"), HUGE_VAL);
    EXPECT_EQ(XmlTextToReal(u"1e-999"), 0.0);
    // True is the word in any case, or digits with a value above zero. A sign or a trailing letter
    // makes it false, so -1 and truex both give 0.
    const std::pair<const char16_t*, int> bools[] = {
        {u"", 0},     {u"yes", 0},   {u"-1", 0}, {u"TRUE", 1}, {u"007", 1},
        {u"true", 1}, {u"truex", 0}, {u"0", 0},  {u"2", 1},    {u"false", 0},
    };
    for (const auto& [text, value] : bools)
        EXPECT_EQ(ParseXmlBool(text), value) << static_cast<int>(text[0]);
}

} // namespace
