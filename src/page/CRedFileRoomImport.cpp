// Room description import: the room outlines of an 8-bit text file beside the drawing become
// polygons of a new author, and a copy of the file gets the handle of every outline's element.
#include "page/CRedFile.h"

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedUser.h"
#include "platform/sys/Files.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxCopyName = 263;
constexpr COLORREF kStartColor = 0x0000FF;
constexpr int16_t kStartAlternative = POLYLINE_FILL_CLOSED;

// The room kinds by the first three characters of a "Type" value.
struct RoomKind {
    std::string_view Prefix;
    COLORREF Color;
    std::optional<int16_t> Alternative;
};
constexpr RoomKind kRoomKinds[] = {
    {"Rum", 0x00FF00, POLYLINE_FILL_HATCH},
    {"Byg", 0x00FF00, POLYLINE_FILL_HATCH},
    {"Hyr", 0xFF0000, std::nullopt},
};

// Lines of a section that neither carry a point nor end it.
constexpr std::string_view kIgnoredLines[] = {"m_Attr", "m_Ben", "Pos"};

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// The next line of the text from pos, without its CR and LF bytes; false at the end of the text.
// A final line feed ends the last line: no empty line follows it.
bool ReadTextLine(std::string_view text, size_t& pos, std::string& line) {
    if (pos >= text.size())
        return false;
    const size_t end = std::min(text.find('\n', pos), text.size());
    line.clear();
    for (size_t i = pos; i < end; ++i)
        if (text[i] != '\r')
            line += text[i];
    pos = end + 1;
    return true;
}

// A whole number at the start of text, as the C library reads it (0 when there is none), and
// the rest of the text after it.
long long ReadWhole(std::string_view& text) {
    const std::string copy(text.substr(0, 32));
    char* end = nullptr;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    text.remove_prefix(static_cast<size_t>(end - copy.c_str()));
    return value;
}

struct PolyLine {
    long long Outline = 0;
    long long X = 0;
    long long Y = 0;
};

// "Poly_<outline>=<x>;<y>".
PolyLine ParsePoly(std::string_view line) {
    PolyLine p;
    line.remove_prefix(4);
    if (!line.empty() && line.front() == '_')
        line.remove_prefix(1);
    p.Outline = ReadWhole(line);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return p;
    line.remove_prefix(eq + 1);
    p.X = ReadWhole(line);
    const size_t semi = line.find(';');
    if (semi == std::string_view::npos)
        return p;
    line.remove_prefix(semi + 1);
    p.Y = ReadWhole(line);
    return p;
}

// The value of a "Type" line: after "=", up to ";".
std::string_view TypeValue(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    line.remove_prefix(eq + 1);
    return line.substr(0, line.find(';'));
}

