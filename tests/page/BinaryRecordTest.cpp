// Masked strings, compressed blocks and element records of the binary markup file.
#include "BinaryTestSupport.h"

#include "page/CompressedBlock.h"
#include "shared/FixedText.h"
#include "shared/MarkupHeaderInfo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <vector>

using namespace binarytest;

namespace {

// Two files share one engine state: source owns the elements a test builds, and target receives
// what is read back. Elements go through bytes in memory, so a comparison sees only what the
// record carried.
class BinaryRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_unique<CRedFile>(&state);
        // A fatal failure here makes the framework skip the test body, so the helpers can rely on
        // source having a current user.
        ASSERT_EQ(source->AddUser(u"Ann"), 1);
        // Scale 1.0 here, with the page scale 1.0 and zero offsets used by RoundTrip, leaves
        // coordinates unchanged. The bytewise comparisons of points depend on that.
        header.Version = 0xB500;
        header.Scale = 1.0;
    }

    // The check is EXPECT because the ASSERT macros return void and cannot stand in a function
    // that returns a reference.
    CRedElement& NewSourceElement() {
        CRedElement* element = nullptr;
        EXPECT_EQ(source->GetCurrentUser()->NewElement(&element), 1);
        return *element;
    }

    // The element is not const because writing can change it: a pending modification raises
    // Revision during the write, and a presence bit set by one write is still there for the next.
    std::string Write(CRedElement& element) {
        return WriteBytesWith(state, [&](CRedIO& io) { element.Write(&io); });
    }

    // Writes the element and reads the record into a fresh element of another page.
    CRedElement& RoundTrip(CRedElement& element, INT* error = nullptr) {
        // The bytes are taken before target is replaced, and the element is not touched
        // afterwards. References returned by an earlier call belong to the file replaced on the
        // next line, so don't use them after calling this again.
        const std::string bytes = Write(element);
        target = std::make_unique<CRedFile>(&state);
        target->AddUser(u"Bob");
        CRedElement* read = nullptr;
        target->GetCurrentUser()->NewElement(&read);
        const INT e = ReadBytesWith(
            state, bytes, [&](CRedIO& io) { read->Read(&io, header, 1.0, 0.0, 0.0, 0.0); });
        // With no error pointer the helper itself demands success; a caller that passes one must
        // judge the code itself.
        if (error != nullptr)
            *error = e;
        else
            EXPECT_EQ(e, 0);
        return *read;
    }

    // Members are destroyed in reverse order, so both files go before the state they point to, and
    // the transforms outlive them all. Keep this order when adding members.
    ScopedPageTransformClass transforms;
    EngineState state;
    std::unique_ptr<CRedFile> source;
    std::unique_ptr<CRedFile> target;
    // Reading may write to the header: a Scale of 0 comes back as 1.0. A test that reads several
    // records therefore shares such changes between them.
    MarkupHeaderInfo header;
};

// x grows steadily while y repeats every seven points, which gives long paths the repetition that
// compression needs. With step 0.5, point 8 is (4.0, 0.5, 0.0).
std::vector<Point3D> Path(size_t n, double step) {
    std::vector<Point3D> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {double(i) * step, double(i % 7) * step, 0.0};
    return points;
}

