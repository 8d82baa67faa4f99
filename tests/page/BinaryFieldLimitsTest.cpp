// Elements whose text fields are filled to their limits, and past them, written, read and
// written again: the two files are the same bytes and every field keeps its longest text.
#include "BinaryTestSupport.h"

#include "shared/MarkupHeaderInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace binarytest;

namespace {

struct LimitField {
    const char* name;
    BoundedTextStorage& (*field)(CRedElement&);
    size_t size; // units of the field, NUL included
};

#define FIELD(member, limit)                                                                       \
    LimitField {                                                                                   \
#member, [](CRedElement & e) -> BoundedTextStorage& { return e.member; },                  \
                                                                               CRedElement::limit  \
    }
#define EXTRA_FIELD(member, limit)                                                                 \
    LimitField {                                                                                   \
#member, [](CRedElement &                                                                  \
                    e) -> BoundedTextStorage& { return e.EditExtra().member; }, CRedElement::limit \
    }
const LimitField kFields[] = {
    EXTRA_FIELD(Hyperlink, kHyperlinkSize),
    FIELD(View, kViewSize),
    FIELD(Layout, kViewSize),
    FIELD(CreatedBy, kNameSize),
    EXTRA_FIELD(ModifiedBy, kNameSize),
    EXTRA_FIELD(DeletedBy, kNameSize),
    EXTRA_FIELD(SymbolName, kSymbolSize),
    EXTRA_FIELD(LibraryName, kSymbolSize),
    EXTRA_FIELD(SymbolID, kSymbolSize),
    EXTRA_FIELD(SymbolLink, kSymbolTextSize),
    EXTRA_FIELD(SymbolDescription, kSymbolTextSize),
    EXTRA_FIELD(EntityName, kNameSize),
    EXTRA_FIELD(StampText, kStampTextSize),
    EXTRA_FIELD(Category, kNameSize),
};
#undef FIELD
#undef EXTRA_FIELD

// A text of n units, different for each field so that no two fields can swap unseen.
std::u16string TextOf(size_t n, size_t field) {
    std::u16string text(n, u'a');
    for (size_t i = 0; i < n; ++i)
        text[i] = char16_t(u'A' + (i + field) % 26);
    return text;
}

class BinaryFieldLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_unique<CRedFile>(&state);
        ASSERT_EQ(source->AddUser(u"Ann"), 1);
        target = std::make_unique<CRedFile>(&state);
        ASSERT_EQ(target->AddUser(u"Bob"), 1);
        header.Version = 0xB500;
        header.Scale = 1.0;
    }
    CRedElement& NewElement(CRedFile& page) {
        CRedElement* e = nullptr;
        EXPECT_EQ(page.GetCurrentUser()->NewElement(&e), 1);
        return *e;
    }
    // Fills every field with a text of its size plus extra units (0: exactly the longest text
    // the field holds) and stamps the three times, so that every name is stored.
    CRedElement& Filled(size_t extra) {
        CRedElement& e = NewElement(*source);
        e.Type = ELEMENT_PICTURE;
        e.EditExtra().Modified = {2024, 5, 0, 6, 7, 8, 9, 10};
        e.EditExtra().Deleted = {2024, 6, 0, 7, 8, 9, 10, 11};
        for (size_t i = 0; i < std::size(kFields); ++i) {
            const LimitField& f = kFields[i];
            EXPECT_EQ(CopyFixedText(f.field(e), f.size, TextOf(f.size - 1 + extra, i)), extra == 0)
                << f.name;
        }
        return e;
    }
    std::string Write(CRedElement& e) {
        return WriteBytesWith(state, [&](CRedIO& io) { e.Write(&io); });
    }
    CRedElement& Read(const std::string& bytes) {
        CRedElement& e = NewElement(*target);
        EXPECT_EQ(ReadBytesWith(state, bytes,
                                [&](CRedIO& io) { e.Read(&io, header, 1.0, 0.0, 0.0, 0.0); }),
                  0);
        return e;
    }

    ScopedPageTransformClass transforms;
    EngineState state;
    std::unique_ptr<CRedFile> source;
    std::unique_ptr<CRedFile> target;
    MarkupHeaderInfo header;
};

TEST_F(BinaryFieldLimitsTest, FieldsAtTheirLimitsWriteReadAndWriteTheSameBytes) {
    for (size_t extra : {size_t(0), size_t(1), size_t(500)}) {
        SCOPED_TRACE(extra);
        CRedElement& original = Filled(extra);
        const std::string first = Write(original);
        CRedElement& read = Read(first);
        for (size_t i = 0; i < std::size(kFields); ++i) {
            const LimitField& f = kFields[i];
            EXPECT_EQ(f.field(read).View(), TextOf(f.size - 1, i)) << f.name;
        }
        EXPECT_EQ(Write(read), first);
    }
}

