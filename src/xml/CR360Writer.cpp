/*
 * Writes one page's elements as records of an XML dialect, straight to a stream. The caller keeps
 * the order: document start, users, entities start, one record per element, document end. Each
 * start call leaves tags open that a later call closes, so a skipped or swapped call breaks the
 * document. A record is built from the element's kind numbers, which also decide how its rectangle
 * is laid out. Coordinates, widths and font heights are multiplied by one factor, fixed in the
 * constructor. A failed record is both returned and left on the stream as an error, so that the
 * save cannot pass for complete.
 */
#include "xml/CR360Writer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "platform/atl/Base64.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "xml/R360Pictures.h"
#include "xml/XmlTagWriters.h"

namespace {

// One degree in radians, as every angle of the engine is turned.
constexpr double kRadiansPerDegree = 0.0174532925;
// The dialect's font height is the element's height over this.
constexpr double kFontHeightDivisor = 1.4;
// A text's rectangle is written this many font heights lower than its box.
constexpr double kTextShift = 0.8;

// The fill code of shapes and areas: solid 1, fill colour and outline 2, hatch 3 + the hatch
// style, every other fill mode 0.
int32_t FillCode(const CRedElement& e) {
    switch (e.Alternative) {
    case POLYLINE_FILL_SOLID:
        return 1;
    case POLYLINE_FILL_COLOR_OUTLINE:
        return 2;
    case POLYLINE_FILL_HATCH:
        // The shift by 3 keeps hatches clear of the codes 0 to 2: hatch style 0 gives 3, style 2
        // gives 5.
        return static_cast<int32_t>(e.HatchStyle) + 3;
    default:
        return 0;
    }
}

// For clicked polylines the subtype tells open (1) from closed or filled (2), and WriteRect relies
// on that 1 to blank the size. Areas become type 8 with the fill code as their Alternative; other
// subtypes give three zeros.
R360Kind PolylineKind(const CRedElement& e) {
    switch (e.SubType) {
    case POLYLINE_CLICKED:
        switch (e.Alternative) {
        case POLYLINE_FILL_CLOSED:
            return {1, 2, 0};
        case POLYLINE_FILL_SOLID:
            return {1, 2, 1};
        case POLYLINE_FILL_COLOR_OUTLINE:
            return {1, 2, 2};
        case POLYLINE_FILL_HATCH:
            return {1, 2, static_cast<int32_t>(e.HatchStyle) + 3};
        default:
            return {1, 1, 0};
        }
    case POLYLINE_AREA:
        return {8, 0, FillCode(e)};
    default:
        return {};
    }
}

R360Kind ShapeKind(const CRedElement& e) {
    struct Row {
        int16_t subType;
        int32_t type;
        int32_t subtype;
    };
    // Both cloud subtypes share type 5, so the record no longer tells them apart.
    static constexpr Row kRows[] = {
        {SHAPE_RECTANGLE, 3, 0}, {SHAPE_ROUNDED_RECTANGLE, 3, 1},
        {SHAPE_ELLIPSE, 4, 0},   {SHAPE_REVISION_CLOUD, 5, 0},
        {SHAPE_CLOUD, 5, 0},
    };
    for (const Row& row : kRows) {
        if (row.subType == e.SubType)
            return {row.type, row.subtype, FillCode(e)};
    }
    // A shape outside the table gets type 0 but still carries its fill code.
    return {0, 0, FillCode(e)};
}

R360Kind LineKind(const CRedElement& e) {
    switch (e.SubType) {
    case LINE_ARROW:
        // Only the styles 0 to 3 go through; a style of 5 or -1 is written as 0.
        return {6, e.Alternative >= 0 && e.Alternative <= 3 ? e.Alternative : 0, 0};
    case LINE_DIMENSION_ALIGNED:
    case LINE_DIMENSION_HORIZONTAL:
    case LINE_DIMENSION_VERTICAL:
        // The three dimension directions become one kind. WriteRect tests for types 6 and 7, so a
        // new line kind that stores two end points has to be added there as well.
        return {7, 0, 0};
    default:
        return {};
    }
}

// EscapeXml changes its argument, hence the copy. The copy can throw bad_alloc, which the callers
// in this writer catch.
std::u16string Escaped(std::u16string_view text) {
    std::u16string copy(text);
    EscapeXml(copy);
    return copy;
}

// Returns a view into the element's own buffer, so it holds only while the element's text is left
// alone. TextLength serves just as the test for empty; the length itself is measured in the
// buffer.
std::u16string_view TextOf(const CRedElement& e) {
    if (e.TextLength == 0 || e.Text.empty())
        return {};
    return std::u16string_view(e.Text.data(), FixedTextLength(e.Text.data(), e.Text.size()));
}

// The page number of the View line: "Page" is 0, a name that starts with digits is that number
// less 1, any other name 0.
int32_t PageNumberOf(std::u16string_view name) {
    // The test for empty comes before name[0] is read and must stay ahead of it.
    if (name == u"Page" || name.empty() || name[0] < u'0' || name[0] > u'9')
        return 0;
    int64_t n = 0;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9')
            break;
        // The cap at each step keeps n * 10 within 64 bits however many digits follow. "12 left"
        // stops at the space with 12 and gives 11.
        n = std::min<int64_t>(n * 10 + (c - u'0'), INT32_MAX);
    }
    return static_cast<int32_t>(n - 1);
}

