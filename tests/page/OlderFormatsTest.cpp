// Older markup files: one generated file of every older layout, kept under tests/data/older,
// opened through a page and compared element by element, saved in the current format and read
// back; the comments file; damaged files of each version; the faults the older readers mend.
#include "BinaryTestSupport.h"
#include "OlderFormatFixtures.h"
#include "OpenSaveFixture.h"

#include "page/OlderMarkupFormats.h"
#include "platform/atl/Utf.h"
#include "shared/FixedText.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace olderfixture;

namespace {

// Shared by the author records of these fixtures, so a test can tell a time taken from the set
// (year 2001, minute 5) from one stored in a record, such as 2005 or 2008.
const SYSTEMTIME kAnnStamp = Stamp(2001, 2, 3, 4, 5);

// "%g" keeps six significant digits and drops trailing zeros: 2.5 gives "2.5" and 100.0 gives
// "100". Differences past the sixth digit vanish in a description, so values that must match
// exactly are compared as doubles in their own tests.
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Utf8(std::u16string_view text) {
    return Utf16ToUtf8(std::u16string(text));
}

// What a test compares of an element: kind, look, geometry, texts and record version.
std::string Describe(const CRedElement& e) {
    std::ostringstream out;
    char color[16];
    // Padded to six digits, so 0x0000FF reads "0000ff" and the expected texts line up with the
    // constants in the builders.
    std::snprintf(color, sizeof color, "%06x", e.Color);
    out << "T" << e.Type << "." << e.SubType << " A" << e.Alternative << " c" << color << " L"
        << e.Layer << " w" << Num(e.Width) << " r" << e.Rotation << " h" << e.Font.lfHeight << " f'"
        << Utf8(FixedTextView(e.Font.lfFaceName)) << "' box(" << Num(e.Box[0].x) << ","
        << Num(e.Box[0].y) << ";" << Num(e.Box[1].x) << "," << Num(e.Box[1].y) << ") pts[";
    for (size_t i = 0; i < e.Points.size(); ++i)
        out << (i ? " " : "") << Num(e.Points[i].x) << "," << Num(e.Points[i].y);
    // GetText can be null for an element without text; null and an empty text both print as
    // text''.
    out << "] text'" << (e.GetText() ? Utf8(e.GetText()) : "") << "'";
    // Left out altogether when the field is empty, so an expected text without "link" also checks
    // that no hyperlink was taken.
    if (e.Extra().Hyperlink[0] != 0)
        out << " link'" << Utf8(FixedTextView(e.Extra().Hyperlink)) << "'";
    out << " v" << Utf8(FixedTextView(e.View)) << "/" << Utf8(FixedTextView(e.Layout)) << " d"
        << e.DataSize;
    // Four hex digits and the NUL fit with room to spare. The version printed is the element's
    // own, which need not be that of the file: the 0x5800, 0x6000 and 0x6500 samples expect B500
    // here, the 0x3100 one 3100.
    char version[8];
    std::snprintf(version, sizeof version, "%04X", e.Version);
    out << " ver" << version;
    return out.str();
}

// Keeps the order of the set, so a comparison of two lists also fails when elements were
// reordered, lost or doubled.
std::vector<std::string> DescribeAll(const CRedUser& user) {
    std::vector<std::string> out;
    for (int i = 0; i < user.GetElementCount(); ++i)
        out.push_back(Describe(*user.GetElement(i)));
    return out;
}

// Sets the type and leaves every other field at its OldRecord default. It serves as the plain
// starting point for many types, not just rectangles.
OldRecord Rect(int16_t type) {
    OldRecord r;
    r.type = type;
    return r;
}

// ---- The sample files, one per older layout ----

std::string File3100() {
    OldRecord path;
    path.type = 2;
    path.alternative = 1;
    path.color = 0x0000FF;
    path.layer = 2;
    path.width = 3;
    path.points = {{10, 20, 0}, {30, 40, 0}, {50, 60, 0}};
    // The path's expected box (10,20;50,60) comes from rectangle B, while the rectangle record
    // below takes its box from rectangle A.
    path.rectB[0] = 10, path.rectB[1] = 20, path.rectB[2] = 50, path.rectB[3] = 60;
    OldRecord box = Rect(4);
    // Expected back as a rotation of 270, which is 360 - 900 / 10.
    box.escapement = 900;
    box.fontHeight = 16;
    box.rectA[0] = 100, box.rectA[1] = 100, box.rectA[2] = 200, box.rectA[3] = 150;
    // Filled with values unlike rectangle A, so that a reader taking the wrong rectangle shows up
    // as box(1,1;2,2).
    box.rectB[0] = 1, box.rectB[1] = 1, box.rectB[2] = 2, box.rectB[3] = 2;
    OldRecord text = Rect(11);
    text.alternative = 2;
    text.text = "Hi";
    text.pageNumber = 2;
    text.rectB[0] = 5, text.rectB[1] = 6, text.rectB[2] = 70, text.rectB[3] = 80;
    // The parts are simply joined in stream order: header, author, then the records. The last
    // argument of the author record is the number of records after it, so adding a record here
    // means raising the 3 as well.
    return LegacyHeader("KvHighlight Redlines", 0x3100, 1) + Author392("Ann", kAnnStamp, 3) +
           RecordBelow5000(path, 0x3100) + RecordBelow5000(box, 0x3100) +
           RecordBelow5000(text, 0x3100);
}

std::string File4000() {
    OldRecord dimension = Rect(8);
    dimension.alternative = 5;
    dimension.points = {{0, 0, 0}, {100, 0, 0}};
    dimension.rectB[2] = 100;
    OldRecord frame = Rect(10);
    frame.rectA[0] = 5, frame.rectA[1] = 5, frame.rectA[2] = 50, frame.rectA[3] = 50;
    // The first two values become the frame's single point (7,8). The other two are set but appear
    // nowhere in the expected text.
    frame.rectB[0] = 7, frame.rectB[1] = 8, frame.rectB[2] = 9, frame.rectB[3] = 9;
    OldRecord picture = Rect(14);
    // Four bytes, which the description shows as "d4", the element's DataSize.
    picture.data = "ABCD";
    picture.rectA[2] = 40, picture.rectA[3] = 30;
    return LegacyHeader("KvHighlight Redlines", 0x4000, 1) + Author392("Ann", kAnnStamp, 3) +
           RecordBelow5000(dimension, 0x4000) + RecordBelow5000(frame, 0x4000) +
           RecordBelow5000(picture, 0x4000);
}

std::string File5800() {
    OldRecord area;
    // An old flat type: 9 is expected back as Type 2, SubType 3, with its Alternative 2 kept. The
    // free path below has old type 1 and is expected as 2.0.
    area.type = 9;
    area.alternative = 2;
    area.marker = 1;
    area.layer = 5;
    area.color = 0x00FF00;
    area.rotation = 15;
    area.width = 2.5;
    area.box[0] = {1, 2, 0}, area.box[1] = {30, 40, 0};
    area.points = {{1, 2, 0}, {30, 2, 0}, {30, 40, 0}};
    area.text = "12 m2";
    OldRecord free;
    free.type = 1;
    free.alternative = 3;
    free.points = {{0.5, 0.25, 0}, {4, 4, 0}};
    // The last argument of Author100 goes with the version: the files built here pass false up to
    // 0x6000 and true from 0x6300 on. It has to agree with what the reader of that version
    // expects, or the records after it are read out of step.
    return LegacyHeader("Vantrell Redlines", 0x5800, 1) + Author100("Ann", kAnnStamp, 2, false) +
           Record224(area, 0x5800) + Record224(free, 0x5800);
}

std::string File6000() {
    OldRecord greek;
    // From 0x6000 the record holds Type and SubType as they are now, so 5 and 0 come back as 5.0
    // without the translation of old types.
    greek.type = 5;
    greek.subType = 0;
    greek.alternative = 1;
    greek.charSet = 161;
    // Two bytes that mean Greek letters only under character set 161: 0xC1 is U+0391 and 0xE1 is
    // U+03B1. The expected text holds those two letters, so decoding with another code page fails
    // the comparison.
    greek.text = "\xC1\xE1";
    greek.box[0] = {10, 10, 0}, greek.box[1] = {60, 30, 0};
    greek.view = "2";
    greek.layout = "Model";
    return LegacyHeader("Vantrell Redlines", 0x6000, 1) + Author100("Ann", kAnnStamp, 1, false) +
           Record224(greek, 0x6000);
}

std::string File6500() {
    OldRecord note;
    note.type = 2;
    note.subType = 1;
    note.alternative = 1;
    note.color = 0x123456;
    // Checked twice: the element must keep this handle, and the page's next free handle must end
    // up above it.
    note.handle = 0x10000042;
    note.hyperlink = u"http://x";
    note.flags = 0x8000;
    note.created = Stamp(2005, 6, 7, 8, 9);
    note.points = {{1, 1, 0}, {2, 3, 0}};
    note.text = "Note";
    note.face = "Courier New";
    return LegacyHeader("Vantrell Redlines", 0x6500, 1) + Author100("Ann", kAnnStamp, 1, true) +
           Record224(note, 0x6500);
}

// Base record for the 0x7000, 0x7110 and 0xA000 files and for the damaged and scaled cases.
// Changing a value here changes the expected texts of three samples and the byte offsets that the
// damage tests overwrite.
OldRecord Record7000(uint16_t version) {
    OldRecord r;
    r.recordVersion = version;
    r.type = 2;
    r.subType = 1;
    r.alternative = 1;
    r.color = 0x00AA00;
    r.layer = 7;
    r.width = 2;
    // The samples that keep these flags expect link'ref'. FileA000 replaces the flags while
    // leaving the hyperlink text in the record, and its expected description has no link.
    r.flags = 0x2;
    r.hyperlink = u"ref";
    r.modified = Stamp(2008, 1, 2, 3, 4);
    r.modifiedBy = "Bob";
    r.revision = 3;
    r.handle = 0x10000100;
    r.text = "Door";
    r.points = {{3, 4, 0}, {5, 6, 0}};
    return r;
}

std::string File7000() {
    return LegacyHeader("Vantrell Redlines", 0x7000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
           Record176(Record7000(0x7000), 0x7000);
}

// Points whose compressed form is larger than their raw bytes: that version's writer left
// surplus bytes after them.
std::vector<Point3D> IncompressiblePoints() {
    std::vector<Point3D> points;
    // A fixed seed makes every call return the same eight points, so the test can call this again
    // for its expected values instead of reading them from the file.
    uint32_t seed = 12345;
    for (int i = 0; i < 8; ++i) {
        auto next = [&] {
            // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
            // every platform. The first step turns 12345 into 3554416254, and dividing by 977
            // gives about 3638092.38, a double with few repeating bytes for the compressor to use.
            seed = seed * 1103515245u + 12345u;
            return double(seed) / 977.0;
        };
        // Braces evaluate their items from left to right, so x, y and z take successive values of
        // the sequence. As plain function arguments their order would be open, and the kept file
        // could differ between compilers.
        points.push_back({next(), next(), next()});
    }
    return points;
}

std::string File7110() {
    OldRecord first = Record7000(0x7110);
    first.points = IncompressiblePoints();
    // Placed after the incompressible record on purpose: it reads back whole only if the reader
    // ends the first record at the right byte, surplus included.
    OldRecord second = Record7000(0x7110);
    second.handle = 0x10000101;
    second.text = "After";
    return LegacyHeader("Vantrell Redlines", 0x7110, 1) + AuthorAnsi("Ann", kAnnStamp, 2) +
           Record176(first, 0x7110) + Record176(second, 0x7110);
}

// The same record is written at 0x8000 and at 0x9000 to show where the treatment of its text
// changes: the 0x8000 sample expects the line feed as "\r\n", the 0x9000 test expects it
// untouched.
OldRecord PerimeterArea(uint16_t version) {
    OldRecord area;
    area.recordVersion = version;
    area.type = 2;
    area.subType = 3;
    area.alternative = 1;
    area.flags = 0x8000;
    area.handle = 0x10000200;
    area.text = "A=5\nP=9";
    for (int i = 0; i < 20; ++i)
        area.points.push_back({double(i), 0, 0});
    return area;
}

std::string File8000() {
    // Files from 0x8000 on start with Header136 in place of LegacyHeader, while the author and
    // record builders are those of 0x7000.
    return Header136(0x8000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
           Record176(PerimeterArea(0x8000), 0x8000);
}

std::string FileA000() {
    OldRecord r = Record7000(0xA000);
    r.flags = 0x40000000 | 0x80000000;
    // Three different colours, so a swap shows: index 0 is expected as the line colour, 1 as the
    // fill colour and 2 as the text colour. Index 1 of the opacities likewise belongs to the fill.
    r.colors[0] = 0x0000FF, r.colors[1] = 0x00FF00, r.colors[2] = 0xFF0000;
    r.opacities[1] = 0.5;
    r.text = "Saved";
    Bytes trailer;
    // These four bytes are the whole trailer. The truncation test relies on that size to find
    // where the records end, so it has to change along with this.
    trailer.I32(0); // no saved views
    return Header136(0xA000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) + Record176(r, 0xA000) +
           trailer.Str();
}

CommentsRecord CommentsText() {
    Bytes d;
    // The first words are the position (40,50) and the text height 14; the seventh is the weight
    // 700, and the word after it is the italic flag. The fixed part is 7 + 8 words and 2 zero
    // bytes, 32 bytes in all, and the face name begins right behind it.
    d.U16(40).U16(50).U16(14).U16(0).U16(0).U16(0).U16(700);
    for (uint16_t v : {1, 0, 0, 0, 0, 0, 0, 0})
        d.U16(v);
    // The lengths of 6 take in the NUL of each literal, which is what ends the face name and lets
    // the text begin. The text's NUL is counted in the element's TextLength too.
    d.Zeros(2).Raw("Arial", 6).Raw("Hello", 6);
    return CommentsRecord{50, 2, d.Str()};
}

std::string CommentsFile2800() {
    Bytes path;
    path.U16(10).U16(20).U16(30).U16(40).U16(50).U16(60);
    Bytes note;
    // Just one corner is stored. The expected box (300,200;400,300) reaches 100 further in each
    // direction.
    note.U16(300).U16(200).Zeros(4).Raw("Memo", 5);
    // Layer 3 and colour 0xFF00FF are given once for the author and are expected on every element.
    // The second value of each CommentsRecord is its width, as in w2 for the path and the text.
    // The closing 2000 x 1500 is the stored size, which a page with its own media box overrides.
    return CommentsFile(0x2800, 1.0, 0.0, 0.0, 3, 0xFF00FF, Stamp(1999, 12, 31, 23, 59), "Cid",
                        {CommentsRecord{11, 2, path.Str()}, CommentsBox(14, 1, 2, 3, 4),
                         CommentsBox(30, 0, 0, 300, 400), CommentsText(),
                         CommentsRecord{51, 1, note.Str()}, CommentsRecord{99, 1, "zzzz"}},
                        2000, 1500);
}

struct Sample {
    const char* file;
    // A function rather than ready bytes, so a sample is built when a test asks for it, and
    // comparing with the kept file always tests the current generator.
    std::string (*make)();
    // Used both to open the viewer and to check the name in the file. The two must agree, or the
    // stored set would not be the one the viewer edits.
    const char16_t* author;
    // One description per element in file order. An empty string still counts towards the number
    // of elements but is not compared.
    std::vector<std::string> expected;
};

// What each file holds, as its layout says the engine takes it.
const Sample kSamples[] = {
    {"v3100.rdl",
     File3100,
     u"Ann",
     {"T2.1 A1 c0000ff L2 w3 r0 h-12 f'Arial' box(10,20;50,60) pts[10,20 30,40 50,60] text'' "
      "vDefault/Layout1 d0 ver3100",
      // a rectangle: rotation from the escapement, box from rectangle A
      "T3.0 A0 c000000 L0 w1 r270 h-16 f'Arial' box(100,100;200,150) pts[] text'' "
      "vDefault/Layout1 d0 ver3100",
      // old type 11: a text; Alternative 2 becomes 5; page number 2 names page "3"
      "T5.0 A5 c000000 L0 w1 r0 h-12 f'Arial' box(5,6;70,80) pts[] text'Hi' v3/Layout1 d0 "
      "ver3100"}},
    {"v4000.rdl",
     File4000,
     u"Ann",
     {// old type 8 with Alternative 5: an aligned dimension line with Alternative 1
      "T4.1 A1 c000000 L0 w1 r0 h-12 f'Arial' box(0,0;100,0) pts[0,0 100,0] text'' "
      "vDefault/Layout1 d0 ver4000",
      // old type 10: a frame of one point from rectangle B, box from rectangle A
      "T100.0 A0 c000000 L0 w1 r0 h-12 f'Arial' box(5,5;50,50) pts[7,8] text'' "
      "vDefault/Layout1 d0 ver4000",
      "T7.0 A0 c000000 L0 w1 r0 h-12 f'Arial' box(0,0;40,30) pts[] text'' vDefault/Layout1 d4 "
      "ver4000"}},
    {"v5800.rdl",
     File5800,
     u"Ann",
     {"T2.3 A2 c00ff00 L5 w2.5 r15 h-12 f'Arial' box(1,2;30,40) pts[1,2 30,2 30,40] "
      "text'12 m2' vDefault/Layout1 d0 verB500",
      // a dragged path keeps no fill
      "T2.0 A0 c000000 L0 w1 r0 h-12 f'Arial' box(0,0;0,0) pts[0.5,0.25 4,4] text'' "
      "vDefault/Layout1 d0 verB500"}},
    {"v6000.rdl",
     File6000,
     u"Ann",
     {"T5.0 A1 c000000 L0 w1 r0 h-12 f'Arial' box(10,10;60,30) pts[] text'\u0391\u03b1' "
      "v2/Model d0 verB500"}},
    {"v6500.rdl",
     File6500,
     u"Ann",
     {"T2.1 A1 c123456 L0 w1 r0 h-12 f'Courier New' box(0,0;0,0) pts[1,1 2,3] text'Note' "
      "link'http://x' vDefault/Layout1 d0 verB500"}},
    {"v7000.rdl",
     File7000,
     u"Ann",
     {"T2.1 A1 c00aa00 L7 w2 r0 h-12 f'Arial' box(0,0;0,0) pts[3,4 5,6] text'Door' link'ref' "
      "vDefault/Layout1 d0 ver7000"}},
    {"v7110.rdl",
     File7110,
     u"Ann",
     {"", // the incompressible path is checked on its own
      "T2.1 A1 c00aa00 L7 w2 r0 h-12 f'Arial' box(0,0;0,0) pts[3,4 5,6] text'After' link'ref' "
      "vDefault/Layout1 d0 ver7110"}},
    {"v8000.rdl",
     File8000,
     u"Ann",
     {"T2.3 A1 c000000 L0 w1 r0 h-12 f'Arial' box(0,0;0,0) pts[0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0 "
      "8,0 9,0 10,0 11,0 12,0 13,0 14,0 15,0 16,0 17,0 18,0 19,0] text'A=5\r\nP=9' "
      "vDefault/Layout1 d0 ver8000"}},
    {"vA000.rdl",
     FileA000,
     u"Ann",
     {"T2.1 A1 c00aa00 L7 w2 r0 h-12 f'Arial' box(0,0;0,0) pts[3,4 5,6] text'Saved' "
      "vDefault/Layout1 d0 verA000"}},
    {"comments2800.xcm",
     CommentsFile2800,
     u"Cid",
     {"T2.1 A0 cff00ff L3 w2 r0 h0 f'' box(0,0;0,0) pts[10,20 30,40 50,60] text'' "
      "vDefault/Layout1 d0 verB500",
      "T3.0 A2 cff00ff L3 w1 r0 h0 f'' box(1,2;3,4) pts[] text'' vDefault/Layout1 d0 "
      "verB500",
      // a line of length 500: text height (500 / 5) x 9 / 10
      "T4.0 A0 cff00ff L3 w1 r0 h90 f'' box(0,0;300,400) pts[] text'' vDefault/Layout1 d0 "
      "verB500",
      "T5.0 A0 cff00ff L3 w2 r0 h14 f'Arial' box(40,50;0,0) pts[] text'Hello' vDefault/Layout1 "
      "d0 verB500",
      "T5.2 A0 cff00ff L3 w1 r0 h0 f'' box(300,200;400,300) pts[] text'Memo' "
      "vDefault/Layout1 d0 verB500",
      // a kind not known: the constructed defaults, its data skipped
      "T0.0 A0 cff00ff L3 w1 r0 h0 f'' box(0,0;0,0) pts[] text'' vDefault/Layout1 d0 "
      "verB500"}},
};

std::filesystem::path KeptFile(const char* name) {
    return std::filesystem::path(VELLMARK_TEST_DATA) / "older" / name;
}

// The seeds of the older files' fuzz target are the same files.
std::filesystem::path FuzzSeed(const char* name) {
    // Two levels up from the test data, then into the fuzz corpus, so both copies are kept in the
    // source tree.
    return std::filesystem::path(VELLMARK_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" /
           "oldermarkup" / name;
}

// A page as the host opens one, with the engine's defaults around it.
class OlderFormatsTest : public OpenSaveTest {
protected:
    // Opens the file through a page of a viewer of the author, who edits their stored set.
    std::unique_ptr<Viewer> OpenAs(const char16_t* author, const std::string& file) {
        auto viewer = std::make_unique<Viewer>(author);
        // Set before Open, so that the setting is already in place when the stored set is loaded.
        viewer->State().m_EditOldRedlines = 1;
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns the viewer. A failed open is reported and the viewer is handed
        // back all the same.
        EXPECT_EQ(viewer->Open(Path("hall.dwg"), Path(file)), S_OK);
        return viewer;
    }
};

} // namespace

TEST_F(OlderFormatsTest, KeptFilesAreWhatTheGeneratorMakes) {
    // Only the presence of the variable is tested, so any value turns writing on. The comparisons
    // below still run afterwards and check what was just written.
    const bool write = std::getenv("VELLMARK_WRITE_FIXTURES") != nullptr;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        const std::string bytes = s.make();
        // VELLMARK_WRITE_FIXTURES=1 writes them again after a change of the generator.
        if (write) {
            for (const auto& path : {KeptFile(s.file), FuzzSeed(s.file)}) {
                std::filesystem::create_directories(path.parent_path());
                // The stream is a temporary, closed at the end of this statement, so the read
                // below sees the complete file. Binary mode keeps line feed bytes from being
                // changed on Windows.
                std::ofstream(path, std::ios::binary) << bytes;
            }
        }
        EXPECT_EQ(ReadFileBytes(KeptFile(s.file)), bytes);
        EXPECT_EQ(ReadFileBytes(FuzzSeed(s.file)), bytes);
    }
}

// Each kept file goes through three steps: open and compare with the expected texts, save under a
// new name and check the start of the saved file, then open that and compare with the first
// reading.
TEST_F(OlderFormatsTest, EachVersionOpensThroughAPageAndSavesInTheCurrentFormat) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        Put(s.file, ReadFileBytes(KeptFile(s.file)));
        std::vector<std::string> first;
        // A file of its own per sample: saving onto an earlier sample's file would merge with the
        // set stored there, and the earlier of two sets of one author is the one edited.
        const std::string target = std::string(s.file) + ".saved.xcm";
        {
            // The inner block ends this viewer's life before the saved file is read and opened
            // again, so the second reading depends on the file alone.
            auto viewer = OpenAs(s.author, s.file);
            EXPECT_EQ(viewer->LastError(), 0);
            ASSERT_EQ(viewer->Page()->m_UserCount, 1);
            const CRedUser* user = viewer->Current();
            ASSERT_NE(user, nullptr);
            EXPECT_EQ(FixedTextView(user->m_Name), std::u16string_view(s.author));
            first = DescribeAll(*user);
            // An ASSERT, since the loop below indexes the expected list with the positions of the
            // elements read.
            ASSERT_EQ(first.size(), s.expected.size());
            for (size_t i = 0; i < first.size(); ++i) {
                if (!s.expected[i].empty()) {
                    EXPECT_EQ(first[i], s.expected[i]) << "element " << i;
                }
            }
            EXPECT_EQ(viewer->red->SaveFileAs(CComBSTR(Path(target).c_str())), S_OK);
        }
        const std::string saved = Bytes(target);
        // 32 bytes of format text and 2 of version are read next; a shorter file would put those
        // accesses out of range.
        ASSERT_GE(saved.size(), 34u);
        // The length is given because the NUL belongs to the text: 31 characters and the NUL make
        // 32. Without it the string would end before the NUL and the comparison would fail.
        EXPECT_EQ(saved.substr(0, 32), std::string("Vantrell Software Markup Format\0", 32));
        // The version is stored low byte first: 0x00 | 0xB5 << 8 is 0xB500. The casts matter where
        // char is signed, as 0xB5 would otherwise be extended to a negative number.
        EXPECT_EQ(uint8_t(saved[32]) | uint8_t(saved[33]) << 8, 0xB500);
        auto again = OpenAs(s.author, target);
        EXPECT_EQ(again->LastError(), 0);
        ASSERT_NE(again->Current(), nullptr);
        // The descriptions include each element's record version, so an element read as ver3100
        // must still say 3100 after passing through a file of version 0xB500.
        EXPECT_EQ(DescribeAll(*again->Current()), first);
    }
}

