// Opening a page's markup: the page geometry from the host's page container, the markup from the
// page's stream, file list, named file or per-author files, the host's say in FileOpen, and the
// choice of the current author.
#include "page/CRedFile.h"

#include "io/CRedIO.h"
#include "page/CRedUser.h"
#include "page/MarkupFileNames.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/CComVariant.h"
#include "platform/atl/FormatW.h"
#include "shared/BstrView.h"
#include "shared/EngineEvents.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// One property of the container, cleared again when it goes. A property the container does not
// answer leaves the value empty.
class PageProperty {
public:
    PageProperty(IPageContainer* container, const char16_t* name) {
        CComBSTR text(name);
        container->GetProperty(text, 0, &m_Value);
    }
    const VARIANT& Value() const { return m_Value; }

private:
    CComVariant m_Value;
};

bool IsDouble(const VARIANT& v) {
    return v.vt == VT_R8;
}

// A whole number cut toward zero from a double, 0 for a value outside 32 bits or not a number.
INT CutToInt(double value) {
    if (!std::isfinite(value) || value <= double(std::numeric_limits<INT>::min()) - 1.0 ||
        value >= double(std::numeric_limits<INT>::max()) + 1.0)
        return 0;
    return static_cast<INT>(value);
}

// Media box values: a double cut toward zero; anything else is 0.
double MediaValue(IPageContainer* container, const char16_t* name) {
    PageProperty p(container, name);
    return IsDouble(p.Value()) ? static_cast<double>(CutToInt(p.Value().dblVal)) : 0.0;
}

// Directions are 16-bit integers; anything else counts as 0 (no direction given).
INT DirectionValue(IPageContainer* container, const char16_t* name) {
    PageProperty p(container, name);
    return p.Value().vt == VT_I2 ? p.Value().iVal : 0;
}

double DoubleOr(IPageContainer* container, const char16_t* name, double fallback) {
    PageProperty p(container, name);
    return IsDouble(p.Value()) ? p.Value().dblVal : fallback;
}

void ReadPageProperties(CRedFile& page) {
    IPageContainer* c = page.m_pContainer;
    page.m_MediaMinX = MediaValue(c, u"MediaMinX");
    page.m_MediaMaxX = MediaValue(c, u"MediaMaxX");
    page.m_MediaMinY = MediaValue(c, u"MediaMinY");
    page.m_MediaMaxY = MediaValue(c, u"MediaMaxY");
    page.m_MediaMinZ = MediaValue(c, u"MediaMinZ");
    page.m_MediaMaxZ = MediaValue(c, u"MediaMaxZ");

    // The host's x and z axes are mirrored unless it reports them negative; y only when it
    // reports it negative.
    page.m_DirectionY = DirectionValue(c, u"DirectionY");
    page.m_DirectionX = DirectionValue(c, u"DirectionX");
    page.m_DirectionZ = DirectionValue(c, u"DirectionZ");
    if (page.m_DirectionX == 0)
        page.m_DirectionX = 1;
    page.m_DirectionX = -page.m_DirectionX;
    if (page.m_DirectionY == 0)
        page.m_DirectionY = 1;
    if (page.m_DirectionZ == 0)
        page.m_DirectionZ = 1;
    page.m_DirectionZ = -page.m_DirectionZ;

    page.m_ExtentX = page.m_MediaMaxX - page.m_MediaMinX;
    page.m_ExtentY = page.m_MediaMaxY - page.m_MediaMinY;
    page.m_ExtentZ = page.m_MediaMaxZ - page.m_MediaMinZ;

    page.m_OriginalScaling = DoubleOr(c, u"OriginalScaling", 1.0);
    page.m_OriginalTranslationX = DoubleOr(c, u"OriginalTranslationX", 0.0);
    page.m_OriginalTranslationY = DoubleOr(c, u"OriginalTranslationY", 0.0);
    page.m_OriginalTranslationZ = DoubleOr(c, u"OriginalTranslationZ", 0.0);

    {
        PageProperty lpi(c, u"LpiX");
        const VARIANT& v = lpi.Value();
        page.m_LpiX = v.vt == VT_R8 ? CutToInt(v.dblVal) : v.vt == VT_I4 ? v.lVal : 0;
    }

    CopyFixedText(page.m_PageName, ElementPage::kDefaultName);
    PageProperty node(c, u"NodeID");
    const VARIANT& v = node.Value();
    if (v.vt == VT_I4)
        CopyFixedText(page.m_PageName, FormatW(u"%d", static_cast<int>(v.lVal)));
    else if (v.vt == VT_BSTR && v.bstrVal != nullptr)
        CopyFixedText(page.m_PageName, BstrView(v.bstrVal));
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

bool IsAddress(std::u16string_view path) {
    return StartsWithNoCase(path, u"http:") || StartsWithNoCase(path, u"https:");
}

// Keeps the first failure of a series of reads: every open clears the last-error word, so a
// later file would otherwise hide that an earlier one came short.
class FirstError {
public:
    explicit FirstError(EngineState* s) : m_State(s) {}
    void Note() {
        if (m_State != nullptr && m_First == 0)
            m_First = m_State->m_LastError;
    }
    void Restore() {
        if (m_State != nullptr && m_First != 0)
            m_State->m_LastError = m_First;
    }

private:
    EngineState* m_State;
    INT m_First = 0;
};

} // namespace