// A COLORREF keeps red in its lowest byte, so 0x0000FF is written as rgba(255,0,0,1.0). The alpha
// is fixed at 1.0.
void WriteRgba(CRedIO* stream, const char16_t* tag, COLORREF c) {
    WriteUtf8Format(stream, u"<%s>rgba(%d,%d,%d,1.0)</%s>\r\n", tag, int(c & 0xFF),
                    int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), tag);
}

// Chooses the elements whose text goes into DimText. WriteElement gives them their own face and
// font height but leaves their Text tag at ".".
bool IsMeasureText(const CRedElement& e) {
    return (e.Type == ELEMENT_POLYLINE && e.SubType == POLYLINE_AREA) ||
           (e.Type == ELEMENT_LINE && e.SubType == LINE_DIMENSION_ALIGNED);
}

} // namespace

// The page values are copied, but the stream is only pointed to and must outlive the writer.
CR360Writer::CR360Writer(CRedIO* stream, const R360PageValues& page)
    : m_Stream(stream), m_Page(page), m_Factor(page.Pdf ? kR360PdfFactor : 1.0) {}

// Depends on the element alone, so it can be called without a writer. Types that are not listed
// give three zeros, and their record is still written.
R360Kind CR360Writer::KindOf(const CRedElement& e) {
    switch (e.Type) {
    case ELEMENT_POLYLINE:
        return PolylineKind(e);
    case ELEMENT_SHAPE:
        return ShapeKind(e);
    case ELEMENT_LINE:
        return LineKind(e);
    case ELEMENT_TEXT:
        return {9, 0, 0};
    case ELEMENT_PICTURE:
        return {11, 0, 0};
    default:
        return {};
    }
}