TEST_F(OlderFormatsTest, StampsHandlesAndFlagsOfOlderRecords) {
    Put("v6500.rdl", File6500());
    Put("v7000.rdl", File7000());
    Put("v3100.rdl", File3100());
    auto v6500 = OpenAs(u"Ann", "v6500.rdl");
    const CRedElement* note = v6500->Current()->GetElement(0);
    EXPECT_EQ(note->Handle, 0x10000042u);
    EXPECT_EQ(note->Flags, 0x8000u);
    EXPECT_EQ(note->Created.wYear, 2005);
    // This record was given no revision and no creator's name, and comes back with revision 1 and
    // an empty name.
    EXPECT_EQ(note->Revision, 1u);
    EXPECT_EQ(note->CreatedBy[0], 0);
    // New elements take their handles from this counter, so it has to lie beyond every handle read
    // from the file, or two elements would share one.
    EXPECT_GT(v6500->Page()->m_NextHandle, 0x10000042u);

    auto v3100 = OpenAs(u"Ann", "v3100.rdl");
    const CRedElement* path = v3100->Current()->GetElement(0);
    // Records without stamps are stamped with their set's time.
    EXPECT_EQ(path->Created.wYear, 2001);
    EXPECT_EQ(path->Created.wMinute, 5);
    // The set's time fills in Created alone; an element never changed must not look modified.
    EXPECT_EQ(path->Extra().Modified.wYear, 0);
    // One colour of its own, whatever the engine's drawing defaults.
    EXPECT_EQ(path->LineColor, 0x0000FFu);
    EXPECT_EQ(path->FillColor, 0x0000FFu);

    auto v7000 = OpenAs(u"Ann", "v7000.rdl");
    const CRedElement* door = v7000->Current()->GetElement(0);
    EXPECT_EQ(door->Handle, 0x10000100u);
    EXPECT_EQ(door->Revision, 3u);
    EXPECT_EQ(door->Extra().Modified.wYear, 2008);
    EXPECT_EQ(FixedTextView(door->Extra().ModifiedBy), u"Bob");
    // The record's own 2008 stamp stays with the element and does not move the time of the set.
    EXPECT_EQ(v7000->Current()->m_TimeStamp.wYear, 2001);
}

