// The element record of the binary markup file: the 200-byte attribute block with its face name
// masked, the names, handle and flag words, the optional items chosen by the flags, the stamps,
// the revision, and the text, points and picture data.
#include "element/CRedElement.h"

#include "element/ElementAttributes.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "page/CompressedBlock.h"
#include "page/MaskedString.h"
#include "page/OlderMarkupFormats.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "shared/MarkupHeaderInfo.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kFaceNameUnits = LF_FACESIZE;
constexpr uint32_t kSmallText = 4096;
static_assert(kElementFaceNameOffset + kFaceNameUnits * 2 <= kElementAttributesSize);

// The face name of the block is masked unit by unit, little-endian, all 32 units.
void MaskFaceName(uint8_t (&block)[kElementAttributesSize]) {
    for (size_t i = 0; i < kFaceNameUnits; ++i) {
        uint8_t* unit = block + kElementFaceNameOffset + 2 * i;
        unit[0] = static_cast<uint8_t>(unit[0] ^ (kMarkupStringMask & 0xFF));
        unit[1] = static_cast<uint8_t>(unit[1] ^ (kMarkupStringMask >> 8));
    }
}

// Items 7 to 18 of the record, in stored order, each with the Flags bit that marks it present.
// x: the element's extra fields (read-only to the writer).
template <class Fields, class Visitor>
void VisitOptionalItems(CRedElement& e, Fields& x, Visitor&& v) {
    v.Fixed(ELEMENT_FLAG_HYPERLINK, x.Hyperlink);
    v.Fixed(ELEMENT_FLAG_SYMBOL_NAME, x.SymbolName);
    v.Fixed(ELEMENT_FLAG_LIBRARY_NAME, x.LibraryName);
    v.Fixed(ELEMENT_FLAG_SYMBOL_ID, x.SymbolID);
    v.Heap(ELEMENT_FLAG_METADATA, e, &CRedElement::Attachments::MetaData);
    v.Fixed(ELEMENT_FLAG_ENTITY_NAME, x.EntityName);
    v.Number(ELEMENT_FLAG_DIMENSION_OFFSET, x.DimensionOffset);
    v.Point(ELEMENT_FLAG_AREA_TEXT_OFFSET, x.AreaTextOffset);
    v.Fixed(ELEMENT_FLAG_STAMP_TEXT, x.StampText);
    v.Fixed(ELEMENT_FLAG_SYMBOL_LINK, x.SymbolLink);
    v.Fixed(ELEMENT_FLAG_SYMBOL_DESCRIPTION, x.SymbolDescription);
    v.Heap(ELEMENT_FLAG_CUSTOM_DATA, e, &CRedElement::Attachments::CustomData);
}

// The bits of the items above that go into the extra fields (all but the metadata and the custom
// data): a record with none of them set needs no extra fields for its optional items.
constexpr uint32_t kExtraItemFlags = ELEMENT_FLAG_HYPERLINK | ELEMENT_FLAG_SYMBOL_NAME |
                                     ELEMENT_FLAG_LIBRARY_NAME | ELEMENT_FLAG_SYMBOL_ID |
                                     ELEMENT_FLAG_ENTITY_NAME | ELEMENT_FLAG_DIMENSION_OFFSET |
                                     ELEMENT_FLAG_AREA_TEXT_OFFSET | ELEMENT_FLAG_STAMP_TEXT |
                                     ELEMENT_FLAG_SYMBOL_LINK | ELEMENT_FLAG_SYMBOL_DESCRIPTION;

// The stamps a record always carries, for a reader that needs no other extra field.
struct StampFields {
    SYSTEMTIME Modified = {};
    SYSTEMTIME Deleted = {};
    decltype(CRedElement::ExtraFields::ModifiedBy) ModifiedBy;
    decltype(CRedElement::ExtraFields::DeletedBy) DeletedBy;
};

// Keeps the stamps read into StampFields; empty ones make no extra fields.
void KeepStamps(CRedElement& e, StampFields&& stamps) {
    e.SetModified(stamps.Modified);
    e.SetDeleted(stamps.Deleted);
    if (!stamps.ModifiedBy.empty())
        e.EditExtra().ModifiedBy = std::move(stamps.ModifiedBy);
    if (!stamps.DeletedBy.empty())
        e.EditExtra().DeletedBy = std::move(stamps.DeletedBy);
}

