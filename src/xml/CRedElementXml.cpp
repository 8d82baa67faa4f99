// The native XML record of an element: one "Entity" element, a child a line, picture data as
// base64 (zlib-compressed when that makes it smaller).
#include "element/CRedElement.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "element/ElementPage.h"
#include "io/CRedIO.h"
#include "platform/atl/Base64.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "xml/XmlNode.h"
#include "xml/XmlTagWriters.h"
#include "xml/XmlValueReaders.h"

namespace {

// The fixed text fields a record carries, in the order the writer puts them out.
// field gives the text to read into (making the element's extra fields when it lives there),
// view the text to write out (reading absent extra fields as empty).
struct TextField {
    const char16_t* key;
    BoundedTextStorage& (*field)(CRedElement&);
    const BoundedTextStorage& (*view)(const CRedElement&);
    // The limit given to CopyFixedText: a longer text is cut to it, and LoadXML then returns 0.
    size_t size;
};

const TextField kLayoutField = {
    u"Layout", [](CRedElement& e) -> BoundedTextStorage& { return e.Layout; },
    [](const CRedElement& e) -> const BoundedTextStorage& { return e.Layout; },
    CRedElement::kViewSize};
const TextField kViewField = {
    u"View", [](CRedElement& e) -> BoundedTextStorage& { return e.View; },
    [](const CRedElement& e) -> const BoundedTextStorage& { return e.View; },
    CRedElement::kViewSize};
const TextField kHyperlinkField = {
    u"Hyperlink", [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().Hyperlink; },
    [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().Hyperlink; },
    CRedElement::kHyperlinkSize};
const TextField kEntityNameField = {
    u"EntityName", [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().EntityName; },
    [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().EntityName; },
    CRedElement::kNameSize};
const TextField kStampTextField = {
    u"StampText", [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().StampText; },
    [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().StampText; },
    CRedElement::kStampTextSize};
const TextField kSymbolLinkField = {
    u"SymbolLink", [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().SymbolLink; },
    [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().SymbolLink; },
    CRedElement::kSymbolTextSize};
// Written after DimensionOffset.
const TextField kSymbolFields[] = {
    {u"SymbolDescription",
     [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().SymbolDescription; },
     [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().SymbolDescription; },
     CRedElement::kSymbolTextSize},
    {u"SymbolName", [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().SymbolName; },
     [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().SymbolName; },
     CRedElement::kSymbolSize},
    {u"LibraryName",
     [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().LibraryName; },
     [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().LibraryName; },
     CRedElement::kSymbolSize},
    {u"SymbolID", [](CRedElement& e) -> BoundedTextStorage& { return e.EditExtra().SymbolID; },
     [](const CRedElement& e) -> const BoundedTextStorage& { return e.Extra().SymbolID; },
     CRedElement::kSymbolSize},
};

// With always set, an empty text still gets its tag; SaveXML asks for that only for Layout and
// View. For the other fields a missing tag therefore means an empty text.
void WriteTextField(CRedIO* stream, const CRedElement& element, const TextField& f, bool always) {
    const std::u16string_view text = f.view(element).View();
    if (always || !text.empty())
        WriteXmlText(stream, f.key, text);
}

// EscapeXml works in place, hence the copy. WriteStamp and WriteFont set the result between single
// quotes, where a raw quote or angle bracket would break the tag.
std::u16string Escaped(std::u16string_view text) {
    std::u16string copy(text);
    EscapeXml(copy);
    return copy;
}

void WriteStamp(CRedIO* stream, const char16_t* tag, std::u16string_view name,
                const SYSTEMTIME& time) {
    // Year 0 marks a stamp that was not set. The tag is then left out altogether, and a user name
    // without a time is not written.
    if (time.wYear == 0)
        return;
    const std::u16string user = Escaped(name);
    WriteUtf8Format(stream,
                    u"<%s name='%s' year='%d' month='%d' dayofweek='%d' day='%d' hour='%d' "
                    u"minute='%d' second='%d'/>\r\n",
                    tag, user.c_str(), time.wYear, time.wMonth, time.wDayOfWeek, time.wDay,
                    time.wHour, time.wMinute, time.wSecond);
}

void WriteFont(CRedIO* stream, const LOGFONTW& font) {
    const size_t faceLength = FixedTextLength(font.lfFaceName, LF_FACESIZE);
    // A font without a face or with height 0 gets no tag. On reading, such a record keeps the
    // default font that LoadXML sets before it looks at the children.
    if (faceLength == 0 || font.lfHeight == 0)
        return;
    const std::u16string face = Escaped(std::u16string_view(font.lfFaceName, faceLength));
    WriteUtf8Format(stream,
                    u"<Font height='%d' width='%d' escapement='%d' orientation='%d' weight='%d' "
                    u"italic='%d' underline='%d' strikeout='%d' charset='%d' outprecision='%d' "
                    u"clipprecision='%d' quality='%d' pitch='%d' facename='%s'/>\r\n",
                    font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation,
                    font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut,
                    font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
                    font.lfPitchAndFamily, face.c_str());
}

// The tag name tells the two forms apart: Box carries z, Rect does not. The reader has an entry
// for each, so a change of attribute names here has to be made in kKeys too.
void WriteBox(CRedIO* stream, const Point3D (&box)[2], bool depth) {
    if (depth)
        WriteUtf8Format(stream,
                        u"<Box x1='%4.6f' y1='%4.6f' z1='%4.6f' x2='%4.6f' y2='%4.6f' "
                        u"z2='%4.6f'/>\r\n",
                        box[0].x, box[0].y, box[0].z, box[1].x, box[1].y, box[1].z);
    else
        WriteUtf8Format(stream, u"<Rect x1='%4.6f' y1='%4.6f' x2='%4.6f' y2='%4.6f'/>\r\n",
                        box[0].x, box[0].y, box[1].x, box[1].y);
}

void WritePoints(CRedIO* stream, const CRedElement& element, bool depth) {
    // The smaller of the two numbers bounds the loop and is also the count written, so the
    // attribute agrees with the Point tags that follow. ReadPoints reports a record as incomplete
    // when the stated count is larger than what it holds.
    const size_t count = std::min<size_t>(element.PointCount, element.Points.size());
    if (count == 0)
        return;
    WriteUtf8Format(stream, u"<Points count='%d'>\r\n", static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        const Point3D& p = element.Points[i];
        if (depth)
            WriteUtf8Format(stream, u"<Point x='%4.6f' y='%4.6f' z='%4.6f'/>\r\n", p.x, p.y, p.z);
        else
            WriteUtf8Format(stream, u"<Point x='%4.6f' y='%4.6f'/>\r\n", p.x, p.y);
    }
    WriteUtf8(stream, u"</Points>\r\n");
}

// Base64 in lines of 76 characters: each complete line of the whole groups ends with CR LF, a
// last group of one or two bytes follows the last shorter line directly.
void WriteBase64(CRedIO* stream, const uint8_t* bytes, size_t size) {
    std::string text = Base64Encode(bytes, size, 76);
    const size_t groupChars = size / 3 * 4;
    // 57 bytes make 19 groups and 76 characters, one full line, so the closing CR LF is added
    // here. 60 bytes make 80 characters and end on a short line without one.
    if (size % 3 == 0 && groupChars != 0 && groupChars % 76 == 0)
        text += "\r\n";
    // Handed on in pieces, so that no length is cut to the 32 bits of a write.
    constexpr size_t kPiece = size_t(1) << 30;
    for (size_t done = 0; done < text.size(); done += kPiece)
        stream->Write(text.data() + done, static_cast<DWORD>(std::min(kPiece, text.size() - done)));
}

// zlib into a buffer of 1.1 times the size: small or incompressible data does not fit and is
// written as it is.
bool Compress(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    // 1000 bytes get a buffer of 1100. Empty data gives a length of 0 and is turned away before
    // zlib sees it.
    uLongf length = static_cast<uLongf>(static_cast<double>(data.size()) * 1.1);
    if (length == 0)
        return false;
    out.resize(length);
    // On entry length is the room in the buffer, on return the size really used. Too little room
    // shows as an error code, which here just means that the data is stored raw.
    if (compress(out.data(), &length, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        return false;
    // Equal size counts as no gain. On each false return out may hold leftovers, so the caller
    // must look at it only after true.
    if (length >= data.size())
        return false;
    out.resize(length);
    return true;
}

void WriteData(CRedIO* stream, const CRedElement& element) {
    const std::vector<uint8_t>& data = element.Attached().Data;
    std::vector<uint8_t> packed;
    bool compressed = false;
    try {
        compressed = Compress(data, packed);
    } catch (const std::bad_alloc&) {
        compressed = false; // written as it is
    }
    // The raw length is stated in both forms, because DecodeData checks what it decoded or
    // inflated against it and rejects the block when they differ.
    const int size = static_cast<int>(data.size());
    // The compressed attribute is what tells the forms apart on reading: DecodeData inflates only
    // when it is 1 or more.
    if (compressed)
        WriteUtf8Format(stream,
                        u"<Data uncompressed='%d' compressed='%d' compression='inflate' "
                        u"encoding='base64'>\r\n<![CDATA[",
                        size, static_cast<int>(packed.size()));
    else
        WriteUtf8Format(stream, u"<Data uncompressed='%d' encoding='base64'>\r\n<![CDATA[", size);
    if (compressed)
        WriteBase64(stream, packed.data(), packed.size());
    else
        WriteBase64(stream, data.data(), data.size());
    WriteUtf8(stream, u"]]></Data>\r\n");
}

// An error that is already there is kept, so the owner sees the first cause and not a later one.
// The stream itself must not be null.
void LeaveWriteError(CRedIO* stream) {
    if (stream->m_pOwner != nullptr && stream->m_pOwner->m_LastError == 0)
        stream->m_pOwner->m_LastError = static_cast<INT>(CRedIO::kErrWrite);
}

// ---- Reading ----

bool KeyEquals(std::u16string_view name, const char16_t* key) {
    size_t i = 0;
    for (; key[i] != 0; ++i) {
        if (i >= name.size())
            return false;
        char16_t c = name[i];
        // Only A to Z are folded, without any locale; other characters have to match exactly.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        char16_t k = key[i];
        if (k >= u'A' && k <= u'Z')
            k = static_cast<char16_t>(k - u'A' + u'a');
        if (c != k)
            return false;
    }
    // The key has ended, but the name may go on: "TypeX" must not pass for "Type".
    return i == name.size();
}

// Lives for one LoadXML call and is handed to every reader. A reader that loses something clears
// whole and returns, so the rest of the record is still read, and LoadXML turns the flag into its
// result at the end.
struct ReadState {
    bool whole = true;                             // every part was taken as it stood
    std::unordered_set<uint32_t>* taken = nullptr; // the page's handles, when the caller keeps them
};

using KeyReader = void (*)(CRedElement&, const XmlNode&, ReadState&);

// Points into the node's own string, so it is valid only as long as the node is there and
// unchanged.
const char16_t* TextOf(const XmlNode& node) {
    return node.m_Value.c_str();
}

int32_t IntOf(const XmlNode& node) {
    return XmlTextToInt(TextOf(node));
}

double RealOf(const XmlNode& node) {
    return XmlTextToReal(TextOf(node));
}

// The form for plain arrays, used for the face name inside LOGFONTW.
void CopyField(char16_t* field, size_t size, std::u16string_view text, ReadState& state) {
    if (!CopyFixedText(field, size, text))
        state.whole = false; // cut to its field
}

void CopyField(BoundedTextStorage& field, size_t size, std::u16string_view text, ReadState& state) {
    if (!CopyFixedText(field, size, text))
        state.whole = false; // cut to its field
}

void ReadFixed(CRedElement& e, const XmlNode& node, const TextField& f, ReadState& state) {
    // An empty text into an empty field changes nothing, and makes no extra fields.
    if (std::u16string_view(node.m_Value).empty() && f.view(e).empty())
        return;
    // An empty text over a filled field also comes here, because the old text has to be cleared.
    CopyField(f.field(e), f.size, node.m_Value, state);
}

// Up to two hexadecimal digits at text[first], as far as they are digits.
uint32_t HexPair(const std::u16string& text, size_t first) {
    uint32_t value = 0;
    for (size_t i = first; i < first + 2 && i < text.size(); ++i) {
        const char16_t c = text[i];
        uint32_t digit;
        if (c >= u'0' && c <= u'9')
            digit = uint32_t(c - u'0');
        else if (c >= u'a' && c <= u'f')
            digit = uint32_t(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            digit = uint32_t(c - u'A' + 10);
        else
            break;
        // A single digit counts as the low one, so "5" gives 5 and not 0x50. No digit at all, or a
        // start beyond the end of the text, gives 0.
        value = value * 16 + digit;
    }
    return value;
}

// Text that starts with 0x is read as one number, already in COLORREF order. In the other form the
// first character is skipped without a test and three pairs follow as red, green and blue:
// "#FF8000" gives 0xFF, 0x80 and 0, which make 0x0080FF.
COLORREF ColorOf(const std::u16string& text) {
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        return XmlTextToHex(text.c_str());
    return HexPair(text, 1) | (HexPair(text, 3) << 8) | (HexPair(text, 5) << 16);
}

void ReadFont(CRedElement& e, const XmlNode& node, ReadState& state) {
    LOGFONTW& f = e.Font;
    const auto small = [&](const char16_t* name) {
        // Keeps the low byte, as these members are one byte wide: 256 becomes 0.
        return static_cast<BYTE>(XmlAttrInt(&node, name) & 0xFF);
    };
    // Every member is replaced, and a missing facename empties the face. The default font
    // therefore survives only in records that have no Font tag.
    f.lfHeight = XmlAttrInt(&node, u"height");
    f.lfWidth = XmlAttrInt(&node, u"width");
    f.lfEscapement = XmlAttrInt(&node, u"escapement");
    f.lfOrientation = XmlAttrInt(&node, u"orientation");
    f.lfWeight = XmlAttrInt(&node, u"weight");
    f.lfItalic = small(u"italic");
    f.lfUnderline = small(u"underline");
    f.lfStrikeOut = small(u"strikeout");
    f.lfCharSet = small(u"charset");
    f.lfOutPrecision = small(u"outprecision");
    f.lfClipPrecision = small(u"clipprecision");
    f.lfQuality = small(u"quality");
    f.lfPitchAndFamily = small(u"pitch");
    const char16_t* face = node.GetAttrValue(u"facename");
    CopyField(f.lfFaceName, LF_FACESIZE, face ? std::u16string_view(face) : std::u16string_view(),
              state);
}

void ReadHandle(CRedElement& e, const XmlNode& node, ReadState& state) {
    // SaveXML writes the handle as a signed number, so one above 2147483647 stands in the text as
    // a negative; the cast brings it back to unsigned.
    const auto handle = static_cast<uint32_t>(IntOf(node));
    // Only the element being read is left out of the test, and a kept handle raises the page's
    // counter past it, so that no later element is given the same handle. 0 names no element (a
    // host could not reach it, nor learn its handle from AddElementXML): it is never kept.
    const bool free =
        handle != 0 && (state.taken != nullptr ? state.taken->count(handle) == 0
                                               : IsElementHandleFree(e.Page, handle, &e) != 0);
    // With two records of handle 7 in one load, the first keeps 7 and LoadXML adds it to the set,
    // so the second fails the test and gets a new number.
    if (free) {
        e.Handle = handle;
        ReserveElementHandle(e.Page, handle);
    } else {
        // A replaced handle does not clear whole: LoadXML can return 1 although the element's
        // handle differs from the document's, so callers should read Handle afterwards.
        e.Handle = NextElementHandle(e.Page);
    }
}

// Shared by the Created, Modified and Deleted tags. A missing name attribute empties the user
// field instead of leaving the old name in it.
void ReadStamp(const XmlNode& node, BoundedText<CRedElement::kNameSize>& user, SYSTEMTIME& time,
               ReadState& state) {
    const char16_t* name = node.GetAttrValue(u"name");
    CopyField(user, CRedElement::kNameSize,
              name ? std::u16string_view(name) : std::u16string_view(), state);
    ReadXmlTime(&node, &time);
}

// "Deleted" with attributes is the deletion stamp the writer puts out; without them it is a
// true/false text for the deleted mark.
void ReadDeleted(CRedElement& e, const XmlNode& node, ReadState& state) {
    // The attributes decide before the value is looked at. The stamp form fills in user and time
    // and leaves IsDeleted as it is.
    if (!node.m_Attributes.empty())
        ReadStamp(node, e.EditExtra().DeletedBy, e.EditExtra().Deleted, state);
    else
        e.IsDeleted = static_cast<uint32_t>(ParseXmlBool(TextOf(node)));
}

// Only the points that the document holds are taken: never more than its Point children, never
// a negative number.
void ReadPoints(CRedElement& e, const XmlNode& node, ReadState& state) {
    const int32_t stated = XmlAttrInt(&node, u"count");
    const int32_t held = node.GetChildCount();
    // A stated 5 with 3 children takes 3 and marks the read incomplete; a stated -1 takes none,
    // also marked. A stated 2 with 3 children takes the first 2 and counts as complete.
    const int32_t count = std::clamp(stated, 0, held);
    if (count != stated)
        state.whole = false;
    std::vector<Point3D> points;
    try {
        points.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        // Drops points the element may already have, so that it does not keep a list from
        // somewhere other than this record.
        e.SetPoints(std::vector<Point3D>());
        state.whole = false;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const XmlNode* child = node.GetChildAt(i);
        Point3D& p = points[static_cast<size_t>(i)];
        // Points of one record replace the whole list at once through SetPoints, so the element
        // does not see a half-filled one.
        p.x = XmlAttrReal(child, u"x");
        p.y = XmlAttrReal(child, u"y");
        p.z = XmlAttrReal(child, u"z");
    }
    if (!e.SetPoints(points))
        state.whole = false;
}

// Deflate expands at most about 1032 to 1; a stated length beyond that cannot be true.
constexpr uint64_t kMaxInflateRatio = 1032;

// Inflates a zlib stream that must give exactly `stated` bytes. The output grows with what the
// stream really gives, so a stated length alone never decides an allocation.
bool Inflate(const std::vector<uint8_t>& in, size_t stated, std::vector<uint8_t>& out) {
    z_stream zs = {};
    if (inflateInit(&zs) != Z_OK)
        return false;
    // Frees the zlib state on every way out of the function, including a bad_alloc thrown while
    // the buffer grows.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&zs};
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    // One byte beyond the stated length shows a stream that gives more.
    const size_t limit = stated + 1;
    // 10000 bytes in with 500000 stated start at 65536, as four times the input is less than that.
    // The buffer then doubles to 131072 and 262144 and stops at the limit of 500001.
    std::vector<uint8_t> buffer(std::min(limit, std::max<size_t>(in.size() * 4, 64 * 1024)));
    size_t produced = 0;
    for (;;) {
        // Set anew on each pass, because the resize below may have moved the buffer.
        zs.next_out = buffer.data() + produced;
        // The field is only 32 bits wide, so one pass is offered at most 1 GiB of room.
        zs.avail_out = static_cast<uInt>(std::min<size_t>(buffer.size() - produced, 1u << 30));
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced = static_cast<size_t>(zs.total_out);
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only says that no progress was possible with the room and input given. The
        // tests below find out which of the two ran out.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return false;
        if (produced < buffer.size()) {
            if (zs.avail_in == 0)
                return false; // the stream ends early
            // Room and input are both left, so the stream can simply go on with the next pass.
            continue;
        }
        if (buffer.size() >= limit)
            return false; // more than stated
        buffer.resize(std::min(limit, buffer.size() * 2));
    }
    // Catches the stream that ends properly but gives fewer bytes than stated, and also one that
    // gives exactly the one byte too many.
    if (produced != stated)
        return false;
    buffer.resize(produced);
    // The caller's vector is touched only here, after all tests have passed.
    out = std::move(buffer);
    return true;
}

// The bytes of a "Data" block, or false when they cannot be trusted. The buffers are sized from
// the base64 text; compressed data is kept only when it inflates to exactly the stated length.
bool DecodeData(const XmlNode& node, std::vector<uint8_t>& out) {
    const int32_t uncompressed = XmlAttrInt(&node, u"uncompressed");
    const int32_t compressed = XmlAttrInt(&node, u"compressed");
    const XmlNode* section = node.GetChildAt(0);
    // The base64 text is expected in the first child. A block without children or with a negative
    // length is refused before anything is decoded.
    if (section == nullptr || uncompressed < 0)
        return false;
    std::vector<uint8_t> decoded;
    if (!Base64Decode(std::u16string_view(section->m_Value), &decoded))
        return false;
    if (compressed < 1) {
        // Raw data must have exactly the stated length. An empty block that states 0 passes and
        // gives an empty result.
        if (decoded.size() != static_cast<size_t>(uncompressed))
            return false;
        out = std::move(decoded);
        return true;
    }
    const auto stated = static_cast<uint64_t>(uncompressed);
    // 100 decoded bytes may state up to 100 * 1032 + 64 = 103264. The 64 is slack for very short
    // streams. A stated 0 is refused, as SaveXML writes no block for empty data.
    if (decoded.empty() || stated == 0 || stated > decoded.size() * kMaxInflateRatio + 64)
        return false;
    return Inflate(decoded, static_cast<size_t>(stated), out);
}

void ReadData(CRedElement& e, const XmlNode& node, ReadState& state) {
    std::vector<uint8_t> bytes;
    bool good = false;
    try {
        // Decoding allocates by the size of the document's text, so it may run out of memory; that
        // is handled like a bad block and costs only this element's data.
        good = DecodeData(node, bytes);
    } catch (const std::bad_alloc&) {
        good = false;
    }
    if (good && bytes.size() <= UINT32_MAX &&
        e.SetData(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return;
    // Whatever went wrong, the element ends up without data and not with an older or partial
    // block, and the loss is reported through whole.
    e.SetData(nullptr, 0);
    state.whole = false;
}

void ReadText(CRedElement& e, const XmlNode& node, ReadState& state) {
    if (!e.SetText(node.m_Value, true)) {
        // When the text cannot be set, the element is left with an empty one.
        e.SetText(std::u16string_view(), false);
        state.whole = false;
    }
}

// Only sets the bit: a value of 0 leaves the flag as it was.
void SetFlag(CRedElement& e, const XmlNode& node, uint32_t flag) {
    if (IntOf(node) != 0)
        e.Flags |= flag;
}

// The lambdas in the table capture nothing, so they convert to plain function pointers. Anything a
// reader needs beyond the element and the node has to travel in ReadState.
struct KeyEntry {
    const char16_t* key;
    KeyReader read;
};

// Every key the reader knows; names compare without regard to letter case.
const KeyEntry kKeys[] = {
    {u"Type",
     [](CRedElement& e, const XmlNode& n, ReadState&) { e.Type = static_cast<int16_t>(IntOf(n)); }},
    {u"SubType", [](CRedElement& e, const XmlNode& n,
                    ReadState&) { e.SubType = static_cast<int16_t>(IntOf(n)); }},
    {u"Alternative", [](CRedElement& e, const XmlNode& n,
                        ReadState&) { e.Alternative = static_cast<int16_t>(IntOf(n)); }},
    {u"Layer", [](CRedElement& e, const XmlNode& n,
                  ReadState&) { e.Layer = static_cast<int16_t>(IntOf(n)); }},
    {u"Rotation", [](CRedElement& e, const XmlNode& n,
                     ReadState&) { e.Rotation = static_cast<int16_t>(IntOf(n)); }},
    // A real number: the writer puts out four decimals, and a width of 2.5 must stay 2.5.
    {u"Width", [](CRedElement& e, const XmlNode& n, ReadState&) { e.Width = RealOf(n); }},
    {u"Layout",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kLayoutField, s); }},
    {u"View",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kViewField, s); }},
    {u"Hyperlink",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kHyperlinkField, s); }},
    {u"EntityName",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kEntityNameField, s); }},
    {u"StampText",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kStampTextField, s); }},
    {u"SymbolLink",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kSymbolLinkField, s); }},
    {u"SymbolDescription",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kSymbolFields[0], s); }},
    {u"SymbolName",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kSymbolFields[1], s); }},
    {u"LibraryName",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kSymbolFields[2], s); }},
    {u"SymbolID",
     [](CRedElement& e, const XmlNode& n, ReadState& s) { ReadFixed(e, n, kSymbolFields[3], s); }},
    {u"Text", ReadText},
    {u"Font", ReadFont},
    {u"Handle", ReadHandle},
    {u"Color",
     [](CRedElement& e, const XmlNode& n, ReadState&) {
         // The native record holds a single colour, so the separate line, fill and text colours
         // are all set to it.
         const COLORREF color = ColorOf(n.m_Value);
         e.Color = color;
         e.LineColor = color;
         e.FillColor = color;
         e.TextColor = color;
     }},
    {u"LineStyle", [](CRedElement& e, const XmlNode& n,
                      ReadState&) { e.LineStyle = static_cast<uint32_t>(IntOf(n)); }},
    {u"HatchStyle", [](CRedElement& e, const XmlNode& n,
                       ReadState&) { e.HatchStyle = static_cast<uint32_t>(IntOf(n)); }},
    {u"TextBackColor", [](CRedElement& e, const XmlNode& n,
                          ReadState&) { e.TextBackColor = static_cast<COLORREF>(IntOf(n)); }},
    {u"Associated", [](CRedElement& e, const XmlNode& n,
                       ReadState&) { e.Associated = static_cast<uint32_t>(IntOf(n)); }},
    {u"Revision", [](CRedElement& e, const XmlNode& n,
                     ReadState&) { e.Revision = static_cast<uint32_t>(IntOf(n)); }},
    {u"Version", [](CRedElement& e, const XmlNode& n,
                    ReadState&) { e.Version = static_cast<uint16_t>(IntOf(n)); }},
    {u"ElementHeight",
     [](CRedElement& e, const XmlNode& n, ReadState&) { e.SetElementHeight(RealOf(n)); }},
    {u"ElementWidth",
     [](CRedElement& e, const XmlNode& n, ReadState&) { e.SetElementWidth(RealOf(n)); }},
    {u"DimensionOffset", [](CRedElement& e, const XmlNode& n,
                            ReadState&) { e.EditExtra().DimensionOffset = RealOf(n); }},
    {u"Marker", [](CRedElement& e, const XmlNode& n,
                   ReadState&) { e.Marker = static_cast<uint32_t>(ParseXmlBool(TextOf(n))); }},
    {u"On", [](CRedElement& e, const XmlNode& n,
               ReadState&) { e.On = static_cast<uint32_t>(ParseXmlBool(TextOf(n))); }},
    {u"MetaData",
     [](CRedElement& e, const XmlNode& n, ReadState& s) {
         // Only S_OK counts as taken; another success code marks the read as incomplete too.
         if (e.SetMetaData(TextOf(n)) != S_OK)
             s.whole = false;
     }},
    {u"CustomData",
     [](CRedElement& e, const XmlNode& n, ReadState& s) {
         if (e.SetCustomData(TextOf(n)) != S_OK)
             s.whole = false;
     }},
    {u"HideMeasureText", [](CRedElement& e, const XmlNode& n,
                            ReadState&) { SetFlag(e, n, ELEMENT_FLAG_HIDE_MEASURE_TEXT); }},
    {u"IncludePerimeter", [](CRedElement& e, const XmlNode& n,
                             ReadState&) { SetFlag(e, n, ELEMENT_FLAG_INCLUDE_PERIMETER); }},
    {u"AreaTextOffset",
     [](CRedElement& e, const XmlNode& n, ReadState&) {
         e.EditExtra().AreaTextOffset = {XmlAttrReal(&n, u"x"), XmlAttrReal(&n, u"y"),
                                         XmlAttrReal(&n, u"z")};
     }},
    {u"Created", [](CRedElement& e, const XmlNode& n,
                    ReadState& s) { ReadStamp(n, e.CreatedBy, e.Created, s); }},
    {u"Modified",
     [](CRedElement& e, const XmlNode& n, ReadState& s) {
         // Both arguments go through EditExtra, as these two fields live in the extra part, while
         // the Created stamp sits in the element itself.
         ReadStamp(n, e.EditExtra().ModifiedBy, e.EditExtra().Modified, s);
     }},
    {u"Deleted", ReadDeleted},
    {u"Rect",
     [](CRedElement& e, const XmlNode& n, ReadState&) {
         // The flat form sets z to 0 outright, so no depth from before stays in the box.
         e.Box[0] = {XmlAttrReal(&n, u"x1"), XmlAttrReal(&n, u"y1"), 0.0};
         e.Box[1] = {XmlAttrReal(&n, u"x2"), XmlAttrReal(&n, u"y2"), 0.0};
     }},
    {u"Box",
     [](CRedElement& e, const XmlNode& n, ReadState&) {
         // Fills the same two corners as Rect; if a record held both tags, the later one would
         // win.
         e.Box[0] = {XmlAttrReal(&n, u"x1"), XmlAttrReal(&n, u"y1"), XmlAttrReal(&n, u"z1")};
         e.Box[1] = {XmlAttrReal(&n, u"x2"), XmlAttrReal(&n, u"y2"), XmlAttrReal(&n, u"z2")};
     }},
    {u"Points", ReadPoints},
    {u"Data", ReadData},
};