TEST_F(OlderFormatsTest, SurplusBytesAfterRawPointsOf7110) {
    // Inside a fixture test the bare name Bytes is the call that returns a stored file's contents,
    // so the byte builder needs its namespace here.
    olderfixture::Bytes raw;
    for (const Point3D& p : IncompressiblePoints())
        raw.Point(p);
    // The sample exercises the surplus: compression came out larger than the raw points.
    ASSERT_GT(PackedLength(raw.Str()), raw.Size());
    Put("v7110.rdl", File7110());
    auto viewer = OpenAs(u"Ann", "v7110.rdl");
    EXPECT_EQ(viewer->LastError(), 0);
    const CRedUser* user = viewer->Current();
    // The second element is the real proof: had the surplus been left in the stream, its record
    // would start at the wrong byte.
    ASSERT_EQ(user->GetElementCount(), 2);
    const std::vector<Point3D> expected = IncompressiblePoints();
    ASSERT_EQ(user->GetElement(0)->Points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Compared exactly, not within a tolerance, because the raw doubles should come through
        // without any arithmetic that changes them.
        EXPECT_EQ(user->GetElement(0)->Points[i].x, expected[i].x);
        EXPECT_EQ(user->GetElement(0)->Points[i].z, expected[i].z);
    }
}

TEST_F(OlderFormatsTest, ColoursAndOpacitiesOfA000) {
    Put("vA000.rdl", FileA000());
    auto viewer = OpenAs(u"Ann", "vA000.rdl");
    const CRedElement* e = viewer->Current()->GetElement(0);
    EXPECT_EQ(e->LineColor, 0x0000FFu);
    EXPECT_EQ(e->FillColor, 0x00FF00u);
    EXPECT_EQ(e->TextColor, 0xFF0000u);
    EXPECT_EQ(e->FillOpacity, 0.5);
}