// A cut never ends a field with the first half of a surrogate pair, on either side of the file.
TEST_F(BinaryFieldLimitsTest, CutBeforeASurrogatePairKeepsWholeCharacters) {
    CRedElement& e = NewElement(*source);
    std::u16string text(CRedElement::kNameSize - 2, u'x');
    text += u"\U0001F600"; // its high half would be the last unit that fits
    EXPECT_FALSE(CopyFixedText(e.EditExtra().EntityName, text));
    EXPECT_EQ(e.Extra().EntityName.View(), text.substr(0, CRedElement::kNameSize - 2));
    const std::string first = Write(e);
    CRedElement& read = Read(first);
    EXPECT_EQ(read.Extra().EntityName.View(), e.Extra().EntityName.View());
    EXPECT_EQ(Write(read), first);
}

// Each rarely set field alone, and none: read back it is the only one set, and the bytes written
// again are the same.
TEST_F(BinaryFieldLimitsTest, EachRareFieldAloneComesBackAlone) {
    CRedElement& plain = NewElement(*source);
    const std::string plainBytes = Write(plain);
    CRedElement& plainRead = Read(plainBytes);
    EXPECT_TRUE(plainRead.Extra().IsDefault());
    EXPECT_EQ(Write(plainRead), plainBytes);

    for (size_t i = 0; i < std::size(kFields); ++i) {
        const LimitField& f = kFields[i];
        SCOPED_TRACE(f.name);
        CRedElement& e = NewElement(*source);
        e.EditExtra().Modified = {2024, 5, 0, 6, 7, 8, 9, 10}; // so that ModifiedBy is stored
        e.EditExtra().Deleted = {2024, 6, 0, 7, 8, 9, 10, 11};
        CopyFixedText(f.field(e), f.size, u"only");
        const std::string bytes = Write(e);
        CRedElement& read = Read(bytes);
        for (size_t j = 0; j < std::size(kFields); ++j)
            EXPECT_EQ(kFields[j].field(read).View(), kFields[j].field(e).View()) << kFields[j].name;
        EXPECT_EQ(f.field(read).View(), u"only");
        EXPECT_EQ(Write(read), bytes);
    }

    const SYSTEMTIME modified = {2023, 1, 0, 2, 3, 4, 5, 6};
    CRedElement& stamped = NewElement(*source);
    stamped.SetModified(modified);
    CRedElement& stampedRead = Read(Write(stamped));
    EXPECT_EQ(stampedRead.Extra().Modified.wYear, 2023);
    EXPECT_EQ(stampedRead.Extra().Modified.wSecond, 5);
    EXPECT_EQ(stampedRead.Extra().Deleted.wYear, 0);

    CRedElement& offset = NewElement(*source);
    offset.Type = ELEMENT_LINE;
    offset.Flags |= ELEMENT_FLAG_DIMENSION_OFFSET; // stored once set, even as zero
    offset.SetDimensionOffset(-0.0);
    const std::string offsetBytes = Write(offset);
    CRedElement& offsetRead = Read(offsetBytes);
    EXPECT_TRUE(std::signbit(offsetRead.Extra().DimensionOffset));
    EXPECT_EQ(Write(offsetRead), offsetBytes);
}

} // namespace

// Elements read one after another into one author take the names the file gives each, whether
// the element before carried the same or other names, and a later change to one leaves the rest.
TEST_F(BinaryFieldLimitsTest, NamesReadAfterTheSameNamesStayEachElementsOwn) {
    const char16_t* layouts[] = {u"Default", u"Default", u"Plan B", u"Default", u""};
    std::vector<CRedElement*> read;
    for (const char16_t* layout : layouts) {
        CRedElement& e = NewElement(*source);
        CopyFixedText(e.Layout, layout);
        CopyFixedText(e.View, u"Sheet 1");
        e.Created = {2024, 5, 0, 6, 7, 8, 9, 10};
        CopyFixedText(e.CreatedBy, u"Ann");
        read.push_back(&Read(Write(e)));
    }
    for (size_t i = 0; i < std::size(layouts); ++i) {
        EXPECT_EQ(read[i]->Layout.View(), layouts[i]) << i;
        EXPECT_EQ(read[i]->View.View(), u"Sheet 1") << i;
        EXPECT_EQ(read[i]->CreatedBy.View(), u"Ann") << i;
    }
    CopyFixedText(read[1]->Layout, u"Changed");
    read[1]->CreatedBy.Clear();
    EXPECT_EQ(read[0]->Layout.View(), u"Default");
    EXPECT_EQ(read[3]->Layout.View(), u"Default");
    EXPECT_EQ(read[0]->CreatedBy.View(), u"Ann");
    EXPECT_EQ(read[2]->CreatedBy.View(), u"Ann");
}