// Walks the table from the top, and the first match wins. Null means an unknown name: LoadXML
// passes over such a tag without marking the read incomplete, so records with additional tags can
// still be read.
KeyReader FindKey(std::u16string_view name) {
    for (const KeyEntry& entry : kKeys) {
        if (KeyEquals(name, entry.key))
            return entry.read;
    }
    return nullptr;
}

// Without an Owner there is no default to take, and the font stays as it is.
void SetDefaultFont(CRedElement& e) {
    if (e.Owner == nullptr)
        return;
    e.Font = e.Owner->m_LogFont;
    if (e.Owner->m_ScreenRelative && e.Page != nullptr) {
        const double height = std::trunc(e.Page->LengthToFile(e.Font.lfHeight));
        // A double outside the range of the target must not be cast to an integer, as the result
        // is undefined. Hence the clamp to 32 bits, and 0 for infinity or NaN, which clamp would
        // not catch.
        e.Font.lfHeight = std::isfinite(height)
                              ? static_cast<LONG>(std::clamp(height, -2147483648.0, 2147483647.0))
                              : 0;
    }
}

} // namespace

// Writes nothing for a deleted element. Otherwise the tags follow in a fixed order, with many
// optional ones left out when they hold nothing to say. It is not a const method, because saving
// applies a pending revision to the element.
void CRedElement::SaveXML(CRedIO* stream) {
    if (stream == nullptr || IsDeleted)
        return;
    // An element without a page is written in the flat form. The one value is used for box, points
    // and text offset, so they agree within a record.
    const bool depth = Page != nullptr && Page->HasDepth();
    try {
        WriteUtf8(stream, u"<Entity>\r\n");
        WriteXmlInt(stream, u"Type", Type);
        WriteXmlInt(stream, u"SubType", SubType);
        WriteXmlInt(stream, u"Alternative", Alternative);
        WriteXmlInt(stream, u"Layer", Layer);
        WriteXmlInt(stream, u"Rotation", Rotation);
        WriteXmlDouble(stream, u"Width", Width);
        WriteTextField(stream, *this, kLayoutField, true);
        WriteTextField(stream, *this, kViewField, true);
        WriteXmlInt(stream, u"Version", Version);
        WriteXmlInt(stream, u"Handle", static_cast<int32_t>(Handle));
        if (LineStyle != 0)
            WriteXmlInt(stream, u"LineStyle", static_cast<int32_t>(LineStyle));
        // 3 is the one style that is not written, so a record without this tag came from an
        // element with style 3. LoadXML does not set it, so the element's starting value decides.
        if (HatchStyle != 3)
            WriteXmlInt(stream, u"HatchStyle", static_cast<int32_t>(HatchStyle));
        WriteXmlColor(stream, u"Color", Color);
        WriteXmlBool(stream, u"Marker", static_cast<int32_t>(Marker));
        WriteXmlBool(stream, u"On", static_cast<int32_t>(On));
        WriteFont(stream, Font);
        WriteBox(stream, Box, depth);
        // Asks whether custom data is present, not whether it has any length, so an empty text
        // still gets its tag. MetaData below is treated the same way.
        if (Attached().CustomData)
            WriteXmlText(stream, u"CustomData", *Attached().CustomData);
        WriteTextField(stream, *this, kHyperlinkField, false);
        WriteTextField(stream, *this, kEntityNameField, false);
        WriteTextField(stream, *this, kStampTextField, false);
        WriteTextField(stream, *this, kSymbolLinkField, false);
        if (Extra().DimensionOffset != 0.0)
            WriteXmlDouble(stream, u"DimensionOffset", Extra().DimensionOffset);
        for (const TextField& f : kSymbolFields)
            WriteTextField(stream, *this, f, false);
        if (Attached().MetaData)
            WriteXmlText(stream, u"MetaData", *Attached().MetaData);
        if (Associated != 0)
            WriteXmlInt(stream, u"Associated", static_cast<int32_t>(Associated));
        if (Flags & ELEMENT_FLAG_HIDE_MEASURE_TEXT)
            WriteXmlInt(stream, u"HideMeasureText", 1);
        if (Flags & ELEMENT_FLAG_INCLUDE_PERIMETER)
            WriteXmlInt(stream, u"IncludePerimeter", 1);
        // The flag decides and not the value, so a back colour of 0, which is black, is written as
        // well. The same holds for an ElementHeight or ElementWidth of 0 below.
        if (Flags & ELEMENT_FLAG_TEXT_BACK_COLOR)
            WriteXmlInt(stream, u"TextBackColor", static_cast<int32_t>(TextBackColor));
        if (Flags & ELEMENT_FLAG_ELEMENT_HEIGHT)
            WriteXmlDouble(stream, u"ElementHeight", Extra().ElementHeight);
        if (Flags & ELEMENT_FLAG_ELEMENT_WIDTH)
            WriteXmlDouble(stream, u"ElementWidth", Extra().ElementWidth);
        const Point3D& o = Extra().AreaTextOffset;
        // An offset of zero in all three directions is expressed by leaving the tag out.
        if (o.x != 0.0 || o.y != 0.0 || o.z != 0.0) {
            if (depth)
                WriteUtf8Format(stream, u"<AreaTextOffset x='%4.4f' y='%4.4f' z='%4.4f'/>\r\n", o.x,
                                o.y, o.z);
            else
                WriteUtf8Format(stream, u"<AreaTextOffset x='%4.4f' y='%4.4f'/>\r\n", o.x, o.y);
        }
        WriteStamp(stream, u"Created", CreatedBy.View(), Created);
        WriteStamp(stream, u"Modified", Extra().ModifiedBy.View(), Extra().Modified);
        // A pending modification counts once, at the first save of either kind after it.
        ApplyPendingRevision();
        WriteStamp(stream, u"Deleted", Extra().DeletedBy.View(), Extra().Deleted);
        // Has to come after ApplyPendingRevision, or the record would carry the number from before
        // the pending change.
        WriteXmlInt(stream, u"Revision", static_cast<int32_t>(Revision));
        // Both the stated length and the buffer must be non-empty. The length written is measured
        // in the buffer, so TextLength is only a switch here; points and data below are guarded in
        // the same double way.
        if (TextLength != 0 && !Text.empty())
            WriteXmlText(
                stream, u"Text",
                std::u16string_view(Text.data(), FixedTextLength(Text.data(), Text.size())));
        if (PointCount != 0 && !Points.empty())
            WritePoints(stream, *this, depth);
        if (DataSize != 0 && !Attached().Data.empty())
            WriteData(stream, *this);
        WriteUtf8(stream, u"</Entity>\r\n");
    } catch (const std::bad_alloc&) {
        LeaveWriteError(stream); // the record is cut: the save must not pass for whole
    }
}