TEST_F(OlderFormatsTest, PerimeterTextsKeepTheirLineFeedsFrom9000) {
    // Built here and not kept as a sample, since it differs from the 0x8000 file in its version
    // alone.
    const std::string file = Header136(0x9000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
                             Record176(PerimeterArea(0x9000), 0x9000);
    Put("v9000.rdl", file);
    auto viewer = OpenAs(u"Ann", "v9000.rdl");
    EXPECT_EQ(std::u16string(viewer->Current()->GetElement(0)->GetText()), u"A=5\nP=9");
}

TEST_F(OlderFormatsTest, CommentsFileSetsTheFilterAndKeepsItsAuthorRecord) {
    Put("c.xcm", CommentsFile2800());
    auto viewer = OpenAs(u"Cid", "c.xcm");
    CRedFile* page = viewer->Page();
    EXPECT_EQ(FixedTextView(page->m_FilterName), u"KvFilterHPGL");
    // The page's media box (1000 x 800) at scale 1 replaces the stored size.
    EXPECT_EQ(page->m_Header.Width, 1000);
    EXPECT_EQ(page->m_Header.Height, 800);
    const CRedUser* user = viewer->Current();
    EXPECT_EQ(user->m_TimeStamp.wYear, 1999);
    EXPECT_EQ(user->m_TimeStamp.wMinute, 59);
    EXPECT_EQ(user->m_TimeStamp.wSecond, 0);
    EXPECT_EQ(FixedTextView(user->GetElement(0)->CreatedBy), u"Cid");
    const CRedElement* text = user->GetElement(3);
    // Weight and italic come from the seventh and eighth words written by CommentsText.
    EXPECT_EQ(text->Font.lfWeight, 700);
    EXPECT_EQ(text->Font.lfItalic, 1);
    EXPECT_EQ(text->TextLength, 6u); // the NUL counts
}

TEST(OlderCommentsFile, SizeOfAFileWithoutOneAndAFileShorterThanTheOlderHeader) {
    // Declared before the page, which holds its address, so it is destroyed after the page. The
    // other tests that load without a viewer keep the same order.
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    // There is no viewer or drawing here to set up the page, so the axis directions are given by
    // hand before the load.
    page->m_DirectionX = page->m_DirectionY = 1;
    const std::string file = CommentsFile(0x2750, 0.0, 0, 0, 1, 0, Stamp(1998, 1, 1), "Old",
                                          {CommentsBox(13, 1, 1, 5, 5)});
    // Guards the point of the test: the file must be shorter than the older header, so that a
    // reader insisting on those bytes first would turn it away.
    ASSERT_LT(file.size(), kLegacyMarkupHeaderSize);
    const binarytest::LoadResult r = binarytest::LoadInto(*page, file);
    EXPECT_EQ(r.taken, 1);
    EXPECT_EQ(r.error, 0);
    // The file is built without a closing size, and the page has no media box, so the size falls
    // back to 16000 x 12000. The stored scale of 0.0 likewise becomes 1.0.
    EXPECT_EQ(page->m_Header.Width, 16000);
    EXPECT_EQ(page->m_Header.Height, 12000);
    EXPECT_EQ(page->m_Header.Scale, 1.0);
    ASSERT_EQ(page->m_UserCount, 1);
    EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
}

TEST(OlderMarkupFiles, FormatTextsAndTheirVersions) {
    struct Case {
        const char* text;
        uint16_t version;
        int taken;
    };
    // The pairs sit on both sides of each limit: "Vantrell Redlines" is taken from 0x5001 and
    // "KvHighlight Redlines" from 0x3000. The last two have a usable version but a text that is
    // refused.
    const Case cases[] = {
        {"Vantrell Redlines", 0x5000, 0},     {"Vantrell Redlines", 0x5001, 1},
        {"KvHighlight Redlines", 0x2FFF, 0},  {"KvHighlight Redlines", 0x3000, 1},
        {"KvHighlight Links\x1A", 0x5800, 0}, {"Something Else", 0x5800, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.version));
        EngineState state;
        auto page = std::make_unique<CRedFile>(&state);
        // The page read a file of two authors before: nothing of its header may carry over.
        page->m_Header.AuthorCount = 2;
        page->m_Header.Version = 0x5800;
        OldRecord box = Rect(4);
        const std::string file =
            LegacyHeader(c.text, c.version, 1) +
            (c.version < 0x5000
                 ? Author392("Ann", kAnnStamp, 1) + RecordBelow5000(box, c.version)
                 : Author100("Ann", kAnnStamp, 1, false) + Record224(box, c.version));
        const binarytest::LoadResult r = binarytest::LoadInto(*page, file, TRUE);
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(page->m_UserCount, c.taken);
        // An accepted file must load without error. For a refused one the error is compared with
        // itself, so no particular code is asked for.
        EXPECT_EQ(r.error, c.taken ? 0 : r.error);
    }
}