// The argument order matters: a is the element that was written and b the one read back, since the
// expected colours are worked out from a alone.
void ExpectSameRecord(const CRedElement& a, const CRedElement& b) {
    // The attributes base is compared as raw bytes, so padding and fields not listed below count
    // as well.
    EXPECT_EQ(std::memcmp(static_cast<const ElementAttributes*>(&a),
                          static_cast<const ElementAttributes*>(&b), sizeof(ElementAttributes)),
              0);
    EXPECT_EQ(a.Handle, b.Handle);
    EXPECT_EQ(a.Associated, b.Associated);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.Flags2, b.Flags2);
    EXPECT_EQ(a.IsDeleted, b.IsDeleted);
    EXPECT_EQ(FixedTextView(a.Layout), FixedTextView(b.Layout));
    EXPECT_EQ(FixedTextView(a.View), FixedTextView(b.View));
    EXPECT_EQ(FixedTextView(a.Extra().Hyperlink), FixedTextView(b.Extra().Hyperlink));
    EXPECT_EQ(FixedTextView(a.Extra().SymbolName), FixedTextView(b.Extra().SymbolName));
    EXPECT_EQ(FixedTextView(a.Extra().LibraryName), FixedTextView(b.Extra().LibraryName));
    EXPECT_EQ(FixedTextView(a.Extra().SymbolID), FixedTextView(b.Extra().SymbolID));
    EXPECT_EQ(FixedTextView(a.Extra().EntityName), FixedTextView(b.Extra().EntityName));
    EXPECT_EQ(FixedTextView(a.Extra().StampText), FixedTextView(b.Extra().StampText));
    EXPECT_EQ(FixedTextView(a.Extra().SymbolLink), FixedTextView(b.Extra().SymbolLink));
    EXPECT_EQ(FixedTextView(a.Extra().SymbolDescription),
              FixedTextView(b.Extra().SymbolDescription));
    EXPECT_EQ(FixedTextView(a.Extra().Category), FixedTextView(b.Extra().Category));
    EXPECT_EQ(FixedTextView(a.CreatedBy), FixedTextView(b.CreatedBy));
    EXPECT_EQ(FixedTextView(a.Extra().ModifiedBy), FixedTextView(b.Extra().ModifiedBy));
    EXPECT_EQ(FixedTextView(a.Extra().DeletedBy), FixedTextView(b.Extra().DeletedBy));
    EXPECT_EQ(a.Attached().MetaData, b.Attached().MetaData);
    EXPECT_EQ(a.Attached().CustomData, b.Attached().CustomData);
    EXPECT_EQ(a.Extra().DimensionOffset, b.Extra().DimensionOffset);
    EXPECT_EQ(a.Extra().AreaTextOffset.x, b.Extra().AreaTextOffset.x);
    EXPECT_EQ(a.Extra().AreaTextOffset.z, b.Extra().AreaTextOffset.z);
    // SYSTEMTIME has no equality operator; it is eight 16-bit fields without gaps, so comparing
    // bytes compares values.
    EXPECT_EQ(std::memcmp(&a.Created, &b.Created, sizeof(SYSTEMTIME)), 0);
    EXPECT_EQ(std::memcmp(&a.Extra().Modified, &b.Extra().Modified, sizeof(SYSTEMTIME)), 0);
    EXPECT_EQ(std::memcmp(&a.Extra().Deleted, &b.Extra().Deleted, sizeof(SYSTEMTIME)), 0);
    EXPECT_EQ(a.HatchStyle, b.HatchStyle);
    EXPECT_EQ(a.LineStyle, b.LineStyle);
    EXPECT_EQ(a.CutoutCount, b.CutoutCount);
    EXPECT_EQ(a.Attached().CutoutCounts, b.Attached().CutoutCounts);
    EXPECT_EQ(a.TextBackColor, b.TextBackColor);
    EXPECT_EQ(a.Extra().ElementHeight, b.Extra().ElementHeight);
    EXPECT_EQ(a.Extra().ElementWidth, b.Extra().ElementWidth);
    // Without their bit the three colours are not stored and read back as Color.
    const COLORREF expected[] = {a.LineColor, a.FillColor, a.TextColor};
    const COLORREF got[] = {b.LineColor, b.FillColor, b.TextColor};
    // Example: if a has Color 7 and LineColor 1 but no colour bit, b must have 7 in all three
    // places; with the bit set, b.LineColor must be 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[i], (a.Flags & ELEMENT_FLAG_COLORS) ? expected[i] : a.Color);
    EXPECT_EQ(a.LineOpacity, b.LineOpacity);
    EXPECT_EQ(a.FillOpacity, b.FillOpacity);
    EXPECT_EQ(a.TextOpacity, b.TextOpacity);
    EXPECT_EQ(a.Revision, b.Revision);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.Attached().Data, b.Attached().Data);
    // A fatal check, because the comparison below reads a.Points.size() points from both arrays.
    // It leaves only this helper, not the calling test.
    ASSERT_EQ(a.Points.size(), b.Points.size());
    // An empty vector may return a null data pointer, which memcmp must not be given even for zero
    // bytes.
    if (!a.Points.empty()) {
        EXPECT_EQ(std::memcmp(a.Points.data(), b.Points.data(), a.Points.size() * sizeof(Point3D)),
                  0);
    }
}

