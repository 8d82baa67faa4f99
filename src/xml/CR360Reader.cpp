#include "xml/CR360Reader.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/atl/FormatW.h"
#include "platform/sys/Clock.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "xml/R360Pictures.h"
#include "xml/XmlNode.h"
#include "xml/XmlValueReaders.h"

namespace {

constexpr double kRadiansPerDegree = 0.0174532925;
// Milliseconds since 1970 that the stamps take: up to the start of the year 3000.
constexpr int64_t kLastTimeStampMs = 32503680000000;
constexpr int64_t kMsFrom1601To1970 = 11644473600000;

// What one entity's keys leave for the steps after them.
struct EntityValues {
    int32_t type = 0;
    int32_t subtype = 0;
    double S = 1.0;  // Scaling
    double M = 1.0;  // MainImageScaling
    double K = 1.0;  // image scaling
    double X0 = 0.0; // Xoffset
    double Y0 = 0.0; // Yoffset
    double OX = 0.0; // MainImageOffsetX
    double OY = 0.0; // MainImageOffsetY
    double LX = 0.0; // LabelOffsetX
    double LY = 0.0; // LabelOffsetY
    bool pdfjs = false;
    bool imageRule = false;
    bool fixedDoc = false; // the page's DocType takes no scaling
    std::vector<Point3D> points;
    std::vector<uint32_t> strokes;
    bool pointsRead = false;
    bool pictureDropped = false;
    bool outOfMemory = false;
};

bool KeyEquals(std::u16string_view name, std::u16string_view key) {
    if (name.size() != key.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = name[i];
        char16_t b = key[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

const char16_t* TextOf(const XmlNode& n) {
    return n.m_Value.c_str();
}
int32_t IntOf(const XmlNode& n) {
    return XmlTextToInt(TextOf(n));
}
// Reals that are not finite (a number beyond the double range) count as 0.
double RealOf(const char16_t* text) {
    const double v = XmlTextToReal(text);
    return std::isfinite(v) ? v : 0.0;
}
double RealOf(const XmlNode& n) {
    return RealOf(TextOf(n));
}
double AttrReal(const XmlNode& n, const char16_t* name) {
    return RealOf(n.GetAttrValue(name));
}

int64_t Int64Of(const char16_t* p) {
    if (p == nullptr)
        return 0;
    while (*p == u' ' || *p == u'\t' || *p == u'\r' || *p == u'\n')
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    int64_t v = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        v = std::min<int64_t>(v * 10 + (*p - u'0'), INT64_MAX / 20);
    return negative ? -v : v;
}

int16_t Short(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

LONG Whole(double v) {
    return std::isfinite(v)
               ? static_cast<LONG>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0))
               : 0;
}

// A scale that divides: 0 (or a number that is none) would divide by zero, and means no scale.
double Divisor(double v) {
    return v != 0.0 && std::isfinite(v) ? v : 1.0;
}

// Local time of a moment in milliseconds since 1970 UTC; false outside 1970 to the year 3000.
bool LocalTimeOf(int64_t ms, SYSTEMTIME& out) {
    if (ms < 0 || ms > kLastTimeStampMs)
        return false;
    const uint64_t ticks = static_cast<uint64_t>(ms / 1000 * 1000 + kMsFrom1601To1970) * 10000u;
    FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME st{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
        return false;
    st.wMilliseconds = 0;
    out = st;
    return true;
}

// ---- Colours ----

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// "#RRGGBB": exactly six hexadecimal digits after the sign (more may follow and are not read).
bool HashColor(std::u16string_view t, COLORREF& out) {
    if (t.size() < 7 || t[0] != u'#')
        return false;
    uint32_t v[6];
    for (int i = 0; i < 6; ++i) {
        const int d = HexDigit(t[size_t(i) + 1]);
        if (d < 0)
            return false;
        v[i] = uint32_t(d);
    }
    out = (v[0] * 16 + v[1]) | ((v[2] * 16 + v[3]) << 8) | ((v[4] * 16 + v[5]) << 16);
    return true;
}

// The pieces of a text split at every character of the separator set, empty pieces skipped.
std::vector<std::u16string> Pieces(std::u16string_view t, std::u16string_view separators) {
    std::vector<std::u16string> out;
    std::u16string piece;
    for (char16_t c : t) {
        if (separators.find(c) != std::u16string_view::npos) {
            if (!piece.empty())
                out.push_back(std::move(piece));
            piece.clear();
            if (out.size() >= 4)
                return out;
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty() && out.size() < 4)
        out.push_back(std::move(piece));
    return out;
}

struct Rgba {
    COLORREF color = 0;
    double alpha = 1.0;
};

bool RgbaColor(std::u16string_view t, Rgba& out) {
    const std::vector<std::u16string> p = Pieces(t, u"rgba(,)");
    if (p.size() < 3)
        return false;
    const auto byte = [](const std::u16string& s) {
        return uint32_t(XmlTextToInt(s.c_str())) & 0xFF;
    };
    out.color = byte(p[0]) | (byte(p[1]) << 8) | (byte(p[2]) << 16);
    out.alpha = 1.0;
    if (p.size() >= 4) {
        const double a = RealOf(p[3].c_str());
        out.alpha = a < 0.0 || a > 1.0 ? 1.0 : a;
    }
    return true;
}

bool IsUndefined(std::u16string_view t) {
    return KeyEquals(t, u"undefined");
}

enum ColorKey { COLOR_FILL, COLOR_LINE, COLOR_TEXT, COLOR_ANY };

void ReadColor(CRedElement& e, const XmlNode& n, ColorKey key) {
    const std::u16string_view t = n.m_Value;
    if (IsUndefined(t))
        return;
    COLORREF c = 0;
    if (HashColor(t, c)) {
        switch (key) {
        case COLOR_FILL:
            e.Color = e.FillColor = c;
            e.FillOpacity = 1.0;
            break;
        case COLOR_LINE:
            e.Color = e.LineColor = c;
            e.LineOpacity = 1.0;
            break;
        case COLOR_TEXT:
            e.Color = e.TextColor = c;
            e.TextOpacity = 1.0;
            break;
        case COLOR_ANY:
            e.Color = e.LineColor = e.FillColor = c;
            break;
        }
        return;
    }
    if (t.size() > 0 && t[0] == u'#')
        return; // a number sign without six digits is no colour
    Rgba v;
    if (key == COLOR_ANY) {
        if (t.find(u"rgba") != std::u16string_view::npos && RgbaColor(t, v))
            e.Color = e.LineColor = e.FillColor = v.color;
        return;
    }
    if (!RgbaColor(t, v))
        return;
    switch (key) {
    case COLOR_FILL:
        e.Color = e.FillColor = v.color;
        e.FillOpacity = v.alpha;
        break;
    case COLOR_LINE:
        e.LineColor = v.color;
        e.LineOpacity = v.alpha;
        break;
    default:
        e.TextColor = v.color;
        e.TextOpacity = v.alpha;
        break;
    }
}

// ---- Keys ----

// What a key's reader works on.
struct KeyArgs {
    CRedElement& e;
    const XmlNode& n;
    EntityValues& v;
    const R360ReadContext& c;
};

using KeyReader = void (*)(const KeyArgs&);

void ReadFixed(BoundedTextStorage& field, size_t size, const XmlNode& n) {
    CopyFixedText(field, size, std::u16string_view(n.m_Value));
}

void ReadText(CRedElement& e, const XmlNode& n, EntityValues& v) {
    if (!e.SetText(n.m_Value, true))
        v.outOfMemory = true;
}

void ReadFont(CRedElement& e, const XmlNode& n) {
    e.Font.lfHeight = XmlAttrInt(&n, u"height");
    const char16_t* face = n.GetAttrValue(u"facename");
    if (face != nullptr && face[0] != 0)
        CopyFixedText(e.Font.lfFaceName, face);
    if (XmlAttrInt(&n, u"bold") != 0)
        e.Font.lfWeight = 700;
    if (XmlAttrInt(&n, u"italic") != 0)
        e.Font.lfItalic = 1;
}

void ReadHandle(CRedElement& e, const XmlNode& n, const R360ReadContext& c) {
    const auto handle = static_cast<uint32_t>(IntOf(n));
    const bool free =
        handle != 0 && (c.Taken != nullptr ? c.Taken->count(handle) == 0
                                           : IsElementHandleFree(e.Page, handle, &e) != 0);
    if (free) {
        e.Handle = handle;
        ReserveElementHandle(e.Page, handle);
    } else {
        e.Handle = NextElementHandle(e.Page);
    }
}

void ReadTimeStamp(CRedElement& e, const XmlNode& n) {
    const int64_t ms = Int64Of(TextOf(n));
    SYSTEMTIME local;
    // 0 is what writers put for no moment (this one's constant line); a moment the stamps cannot
    // hold is none either: the stamps stay as they were.
    if (ms == 0 || !LocalTimeOf(ms, local))
        return;
    e.TimeStamp = ms / 1000;
    e.Created = local;
    e.SetModified(local);
}

void ReadRotation(CRedElement& e, const XmlNode& n) {
    // Radians, rounded to the nearest whole degree so that a written angle comes back whole.
    const double degrees = std::round(RealOf(n) / kRadiansPerDegree);
    e.Rotation = static_cast<int16_t>(std::fmod(degrees, 360.0));
}

void ReadRect(CRedElement& e, const XmlNode& n, const EntityValues& v) {
    const double x = AttrReal(n, u"x"), y = AttrReal(n, u"y");
    const double w = AttrReal(n, u"w"), h = AttrReal(n, u"h");
    if ((v.type == 4 && v.subtype == 1) || (v.type == 6 && v.subtype == 6)) {
        e.Box[0] = {x, y, 0.0};
        e.Box[1] = {w, h, 0.0};
    } else if (v.type == 6 || v.type == 7) {
        e.Box[0] = {w, h, 0.0};
        e.Box[1] = {x, y, 0.0};
    } else {
        e.Box[0] = {x, y, 0.0};
        e.Box[1] = {x + w, y + h, 0.0};
    }
}

// The points of the element children of a node.
bool AppendPoints(const XmlNode& n, std::vector<Point3D>& points, uint32_t& count) {
    count = 0;
    const int32_t children = n.GetChildCount();
    try {
        for (int32_t i = 0; i < children; ++i) {
            const XmlNode* p = n.GetChildAt(i);
            if (p == nullptr || p->m_Type != XML_NODE_ELEMENT)
                continue;
            points.push_back({AttrReal(*p, u"x"), AttrReal(*p, u"y"), AttrReal(*p, u"z")});
            ++count;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One stroke of a path drawn stroke by stroke; strokes are as many as the document holds.
void ReadLine(CRedElement& e, const XmlNode& n, EntityValues& v) {
    uint32_t count = 0;
    if (!AppendPoints(n, v.points, count)) {
        v.outOfMemory = true;
        return;
    }
    try {
        v.strokes.push_back(count);
    } catch (const std::bad_alloc&) {
        v.outOfMemory = true;
        return;
    }
    v.pointsRead = true;
    e.Flags |= ELEMENT_FLAG_SEPARATE_STROKES;
}

void ReadPoints(CRedElement& e, const XmlNode& n, EntityValues& v) {
    std::vector<Point3D> points;
    uint32_t count = 0;
    if (!AppendPoints(n, points, count)) {
        v.outOfMemory = true;
        return;
    }
    if (count == 0)
        return;
    // The list replaces every stroke read before it.
    v.points = std::move(points);
    v.strokes.clear();
    v.pointsRead = true;
    e.Flags &= ~uint32_t(ELEMENT_FLAG_SEPARATE_STROKES);
}

// The character data of an Image: its sections, or its own text when it has none.
std::u16string ImageText(const XmlNode& n) {
    std::u16string text;
    const int32_t children = n.GetChildCount();
    for (int32_t i = 0; i < children; ++i) {
        const XmlNode* c = n.GetChildAt(i);
        if (c != nullptr && c->m_Type == XML_NODE_CDATA)
            text += std::u16string_view(c->m_Value);
    }
    if (text.empty())
        text = std::u16string_view(n.m_Value);
    return text;
}

void ReadImage(CRedElement& e, const XmlNode& n, EntityValues& v) {
    std::vector<uint8_t> png, dib;
    try {
        if (!DecodeR360ImageText(ImageText(n), &png) || !R360PngToDib(png, &dib)) {
            v.pictureDropped = true;
            return;
        }
    } catch (const std::bad_alloc&) {
        v.outOfMemory = true;
        return;
    }
    if (dib.size() > UINT32_MAX || !e.SetData(dib.data(), static_cast<uint32_t>(dib.size())))
        v.outOfMemory = true;
}

// "%Y-%m-%dT%H:%M:%S" as far as the text goes; fields it does not give stay as the broken-down
// time starts them (the year 1900, January, day 0, midnight).
SYSTEMTIME ReplyTime(std::u16string_view t) {
    int fields[6] = {0, 0, 0, 0, 0, 0};
    static constexpr char16_t kAfter[6] = {u'-', u'-', u'T', u':', u':', 0};
    size_t at = 0;
    for (int f = 0; f < 6; ++f) {
        size_t digits = 0;
        int value = 0;
        while (at < t.size() && t[at] >= u'0' && t[at] <= u'9' && digits < 9) {
            value = value * 10 + (t[at] - u'0');
            ++at;
            ++digits;
        }
        if (digits == 0)
            break;
        fields[f] = value;
        if (kAfter[f] == 0 || at >= t.size() || t[at] != kAfter[f])
            break;
        ++at;
    }
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(std::clamp(fields[0] == 0 ? 1900 : fields[0], 0, 65535));
    st.wMonth = static_cast<WORD>(std::clamp(fields[1] == 0 ? 1 : fields[1], 0, 65535));
    st.wDay = static_cast<WORD>(std::min(fields[2], 65535));
    st.wHour = static_cast<WORD>(std::min(fields[3], 65535));
    st.wMinute = static_cast<WORD>(std::min(fields[4], 65535));
    st.wSecond = static_cast<WORD>(std::min(fields[5], 65535));
    return st;
}

void ReadComments(CRedElement& e, const XmlNode& n, EntityValues& v) {
    std::vector<ElementReply> replies;
    const int32_t children = n.GetChildCount();
    try {
        for (int32_t i = 0; i < children; ++i) {
            const XmlNode* c = n.GetChildAt(i);
            if (c == nullptr || c->m_Type != XML_NODE_ELEMENT)
                continue;
            ElementReply r;
            const char16_t* signature = c->GetAttrValue(u"Signature");
            CopyFixedText(r.Signature, signature != nullptr ? signature : u"");
            CopyFixedText(r.Reply, std::u16string_view(c->m_Value));
            const char16_t* time = c->GetAttrValue(u"Time");
            const char16_t* stamp = c->GetAttrValue(u"Timestamp");
            if (time != nullptr && time[0] != 0)
                r.Time = ReplyTime(time);
            else if (stamp != nullptr && stamp[0] != 0)
                LocalTimeOf(Int64Of(stamp), r.Time);
            replies.push_back(r);
        }
    } catch (const std::bad_alloc&) {
        v.outOfMemory = true;
        return;
    }
    if (replies.empty())
        return;
    e.SetReplies(std::move(replies));
    e.Flags2 |= ELEMENT_FLAG2_REPLIES;
}

void ReadMainImageScaling(const XmlNode& n, EntityValues& v) {
    if (v.pdfjs) {
        v.M = 72.0 / (600.0 / v.S);
        return;
    }
    v.M = v.fixedDoc ? 1.0 : Divisor(RealOf(n));
    if (v.imageRule) {
        v.K = v.M;
        v.M = 1.0;
    }
}

struct KeyEntry {
    const char16_t* key;
    KeyReader read;
};

const KeyEntry kKeys[] = {
    {u"Type", [](const KeyArgs& k) { k.v.type = IntOf(k.n); }},
    {u"SubType", [](const KeyArgs& k) { k.v.subtype = IntOf(k.n); }},
    {u"Alternative",
     [](const KeyArgs& k) {
         int32_t a = IntOf(k.n);
         if (a > 2) {
             k.e.HatchStyle = static_cast<uint32_t>(a - 3);
             a = 4;
         }
         k.e.Alternative = Short(a);
     }},
    {u"Font", [](const KeyArgs& k) { ReadFont(k.e, k.n); }},
    {u"Consolidated",
     [](const KeyArgs& k) { k.e.EditExtra().Consolidated = IntOf(k.n) != 0 ? 1 : 0; }},
    {u"Layer", [](const KeyArgs& k) { k.e.Layer = Short(IntOf(k.n)); }},
    {u"Linewidth", [](const KeyArgs& k) { k.e.Width = RealOf(k.n); }},
    {u"Layout", [](const KeyArgs& k) { ReadFixed(k.e.Layout, CRedElement::kViewSize, k.n); }},
    {u"View",
     [](const KeyArgs& k) {
         CopyFixedText(k.e.View, CRedElement::kViewSize,
                       FormatW(u"Page %d", static_cast<int32_t>(std::min<int64_t>(
                                               int64_t(IntOf(k.n)) + 1, INT32_MAX))));
     }},
    {u"ViewName", [](const KeyArgs& k) { ReadFixed(k.e.View, CRedElement::kViewSize, k.n); }},
    {u"Rotation", [](const KeyArgs& k) { ReadRotation(k.e, k.n); }},
    {u"PageRotation", [](const KeyArgs& k) { k.e.EditExtra().PageRotation = RealOf(k.n); }},
    {u"Text",
     [](const KeyArgs& k) {
         if (k.v.type != 0 && k.v.type != 7 && k.v.type != 8)
             ReadText(k.e, k.n, k.v);
     }},
    {u"DimText",
     [](const KeyArgs& k) {
         if (k.v.type == 7 || k.v.type == 8 || (k.v.type == 1 && k.v.subtype == 3))
             ReadText(k.e, k.n, k.v);
     }},
    {u"FontHeight", [](const KeyArgs& k) { k.e.Font.lfHeight = IntOf(k.n); }},
    {u"FontName",
     [](const KeyArgs& k) {
         CopyFixedText(k.e.Font.lfFaceName, std::u16string_view(k.n.m_Value));
     }},
    {u"Handle", [](const KeyArgs& k) { ReadHandle(k.e, k.n, k.c); }},
    {u"TimeStamp", [](const KeyArgs& k) { ReadTimeStamp(k.e, k.n); }},
    {u"FillColor", [](const KeyArgs& k) { ReadColor(k.e, k.n, COLOR_FILL); }},
    {u"LineColor", [](const KeyArgs& k) { ReadColor(k.e, k.n, COLOR_LINE); }},
    {u"TextColor", [](const KeyArgs& k) { ReadColor(k.e, k.n, COLOR_TEXT); }},
    {u"Color", [](const KeyArgs& k) { ReadColor(k.e, k.n, COLOR_ANY); }},
    {u"LineStyleScale", [](const KeyArgs& k) { k.e.EditExtra().LineStyleScale = RealOf(k.n); }},
    {u"ArrowSize", [](const KeyArgs& k) { k.e.EditExtra().ArrowSize = RealOf(k.n); }},
    {u"LineStyle", [](const KeyArgs& k) { k.e.LineStyle = static_cast<uint32_t>(IntOf(k.n)); }},
    {u"HatchStyle", [](const KeyArgs& k) { k.e.HatchStyle = static_cast<uint32_t>(IntOf(k.n)); }},
    {u"TextBackColor",
     [](const KeyArgs& k) { k.e.TextBackColor = static_cast<COLORREF>(IntOf(k.n)); }},
    {u"ElementHeight", [](const KeyArgs& k) { k.e.SetElementHeight(RealOf(k.n)); }},
    {u"ElementWidth", [](const KeyArgs& k) { k.e.SetElementWidth(RealOf(k.n)); }},
    {u"Hyperlink",
     [](const KeyArgs& k) {
         ReadFixed(k.e.EditExtra().Hyperlink, CRedElement::kHyperlinkSize, k.n);
     }},
    {u"StampText",
     [](const KeyArgs& k) {
         ReadFixed(k.e.EditExtra().StampText, CRedElement::kStampTextSize, k.n);
     }},
    {u"SymbolLink",
     [](const KeyArgs& k) {
         ReadFixed(k.e.EditExtra().SymbolLink, CRedElement::kSymbolTextSize, k.n);
     }},
    {u"LeaderLineOffset", [](const KeyArgs& k) { k.e.EditExtra().LeaderLineOffset = RealOf(k.n); }},
    {u"Scaling",
     [](const KeyArgs& k) { k.v.S = k.v.pdfjs || k.v.fixedDoc ? 1.0 : Divisor(RealOf(k.n)); }},
    {u"Signature",
     [](const KeyArgs& k) { ReadFixed(k.e.EditExtra().Signature, CRedElement::kNameSize, k.n); }},
    {u"LabelOffsetX", [](const KeyArgs& k) { k.v.LX = RealOf(k.n); }},
    {u"LabelOffsetY", [](const KeyArgs& k) { k.v.LY = RealOf(k.n); }},
    {u"Xoffset", [](const KeyArgs& k) { k.v.X0 = k.v.pdfjs || k.v.fixedDoc ? 0.0 : RealOf(k.n); }},
    {u"Yoffset", [](const KeyArgs& k) { k.v.Y0 = k.v.pdfjs || k.v.fixedDoc ? 0.0 : RealOf(k.n); }},
    {u"MainImageScaling", [](const KeyArgs& k) { ReadMainImageScaling(k.n, k.v); }},
    {u"MainImageOffsetX", [](const KeyArgs& k) { k.v.OX = RealOf(k.n); }},
    {u"MainImageOffsetY", [](const KeyArgs& k) { k.v.OY = RealOf(k.n); }},
    {u"Rect", [](const KeyArgs& k) { ReadRect(k.e, k.n, k.v); }},
    {u"Line", [](const KeyArgs& k) { ReadLine(k.e, k.n, k.v); }},
    {u"Points", [](const KeyArgs& k) { ReadPoints(k.e, k.n, k.v); }},
    {u"Image", [](const KeyArgs& k) { ReadImage(k.e, k.n, k.v); }},
    {u"UniqueID",
     [](const KeyArgs& k) {
         const std::u16string_view t = k.n.m_Value;
         if (!t.empty() && t != u"0") {
             CopyFixedText(k.e.EditExtra().EntityName, CRedElement::kNameSize, t);
             k.e.Flags |= ELEMENT_FLAG_ENTITY_NAME;
         }
     }},
    {u"innerRadius", [](const KeyArgs& k) { k.e.EditExtra().InnerRadius = RealOf(k.n); }},
    {u"outerRadius", [](const KeyArgs& k) { k.e.EditExtra().OuterRadius = RealOf(k.n); }},
    {u"Comments", [](const KeyArgs& k) { ReadComments(k.e, k.n, k.v); }},
    {u"SvgContent",
     [](const KeyArgs& k) {
         try {
             k.e.EditAttached().SvgContent.emplace(std::u16string_view(k.n.m_Value));
         } catch (const std::bad_alloc&) {
             k.v.outOfMemory = true;
         }
     }},
};

KeyReader FindKey(std::u16string_view name) {
    for (const KeyEntry& entry : kKeys) {
        if (KeyEquals(name, entry.key))
            return entry.read;
    }
    return nullptr;
}

// ---- After the keys ----

void FontRule(CRedElement& e, const EntityValues& v, double k) {
    double h = e.Font.lfHeight;
    if (!v.imageRule)
        h = h / v.S / v.M * 1.5 * k;
    else if (v.K >= 1.0)
        h = h * 1.5 * k;
    else
        h = h / Divisor(v.K) * 1.5 * k;
    e.Font.lfHeight = Whole(h);
}

int16_t Shift(int16_t a) {
    return a >= 0 && a <= 3 ? static_cast<int16_t>(a + 1) : a;
}
int16_t ShiftFrom1(int16_t a) {
    return a >= 1 && a <= 3 ? static_cast<int16_t>(a + 1) : a;
}

void SetKind(CRedElement& e, int16_t type, int16_t subType) {
    e.Type = type;
    e.SubType = subType;
}

void MapKind(CRedElement& e, const EntityValues& v) {
    const int16_t a = e.Alternative;
    const int32_t sub = v.subtype;
    switch (v.type) {
    case 0:
        if (sub == 0) {
            SetKind(e, ELEMENT_POLYLINE, POLYLINE_DRAGGED);
            e.Alternative = 0;
        } else if (sub == 1) {
            SetKind(e, ELEMENT_FREEHAND, 0);
            e.Alternative = 0;
            e.Width *= 10.0;
        }
        break;
    case 1:
        e.Type = ELEMENT_POLYLINE;
        if (sub == 1) {
            e.SubType = POLYLINE_CLICKED;
            e.Alternative = 0;
        } else if (sub == 3) {
            e.SubType = POLYLINE_LENGTH;
            e.Alternative = 0;
            FontRule(e, v, 1.0);
            e.Font.lfWeight = 300;
        } else if (sub == 7) {
            e.SubType = 7;
            e.Alternative = 1;
        } else {
            e.SubType = POLYLINE_CLICKED;
            e.Alternative = Shift(a);
        }
        break;
    case 3:
        e.Type = ELEMENT_SHAPE;
        if (sub == 3) {
            e.SubType = SHAPE_RECTANGLE;
            e.Alternative = POLYLINE_FILL_SOLID;
            e.Color = e.LineColor = e.FillColor;
            e.Marker = 1;
            e.LineOpacity = e.FillOpacity;
            e.Width = 0.0;
        } else {
            if (sub == 0 || sub == 1)
                e.SubType = static_cast<int16_t>(sub);
            e.Alternative = ShiftFrom1(a);
        }
        break;
    case 4:
        e.Type = ELEMENT_SHAPE;
        if (sub == 0 || sub == 1)
            e.SubType = SHAPE_ELLIPSE;
        e.Alternative = Shift(a);
        break;
    case 5:
        SetKind(e, ELEMENT_SHAPE, SHAPE_CLOUD);
        e.Alternative = ShiftFrom1(a);
        break;
    case 6:
        SetKind(e, ELEMENT_LINE, LINE_ARROW);
        e.Alternative = (sub >= 0 && sub <= 3) || sub == 9 ? static_cast<int16_t>(sub) : 0;
        break;
    case 7:
        SetKind(e, ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
        e.Alternative = sub == 0 ? 0 : sub == 1 ? 2 : a;
        e.Flags |= ELEMENT_FLAG_LABEL_LAYOUT2;
        e.Flags &= ~uint32_t(ELEMENT_FLAG_NO_LABEL_BOX);
        FontRule(e, v, 0.9);
        e.Font.lfWeight = 300;
        e.Color = e.TextColor;
        break;
    case 8:
        SetKind(e, ELEMENT_POLYLINE, POLYLINE_AREA);
        e.Alternative = Shift(a);
        e.Flags &= ~uint32_t(ELEMENT_FLAG_NO_LABEL_BOX | ELEMENT_FLAG_LABEL_LAYOUT2);
        FontRule(e, v, 1.0);
        e.Font.lfWeight = 300;
        e.Color = e.TextColor;
        break;
    case 9:
        SetKind(e, ELEMENT_TEXT, TEXT_BOX);
        e.Alternative = 0;
        FontRule(e, v, 0.92);
        e.Color = e.TextColor;
        break;
    case 10:
        SetKind(e, ELEMENT_TEXT, TEXT_NOTE);
        break;
    case 11:
        SetKind(e, ELEMENT_PICTURE, PICTURE_DIB);
        if (sub == 4 || sub == 5)
            e.Flags2 |= ELEMENT_FLAG2_IMAGE_4_5;
        break;
    case 13:
        e.Type = ELEMENT_RING;
        e.SubType = Short(sub);
        break;
    default:
        break;
    }
}

void Place(Point3D& p, const EntityValues& v, double ox, double oy) {
    p.x = (p.x - v.X0) / v.S / v.M + ox;
    p.y = (p.y - v.Y0) / v.S / v.M - oy;
}

void Scale(CRedElement& e, EntityValues& v) {
    const bool old = !v.imageRule;
    const double sm = v.S * v.M;
    if (old && v.type == 13) {
        e.EditExtra().InnerRadius /= sm;
        e.EditExtra().OuterRadius /= sm;
    }
    if (e.Type == ELEMENT_LINE)
        e.FillOpacity = e.LineOpacity = 1.0;
    if (e.FillOpacity < 1.0 || e.LineOpacity < 1.0)
        e.Marker = 1;
    if (old) {
        for (Point3D& p : v.points)
            Place(p, v, v.OX, v.OY);
    }
    if (v.pdfjs)
        v.OX = v.OY = 0.0;
    if (old) {
        Place(e.Box[0], v, v.OX, v.OY);
        Place(e.Box[1], v, v.OX, v.OY);
        e.Width /= sm;
        e.EditExtra().LeaderLineOffset /= sm;
    }
    e.SetDimensionOffset(e.Extra().LeaderLineOffset);
    if (old) {
        e.EditExtra().ArrowSize /= sm;
        v.LX /= sm;
        v.LY /= sm;
    }
    e.SetAreaTextOffset({v.LX, v.LY, 0.0});
    if (e.Type == ELEMENT_SHAPE && e.SubType == SHAPE_ELLIPSE && v.subtype == 1) {
        const Point3D c = e.Box[0];
        const double r = std::hypot(e.Box[1].x - c.x, e.Box[1].y - c.y);
        e.Box[0] = {c.x - r, c.y - r, 0.0};
        e.Box[1] = {c.x + r, c.y + r, 0.0};
    }
    if (e.Type == ELEMENT_LINE)
        e.FillColor = e.LineColor;
}

void SetDefaults(CRedElement& e) {
    e.Flags = ELEMENT_FLAG_COLORS | ELEMENT_FLAG_OPACITY;
    e.Flags2 = ELEMENT_FLAG2_360_MODE;
    e.On = 1;
    if (e.Owner == nullptr)
        return;
    e.Font = e.Owner->m_LogFont;
    if (e.Owner->m_ScreenRelative && e.Page != nullptr)
        e.Font.lfHeight = Whole(e.Page->LengthToFile(e.Font.lfHeight));
}

} // namespace

HRESULT CR360Reader::ReadEntity(CRedElement& e, const XmlNode& entity) const {
    EntityValues v;
    v.pdfjs = m_Context.FormatCode == R360_FORMAT_PDFJS;
    v.imageRule =
        m_Context.FormatCode == R360_FORMAT_IMAGE && m_Context.Version >= kR360ImageRuleVersion;
    v.fixedDoc = m_Context.DocType == kR360FixedDocType;
    SetDefaults(e);
    const int32_t count = entity.GetChildCount();
    for (int32_t i = 0; i < count && !v.outOfMemory; ++i) {
        const XmlNode* child = entity.GetChildAt(i);
        if (child == nullptr || child->m_Type != XML_NODE_ELEMENT)
            continue;
        if (const KeyReader read = FindKey(child->m_Name))
            read(KeyArgs{e, *child, v, m_Context});
    }
    if (v.outOfMemory)
        return E_OUTOFMEMORY;

    MapKind(e, v);
    const HeapOptional<std::u16string>& svg = e.Attached().SvgContent;
    if (v.type == 11 && svg && !svg->empty()) {
        std::vector<uint8_t> dib;
        if (R360SvgToDib(*svg, &dib) && dib.size() <= UINT32_MAX &&
            !e.SetData(dib.data(), static_cast<uint32_t>(dib.size())))
            return E_OUTOFMEMORY;
    }
    if (v.type == 12 && MakeR360Stamp(e) == E_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    Scale(e, v);
    if (v.pointsRead) {
        if (!e.SetPoints(v.points) || !e.SetStrokes(v.strokes))
            return E_OUTOFMEMORY;
        e.EditExtra().StrokePointTotal = v.strokes.empty() ? 0 : e.PointCount;
    }
    return v.pictureDropped ? S_FALSE : S_OK;
}