// The three stamps with the names that follow them when their year is not 0. before: an element
// whose creation author a reader may share.
template <class Fields, class Visitor>
void VisitStamps(CRedElement& e, Fields& x, Visitor&& v, const CRedElement* before = nullptr) {
    v.Stamp(e.Created, e.CreatedBy, before != nullptr ? &before->CreatedBy : nullptr);
    v.Stamp(x.Modified, x.ModifiedBy, nullptr);
    v.Stamp(x.Deleted, x.DeletedBy, nullptr);
}

// Items 25, 26, 28 to 30 (the cut-outs, item 27, stand between them). x: the element's extra
// fields (read-only to the writer).
template <class Fields, class Visitor>
void VisitStyleItems(CRedElement& e, Fields& x, Visitor&& v) {
    v.Word(ELEMENT_FLAG_HATCH_STYLE, e.HatchStyle);
    v.Word(ELEMENT_FLAG_LINE_STYLE, e.LineStyle);
    v.Cutouts(ELEMENT_FLAG_CUTOUTS);
    v.Word(ELEMENT_FLAG_TEXT_BACK_COLOR, e.TextBackColor);
    v.Number(ELEMENT_FLAG_ELEMENT_HEIGHT, x.ElementHeight);
    v.Number(ELEMENT_FLAG_ELEMENT_WIDTH, x.ElementWidth);
}

// The sizes of the style items, for a reader whose element has no extra fields yet.
struct SizeFields {
    double ElementHeight = 0.0;
    double ElementWidth = 0.0;
};

// Keeps the sizes read into SizeFields; sizes of 0 make no extra fields.
void KeepSizes(CRedElement& e, const SizeFields& sizes) {
    e.SetElementHeight(sizes.ElementHeight);
    e.SetElementWidth(sizes.ElementWidth);
}

using HeapText = HeapOptional<std::u16string>;

struct ItemWriter {
    CRedIO* s;
    uint32_t flags;
    bool On(uint32_t bit) const { return (flags & bit) != 0; }
    template <size_t N> void Fixed(uint32_t bit, const BoundedText<N>& field) {
        if (On(bit))
            WriteMaskedString(s, field.View());
    }
    void Heap(uint32_t bit, const CRedElement& e, HeapText CRedElement::Attachments::*part) {
        const HeapText& text = e.Attached().*part;
        if (On(bit))
            WriteMaskedString(s, text ? std::u16string_view(*text) : std::u16string_view());
    }
    void Number(uint32_t bit, double value) {
        if (On(bit))
            WriteF64(s, value);
    }
    void Point(uint32_t bit, const Point3D& p) {
        if (On(bit)) {
            WriteF64(s, p.x);
            WriteF64(s, p.y);
            WriteF64(s, p.z);
        }
    }
    void Word(uint32_t bit, uint32_t value) {
        if (On(bit))
            WriteU32(s, value);
    }
    template <size_t N>
    void Stamp(const SYSTEMTIME& time, const BoundedText<N>& name, const BoundedTextStorage*) {
        WriteSystemTime(s, time);
        if (time.wYear != 0)
            WriteMaskedString(s, name.View());
    }
};

// A masked string into a fixed field: UTF-16, or 8-bit in files below 0xB000.
template <size_t N> bool ReadString(CRedIO* s, BoundedText<N>& field, bool ansi) {
    return ansi ? ReadMaskedAnsiString(s, field) : ReadMaskedString(s, field);
}
// The same, sharing the text of like (the author's element before) when it is the same.
template <size_t N>
bool ReadString(CRedIO* s, BoundedText<N>& field, bool ansi, const BoundedTextStorage* like) {
    if (ansi || like == nullptr)
        return ReadString(s, field, ansi);
    return ReadMaskedString(s, field, *like);
}