TEST_F(BinaryRecordTest, MaskedStringForms) {
    // The empty string is the count 1 and one masked unit.
    const std::string empty =
        WriteBytesWith(state, [](CRedIO& io) { WriteMaskedString(&io, std::u16string_view()); });
    // Four bytes of count and two for the single unit, the terminating NUL.
    ASSERT_EQ(empty.size(), 6u);
    // The explicit length 4 is needed because the literal contains NULs, which would otherwise end
    // the string after its first byte.
    EXPECT_EQ(empty.substr(0, 4), std::string("\x01\0\0\0", 4));
    uint16_t unit = 0;
    std::memcpy(&unit, empty.data() + 4, 2);
    // Masking is an XOR, so a NUL unit is stored as the mask value itself.
    EXPECT_EQ(unit, kMarkupStringMask);

    char16_t units[3] = {u'a', u'b', 0};
    // The length 3 includes the NUL, which therefore becomes nonzero. Applying the same XOR a
    // second time restores all three units, so one function both masks and unmasks.
    MaskText16(units, 3);
    EXPECT_NE(units[2], 0);
    MaskText16(units, 3);
    EXPECT_EQ(std::u16string(units), u"ab");

    struct Case {
        std::u16string text;
        size_t capacity;
        std::u16string expected;
    };
    // Capacity counts the NUL, so 5 leaves room for four units. In the last case the fourth unit
    // would be the first half of a surrogate pair, so it is dropped too and only three remain.
    const Case cases[] = {
        {u"", 10, u""},
        {u"Ann", 10, u"Ann"},
        {u"abcdefghij", 5, u"abcd"},                      // cut to the field
        {std::u16string(u"abc\xD83D\xDE00z"), 5, u"abc"}, // not between a surrogate pair
    };
    for (const Case& c : cases) {
        const std::string bytes = WriteBytesWith(state, [&](CRedIO& io) {
            WriteMaskedString(&io, c.text);
            WriteU32(&io, 0xABCDEF01); // the reader must stop exactly after the string
        });
        // Filling the field with x proves that the terminator comes from the reader and was not
        // there by chance.
        std::vector<char16_t> field(c.capacity, u'x');
        uint32_t after = 0;
        EXPECT_EQ(ReadBytesWith(state, bytes,
                                [&](CRedIO& io) {
                                    // Cutting a text to the field still counts as success, and the
                                    // whole stored string is consumed, so the marker that follows
                                    // reads correctly.
                                    EXPECT_TRUE(ReadMaskedString(&io, field.data(), c.capacity));
                                    EXPECT_TRUE(ReadU32(&io, after));
                                }),
                  0);
        EXPECT_EQ(std::u16string(field.data()), c.expected);
        EXPECT_EQ(after, 0xABCDEF01u);
    }
}

// A string read next to a like text shares like's stored text only when every unit and the
// ending NUL agree; texts of every length around the four-unit steps of the comparison, each
// with one unit changed at every place, from a file (compared in its read buffer).
TEST_F(BinaryRecordTest, MaskedStringSharesOnlyTheSameText) {
    // Twelve units, so the loop covers every length from 0 to 12, or 1 to 13 units with the NUL.
    // That includes whole groups of four and each possible remainder.
    const std::u16string base = u"Layout 12345";
    for (size_t n = 0; n <= base.size(); ++n) {
        BoundedText<CRedElement::kViewSize> like;
        like.Assign(base.substr(0, n), CRedElement::kViewSize);
        // For n = 3 the passes 0, 1 and 2 each change one unit and pass 3 changes none. For n = 0
        // there is only the unchanged pass.
        for (size_t changed = 0; changed <= n; ++changed) {
            std::u16string text = base.substr(0, n);
            // The replacement character does not occur in the base text, so the changed text is
            // sure to differ.
            if (changed < n)
                text[changed] = u'#'; // changed == n: the same text
            const std::string bytes =
                WriteBytesWith(state, [&](CRedIO& io) { WriteMaskedString(&io, text); });
            BoundedText<CRedElement::kViewSize> field;
            EXPECT_EQ(
                ReadFileWith(state, bytes,
                             [&](CRedIO& io) { EXPECT_TRUE(ReadMaskedString(&io, field, like)); }),
                0);
            EXPECT_EQ(field.View(), text) << n << " " << changed;
            if (n > 0) { // empty texts hold nothing to share
                // Equal pointers mean the field uses the stored text of like; a changed text must
                // have storage of its own.
                EXPECT_EQ(field.c_str() == like.c_str(), changed == n) << n << " " << changed;
            }
        }
        // The same units without their masked NUL are refused, not shared.
        FileBuilder b;
        // The count is valid and the leading units match like, but the last unit unmasks to x
        // where the NUL belongs. A comparison that skipped the final unit would wrongly share the
        // text.
        b.U32(uint32_t(n + 1));
        for (char16_t c : base.substr(0, n))
            b.U16(uint16_t(c ^ kMarkupStringMask));
        b.U16(uint16_t(u'x' ^ kMarkupStringMask));
        BoundedText<CRedElement::kViewSize> field;
        EXPECT_EQ(
            ReadFileWith(state, b.Bytes(),
                         [&](CRedIO& io) { EXPECT_FALSE(ReadMaskedString(&io, field, like)); }),
            5);
        EXPECT_TRUE(field.empty());
    }
}