TEST(OlderMarkupFiles, OldTypesOf5000Records) {
    // Below 0x6000 the stored type is the old flat one; text Alternatives move up by 3.
    struct Case {
        int16_t oldType;
        int16_t alternative;
        const char* kind; // "Type.SubType Alternative"
    };
    // The flat type 11 turns Alternative 2 into 5 (2 + 3) but leaves 4 as it is, and type 16 keeps
    // its 2. Type 1 drops its Alternative, and 42, which has no translation, stays 42 with SubType
    // 0.
    const Case cases[] = {{1, 2, "2.0 0"},  {3, 1, "2.2 1"},  {7, 0, "3.3 0"},  {11, 2, "5.0 5"},
                          {11, 4, "5.0 4"}, {12, 1, "5.2 1"}, {13, 0, "6.0 0"}, {15, 0, "7.1 0"},
                          {16, 2, "4.1 2"}, {42, 1, "42.0 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldType);
        EngineState state;
        auto page = std::make_unique<CRedFile>(&state);
        OldRecord r = Rect(c.oldType);
        r.alternative = c.alternative;
        const std::string file = LegacyHeader("Vantrell Redlines", 0x5100, 1) +
                                 Author100("Ann", kAnnStamp, 1, false) + Record224(r, 0x5100);
        ASSERT_EQ(binarytest::LoadInto(*page, file).taken, 1);
        const CRedElement* e = page->GetUser(0)->GetElement(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::to_string(e->Type) + "." + std::to_string(e->SubType) + " " +
                      std::to_string(e->Alternative),
                  c.kind);
    }
}

TEST(OlderMarkupFiles, CadkeyOriginOfFilesBelow5000IsInHeaderScale) {
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    // Set before the load, because the reader treats the stored origin according to the page's
    // filter.
    CopyFixedText(page->m_FilterName, u"KvFilterCadkey");
    // Scale 2 with origin (10,20): each coordinate is divided by the scale, giving (5,10). The
    // author has no records, and the file is still taken.
    const std::string file = LegacyHeader("KvHighlight Redlines", 0x4000, 1, 2.0, 10.0, 20.0) +
                             Author392("Ann", kAnnStamp, 0);
    ASSERT_EQ(binarytest::LoadInto(*page, file).taken, 1);
    EXPECT_EQ(page->m_Header.OrigoX, 5.0);
    EXPECT_EQ(page->m_Header.OrigoY, 10.0);
}

// ---- Faults the older readers mend ----

TEST(OlderMarkupFaults, LongHyperlinkIsConsumedAndTheNextRecordReadInStep) {
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    OldRecord first;
    first.type = 2;
    first.subType = 1;
    first.handle = 0x10000001;
    // Longer than the element's field, so the reader must tell the bytes it keeps from the bytes
    // it consumes.
    first.hyperlink = std::u16string(4100, u'h'); // 8200 bytes
    first.text = "One";
    OldRecord second = first;
    second.handle = 0x10000002;
    second.hyperlink = u"short";
    second.text = "Two";
    const std::string file = LegacyHeader("Vantrell Redlines", 0x6300, 1) +
                             Author100("Ann", kAnnStamp, 2, true) + Record224(first, 0x6300) +
                             Record224(second, 0x6300);
    const binarytest::LoadResult r = binarytest::LoadInto(*page, file);
    EXPECT_EQ(r.taken, 1);
    EXPECT_EQ(r.error, 0);
    const CRedUser* user = page->GetUser(0);
    ASSERT_EQ(user->GetElementCount(), 2);
    // The field keeps what fits.
    EXPECT_EQ(FixedTextView(user->GetElement(0)->Extra().Hyperlink).size(),
              CRedElement::kHyperlinkSize - 1);
    EXPECT_EQ(std::u16string(user->GetElement(0)->GetText()), u"One");
    // Right only if all 8200 bytes were passed over. Advancing by just the part that was kept
    // would read the rest of the long link as this record.
    EXPECT_EQ(user->GetElement(1)->Handle, 0x10000002u);
    EXPECT_EQ(FixedTextView(user->GetElement(1)->Extra().Hyperlink), u"short");
    EXPECT_EQ(std::u16string(user->GetElement(1)->GetText()), u"Two");
}

TEST(OlderMarkupFaults, SizesBeyondTheStreamEndTheRecordWithAnError) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        // Stays 0 for the cases whose first record is the damaged one.
        int elements = 0; // read whole before the record that came short
    };
    const Case cases[] = {
        {"176 text count",
         [] {
             OldRecord r = Record7000(0x7000);
             std::string rec = Record176(r, 0x7000);
             // Makes the count 0xF0F0F0F0, which is 4042322160 unsigned and negative when signed,
             // so a check in either form has to stop it. The offsets in these cases are counted
             // from the start of the record.
             std::memset(&rec[152], 0xF0, 4);
             return LegacyHeader("Vantrell Redlines", 0x7000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
                    rec;
         }},
        {"176 point count",
         [] {
             std::string rec = Record176(Record7000(0x7000), 0x7000);
             std::memset(&rec[160], 0xFF, 4);
             return LegacyHeader("Vantrell Redlines", 0x7000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
                    rec;
         }},
        {"8-bit string count",
         [] {
             std::string rec = Record176(Record7000(0x7000), 0x7000);
             // Offset 176 is the first byte after the fixed part, where the strings that follow
             // the record begin with a count.
             std::memset(&rec[176], 0xEE, 4); // Layout
             return LegacyHeader("Vantrell Redlines", 0x7000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
                    rec;
         }},
        {"224 data size",
         [] {
             std::string rec = Record224(Rect(4), 0x5800);
             std::memset(&rec[216], 0xFF, 4);
             return LegacyHeader("Vantrell Redlines", 0x5800, 1) +
                    Author100("Ann", kAnnStamp, 1, false) + rec;
         }},
        {"224 hyperlink bytes",
         [] {
             OldRecord r = Rect(4);
             std::string rec = Record224(r, 0x6300);
             // Past the 224 fixed bytes, in the part that records of the later arrangement add
             // behind them.
             std::memset(&rec[228], 0xFF, 4);
             return LegacyHeader("Vantrell Redlines", 0x6300, 1) +
                    Author100("Ann", kAnnStamp, 1, true) + rec;
         }},
        {"152 negative point count",
         [] {
             std::string rec = RecordBelow5000(Rect(4), 0x3100);
             std::memset(&rec[136], 0xFF, 4);
             return LegacyHeader("KvHighlight Redlines", 0x3100, 1) +
                    Author392("Ann", kAnnStamp, 1) + rec;
         }},
        {"comments word count",
         [] {
             std::string file = CommentsFile(0x2800, 1, 0, 0, 0, 0, kAnnStamp, "Cid",
                                             {CommentsBox(13, 1, 2, 3, 4)});
             // The sum is 112, the place of the count that stands ahead of the records. The one
             // record behind it is intact and is read whole before the stream runs out, hence the
             // 1 element.
             std::memset(&file[22 + 2 + 4 + 24 + 60], 0xFF, 4);
             return file;
         },
         1},
        {"comments record data",
         [] {
             std::string file = CommentsFile(0x2800, 1, 0, 0, 0, 0, kAnnStamp, "Cid",
                                             {CommentsBox(13, 1, 2, 3, 4)});
             // Offset 118, inside the first record itself: its length becomes 65535 with only a
             // few bytes left, so no element is kept.
             std::memset(&file[22 + 2 + 4 + 24 + 60 + 4 + 2], 0xFF, 2); // n
             return file;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineState state;
        auto page = std::make_unique<CRedFile>(&state);
        const binarytest::LoadResult r = binarytest::LoadInto(*page, c.make());
        // The header is good, so the file counts as taken although reading it failed. The author's
        // set stays on the page with just the elements that were read whole.
        EXPECT_EQ(r.taken, 1);
        EXPECT_EQ(r.error, static_cast<INT>(CRedIO::kErrRead));
        ASSERT_EQ(page->m_UserCount, 1);
        EXPECT_EQ(page->GetUser(0)->GetElementCount(), c.elements);
    }
}

TEST(OlderMarkupFaults, CommentsTextRecordFaceNameIsBoundedByItsField) {
    Bytes d;
    // 2 + 2 + 28 bytes make up the 32 byte fixed part; then come a face name of 60 letters, its
    // NUL, and the text.
    d.U16(1).U16(1).Zeros(28).Raw(std::string(60, 'F').c_str(), 60).U8(0).Raw("T", 2);
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    const std::string file =
        CommentsFile(0x2800, 1, 0, 0, 0, 0, kAnnStamp, "Cid", {CommentsRecord{50, 1, d.Str()}});
    const binarytest::LoadResult r = binarytest::LoadInto(*page, file);
    EXPECT_EQ(r.error, 0);
    const CRedElement* e = page->GetUser(0)->GetElement(0);
    EXPECT_EQ(FixedTextView(e->Font.lfFaceName), std::u16string(LF_FACESIZE - 1, u'F'));
    // Shows that the whole name was passed over, not just the 31 letters that fit: otherwise the
    // text would begin with leftover F's.
    EXPECT_EQ(std::u16string(e->GetText()), u"T");
}

// Every strict prefix of a file answers an error (or is not taken); every bit flip is read
// without a crash and leaves counts that agree with the buffers.
TEST(OlderMarkupFaults, TruncatedAndBitFlippedFilesOfEachVersion) {
    auto consistent = [](const CRedFile& page) {
        for (int u = 0; u < page.m_UserCount; ++u) {
            const CRedUser* user = page.GetUser(u);
            for (int i = 0; i < user->GetElementCount(); ++i) {
                const CRedElement* e = user->GetElement(i);
                // An element's counts are kept apart from its buffers, and code that trusts the
                // count would run past a shorter buffer. They must agree even after a failed load.
                if (e->Points.size() != size_t(e->GetPointCount()) ||
                    e->Attached().Data.size() != e->DataSize)
                    return false;
            }
        }
        return true;
    };
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        const std::string file = s.make();
        // A file with a trailer is complete where the trailer begins.
        const size_t trailerStart = std::string(s.file) == "vA000.rdl" ? file.size() - 4 : 0;
        for (size_t length = 0; length < file.size(); ++length) {
            if (length == trailerStart)
                continue;
            EngineState state;
            auto page = std::make_unique<CRedFile>(&state);
            const binarytest::LoadResult r = binarytest::LoadInto(*page, file.substr(0, length));
            // A prefix too short to be recognised is refused; a longer one is taken but has to
            // report the error.
            EXPECT_TRUE(r.taken == 0 || r.error != 0) << "length " << length;
            EXPECT_TRUE(consistent(*page));
        }
        // A step of 7 keeps the test quick and still reaches every bit position, because 7 and 8
        // share no factor: bits 0, 7, 14, 21 are positions 0, 7, 6, 5 of their bytes.
        for (size_t bit = 0; bit < file.size() * 8; bit += 7) {
            std::string flipped = file;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            EngineState state;
            auto page = std::make_unique<CRedFile>(&state);
            // The result is not checked, since a flipped bit in a colour or a coordinate leaves a
            // perfectly readable file.
            binarytest::LoadInto(*page, flipped);
            EXPECT_TRUE(consistent(*page)) << "bit " << bit;
        }
    }
}

TEST(OlderMarkupFiles, RecordsArePlacedOnAPageOfAnotherScale) {
    struct Case {
        const char* name;
        std::string file;
        const char16_t* filter;
        double factor; // of the stored points on the page
    };
    OldRecord box = Rect(4);
    box.box[0] = {10, 20, 0}, box.box[1] = {30, 40, 0};
    // The same corners again for the layout below 0x5000, which takes a rectangle's box from
    // rectangle A; the 224 layout uses the box above.
    box.rectA[0] = 10, box.rectA[1] = 20, box.rectA[2] = 30, box.rectA[3] = 40;
    OldRecord typed = box;
    // The 0x6000 file stores today's type numbers, in which a rectangle is 3 and not the old 4.
    typed.type = 3;
    // The two middle cases share the filter and the box but differ in version: at 0x5800 the
    // points are scaled by 2, at 0x6000 on this page they stay as stored.
    const Case cases[] = {
        {"older formula",
         LegacyHeader("KvHighlight Redlines", 0x3100, 1) + Author392("Ann", kAnnStamp, 1) +
             RecordBelow5000(box, 0x3100),
         u"", 2.0},
        {"224 first arrangement",
         LegacyHeader("Vantrell Redlines", 0x5800, 1) + Author100("Ann", kAnnStamp, 1, false) +
             Record224(box, 0x5800),
         u"KvFilterDWF", 2.0},
        {"224 on a DWF page",
         LegacyHeader("Vantrell Redlines", 0x6000, 1) + Author100("Ann", kAnnStamp, 1, false) +
             Record224(typed, 0x6000),
         u"KvFilterDWF", 1.0},
        {"176",
         LegacyHeader("Vantrell Redlines", 0x7000, 1) + AuthorAnsi("Ann", kAnnStamp, 1) +
             Record176(Record7000(0x7000), 0x7000),
         u"", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineState state;
        auto page = std::make_unique<CRedFile>(&state);
        page->m_DirectionX = page->m_DirectionY = 1;
        page->m_OriginalScaling = 2.0;
        CopyFixedText(page->m_FilterName, c.filter);
        ASSERT_EQ(binarytest::LoadInto(*page, c.file).taken, 1);
        const CRedElement* e = page->GetUser(0)->GetElement(0);
        ASSERT_NE(e, nullptr);
        // Elements without points are the boxes, whose right edge is 30, so 60 at factor 2. The
        // record with points has a zero box, and its first point (3,4) becomes (6,8).
        EXPECT_EQ(e->Box[1].x, (e->Points.empty() ? 30.0 : 0.0) * c.factor);
        if (!e->Points.empty()) {
            EXPECT_EQ(e->Points[0].x, 3.0 * c.factor);
            EXPECT_EQ(e->Points[0].y, 4.0 * c.factor);
        }
        // The boxes have the default width 1, Record7000 has 2; widths follow the same factor as
        // the points.
        EXPECT_EQ(e->Width, (e->Points.empty() ? 1.0 : 2.0) * c.factor);
    }
}

TEST(OlderCommentsFile, RecordsArePlacedOnAPageOfAnotherScale) {
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    page->m_DirectionX = page->m_DirectionY = 1;
    page->m_OriginalScaling = 2.0;
    Bytes d;
    // Position (10,20), height 14 and character width 8, then zeros up to the 32 bytes before the
    // face name. On a page of scaling 2 the position becomes (20,40), the height 28 and the
    // record's width 3 becomes 6.
    d.U16(10).U16(20).U16(14).U16(8).Zeros(24).Raw("A", 2).Raw("B", 2);
    const std::string file =
        CommentsFile(0x2800, 1.0, 0, 0, 0, 0, kAnnStamp, "Cid", {CommentsRecord{50, 3, d.Str()}});
    ASSERT_EQ(binarytest::LoadInto(*page, file).taken, 1);
    const CRedElement* e = page->GetUser(0)->GetElement(0);
    EXPECT_EQ(e->Box[0].x, 20.0);
    EXPECT_EQ(e->Box[0].y, 40.0);
    EXPECT_EQ(e->Width, 6.0);
    EXPECT_EQ(e->Font.lfHeight, 28);
    EXPECT_EQ(e->Font.lfWidth, 0); // set to 0 before the placement
}