// Returns 1 when everything was taken, 0 for a null node or when some part was cut or dropped.
// After a 0 from a real node the element still holds all that could be read.
int CRedElement::LoadXML(const XmlNode* node, std::unordered_set<uint32_t>* takenHandles) {
    // Must come before the children are read, so that a Font tag overrides the default and not the
    // other way round.
    SetDefaultFont(*this);
    if (node == nullptr)
        return 0;
    ReadState state;
    state.taken = takenHandles;
    const int32_t count = node->GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        const XmlNode* child = node->GetChildAt(i);
        // Text between the tags shows up as child nodes too; only elements can carry a key.
        if (child == nullptr || child->m_Type != XML_NODE_ELEMENT)
            continue;
        // The children are taken in document order, so when a plain value such as Layer comes
        // twice, the later one stands.
        if (const KeyReader read = FindKey(child->m_Name))
            read(*this, *child, state);
    }
    // Done after all children, so the handle that really resulted is noted, whether it was kept
    // from the document, newly given or left as it was for want of a Handle tag. Later records
    // loaded with the same set are tested against it.
    if (takenHandles != nullptr) {
        try {
            takenHandles->insert(Handle);
        } catch (const std::bad_alloc&) {
            state.whole = false; // later records fall back on nothing: their test is weaker
        }
    }
    return state.whole ? 1 : 0;
}