TEST_F(BinaryRecordTest, MaskedStringLongerThanStreamFails) {
    // The count claims 0xFFFFFFFF units while only one follows. Doubling that count to bytes in 32
    // bits would wrap, so the size has to be judged without such overflow.
    const std::string bytes = FileBuilder().U32(0xFFFFFFFF).U16(1).Bytes();
    char16_t field[10];
    // An old value is put in first to show that a failed read clears the result instead of leaving
    // stale text behind.
    std::optional<std::u16string> heap = u"old";
    EXPECT_EQ(ReadBytesWith(state, bytes,
                            [&](CRedIO& io) { EXPECT_FALSE(ReadMaskedString(&io, field)); }),
              5);
    // The array was never initialised, so this zero must have been written by the failing read.
    EXPECT_EQ(field[0], 0);
    EXPECT_EQ(ReadBytesWith(state, bytes,
                            [&](CRedIO& io) { EXPECT_FALSE(ReadMaskedStringAlloc(&io, heap)); }),
              5);
    EXPECT_FALSE(heap.has_value());
}

TEST_F(BinaryRecordTest, CompressedBlockForms) {
    struct Case {
        size_t points;
        bool compressed;
    };
    // One point is 24 bytes and is stored raw, giving 28 bytes with the length word. The 5000
    // points are 120000 repetitive bytes and must be stored compressed.
    for (const Case c : {Case{1, false}, Case{5000, true}}) {
        std::vector<Point3D> path = Path(c.points, 0.5);
        path[0] = {0.123456789, -7654.321, 3.14159265358979}; // a single short path does not shrink
        const std::string bytes = WriteBytesWith(state, [&](CRedIO& io) {
            WriteCompressedBlock(&io, path.data(), path.size() * sizeof(Point3D));
        });
        uint32_t length = 0;
        std::memcpy(&length, bytes.data(), 4);
        // The leading word is the compressed length, and 0 marks raw bytes. The raw size is not in
        // the block, so the reader must be told the number of points.
        EXPECT_EQ(length != 0, c.compressed);
        if (!c.compressed) {
            EXPECT_EQ(bytes.size(), 4 + path.size() * sizeof(Point3D));
        }
        RunVector<Point3D> back;
        EXPECT_EQ(ReadBytesWith(state, bytes,
                                [&](CRedIO& io) {
                                    EXPECT_TRUE(ReadCompressedBlock(&io, path.size(), back));
                                }),
                  0);
        ASSERT_EQ(back.size(), path.size());
        EXPECT_EQ(std::memcmp(back.data(), path.data(), back.size() * sizeof(Point3D)), 0);
    }
}

// A zlib stream's bytes as a block with its header changed (the check bits made good again when
// fix), its check value changed, or its last bytes cut.
struct Rewrap {
    // Added to the first zlib byte, whose low four bits are the method and high four the window
    // size. Adding 1 turns method 8 into 9; adding 0x10 to a 32 KB window asks for 64 KB.
    uint8_t cmfAdd = 0;
    // XORed into the second header byte, where bit 0x20 announces a preset dictionary.
    uint8_t flagFlip = 0;
    bool fix = true;
    // XORed into the last byte that remains, which in an uncut stream is part of the Adler-32
    // check value.
    uint8_t checkFlip = 0;
    size_t cut = 0;
};
// The buffer may be larger than the stream, so length says how much of it is real. The length word
// is made from what remains after the cut, so the block agrees with itself and only the zlib data
// is wrong.
std::string Rewrapped(const std::vector<uint8_t>& packed, size_t length, const Rewrap& r) {
    std::vector<uint8_t> b(packed.begin(), packed.begin() + long(length - r.cut));
    b[0] = uint8_t(b[0] + r.cmfAdd);
    b[1] = uint8_t(b[1] ^ r.flagFlip);
    if (r.fix) {
        // Keeps the level and dictionary bits and clears the five check bits, so that the next
        // step can work them out afresh.
        b[1] = uint8_t(b[1] & 0xE0);
        // The two header bytes, taken as a big-endian number, must be a multiple of 31. For 0x78
        // 0x80 the remainder is 3, so 28 is added and the second byte becomes 0x9C. The outer
        // modulo adds 0 when the number already fits.
        b[1] = uint8_t(b[1] + (31 - (uint32_t(b[0]) << 8 | b[1]) % 31) % 31);
    }
    b.back() = uint8_t(b.back() ^ r.checkFlip);
    return FileBuilder().U32(uint32_t(b.size())).Raw(b.data(), b.size()).Bytes();
}