namespace {

// Reads one opened markup file or stream into the page (one of no bytes holds no markup yet).
void LoadOpened(CRedFile& page, CRedIO& io, const char16_t* path, BOOL xmlFallback) {
    page.LoadMarkupFile(path, &io, xmlFallback);
    io.Close();
}

// Reads one markup file into the page. A local file that does not exist is no error: a new
// drawing has no markup yet.
void ReadMarkupFile(CRedFile& page, const std::u16string& path) {
    CRedIO io(page.m_pOwner);
    if (io.OpenRead(path.c_str()))
        LoadOpened(page, io, path.c_str(), 1);
    else if (!IsAddress(path) && !io.Exists(path.c_str()) && page.m_pOwner != nullptr) {
        page.m_pOwner->m_LastError = 0;
    }
}

// The page made by OpenFileList: each name of the ";"-separated list, as a binary markup file
// or, when it is not one, as native XML markup.
void ReadFileList(CRedFile& page) {
    const std::u16string list = *page.m_pFileList;
    if (list.size() < 2)
        return;
    FirstError errors(page.m_pOwner);
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(u';', start);
        if (end == std::u16string::npos)
            end = list.size();
        const std::u16string name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        int loaded = 0;
        {
            CRedIO io(page.m_pOwner);
            if (io.OpenRead(name.c_str())) {
                loaded = page.LoadMarkupFile(name.c_str(), &io, 0);
                io.Close();
            }
        }
        if (!loaded) {
            if (page.m_pOwner != nullptr)
                page.m_pOwner->m_LastError = 0;
            page.LoadFileXML(name.c_str(), CRedFile::XmlAddAuthors);
        }
        errors.Note();
    }
    errors.Restore();
}

// Every file named like the drawing in the markup folder, each its own author set(s). The drawing
// itself, files whose path begins with the drawing path and folders are passed over.
void ReadPerAuthorFiles(CRedFile& page) {
    if (page.m_pOwner == nullptr)
        return;
    // Per-author files are named after the drawing without its extension, whatever the mode
    // that led here.
    MarkupNaming naming = NamingOf(*page.m_pOwner);
    naming.FileType = 1;
    std::u16string base;
    if (!MarkupBasePath(naming, FixedTextView(page.m_DrawingPath), base) || base.size() >= MAX_PATH)
        return;
    const std::u16string_view drawing = FixedTextView(page.m_DrawingPath);
    FirstError errors(page.m_pOwner);
    CRedIO finder(page.m_pOwner);
    WCHAR found[MAX_PATH] = {};
    CopyFixedText(found, base);
    for (BOOL more = finder.FindFiles(1, found, MAX_PATH); more;
         more = finder.FindFiles(0, found, MAX_PATH)) {
        const std::u16string path(FixedTextView(found));
        if (StartsWithNoCase(path, drawing))
            continue;
        if (finder.m_FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CRedIO io(page.m_pOwner);
        if (io.OpenRead(path.c_str()))
            LoadOpened(page, io, path.c_str(), 1);
        errors.Note();
    }
    errors.Restore();
}

// Asks the host about the markup file; false when it refuses. The name it leaves becomes the
// page's markup file path (refused when it does not fit the field).
bool AskHost(CRedFile& page) {
    EngineState* s = page.m_pOwner;
    if (s == nullptr || s->m_pEvents == nullptr)
        return true;
    std::u16string name(FixedTextView(page.m_MarkupPath));
    BOOL go = 1;
    s->m_pEvents->FileOpen(name, go);
    if (!go)
        return false;
    if (name.size() >= CRedFile::kPathSize) {
        s->m_LastError = CRedIO::kErrOpenRead;
        return false;
    }
    CopyFixedText(page.m_MarkupPath, name);
    return true;
}

} // namespace

int CRedFile::LoadPage(LoadPurpose purpose) {
    if (!m_pContainer)
        return 0;
    ReadPageProperties(*this);
    if (m_Loaded)
        return 1;
    m_Loaded = 1;
    if (m_ExtentZ != 0.0)
        m_HasDepth = 1;

    for (auto& user : m_Users)
        user.reset();
    m_UserCount = 0;
    m_CurrentUser = 0;
    m_ChosenSet = -1;

    EngineState* s = m_pOwner;
    if (m_pStream) {
        CRedIO io(s);
        if (io.OpenStreamRead(m_pStream))
            LoadOpened(*this, io, m_StreamName, 1);
    } else {
        bool roomImport = false;
        std::u16string keptPath;
        std::u16string drawingIni = std::u16string(FixedTextView(m_DrawingPath)) + u".INI";
        if (s != nullptr && IsSharedNaming(s->m_FileType)) {
            if (m_MarkupPath[0] == 0) {
                std::u16string built;
                if (MarkupBasePath(NamingOf(*s), FixedTextView(m_DrawingPath), built) &&
                    built.size() < kPathSize)
                    CopyFixedText(m_MarkupPath, built);
                CRedIO probe(s);
                if (!built.empty() && !probe.Exists(built.c_str()) &&
                    probe.Exists(drawingIni.c_str())) {
                    keptPath = built;
                    ClearFixedText(m_MarkupPath);
                    roomImport = true;
                }
            }
            if (!AskHost(*this))
                return 0;
        }
        if (m_pFileList) {
            ReadFileList(*this);
        } else if (m_MarkupPath[0] != 0) {
            ReadMarkupFile(*this, std::u16string(FixedTextView(m_MarkupPath)));
        } else if (roomImport) {
            // Later saves write the markup file the naming rules gave.
            CopyFixedText(m_MarkupPath, keptPath);
            CRedIO io(s);
            if (purpose == LoadPurpose::Open && io.OpenRead(drawingIni.c_str())) {
                ImportRoomIni(drawingIni.c_str(), &io);
                io.Close();
            }
        } else {
            ReadPerAuthorFiles(*this);
        }
    }

    if (m_ChosenSet >= 0 && m_ChosenSet < m_UserCount)
        m_CurrentUser = m_ChosenSet;
    else
        AddUser(s != nullptr ? s->m_Signature : EngineState::kUnknownSignature);
    UpdateOk2Save();
    return 1;
}