// Leaves the root and Users open: WriteUser calls belong between this and WriteEntitiesStart,
// which closes Users, and WriteDocumentEnd closes the root.
void CR360Writer::WriteDocumentStart() {
    WriteUtf8(m_Stream, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    WriteUtf8(m_Stream, u"<VantrellMarkup>\r\n");
    WriteUtf8(m_Stream, u"<Header>\r\n");
    WriteXmlText(m_Stream, u"FileVersion", kR360FileVersion);
    // Hangs on the same flag as the factor, so the tag is there exactly when the numbers were
    // multiplied by 0.12.
    if (m_Page.Pdf)
        WriteXmlText(m_Stream, u"Format", u"pdfjs");
    WriteXmlDouble(m_Stream, u"Scale", m_Page.Scale);
    WriteXmlDouble(m_Stream, u"OrigoX", m_Page.OrigoX);
    WriteXmlDouble(m_Stream, u"OrigoY", m_Page.OrigoY);
    WriteXmlInt(m_Stream, u"DirectionY", m_Page.DirectionY);
    WriteXmlInt(m_Stream, u"DirectionX", m_Page.DirectionX);
    WriteUtf8(m_Stream, u"</Header>\r\n");
    WriteUtf8(m_Stream, u"<Users>\r\n");
}

// The name serves as both ID and Name, and null is written as empty. It is escaped before the
// first tag goes out, so running out of memory leaves no half-written User, only the error on the
// stream.
void CR360Writer::WriteUser(const char16_t* name) {
    std::u16string escaped;
    try {
        escaped = Escaped(name != nullptr ? name : u"");
    } catch (const std::bad_alloc&) {
        WriteUtf8Failed(m_Stream);
        return;
    }
    WriteUtf8(m_Stream, u"<User>\r\n");
    WriteUtf8Format(m_Stream, u"<ID>%s</ID>\r\n", escaped);
    WriteUtf8Format(m_Stream, u"<Name>%s</Name>\r\n", escaped);
    WriteUtf8(m_Stream, u"</User>\r\n");
}

void CR360Writer::WriteEntitiesStart() {
    WriteUtf8(m_Stream, u"</Users>\r\n");
    WriteUtf8(m_Stream, u"<Entities>\r\n");
}

void CR360Writer::WriteDocumentEnd() {
    WriteUtf8(m_Stream, u"</Entities>\r\n");
    WriteUtf8(m_Stream, u"</VantrellMarkup>\r\n");
}

void CR360Writer::WriteImage(const std::vector<uint8_t>& png) {
    static constexpr char kOpen[] = "<Image type=\"png\" encoding=\"base64\">\n<![CDATA[";
    static constexpr char kPrefix[] = "data:image/png;base64,";
    static constexpr char kClose[] = "]]></Image>\r\n";
    // The whole text is encoded before the first byte is written, so a bad_alloc here leaves no
    // open Image tag behind.
    const std::string text = Base64Encode(png.data(), png.size(), 76);
    m_Stream->Write(kOpen, sizeof(kOpen) - 1);
    m_Stream->Write(kPrefix, sizeof(kPrefix) - 1);
    // In pieces, so that no length is cut to the 32 bits of a write.
    constexpr size_t kPiece = size_t(1) << 30;
    for (size_t done = 0; done < text.size(); done += kPiece)
        m_Stream->Write(text.data() + done,
                        static_cast<DWORD>(std::min(kPiece, text.size() - done)));
    m_Stream->Write(kClose, sizeof(kClose) - 1);
}

// With no media offset, no shift and a factor of 0.12, a box from (100, 200) to (300, 250) gives x
// 12, y 24, w 24, h 6. As a line of type 6 or 7 it gives x 36, y 30, w 12, h 24, where w and h are
// a point and not a size.
void CR360Writer::WriteRect(const CRedElement& e, const R360Kind& kind, double textShift) {
    const double f = m_Factor;
    const double mx = m_Page.MediaMinX;
    const double my = m_Page.MediaMinY;
    const Point3D& b1 = e.Box[0];
    const Point3D& b2 = e.Box[1];
    double x, y, w, h;
    if (kind.Type == 6 || kind.Type == 7) {
        // Lines carry both end points: the second in x and y, the first in w and h.
        x = (b2.x - mx) * f;
        y = (b2.y + textShift + my) * f;
        w = (b1.x - mx) * f;
        h = (b1.y + textShift + my) * f;
    } else {
        x = (b1.x - mx) * f;
        y = (b1.y + textShift + my) * f;
        // Offsets and text shift cancel out in a difference, so the size takes the factor alone.
        w = (b2.x - b1.x) * f;
        h = (b2.y - b1.y) * f;
    }
    if (kind.Type == 1 && kind.Subtype == 1)
        w = h = 0.0; // an open polyline is its points alone
    WriteUtf8Format(m_Stream, u"<Rect x='%4.7f' y='%4.7f' w='%4.7f' h='%4.7f'></Rect>\r\n", x, y, w,
                    h);
}

void CR360Writer::WritePoints(const CRedElement& e) {
    // PointCount may be larger than the stored list, so the smaller of the two bounds the loop.
    const size_t count = std::min<size_t>(e.PointCount, e.Points.size());
    if (count == 0)
        return;
    // Subtype 0 of whatever element type is written as Line, which carries no count; the rest get
    // Points with one.
    const bool line = e.SubType == 0;
    if (line)
        WriteUtf8(m_Stream, u"<Line>\r\n");
    else
        WriteUtf8Format(m_Stream, u"<Points count='%d'>\r\n", static_cast<int>(count));
    const double f = m_Factor;
    for (size_t i = 0; i < count; ++i) {
        const Point3D& p = e.Points[i];
        // Pages with depth write z and take only the factor; the media offsets apply to flat pages
        // alone.
        if (m_Page.HasDepth)
            WriteUtf8Format(m_Stream, u"<Point x='%4.7f' y='%4.7f' z='%4.7f'/>\r\n", p.x * f,
                            p.y * f, p.z * f);
        else
            WriteUtf8Format(m_Stream, u"<Point x='%4.7f' y='%4.7f'/>\r\n",
                            (p.x - m_Page.MediaMinX) * f, (p.y + m_Page.MediaMinY) * f);
    }
    WriteUtf8(m_Stream, line ? u"</Line>\r\n" : u"</Points>\r\n");
}

// Works out face, height and texts first, then writes the tags in a fixed order. A picture that
// cannot be made does not stop the record: its code is kept in result and the remaining tags
// follow.
HRESULT CR360Writer::WriteElement(const CRedElement& e, const char16_t* signature) {
    if (m_Stream == nullptr)
        return 0;
    if (e.IsDeleted)
        return 1;
    HRESULT result = 1;
    try {
        const R360Kind kind = KindOf(e);
        // These values stand for elements without text, so that Font, Text and DimText are written
        // with some content for them too.
        std::u16string face = u"Arial";
        double fontHeight = 1.0;
        std::u16string_view text = u".";
        std::u16string_view dimText = u".";
        double textShift = 0.0;
        const bool measure = IsMeasureText(e);
        if (measure || e.Type == ELEMENT_TEXT) {
            face = FixedTextView(e.Font.lfFaceName);
            // A height of 14 gives 10, or 1.2 on a PDF page: 14 * 0.12 / 1.4.
            fontHeight = e.Font.lfHeight * m_Factor / kFontHeightDivisor;
        }
        if (measure)
            dimText = TextOf(e);
        if (e.Type == ELEMENT_TEXT) {
            text = TextOf(e);
            // LOGFONT heights may be negative, so the size of the shift is taken without the sign:
            // 20 and -20 both give 16.
            textShift = std::fabs(kTextShift * e.Font.lfHeight);
        }

        WriteUtf8Format(m_Stream, u"<Entity ID=\"%d\">\r\n", static_cast<int32_t>(e.Handle));
        if (e.Type == ELEMENT_PICTURE) {
            std::vector<uint8_t> png;
            const HRESULT made = MakeR360Png(e, &png);
            // A success code other than S_OK writes no Image and still counts as a good record.
            if (made == S_OK)
                WriteImage(png);
            else if (FAILED(made))
                result = made;
        }
        WriteUtf8Format(m_Stream, u"<Type>%d</Type>\r\n", kind.Type);
        WriteUtf8Format(m_Stream, u"<Subtype>%d</Subtype>\r\n", kind.Subtype);
        WriteUtf8Format(m_Stream, u"<Alternative>%d</Alternative>\r\n", kind.Alternative);
        WriteUtf8Format(m_Stream, u"<Layer>%d</Layer>\r\n", static_cast<int32_t>(e.Layer));
        // Radians, as the dialect's readers take the angle.
        WriteUtf8Format(m_Stream, u"<Rotation>%4.7f</Rotation>\r\n",
                        e.Rotation * kRadiansPerDegree);
        // Only the number survives here, so "3 rear" becomes 2; ViewName below keeps the full
        // name.
        WriteUtf8Format(m_Stream, u"<View>%d</View>\r\n", PageNumberOf(e.View.View()));
        WriteUtf8Format(m_Stream, u"<Layout>%s</Layout>\r\n", Escaped(e.Layout.View()));
        WriteUtf8Format(m_Stream, u"<ViewName>%s</ViewName>\r\n", Escaped(e.View.View()));
        WriteUtf8Format(m_Stream, u"<Handle>%d</Handle>\r\n", static_cast<int32_t>(e.Handle));
        // Without the flag the three separate colours are not used, and Color stands in for each
        // of them.
        const bool own = (e.Flags & ELEMENT_FLAG_COLORS) != 0;
        WriteRgba(m_Stream, u"LineColor", own ? e.LineColor : e.Color);
        WriteRgba(m_Stream, u"FillColor", own ? e.FillColor : e.Color);
        WriteRgba(m_Stream, u"TextColor", own ? e.TextColor : e.Color);
        WriteUtf8Format(m_Stream, u"<Signature>%s</Signature>\r\n",
                        Escaped(signature != nullptr ? signature : u""));
        WriteUtf8Format(m_Stream, u"<FileName>%s</FileName>\r\n", Escaped(m_Page.FileName));
        WriteUtf8Format(m_Stream,
                        u"<Font facename=\"%s\" height=\"%2.4f\" bold=\"0\" italic=\"0\"/>\r\n",
                        Escaped(face), fontHeight);
        WriteUtf8Format(m_Stream, u"<Text>%s</Text>\r\n", Escaped(text));
        WriteUtf8Format(m_Stream, u"<DimText>%s</DimText>\r\n", Escaped(dimText));
        WriteUtf8(m_Stream, u"<SmallText>.</SmallText>\r\n<TimeStamp>0</TimeStamp>\r\n"
                            u"<TextWidth>1</TextWidth>\r\n<Scaling>1</Scaling>\r\n"
                            u"<Xoffset>0</Xoffset>\r\n<Yoffset>0</Yoffset>\r\n"
                            u"<MainImageScaling>1</MainImageScaling>\r\n");
        WriteUtf8Format(m_Stream, u"<MainImageOffsetX>%2.4fs</MainImageOffsetX>\r\n",
                        m_Page.MediaMinX);
        WriteUtf8Format(m_Stream, u"<MainImageOffsetY>%2.4fs</MainImageOffsetY>\r\n",
                        m_Page.MediaMinY);
        WriteUtf8Format(m_Stream, u"<LineWidth>%2.4f</LineWidth>\r\n", e.Width * m_Factor);
        WriteRect(e, kind, textShift);
        WritePoints(e);
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    // Closed whatever came before, so that the document stays well formed.
    WriteUtf8(m_Stream, u"</Entity>\r\n");
    // Marks the stream as well, so a caller that drops the return value still finds the failure.
    if (FAILED(result))
        WriteUtf8Failed(m_Stream);
    return result;
}