// Streams of every level and window zlib writes read back, whatever this writer would choose.
TEST_F(BinaryRecordTest, CompressedBlocksOfOtherWritersAreRead) {
    // At level 0 zlib only stores the bytes, so that stream is longer than the 3000 bytes it
    // holds. A reader must not assume that a compressed block is smaller than its raw data.
    std::vector<uint8_t> raw(3000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t((i * 7) ^ (i >> 3));
    for (int level : {0, 1, 6, 9})
        for (int window : {9, 12, 15}) {
            // Zeroing the structure leaves the allocator pointers null, which selects zlib's own
            // allocation.
            z_stream z = {};
            ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY), Z_OK);
            // A buffer of the bound size lets a single deflate call with Z_FINISH reach the end of
            // the stream, as checked below.
            std::vector<uint8_t> packed(deflateBound(&z, uLong(raw.size())));
            z.next_in = raw.data();
            z.avail_in = uInt(raw.size());
            z.next_out = packed.data();
            z.avail_out = uInt(packed.size());
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            packed.resize(z.total_out);
            deflateEnd(&z);
            const std::string block = FileBuilder()
                                          .U32(uint32_t(packed.size()))
                                          .Raw(packed.data(), packed.size())
                                          .Bytes();
            std::vector<uint8_t> out;
            EXPECT_EQ(ReadBytesWith(state, block,
                                    [&](CRedIO& io) {
                                        EXPECT_TRUE(ReadCompressedBlock(&io, raw.size(), out));
                                    }),
                      0)
                << "level " << level << ", window " << window;
            EXPECT_EQ(out, raw) << "level " << level << ", window " << window;
        }
}

