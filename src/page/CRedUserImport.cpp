// Importing the element records of another binary markup file into this author, and applying
// the engine's current defaults to every element of the author.
#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedFile.h"
#include "page/OlderMarkupFormats.h"
#include "platform/sys/Clock.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "shared/MarkupHeaderInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

// Closes the stream whichever way the import ends.
class OpenedStream {
public:
    explicit OpenedStream(EngineState* owner) : m_Stream(owner) {}
    ~OpenedStream() {
        if (m_Open)
            m_Stream.Close();
    }
    OpenedStream(const OpenedStream&) = delete;
    OpenedStream& operator=(const OpenedStream&) = delete;
    bool Open(LPCWSTR path) { return m_Open = m_Stream.OpenRead(path) != 0; }
    CRedIO* operator->() { return &m_Stream; }
    CRedIO* get() { return &m_Stream; }

private:
    CRedIO m_Stream;
    bool m_Open = false;
};

// The header as read of an importable file: the native header, or an accepted older one whose
// media box is the page's own (its records are in page units already). The comments and links
// files and every other text are not imported.
bool ReadImportHeader(CRedIO* stream, const CRedFile* page, MarkupHeaderInfo& header) {
    uint8_t lead[kMarkupHeaderLeadSize] = {};
    if (!ReadBytes(stream, lead, sizeof lead))
        return false;
    uint16_t version = 0;
    std::memcpy(&version, lead + kMarkupFormatTextSize, sizeof version);
    stream->Seek(0, 0);
    if (version < kMarkupHeader136Version) {
        uint8_t bytes[kLegacyMarkupHeaderSize] = {};
        if (!ReadBytes(stream, bytes, sizeof bytes))
            return false;
        LegacyMarkupHeader legacy;
        ReadLegacyMarkupHeader(bytes, legacy);
        if (ClassifyOlderFile(bytes, legacy.Version) != OlderFileKind::Markup)
            return false;
        TakeLegacyMarkupHeader(legacy, page != nullptr ? page->m_DirectionX : 0,
                               page != nullptr ? page->m_DirectionY : 0, header);
        if (page != nullptr) {
            header.MediaMinX = page->m_MediaMinX;
            header.MediaMinY = page->m_MediaMinY;
            header.MediaMinZ = page->m_MediaMinZ;
            header.MediaMaxX = page->m_MediaMaxX;
            header.MediaMaxY = page->m_MediaMaxY;
            header.MediaMaxZ = page->m_MediaMaxZ;
        }
        return true;
    }
    // A file newer than this reader may lay its records out otherwise: it is not read, as the
    // page's own loader does not read it.
    if (!IsMarkupFormatText(lead) || version > kMarkupFormatVersion)
        return false;
    uint8_t bytes[kMarkupFileHeaderSize] = {};
    if (!ReadBytes(stream, bytes, sizeof bytes))
        return false;
    MarkupFileHeader native;
    ReadMarkupFileHeader(bytes, native);
    TakeMarkupFileHeader(native, header);
    return true;
}

// One axis of the fit: page extent over file extent, or nothing when either extent is empty or
// not a number (a file or page without a media box gives no proportion to keep).
double AxisRatio(double pageMin, double pageMax, double fileMin, double fileMax) {
    const double ratio = (pageMax - pageMin) / (fileMax - fileMin);
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 0.0;
}

// The smaller usable ratio of the two axes; 1 (the records keep their size and only their
// origin moves) when neither axis gives one.
double FitFactor(const CRedFile* page, const MarkupHeaderInfo& header) {
    if (page == nullptr)
        return 1.0;
    const double sx =
        AxisRatio(page->m_MediaMinX, page->m_MediaMaxX, header.MediaMinX, header.MediaMaxX);
    const double sy =
        AxisRatio(page->m_MediaMinY, page->m_MediaMaxY, header.MediaMinY, header.MediaMaxY);
    if (sx > 0.0 && sy > 0.0)
        return std::min(sx, sy);
    if (sx > 0.0 || sy > 0.0)
        return std::max(sx, sy);
    return 1.0;
}

LONG ScaledHeight(LONG height, double s) {
    const double scaled = std::trunc(double(height) * s);
    if (!std::isfinite(scaled))
        return height;
    return static_cast<LONG>(std::clamp(scaled, double(std::numeric_limits<LONG>::min()),
                                        double(std::numeric_limits<LONG>::max())));
}

} // namespace

void CRedUser::ScaleImportedPoint(const MarkupHeaderInfo& header, double scale,
                                  Point3D& point) const {
    const double pageMinX = m_pFile != nullptr ? m_pFile->m_MediaMinX : 0.0;
    const double pageMinY = m_pFile != nullptr ? m_pFile->m_MediaMinY : 0.0;
    point.x = (point.x - header.MediaMinX) * scale + pageMinX;
    point.y = (point.y - header.MediaMinY) * scale + pageMinY;
}

namespace {

// Re-stamps an imported element as the importing author's own new one and fits it to the page.
struct ImportFit {
    const CRedUser& author;
    const MarkupHeaderInfo& header;
    double scale;
    SYSTEMTIME now;

