// The element drawer's frame: whether the element is drawn at all (view, deleted and hidden
// marks, layout and page, layer and author), the values every type's branch draws with, the
// host entity of an export, and the dispatch on the element's type.
#include "element/CRedElement.h"

#include "element/CRedDateTime.h"
#include "element/ElementPage.h"
#include "platform/atl/CComVariant.h"
#include "platform/atl/FormatW.h"
#include "platform/gdi/Gdi.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/ElementCulling.h"
#include "shared/EngineState.h"
#include "vellmark/VBlock.h"

#include <cstdint>
#include <string_view>

namespace {

// The drawing of one type, after the frame has prepared the state. Returns what Draw returns.
using DrawBranch = int (CRedElement::*)(HDC hdc, int mode, ElementDrawState& state);

struct TypeBranch {
    int16_t type;
    DrawBranch branch; // null: elements of the type are not shown yet
};

// The types the drawer knows. Every type missing here (0, 8, 9, 11, 14 to 99, rings, values
// below 0 and above 100) is never drawn. A type's drawing is a member of CRedElement with the
// DrawBranch signature, named in its entry here.
constexpr TypeBranch kTypeBranches[] = {
    // clang-format off
    {ELEMENT_FREEHAND, &CRedElement::DrawFreehand},
    {ELEMENT_POLYLINE, &CRedElement::DrawPolyline},
    {ELEMENT_SHAPE, &CRedElement::DrawShapeBranch},
    {ELEMENT_LINE, &CRedElement::DrawLineElement},
    {ELEMENT_TEXT, &CRedElement::DrawTextBranch},
    {ELEMENT_NOTE, &CRedElement::DrawNoteBranch},
    {ELEMENT_PICTURE, &CRedElement::DrawPictureBranch},
    {ELEMENT_SELECTION_FRAME, &CRedElement::DrawSelectionFrameBranch},
    {ELEMENT_MARKER, &CRedElement::DrawMarkBranch},
    {ELEMENT_CHECKMARK, &CRedElement::DrawMarkBranch},
    {ELEMENT_FRAME, &CRedElement::DrawOldFrameBranch},
    // clang-format on
};

DrawBranch FindBranch(int16_t type) {
    for (const TypeBranch& entry : kTypeBranches)
        if (entry.type == type)
            return entry.branch;
    return nullptr;
}

bool IsCulled(const CRedElement& e, const ElementPage& page) {
    Point3D viewMin{};
    Point3D viewMax{};
    return page.GetCullView(viewMin, viewMax) && e.Work().ExportMode == 0 &&
           e.Extents[1].x != e.Extents[0].x && IsOutsideView(e.Extents, viewMin, viewMax);
}

bool IsOnPage(const CRedElement& e, const ElementPage& page) {
    return MatchesPage(e.Version, FixedTextView(e.Layout), FixedTextView(e.View),
                       FixedTextView(page.GetLayoutName(), ElementPage::kNameSize),
                       FixedTextView(page.GetPageName(), ElementPage::kNameSize));
}

// A named property of the open entity: the handle's prefix, then the name.
void SendProperty(const CHostBlockWriter& host, const std::u16string& prefix,
                  std::u16string_view name, const VARIANT& value) {
    host.SetEntityProperty(prefix + std::u16string(name), value);
}

void SendDate(const CHostBlockWriter& host, const std::u16string& prefix, std::u16string_view name,
              const SYSTEMTIME& stamp) {
    SendProperty(host, prefix, name, CComVariant(CRedDateTime(stamp).m_dt));
}

// Opens the element's entity in the host block with its named properties, colours and raster
// operation. The property order differs between the two interfaces, as hosts know it.
void OpenExportEntity(CRedElement& e, COLORREF color) {
    const CHostBlockWriter host(e);
    host.BeginEntity(e.Handle);
    e.EditWork().ExportEntityOpen = 1;
    const std::u16string prefix = FormatW(u"%x_", e.Handle);
    const std::u16string user(FixedTextView(e.CreatedBy));
    if (host.TakesDoubles()) {
        SendProperty(host, prefix, u"User", CComVariant(user.c_str()));
        SendDate(host, prefix, u"Created", e.Created);
    } else {
        SendDate(host, prefix, u"Created", e.Created);
        SendProperty(host, prefix, u"User", CComVariant(user.c_str()));
    }
    const std::u16string name(FixedTextView(e.Extra().EntityName));
    if (!name.empty())
        SendProperty(host, prefix, u"Name", CComVariant(name.c_str()));
    if (e.Attached().CustomData.has_value())
        SendProperty(host, prefix, u"Custom", CComVariant(e.Attached().CustomData->c_str()));
    host.SetLineColor(color);
    host.SetFillColor(color);
    host.SetRasterOp(e.Marker != 0 ? kVBlockRopHighlight : kVBlockRopCopy);
    if (e.Extra().Modified.wYear != 0)
        SendDate(host, prefix, u"Modified", e.Extra().Modified);
}

} // namespace

bool FitsScratch(const CRedElement& element) {
    const int64_t rings = element.CutoutCount > 0 ? element.CutoutCount : 0;
    const int64_t needed = int64_t(element.GetPointCount()) + 1 + rings;
    return needed <= int64_t(ScratchPointList::capacity());
}

int CRedElement::Draw(HDC hdc, int mode) {
    ElementPage* page = DrawingPage(*this);
    if (page == nullptr || Owner == nullptr)
        return 0;
    if (IsCulled(*this, *page))
        return 1;
    if (hdc != nullptr)
        DeviceDpi = static_cast<uint32_t>(GetDeviceCaps(hdc, LOGPIXELSX));
    if (IsDeleted != 0 || Hidden != 0)
        return 0;
    if (!IsOnPage(*this, *page))
        return 0;
    if (!IsElementVisible(*this, *Owner, page->IsAuthorEnabled(Parent)))
        return 0;

    ElementDrawState state = PrepareDrawState(*this, *page, *Owner);
    if (Work().ExportMode != 0) {
        OpenExportEntity(*this, state.Color);
        CHostBlockWriter(*this).SetLineWidth(Width == 0.0 ? 1.0 : Width);
    }
    if (Type == ELEMENT_LINE && SubType == LINE_DIMENSION_ALIGNED)
        Flags &= ~uint32_t(ELEMENT_FLAG_HIDE_MEASURE_TEXT);

    const DrawBranch branch = FindBranch(Type);
    if (branch == nullptr || !FitsScratch(*this))
        return 0;
    return (this->*branch)(hdc, mode, state);
}

bool CRedElement::ExportTo(IUnknown* host) {
    ReleaseHostBlock();
    if (!CHostBlockWriter::Attach(host, &EditWork().VBlock, &EditWork().VBlockD))
        return false;
    HDC screen = GetDC(nullptr);
    EditWork().ExportMode = 1;
    EditWork().ExportEntityOpen = 0;
    Draw(screen, DRAW_MODE_NORMAL);
    // Only an entity the drawer opened is closed: an element it does not show sends nothing.
    if (Work().ExportEntityOpen != 0)
        CHostBlockWriter(*this).EndEntity();
    EditWork().ExportEntityOpen = 0;
    EditWork().ExportMode = 0;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return true;
}