TEST_F(BinaryRecordTest, CompressedBlockOfWrongSizeIsRefused) {
    std::vector<uint8_t> raw(1000, 7);
    // On input this is the buffer's capacity; compress replaces it with the real stream length,
    // which is what later lines must use.
    uLongf length = compressBound(1000);
    std::vector<uint8_t> packed(length);
    ASSERT_EQ(compress(packed.data(), &length, raw.data(), 1000), Z_OK);
    const std::string block =
        FileBuilder().U32(uint32_t(length)).Raw(packed.data(), length).Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t rawSize;
    };
    // The Rewrapped values are in field order: cmfAdd, flagFlip, fix, checkFlip, cut. The last
    // three cases leave fix on, so their check bits are valid and the refusal must come from the
    // method, dictionary or window itself. The cut zlib data keeps its full length word and so
    // runs past the end of the stream.
    const Case cases[] = {
        {"inflates to more", block, 999},
        {"inflates to fewer", block, 1001},
        {"beyond any zlib ratio", block, uint64_t(1) << 40},
        {"cut zlib data", block.substr(0, 4) + block.substr(4, length / 2), 1000},
        {"not zlib", FileBuilder().U32(8).U32(0x12345678).U32(0x9ABCDEF0).Bytes(), 1000},
        {"wrong check value", Rewrapped(packed, length, {0, 0, false, 1}), 1000},
        {"check value cut short", Rewrapped(packed, length, {0, 0, false, 0, 1}), 1000},
        {"header check bits wrong", Rewrapped(packed, length, {0, 1, false}), 1000},
        {"not deflate", Rewrapped(packed, length, {1, 0}), 1000},
        {"preset dictionary", Rewrapped(packed, length, {0, 0x20}), 1000},
        {"window beyond 32 KB", Rewrapped(packed, length, {0x10, 0}), 1000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        const INT error = ReadBytesWith(state, c.bytes, [&](CRedIO& io) {
            EXPECT_FALSE(ReadCompressedBlock(&io, c.rawSize, out)) << c.what;
        });
        EXPECT_EQ(error, 5) << c.what;
        // Bytes inflated before the fault was found must not remain in the output.
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

enum RecordCase {
    RECORD_MINIMAL,
    RECORD_EVERY_OPTION,
    RECORD_CUTOUTS,
    RECORD_PICTURE_RAW,
    RECORD_PICTURE_COMPRESSED,
    RECORD_DELETED_TEXT,
    RECORD_STAMPS_AND_OWN_ITEMS, // optional items of the element itself, none of the extra ones
};

// Expects a fresh element and sets only what the case needs. The colour and opacity bits are set
// by hand here, while items such as the hyperlink are just filled in.
void Fill(CRedElement& e, RecordCase which) {
    switch (which) {
    case RECORD_MINIMAL:
        break;
    case RECORD_EVERY_OPTION:
        e.Type = ELEMENT_PICTURE;
        CopyFixedText(e.EditExtra().Hyperlink, u"https://example.test/a");
        CopyFixedText(e.EditExtra().SymbolName, u"Valve");
        CopyFixedText(e.EditExtra().LibraryName, u"Pipes");
        CopyFixedText(e.EditExtra().SymbolID, u"V-1");
        e.SetMetaData(u"meta");
        CopyFixedText(e.EditExtra().EntityName, u"Entity 7");
        e.EditExtra().DimensionOffset = 12.5;
        e.EditExtra().AreaTextOffset = {1.0, -2.0, 3.0};
        CopyFixedText(e.EditExtra().StampText, u"APPROVED");
        CopyFixedText(e.EditExtra().SymbolLink, u"link");
        CopyFixedText(e.EditExtra().SymbolDescription, u"description");
        e.SetCustomData(u"custom \x263A");
        e.HatchStyle = 5;
        e.LineStyle = 2;
        e.TextBackColor = 0x00FF00;
        e.SetElementHeight(3.25);
        e.SetElementWidth(1.5);
        // Without the colour bit the three distinct values below would be read back as Color, and
        // the case would not test them.
        e.Flags |= ELEMENT_FLAG_COLORS | ELEMENT_FLAG_OPACITY;
        e.LineColor = 1;
        e.FillColor = 2;
        e.TextColor = 3;
        e.LineOpacity = 0.25;
        e.FillOpacity = 0.5;
        e.TextOpacity = 0.75;
        CopyFixedText(e.EditExtra().Category, u"Review");
        e.EditExtra().Modified = {2024, 5, 0, 6, 7, 8, 9, 10};
        CopyFixedText(e.EditExtra().ModifiedBy, u"Bob");
        e.Associated = 0x10000042;
        e.Flags2 |= ELEMENT_FLAG2_LOCKED | 0x4000; // an unknown bit is carried
        e.Padding2[3] = 0x5A;                      // padding is carried as held
        // A face name with text after its NUL keeps all 32 units.
        CopyFixedText(e.Font.lfFaceName, u"Arial");
        e.Font.lfFaceName[10] = u'Q';
        e.Font.lfHeight = -13;
        break;
    case RECORD_CUTOUTS: {
        e.Type = ELEMENT_POLYLINE;
        e.SubType = POLYLINE_AREA;
        std::vector<Point3D> points = Path(40, 1.0);
        // The 40 points are 20 for the outline followed by the rings, 10 + 6 + 4 = 20. SetPoints
        // gets only the outline count, so the array must hold the ring points as well.
        const uint32_t rings[] = {10, 6, 4};
        e.SetPoints(points.data(), 20, rings, 3);
        break;
    }
    case RECORD_PICTURE_RAW: {
        e.Type = ELEMENT_PICTURE;
        // Five bytes cannot shrink, because a zlib header and check value alone take six.
        const uint8_t bytes[] = {0x42, 0x4D, 0x01, 0xFE, 0x33};
        e.SetData(bytes, sizeof bytes);
        break;
    }
    case RECORD_PICTURE_COMPRESSED: {
        e.Type = ELEMENT_PICTURE;
        std::vector<uint8_t> bytes(20000);
        // Each value fills 64 bytes in a row, so the data packs well; the values wrap past 255
        // after 16384 bytes.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i / 64);
        e.SetData(bytes.data(), uint32_t(bytes.size()));
        std::vector<Point3D> path = Path(3000, 0.25);
        e.SetPoints(path);
        break;
    }
    case RECORD_DELETED_TEXT:
        e.Type = ELEMENT_TEXT;
        e.SetText(u"Two\r\nlines", true);
        e.MarkDeleted(u"Ann");
        break;
    case RECORD_STAMPS_AND_OWN_ITEMS:
        e.SetMetaData(u"meta");
        e.SetCustomData(u"custom");
        // The stamp is set directly because MarkModified leaves a new element unstamped.
        e.EditExtra().Modified = {2024, 5, 0, 6, 7, 8, 9, 10};
        CopyFixedText(e.EditExtra().ModifiedBy, u"Bob");
        break;
    }
}

TEST_F(BinaryRecordTest, RecordRoundTripTable) {
    const RecordCase cases[] = {RECORD_MINIMAL,
                                RECORD_EVERY_OPTION,
                                RECORD_CUTOUTS,
                                RECORD_PICTURE_RAW,
                                RECORD_PICTURE_COMPRESSED,
                                RECORD_DELETED_TEXT,
                                RECORD_STAMPS_AND_OWN_ITEMS};
    for (RecordCase which : cases) {
        SCOPED_TRACE(int(which));
        CRedElement& element = NewSourceElement();
        Fill(element, which);
        // Kept for the final comparison. Writing comes before the fields are compared, so the
        // element already has whatever the write changed in it.
        const std::string written = Write(element);
        CRedElement& read = RoundTrip(element);
        EXPECT_EQ(read.NoStamp, 0u);
        ExpectSameRecord(element, read);
        // Points also contains the ring points, so GetPointCount has to return the total: 40 for
        // the cutout case, not the outline's 20.
        EXPECT_EQ(read.Points.size(), size_t(read.GetPointCount()));
        EXPECT_EQ(read.Attached().Data.size(), read.DataSize);
        // The record read back is written as the same bytes: nothing the record holds is lost.
        EXPECT_EQ(Write(read), written);
    }
}

TEST_F(BinaryRecordTest, FaceNameIsMaskedOnDisk) {
    CRedElement& element = NewSourceElement();
    CopyFixedText(element.Font.lfFaceName, u"Arial");
    const std::string bytes = WriteBytesWith(state, [&](CRedIO& io) { element.Write(&io); });
    uint16_t first = 0;
    uint16_t last = 0;
    // The face name starts at byte 68 and has 32 two-byte units, so its last unit is at 68 + 62 =
    // 130.
    std::memcpy(&first, bytes.data() + 68, 2);
    std::memcpy(&last, bytes.data() + 68 + 62, 2);
    EXPECT_EQ(first, uint16_t(u'A' ^ kMarkupStringMask));
    // An unused unit is zero and therefore stored as the mask, which shows that the whole field is
    // masked and not just the text.
    EXPECT_EQ(last, kMarkupStringMask);
}

TEST_F(BinaryRecordTest, PresenceBitStaysAndDeletedBitFollowsTheElement) {
    CRedElement& element = NewSourceElement();
    CopyFixedText(element.EditExtra().Hyperlink, u"https://example.test");
    element.MarkDeleted(u"Ann");
    // The bytes are discarded; this write is made for its effect on the element, whose hyperlink
    // and deletion are then taken back before the second write.
    WriteBytesWith(state, [&](CRedIO& io) { element.Write(&io); });
    ClearFixedText(element.EditExtra().Hyperlink);
    element.Undelete();
    CRedElement& read = RoundTrip(element);
    // The item stays present once written, now with an empty text, whereas the deletion bit
    // follows the current state.
    EXPECT_TRUE(read.Flags & ELEMENT_FLAG_HYPERLINK);
    EXPECT_EQ(read.Extra().Hyperlink[0], 0);
    // An undone deletion is not stored as a deletion.
    EXPECT_EQ(read.IsDeleted, 0u);
    EXPECT_FALSE(read.Flags & ELEMENT_FLAG_DELETED);
}

TEST_F(BinaryRecordTest, DimensionLineWithoutTextGetsEmptyText) {
    // The arrow line stays without text, while both dimension lines get a text length of 1
    // although nothing was set.
    const std::pair<int16_t, uint32_t> cases[] = {
        {LINE_ARROW, 0}, {LINE_DIMENSION_ALIGNED, 1}, {LINE_DIMENSION_VERTICAL, 1}};
    for (const auto& [subType, length] : cases) {
        CRedElement& element = NewSourceElement();
        element.Type = ELEMENT_LINE;
        element.SubType = subType;
        CRedElement& read = RoundTrip(element);
        EXPECT_EQ(read.TextLength, length);
        // The text is looked at only when there is one.
        if (length != 0) {
            EXPECT_EQ(read.GetText()[0], 0);
        }
    }
}

TEST_F(BinaryRecordTest, PendingModificationRaisesRevisionOnceForLoadedElements) {
    CRedElement& fresh = NewSourceElement();
    fresh.MarkModified(u"Ann"); // a new element gets no stamp
    EXPECT_EQ(RoundTrip(fresh).Revision, 1u);

    // Being read from a record is what makes this element count as loaded, so that the marks below
    // take effect.
    CRedElement& loaded = RoundTrip(fresh);
    loaded.MarkModified(u"Bob");
    loaded.MarkModified(u"Bob");
    // Two marks before one write raise the revision once, from 1 to 2. The write uses up the
    // pending mark, so the next one leaves it at 2.
    WriteBytesWith(state, [&](CRedIO& io) { loaded.Write(&io); });
    EXPECT_EQ(loaded.Revision, 2u);
    WriteBytesWith(state, [&](CRedIO& io) { loaded.Write(&io); });
    EXPECT_EQ(loaded.Revision, 2u);
}

TEST_F(BinaryRecordTest, PlacementOnAPageOfOtherScale) {
    CRedElement& element = NewSourceElement();
    element.Type = ELEMENT_POLYLINE;
    // The first two points are the outline and the last two the single ring, matching the counts
    // given to SetPoints.
    std::vector<Point3D> points = {{10, 20, 3}, {30, 40, 3}, {1, 1, 0}, {2, 2, 0}};
    const uint32_t ring = 2;
    element.SetPoints(points.data(), 2, &ring, 1);
    element.Box[0] = {10, 20, 0};
    element.Width = 4.0;
    element.Font.lfHeight = 15;
    const std::string bytes = WriteBytesWith(state, [&](CRedIO& io) { element.Write(&io); });

    // Header scale 0 counts as 1 and is set so in the header; page scale 2, translation (5, 0).
    header.Scale = 0.0;
    CRedFile page(&state);
    page.AddUser(u"Bob");
    page.m_DirectionX = 1;
    page.m_DirectionY = 1;
    CRedElement* read = nullptr;
    page.GetCurrentUser()->NewElement(&read);
    EXPECT_EQ(ReadBytesWith(state, bytes,
                            [&](CRedIO& io) { read->Read(&io, header, 2.0, 5.0, 0.0, 0.0); }),
              0);
    EXPECT_EQ(header.Scale, 1.0);
    ASSERT_EQ(read->Points.size(), 4u);
    // The translation is added before scaling: (10 + 5) * 2 = 30, not 10 * 2 + 5 = 25. y is (20 +
    // 0) * 2 = 40, and z is not scaled.
    EXPECT_DOUBLE_EQ(read->Points[0].x, 30.0);
    EXPECT_DOUBLE_EQ(read->Points[0].y, 40.0);
    EXPECT_DOUBLE_EQ(read->Points[0].z, 3.0);
    // (2 + 5) * 2 = 14, the same placement as for the outline points.
    EXPECT_DOUBLE_EQ(read->Points[3].x, 14.0); // the ring moves with the outline
    EXPECT_DOUBLE_EQ(read->Box[0].x, 30.0);
    // Lengths are scaled but not translated: the width goes from 4 to 8 and the font height from
    // 15 to 30.
    EXPECT_DOUBLE_EQ(read->Width, 8.0);
    EXPECT_EQ(read->Font.lfHeight, 30);
    EXPECT_EQ(read->LineColor, read->Color);
}

TEST_F(BinaryRecordTest, HostileCountsAreRefusedWithoutCrash) {
    CRedElement& element = NewSourceElement();
    element.Type = ELEMENT_POLYLINE;
    std::vector<Point3D> points = Path(4, 1.0);
    element.SetPoints(points);
    element.SetText(u"abc", true);
    const std::string good = WriteBytesWith(state, [&](CRedIO& io) { element.Write(&io); });
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The three counts are neighbouring 32-bit fields of the record. In 32 bits, 0xFFFFFFFF + 1
    // for a terminator becomes 0, and 0xFFFFFFFF * 24 becomes 0xFFFFFFE8, so unchecked sizes would
    // come out wrong.
    const Case cases[] = {
        {"text length wraps", 184, 0xFFFFFFFF},
        {"point count times 24 overflows", 188, 0xFFFFFFFF},
        {"data size beyond the stream", 192, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes, so exactly one count is wrong at a time.
        std::string bytes = good;
        std::memcpy(&bytes[c.offset], &c.value, 4);
        target = std::make_unique<CRedFile>(&state);
        target->AddUser(u"Bob");
        CRedElement* read = nullptr;
        target->GetCurrentUser()->NewElement(&read);
        EXPECT_EQ(
            ReadBytesWith(state, bytes, [&](CRedIO& io) { read->Read(&io, header, 1.0, 0, 0, 0); }),
            5)
            << c.what;
        // After a refused read each stored count must still match its container, because code that
        // walks the element relies on the counts.
        EXPECT_EQ(read->Points.size(), size_t(read->GetPointCount())) << c.what;
        EXPECT_TRUE(read->TextLength == 0 || read->Text.size() == read->TextLength + 1) << c.what;
        EXPECT_EQ(read->Attached().Data.size(), read->DataSize) << c.what;
    }
}

} // namespace