int WholeBound(double value) {
    if (!(value > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(value < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The import of one file: the copy, the current colour and fill, the outline being read.
class RoomImport {
public:
    RoomImport(CRedFile& page, CRedUser* user, FILE* copy)
        : m_Page(page), m_User(user), m_Copy(copy) {}

    void Run(std::string_view text) {
        size_t pos = 0;
        std::string line;
        while (ReadTextLine(text, pos, line)) {
            Copy(line);
            if (StartsWith(line, "[<R"))
                ReadSection(text, pos);
        }
    }

private:
    void Copy(std::string_view line) {
        if (m_Copy == nullptr)
            return;
        std::fwrite(line.data(), 1, line.size(), m_Copy);
        std::fwrite("\r\n", 1, 2, m_Copy);
    }

    void ReadSection(std::string_view text, size_t& pos) {
        // Outline numbers count within their section.
        m_Outline.reset();
        std::string line;
        while (ReadTextLine(text, pos, line)) {
            if (StartsWith(line, "Poly")) {
                TakePoint(ParsePoly(line));
                Copy(line);
                continue;
            }
            if (StartsWith(line, "Type")) {
                TakeKind(TypeValue(line));
                Copy(line);
                continue;
            }
            if (std::any_of(std::begin(kIgnoredLines), std::end(kIgnoredLines),
                            [&](std::string_view p) { return StartsWith(line, p); })) {
                Copy(line);
                continue;
            }
            // Any other line ends the section, after the outline it closes.
            FinishSection();
            if (!line.empty())
                Copy(line);
            return;
        }
        FinishSection();
    }

    void TakeKind(std::string_view value) {
        for (const RoomKind& kind : kRoomKinds) {
            if (value.substr(0, 3) != kind.Prefix)
                continue;
            m_Color = kind.Color;
            if (kind.Alternative)
                m_Alternative = *kind.Alternative;
        }
    }

    void TakePoint(const PolyLine& poly) {
        if (!m_Outline || *m_Outline != poly.Outline) {
            Finish();
            m_Outline = poly.Outline;
            StartOutline();
        }
        if (m_Element == nullptr)
            return; // no element could be made for this outline: its points are dropped
        const Point3D p = Convert(poly);
        m_Points.push_back(p);
        m_Low[0] = std::min(m_Low[0], WholeBound(p.x));
        m_Low[1] = std::min(m_Low[1], WholeBound(p.y));
        m_High[0] = std::max(m_High[0], WholeBound(p.x));
        m_High[1] = std::max(m_High[1], WholeBound(p.y));
    }

    Point3D Convert(const PolyLine& poly) const {
        const double x = double(poly.X) / 10000.0;
        const double y = double(poly.Y) / 10000.0;
        if (m_Page.m_LpiX != 0)
            return Point3D{x / 25.4 * m_Page.m_LpiX, y / 25.4 * m_Page.m_LpiX, 0.0};
        const double size = std::max(m_Page.m_MediaMaxX - m_Page.m_MediaMinX,
                                     m_Page.m_MediaMaxY - m_Page.m_MediaMinY);
        return Point3D{x / 1000.0 * size + m_Page.m_MediaMinX,
                       y / 1000.0 * size - m_Page.m_MediaMinY, 0.0};
    }

    void StartOutline() {
        CRedElement* e = nullptr;
        if (m_User == nullptr || !m_User->NewElement(&e) || e == nullptr)
            return;
        m_Element = e;
        e->Type = ELEMENT_POLYLINE;
        e->SubType = POLYLINE_CLICKED;
        SetLook(*e);
        e->Marker = 0;
        m_Points.clear();
        m_Low[0] = m_Low[1] = std::numeric_limits<int>::max();
        m_High[0] = m_High[1] = std::numeric_limits<int>::min();
    }

    void SetLook(CRedElement& e) const {
        e.Alternative = m_Alternative;
        e.Color = e.LineColor = e.FillColor = e.TextColor = m_Color;
    }

    void FinishSection() {
        if (m_Element != nullptr)
            SetLook(*m_Element);
        Finish();
    }

    // The handle line goes to the copy right after the outline's last point.
    void Finish() {
        CRedElement* e = m_Element;
        m_Element = nullptr;
        if (e == nullptr)
            return;
        if (m_Copy != nullptr)
            std::fprintf(m_Copy, "m_Handle=%d\r\n\r\n", static_cast<int>(e->Handle));
        e->SetPoints(m_Points);
        const double minX = m_Page.m_MediaMinX;
        const double minY = m_Page.m_MediaMinY;
        e->Box[0] = Point3D{double(m_Low[0]), double(m_Low[1]), 0.0};
        e->Box[1] = Point3D{double(m_High[0]), double(m_High[1]), 0.0};
        e->Extents[0] = Point3D{m_Low[0] + minX, m_Low[1] - minY, 0.0};
        e->Extents[1] = Point3D{m_High[0] + minX, m_High[1] - minY, 0.0};
    }

    CRedFile& m_Page;
    CRedUser* m_User;
    FILE* m_Copy;
    COLORREF m_Color = kStartColor;
    int16_t m_Alternative = kStartAlternative;
    std::optional<long long> m_Outline;
    CRedElement* m_Element = nullptr;
    std::vector<Point3D> m_Points;
    int m_Low[2] = {};
    int m_High[2] = {};
};

// The whole stream, up to its first NUL byte; false when it cannot be had.
bool ReadWholeText(CRedIO* stream, std::string& text) {
    stream->m_Position = 0;
    stream->Seek(0, 2);
    const DWORD size = stream->m_Position;
    stream->Seek(0, 0);
    std::vector<char> bytes;
    if (!ReadVector(stream, size, bytes))
        return false;
    try {
        text.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

int CRedFile::ImportRoomIni(LPCWSTR fileName, CRedIO* stream) {
    if (stream == nullptr)
        return 0;
    std::string text;
    if (!ReadWholeText(stream, text))
        return 0;
    CRedUser* user = nullptr;
    std::unique_ptr<FILE, FileCloser> copy;
    if (AddUser(m_pOwner != nullptr ? m_pOwner->m_Signature : EngineState::kUnknownSignature)) {
        user = GetCurrentUser();
        const std::u16string copyName =
            std::u16string(fileName != nullptr ? fileName : u"") + u".new";
        // Without its copy the import still takes the rooms.
        if (fileName != nullptr && copyName.size() <= kMaxCopyName)
            copy.reset(_wfopen(copyName.c_str(), u"wb"));
        user->m_OwnFile = 1;
        CopyFixedText(user->m_SourcePath, m_MarkupPath);
        m_ChosenSet = m_CurrentUser;
        RoomImport(*this, user, copy.get()).Run(text);
        user->m_pUndoNew = nullptr;
    }
    RedlinesChanged = 1;
    return 1;
}