// Reads items in the same order; every reader stops at the first item that does not arrive.
struct ItemReader {
    CRedIO* s;
    uint32_t flags;
    bool ansi = false; // 8-bit masked strings
    bool ok = true;
    bool On(uint32_t bit) const { return ok && (flags & bit) != 0; }
    template <size_t N> void Fixed(uint32_t bit, BoundedText<N>& field) {
        if (On(bit))
            ok = ReadString(s, field, ansi);
    }
    // The parts are made only for a text that arrives.
    void Heap(uint32_t bit, CRedElement& e, HeapText CRedElement::Attachments::*part) {
        if (!On(bit))
            return;
        std::optional<std::u16string> read;
        ok = ansi ? ReadMaskedAnsiStringAlloc(s, read) : ReadMaskedStringAlloc(s, read);
        if (e.Attached().*part)
            (e.EditAttached().*part).reset();
        if (!read)
            return;
        try {
            (e.EditAttached().*part).emplace(std::move(*read));
        } catch (const std::bad_alloc&) {
            RefuseRecord(s);
            ok = false;
        }
    }
    void Number(uint32_t bit, double& value) {
        if (On(bit))
            ok = ReadF64(s, value);
    }
    void Point(uint32_t bit, Point3D& p) {
        if (On(bit))
            ok = ReadF64(s, p.x) && ReadF64(s, p.y) && ReadF64(s, p.z);
    }
    void Word(uint32_t bit, uint32_t& value) {
        if (On(bit))
            ok = ReadU32(s, value);
    }
    template <size_t N>
    void Stamp(SYSTEMTIME& time, BoundedText<N>& name, const BoundedTextStorage* like) {
        if (!ok)
            return;
        ok = ReadSystemTime(s, time) && (time.wYear == 0 || ReadString(s, name, ansi, like));
    }
};

// The element read just before this one into the same author, whose names it likely shares.
const CRedElement* ReadBefore(const CRedElement& e) {
    const CRedUser* user = e.Parent;
    const int n = user != nullptr ? user->GetElementCount() : 0;
    return n >= 2 && user->GetElement(n - 1) == &e ? user->GetElement(n - 2) : nullptr;
}

bool AnyNonZero(const Point3D& p) {
    return p.x != 0.0 || p.y != 0.0 || p.z != 0.0;
}

bool IsDimensionLine(const CRedElement& e) {
    return e.Type == ELEMENT_LINE && e.SubType >= LINE_DIMENSION_ALIGNED &&
           e.SubType <= LINE_DIMENSION_VERTICAL;
}

// A header scale that cannot divide (0 or not a number) counts as 1, as the point conversion
// takes it.
double UsableScale(double scale) {
    return scale != 0.0 && std::isfinite(scale) ? scale : 1.0;
}

bool IsDwfPage(const CRedElement& e) {
    const CRedFile* page = e.Parent != nullptr ? e.Parent->m_pFile : nullptr;
    return page != nullptr && page->FilterIs(u"KvFilterDWF");
}

} // namespace

LONG ScaledFontSize(LONG size, double headerScale, double pageScale) {
    const double value = std::trunc(static_cast<double>(size) / headerScale * pageScale);
    if (!(value > double(std::numeric_limits<LONG>::min())))
        return std::numeric_limits<LONG>::min();
    if (!(value < double(std::numeric_limits<LONG>::max())))
        return std::numeric_limits<LONG>::max();
    return static_cast<LONG>(value);
}