    void Apply(CRedElement& e) const {
        if (const CRedFile* page = author.m_pFile) {
            CopyFixedText(e.Layout, page->GetLayoutName());
            CopyFixedText(e.View, page->GetPageName());
        }
        e.SetModified(SYSTEMTIME{});
        e.SetDeleted(SYSTEMTIME{});
        if (!e.Extra().ModifiedBy.empty())
            ClearFixedText(e.EditExtra().ModifiedBy);
        if (!e.Extra().DeletedBy.empty())
            ClearFixedText(e.EditExtra().DeletedBy);
        e.Created = now;
        CopyFixedText(e.CreatedBy, author.m_Name);
        e.NoStamp = 1;
        e.ModifyPending = 0;
        e.Revision = 1;
        for (Point3D& corner : e.Box)
            author.ScaleImportedPoint(header, scale, corner);
        for (Point3D& point : e.Points)
            author.ScaleImportedPoint(header, scale, point);
        e.Font.lfHeight = ScaledHeight(e.Font.lfHeight, scale);
        e.Width *= scale;
        e.SetDimensionOffset(e.Extra().DimensionOffset * scale);
        const Point3D& offset = e.Extra().AreaTextOffset;
        e.SetAreaTextOffset({offset.x * scale, offset.y * scale, offset.z * scale});
    }
};

} // namespace

int CRedUser::ImportFile(LPCWSTR path) {
    if (path == nullptr || path[0] == 0)
        return 0;
    OpenedStream stream(m_pOwner);
    if (!stream.Open(path))
        return 0;
    MarkupHeaderInfo header;
    if (!ReadImportHeader(stream.get(), m_pFile, header) || header.AuthorCount < 1)
        return 0;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const ImportFit fit{*this, header, FitFactor(m_pFile, header), now};
    // The handles of the file are its own: a caption's Associated follows its parent to the
    // parent's new handle, within the file only.
    std::unordered_map<uint32_t, uint32_t> renamed;
    std::vector<CRedElement*> imported;
    const BOOL creating = m_pOwner != nullptr ? m_pOwner->m_CreatingElement : 0;
    const BOOL selected = m_pOwner != nullptr ? m_pOwner->m_ElementSelected : 0;
    int result = 1;
    for (INT block = 0; block < header.AuthorCount && result != 0; ++block) {
        // Each block is read into an author of no page, so that the file's handles take nothing
        // from the page's count; its elements then move into this author.
        CRedUser scratch(u"", nullptr, m_pOwner);
        if (m_pOwner != nullptr) {
            // Making an author clears the engine's selection state; this one is no author of
            // the page.
            m_pOwner->m_CreatingElement = creating;
            m_pOwner->m_ElementSelected = selected;
        }
        scratch.ReadUserBlock(stream.get(), header, 0.0, 0.0, 0.0, 0.0);
        if (StreamError(stream.get()) != 0)
            result = 0;
        else
            m_TimeStamp = scratch.m_TimeStamp;
        for (auto& element : scratch.m_ppElements) {
            if (element->IsDeleted != 0)
                continue;
            if (m_ElementCount >= kMaxElements) {
                RefuseRecord(stream.get());
                result = 0;
                break;
            }
            CRedElement& e = *element;
            const uint32_t fileHandle = e.Handle;
            e.Parent = this;
            e.Page = m_pFile;
            e.Handle = NextElementHandle(m_pFile);
            e.HasAttached = 0;
            fit.Apply(e);
            if (fileHandle != 0)
                renamed.emplace(fileHandle, e.Handle);
            imported.push_back(&e);
            m_ppElements.push_back(std::move(element));
            ++m_ElementCount;
        }
    }
    for (CRedElement* e : imported) {
        const auto parent = e->Associated != 0 ? renamed.find(e->Associated) : renamed.end();
        e->Associated = parent != renamed.end() ? parent->second : 0;
        if (e->Associated != 0)
            if (CRedElement* p = FindElement(e->Associated))
                p->HasAttached = 1;
    }
    m_Capacity = std::max<INT>(m_Capacity, static_cast<INT>(m_ppElements.capacity()));
    if (!imported.empty())
        m_Current = static_cast<SHORT>(m_ElementCount - 1);
    if (m_pFile != nullptr && !imported.empty())
        m_pFile->RedlinesChanged = 1;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The current defaults

void CRedUser::ApplyNewAuthor() {
    if (m_pOwner != nullptr)
        CopyFixedText(m_Name, m_pOwner->m_Signature);
}

namespace {

void AskRedraw(EngineState* owner) {
    if (owner != nullptr)
        owner->m_MouseRefresh = 1;
}

} // namespace

void CRedUser::ApplyNewColor() {
    if (m_pOwner == nullptr)
        return;
    for (const auto& e : m_ppElements)
        e->Color = m_pOwner->m_Color;
    AskRedraw(m_pOwner);
}

void CRedUser::ApplyNewLayer() {
    if (m_pOwner == nullptr)
        return;
    for (const auto& e : m_ppElements)
        e->Layer = m_pOwner->m_Layer;
    AskRedraw(m_pOwner);
}

void CRedUser::ApplyNewLineSize() {
    if (m_pOwner == nullptr)
        return;
    double w = double(m_pOwner->m_LineSize);
    if (m_pOwner->m_ScreenRelative && m_pFile != nullptr)
        w = m_pFile->LengthToFile(w);
    if (!(w >= 1.0))
        w = 1.0;
    for (const auto& e : m_ppElements)
        e->Width = w;
    AskRedraw(m_pOwner);
}

void CRedUser::ApplyNewTextFont() {
    if (m_pOwner == nullptr)
        return;
    for (const auto& e : m_ppElements)
        if (e->Type == ELEMENT_TEXT)
            e->Font = m_pOwner->m_LogFont;
    AskRedraw(m_pOwner);
}

void CRedUser::ApplyNewOtherFont() {
    if (m_pOwner == nullptr)
        return;
    for (const auto& e : m_ppElements)
        if (e->Type != ELEMENT_TEXT)
            e->Font = m_pOwner->m_LogFont;
    AskRedraw(m_pOwner);
}