void CRedElement::Write(CRedIO* stream) {
    if (stream == nullptr)
        return;
    // Presence bits are only ever set: an item once stored is stored on every later save. The
    // deleted bit is the one exception, the stored form of IsDeleted and nothing else.
    const ExtraFields& extra = Extra();
    const std::pair<bool, uint32_t> presence[] = {
        {!extra.Hyperlink.empty(), ELEMENT_FLAG_HYPERLINK},
        {!extra.SymbolName.empty(), ELEMENT_FLAG_SYMBOL_NAME},
        {!extra.LibraryName.empty(), ELEMENT_FLAG_LIBRARY_NAME},
        {!extra.SymbolID.empty(), ELEMENT_FLAG_SYMBOL_ID},
        {Attached().MetaData.has_value(), ELEMENT_FLAG_METADATA},
        {!extra.EntityName.empty(), ELEMENT_FLAG_ENTITY_NAME},
        {extra.DimensionOffset != 0.0, ELEMENT_FLAG_DIMENSION_OFFSET},
        {AnyNonZero(extra.AreaTextOffset), ELEMENT_FLAG_AREA_TEXT_OFFSET},
        {!extra.StampText.empty(), ELEMENT_FLAG_STAMP_TEXT},
        {!extra.SymbolLink.empty(), ELEMENT_FLAG_SYMBOL_LINK},
        {!extra.SymbolDescription.empty(), ELEMENT_FLAG_SYMBOL_DESCRIPTION},
        {Attached().CustomData.has_value(), ELEMENT_FLAG_CUSTOM_DATA},
        {HatchStyle != 3, ELEMENT_FLAG_HATCH_STYLE},
        {LineStyle != 0, ELEMENT_FLAG_LINE_STYLE},
        {CutoutCount != 0, ELEMENT_FLAG_CUTOUTS},
        {TextBackColor != kElementTextBackNone, ELEMENT_FLAG_TEXT_BACK_COLOR},
        {extra.ElementHeight > 0.0, ELEMENT_FLAG_ELEMENT_HEIGHT},
        {extra.ElementWidth > 0.0, ELEMENT_FLAG_ELEMENT_WIDTH},
    };
    for (const auto& [present, bit] : presence)
        if (present)
            Flags |= bit;
    Flags = IsDeleted ? (Flags | ELEMENT_FLAG_DELETED) : (Flags & ~uint32_t(ELEMENT_FLAG_DELETED));
    if (!extra.Category.empty())
        Flags2 |= ELEMENT_FLAG2_CATEGORY;

    // The stored counts say what follows the record; a count whose buffer is not held is stored
    // as 0 so that the record stays readable.
    const Attachments& parts = Attached();
    const size_t rings = std::min(parts.CutoutCounts.size(), size_t(std::max(CutoutCount, 0)));
    const uint64_t totalPoints = uint64_t(GetPointCount());
    const bool hasText = TextLength != 0 && Text.size() >= size_t(TextLength);
    const bool hasPoints = PointCount != 0 && Points.size() >= totalPoints;
    const bool hasData = DataSize != 0 && parts.Data.size() >= size_t(DataSize);
    ElementAttributes block = *this;
    if (!hasText)
        block.TextLength = 0;
    if (!hasPoints)
        block.PointCount = 0;
    if (!hasData)
        block.DataSize = 0;
    uint8_t bytes[kElementAttributesSize];
    WriteElementAttributes(block, bytes);
    MaskFaceName(bytes);
    WriteBytes(stream, bytes, sizeof bytes);

    WriteMaskedString(stream, Layout.View());
    WriteMaskedString(stream, View.View());
    WriteU32(stream, Handle);
    WriteU32(stream, Associated);
    WriteU32(stream, Flags);
    WriteU32(stream, Flags2);
    ItemWriter w{stream, Flags};
    VisitOptionalItems(*this, extra, w);
    VisitStamps(*this, extra, w);
    ApplyPendingRevision();
    struct StyleWriter : ItemWriter {
        const CRedElement* e;
        size_t rings;
        void Cutouts(uint32_t bit) {
            if (!On(bit))
                return;
            WriteU32(s, static_cast<uint32_t>(rings));
            WriteBytes(s, e->Attached().CutoutCounts.data(), rings * sizeof(uint32_t));
        }
    } styles{{stream, Flags}, this, rings};
    VisitStyleItems(*this, extra, styles);
    if (Flags & ELEMENT_FLAG_COLORS) {
        WriteU32(stream, LineColor);
        WriteU32(stream, FillColor);
        WriteU32(stream, TextColor);
    }
    if (Flags & ELEMENT_FLAG_OPACITY) {
        WriteF64(stream, LineOpacity);
        WriteF64(stream, FillOpacity);
        WriteF64(stream, TextOpacity);
    }
    if (Flags2 & ELEMENT_FLAG2_CATEGORY)
        WriteMaskedString(stream, extra.Category.View());
    WriteU32(stream, Revision);

    if (hasText) {
        WriteMaskedUnits(stream, Text.data(), TextLength);
    }
    if (hasPoints)
        WriteCompressedBlock(stream, Points.data(), totalPoints * sizeof(Point3D));
    if (hasData)
        WriteCompressedBlock(stream, parts.Data.data(), DataSize);
}

void CRedElement::Read(CRedIO* stream, MarkupHeaderInfo& header, double scale, double translationX,
                       double translationY, double /*translationZ: the file stores none*/) {
    if (stream == nullptr)
        return;
    NoStamp = 0;
    if (header.Version < kOlderRecord176Version) {
        double pageScale = scale;
        if (ReadOlderRecord(stream, header, pageScale))
            PlaceRead(header, pageScale, translationX, translationY);
        return;
    }
    // Files below 0xB000 start the record with 176 bytes and carry 8-bit strings.
    const bool ansi = header.Version < kMarkupOldestUtf16;
    uint32_t textLength = 0;
    uint32_t pointCount = 0;
    uint32_t dataSize = 0;
    if (ansi) {
        if (!ReadRecordHead176(stream, textLength, pointCount, dataSize))
            return;
    } else {
        // The block is read where it lies in the read buffer when it can be; the face name is
        // unmasked in the font it was read into.
        uint8_t copy[kElementAttributesSize];
        const uint8_t* block = stream->ReadInPlace(sizeof copy);
        if (block == nullptr) {
            if (!ReadBytes(stream, copy, sizeof copy))
                return;
            block = copy;
        }
        // Buffers come in at the end of the record; until each is read its count stays 0.
        FreeGeometry();
        ReadElementAttributes(*reinterpret_cast<const uint8_t(*)[kElementAttributesSize]>(block),
                              *this);
        UnmaskStored16(Font.lfFaceName, block + kElementFaceNameOffset, kFaceNameUnits);
        textLength = TextLength;
        pointCount = PointCount;
        dataSize = DataSize;
        TextLength = PointCount = DataSize = 0;
    }

    const CRedElement* before = ReadBefore(*this);
    uint32_t handle = 0;
    if (!ReadString(stream, Layout, ansi, before ? &before->Layout : nullptr) ||
        !ReadString(stream, View, ansi, before ? &before->View : nullptr) ||
        !ReadU32(stream, handle))
        return;
    Handle = handle;
    ReserveElementHandle(Page, handle);
    if (!ReadU32(stream, Associated) || !ReadU32(stream, Flags))
        return;
    if (header.Version >= kMarkupFlags2Version && !ReadU32(stream, Flags2))
        return;
    IsDeleted = (Flags & ELEMENT_FLAG_DELETED) ? 1 : 0;

    ItemReader r{stream, Flags, ansi};
    if (m_Extra || (Flags & kExtraItemFlags) != 0) {
        ExtraFields scratch;
        ExtraFields& extra = ReadableExtra(scratch);
        VisitOptionalItems(*this, extra, r);
        VisitStamps(*this, extra, r, before);
        TakeExtra(std::move(scratch));
    } else {
        // Most records: only the element's own optional items, in stored order, and stamps
        // that are mostly empty; extra fields are made only for what arrives.
        r.Heap(ELEMENT_FLAG_METADATA, *this, &Attachments::MetaData);
        r.Heap(ELEMENT_FLAG_CUSTOM_DATA, *this, &Attachments::CustomData);
        StampFields stamps;
        VisitStamps(*this, stamps, r, before);
        KeepStamps(*this, std::move(stamps));
    }
    // A creation stamp without a year stores no author: the element keeps the default one (an
    // element made for a record starts without it).
    if (r.ok && Created.wYear == 0 && CreatedBy.empty() && Owner != nullptr)
        CopyFixedText(CreatedBy, Owner->m_Signature);
    std::vector<uint32_t> rings;
    struct StyleReader : ItemReader {
        std::vector<uint32_t>* rings;
        void Cutouts(uint32_t bit) {
            uint32_t count = 0;
            if (!On(bit) || !(ok = ReadU32(s, count)))
                return;
            if (count > uint32_t(std::numeric_limits<int32_t>::max())) {
                RefuseRecord(s);
                ok = false;
                return;
            }
            ok = ReadVector(s, count, *rings);
        }
    } styles{{stream, Flags, ansi}, &rings};
    if (r.ok && m_Extra) {
        VisitStyleItems(*this, *m_Extra, styles);
    } else if (r.ok) {
        SizeFields sizes;
        VisitStyleItems(*this, sizes, styles);
        KeepSizes(*this, sizes);
    }
    if (!r.ok || !styles.ok)
        return;
    if (Flags & ELEMENT_FLAG_COLORS) {
        if (!ReadU32(stream, LineColor) || !ReadU32(stream, FillColor) ||
            !ReadU32(stream, TextColor))
            return;
    } else {
        LineColor = FillColor = TextColor = Color;
    }
    if ((Flags & ELEMENT_FLAG_OPACITY) &&
        (!ReadF64(stream, LineOpacity) || !ReadF64(stream, FillOpacity) ||
         !ReadF64(stream, TextOpacity)))
        return;
    if ((Flags2 & ELEMENT_FLAG2_CATEGORY) && !ReadMaskedString(stream, EditExtra().Category))
        return;
    if (!ReadU32(stream, Revision))
        return;

    if (ansi) {
        if (!ReadOlderText(stream, textLength, header.Version))
            return;
    } else if (textLength != 0) {
        // Text is empty here (FreeGeometry) and is emptied again when the text does not arrive.
        try {
            // A label's text and its NUL in one allocation; a long text grows as it arrives.
            const uint8_t* stored = textLength <= kSmallText
                                        ? stream->ReadInPlace(textLength * sizeof(char16_t))
                                        : nullptr;
            if (stored != nullptr) {
                // Unmasked as it is taken out of the read buffer.
                Text.resize(textLength + 1);
                UnmaskStored16(Text.data(), stored, textLength);
                Text[textLength] = u'\0';
            } else {
                if (textLength <= kSmallText)
                    Text.reserve(textLength + 1);
                if (!ReadVector(stream, textLength, Text))
                    return;
                MaskText16(Text.data(), Text.size());
                Text.push_back(u'\0');
            }
        } catch (const std::bad_alloc&) {
            Text.clear();
            RefuseRecord(stream);
            return;
        }
        TextLength = textLength;
    }
    if (TextLength == 0 && IsDimensionLine(*this) && !SetText(u"", true)) {
        RefuseRecord(stream);
        return;
    }

    if (pointCount != 0) {
        uint64_t total = pointCount;
        for (uint32_t ring : rings)
            total += ring;
        // The element counts its points in 32 bits (GetPointCount).
        if (total > uint64_t(std::numeric_limits<int32_t>::max())) {
            RefuseRecord(stream);
            return;
        }
        if (ansi && header.Version <= kOlderCompressedVersion) {
            if (!ReadOlderPoints(stream, total, header.Version))
                return;
        } else if (!ReadCompressedBlock(stream, total, Points)) {
            return;
        }
        if (!TakeAttached(&Attachments::CutoutCounts, std::move(rings))) {
            Points.clear();
            RefuseRecord(stream);
            return;
        }
        CutoutCount = static_cast<int32_t>(Attached().CutoutCounts.size());
        PointCount = pointCount;
    }
    // Rings without a main path have no points to stand for: they are not kept.

    double pageScale = scale;
    if (IsDwfPage(*this) && header.Scale == 1.0)
        pageScale = 1.0;

    if (dataSize != 0) {
        const bool raw = ansi && header.Version < kOlderCompressedVersion;
        std::vector<uint8_t> data;
        if (raw ? !ReadVector(stream, dataSize, data)
                : !ReadCompressedBlock(stream, dataSize, data))
            return;
        if (!TakeAttached(&Attachments::Data, std::move(data))) {
            RefuseRecord(stream);
            return;
        }
        DataSize = dataSize;
    }
    PlaceRead(header, pageScale, translationX, translationY);
}

void CRedElement::PlaceRead(MarkupHeaderInfo& header, double pageScale, double translationX,
                            double translationY) {
    if (pageScale == 0.0)
        return;
    if (header.Scale == 0.0)
        header.Scale = 1.0;
    if (pageScale != header.Scale || translationX != header.OrigoX ||
        translationY != header.OrigoY) {
        const OldPointHeader old{header.Version, header.Scale, header.OrigoX, header.OrigoY,
                                 header.Height};
        ConvertOldPoint(old, pageScale, translationX, translationY, Box[0]);
        ConvertOldPoint(old, pageScale, translationX, translationY, Box[1]);
        for (Point3D& p : Points)
            ConvertOldPoint(old, pageScale, translationX, translationY, p);
        const double headerScale = UsableScale(header.Scale);
        Width = Width / headerScale * pageScale;
        SetDimensionOffset(Extra().DimensionOffset / headerScale * pageScale);
        Font.lfHeight = ScaledFontSize(Font.lfHeight, headerScale, pageScale);
    }
    if (!(Flags & ELEMENT_FLAG_COLORS))
        LineColor = FillColor = TextColor = Color;
    if (!(Flags & ELEMENT_FLAG_OPACITY))
        UpdateHighlightOpacity();
}
