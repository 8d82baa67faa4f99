#include "element/CRedElement.h"

#include "element/ElementRun.h"

#include "element/ElementPage.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/gdi/Emf.h"
#include "platform/sys/Clock.h"
#include "vellmark/VBlock.h"

namespace {

SYSTEMTIME LocalTimeNow() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return now;
}

// The label defaults of the engine that every new element takes.
struct LabelDefault {
    BOOL EngineState::*setting;
    uint32_t flag;
};
constexpr LabelDefault kLabelDefaults[] = {
    {&EngineState::m_DefLabelLayout2, ELEMENT_FLAG_LABEL_LAYOUT2},
    {&EngineState::m_DefNoLabelBox, ELEMENT_FLAG_NO_LABEL_BOX},
    {&EngineState::m_DefIncludePerimeter, ELEMENT_FLAG_INCLUDE_PERIMETER},
    {&EngineState::m_DefIncludeVolume, ELEMENT_FLAG_INCLUDE_VOLUME},
};

uint32_t LabelDefaultFlags(const EngineState& owner) {
    uint32_t flags = 0;
    for (const LabelDefault& d : kLabelDefaults)
        if (owner.*d.setting)
            flags |= d.flag;
    if (owner.m_DefLabelAngle == 1)
        flags |= ELEMENT_FLAG_LABEL_ANGLE1;
    else if (owner.m_DefLabelAngle == 2)
        flags |= ELEMENT_FLAG_LABEL_ANGLE2;
    return flags;
}

// Container changes that report a failed allocation instead of throwing.
template <class T, class A> bool TryAssign(std::vector<T, A>& to, const T* from, size_t count) {
    try {
        to.assign(from, from + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

template <class T, class A> bool TryResize(std::vector<T, A>& to, size_t count) {
    try {
        to.assign(count, T{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

uint64_t TotalPointCount(uint32_t mainCount, const std::vector<uint32_t>& rings) {
    uint64_t total = mainCount;
    for (uint32_t n : rings)
        total += n;
    return total;
}

template <size_t N> void CopyField(BoundedText<N>& to, const BoundedText<N>& from) {
    to = from;
}

// Values compared bit for bit: a -0.0 read from a file is kept as read.
template <class T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool IsZeroTime(const SYSTEMTIME& t) {
    return t.wYear == 0 && t.wMonth == 0 && t.wDayOfWeek == 0 && t.wDay == 0 && t.wHour == 0 &&
           t.wMinute == 0 && t.wSecond == 0 && t.wMilliseconds == 0;
}

} // namespace

CRedElement::CRedElement(CRedUser* parent, EngineState* owner, ElementPage* page)
    : CRedElement(parent, owner, page, ForRecord{}) {
    if (page != nullptr) {
        CopyFixedText(Layout, page->GetLayoutName());
        CopyFixedText(View, page->GetPageName());
    }
    Created = LocalTimeNow();
    if (owner != nullptr)
        CopyFixedText(CreatedBy, owner->m_Signature);
}

CRedElement::CRedElement(CRedUser* parent, EngineState* owner, ElementPage* page, ForRecord record)
    : Points(RunAllocator<Point3D>(record.run)), Text(RunAllocator<char16_t>(record.run)),
      Owner(owner), Page(page), Parent(parent) {
    Version = kElementVersion;
    On = 1;
    if (owner != nullptr) {
        Layer = owner->m_Layer;
        Color = owner->m_Color;
        Rotation = owner->m_Rotation;
        Width = static_cast<double>(owner->m_LineSize);
    }
    if (page != nullptr)
        Handle = NextElementHandle(page);
    if (owner != nullptr && owner->m_Enable360Mode) {
        Flags = ELEMENT_FLAG_COLORS | ELEMENT_FLAG_OPACITY;
        Flags2 = ELEMENT_FLAG2_360_MODE;
    }
    if (owner != nullptr)
        Flags |= LabelDefaultFlags(*owner);
}

std::unique_ptr<CRedElement> CRedElement::MakeForRecord(ElementRun* run, CRedUser* parent,
                                                        EngineState* owner, ElementPage* page) {
    void* slot = run != nullptr ? run->NextSlot() : nullptr;
    if (slot == nullptr)
        return std::make_unique<CRedElement>(parent, owner, page, ForRecord{});
    std::unique_ptr<CRedElement> made(new (slot) CRedElement(parent, owner, page, ForRecord{run}));
    run->Hold();
    return made;
}

void CRedElement::operator delete(CRedElement* p, std::destroying_delete_t) {
    ElementRun* run = p->Run();
    p->~CRedElement();
    if (run != nullptr)
        run->Release(); // after the element is gone: its storage may go with the run
    else
        ::operator delete(p);
}

CRedElement::~CRedElement() {
    ReleaseMetafileCache();
    ReleaseHostBlock(); // the references an export attached
}

void CRedElement::ReleaseHostBlock() {
    if (!m_Work)
        return;
    if (m_Work->VBlock != nullptr)
        m_Work->VBlock->Release();
    if (m_Work->VBlockD != nullptr)
        m_Work->VBlockD->Release();
    m_Work->VBlock = nullptr;
    m_Work->VBlockD = nullptr;
}

void CRedElement::ReleaseMetafileCache() {
    if (!m_Attached)
        return;
    if (m_Attached->MetafileCache != nullptr)
        DeleteEnhMetaFile(m_Attached->MetafileCache);
    m_Attached->MetafileCache = nullptr;
}

HENHMETAFILE CRedElement::CachedMetafile() {
    const Attachments& parts = Attached();
    if (parts.MetafileCache != nullptr || parts.Data.empty() || parts.Data.size() > UINT_MAX)
        return parts.MetafileCache;
    Attachments& held = EditAttached();
    held.MetafileCache = SetEnhMetaFileBits(static_cast<UINT>(held.Data.size()), held.Data.data());
    return held.MetafileCache;
}

void CRedElement::FreeGeometry() {
    Text.clear();
    Text.shrink_to_fit();
    Points.clear();
    Points.shrink_to_fit();
    ReleaseMetafileCache();
    if (m_Attached) {
        m_Attached->Data.clear();
        m_Attached->Data.shrink_to_fit();
        m_Attached->CustomData.reset();
        m_Attached->CutoutCounts.clear();
        m_Attached->CutoutCounts.shrink_to_fit();
    }
    TextLength = 0;
    PointCount = 0;
    DataSize = 0;
    CutoutCount = 0;
}

const CRedElement::DrawWork& CRedElement::Work() const {
    static const DrawWork none;
    return m_Work ? *m_Work : none;
}

CRedElement::CreationWork& CRedElement::Creation() {
    DrawWork& work = EditWork();
    return work.Creation ? *work.Creation : work.Creation.emplace();
}

CRedElement::DisplayGeometry& CRedElement::Display() {
    DrawWork& work = EditWork();
    return work.Display ? *work.Display : work.Display.emplace();
}

const CRedElement::DisplayGeometry& CRedElement::Display() const {
    static const DisplayGeometry zeros;
    return m_Work && m_Work->Display ? *m_Work->Display : zeros;
}

const CRedElement::Attachments& CRedElement::Attached() const {
    static const Attachments none;
    return m_Attached ? *m_Attached : none;
}

CRedElement::Attachments& CRedElement::EditAttached() {
    if (!m_Attached)
        m_Attached = std::make_unique<Attachments>();
    return *m_Attached;
}

CRedElement::Attachments* CRedElement::TryEditAttached() noexcept {
    if (!m_Attached)
        m_Attached.reset(new (std::nothrow) Attachments());
    return m_Attached.get();
}

const CRedElement::ExtraFields& CRedElement::Extra() const {
    static const ExtraFields defaults;
    return m_Extra ? *m_Extra : defaults;
}

void CRedElement::SetModified(const SYSTEMTIME& time) {
    if (m_Extra || !IsZeroTime(time))
        EditExtra().Modified = time;
}

void CRedElement::SetDeleted(const SYSTEMTIME& time) {
    if (m_Extra || !IsZeroTime(time))
        EditExtra().Deleted = time;
}

void CRedElement::SetDimensionOffset(double offset) {
    if (m_Extra || !SameBits(offset, 0.0))
        EditExtra().DimensionOffset = offset;
}

void CRedElement::SetAreaTextOffset(Point3D offset) {
    if (m_Extra || !SameBits(offset, Point3D{}))
        EditExtra().AreaTextOffset = offset;
}

void CRedElement::SetElementHeight(double height) {
    if (m_Extra || !SameBits(height, 0.0))
        EditExtra().ElementHeight = height;
}

void CRedElement::SetElementWidth(double width) {
    if (m_Extra || !SameBits(width, 0.0))
        EditExtra().ElementWidth = width;
}

void CRedElement::TakeExtra(ExtraFields&& read) {
    if (!m_Extra && !read.IsDefault())
        m_Extra.emplace(std::move(read));
}

bool CRedElement::ExtraFields::IsDefault() const {
    static const ExtraFields defaults;
    const BoundedTextStorage* texts[] = {&ModifiedBy,        &DeletedBy,   &Hyperlink, &Signature,
                                         &SymbolName,        &LibraryName, &SymbolID,  &SymbolLink,
                                         &SymbolDescription, &EntityName,  &StampText, &Category};
    for (const BoundedTextStorage* text : texts)
        if (!text->empty())
            return false;
    return IsZeroTime(Modified) && IsZeroTime(Deleted) &&
           SameBits(AreaTextOffset, defaults.AreaTextOffset) &&
           SameBits(DimensionOffset, defaults.DimensionOffset) &&
           SameBits(LeaderLineOffset, defaults.LeaderLineOffset) &&
           SameBits(PageRotation, defaults.PageRotation) &&
           SameBits(InnerRadius, defaults.InnerRadius) &&
           SameBits(OuterRadius, defaults.OuterRadius) &&
           SameBits(LineStyleScale, defaults.LineStyleScale) &&
           SameBits(ArrowSize, defaults.ArrowSize) &&
           SameBits(ElementHeight, defaults.ElementHeight) &&
           SameBits(ElementWidth, defaults.ElementWidth) && StrokePointTotal == 0 &&
           Consolidated == 0;
}

CRedElement& CRedElement::CopyFrom(const CRedElement& source) {
    if (&source == this)
        return *this;
    Parent = source.Parent;
    Page = source.Page; // the parent's page goes with the parent
    static_cast<ElementAttributes&>(*this) = static_cast<const ElementAttributes&>(source);
    Extents = source.Extents;
    CopyWork(source);
    Selected = source.Selected;
    WasSelected = source.WasSelected;
    IsDeleted = source.IsDeleted;

    CopyField(View, source.View);
    CopyField(Layout, source.Layout);
    Associated = source.Associated;
    Flags = source.Flags;
    HasAttached = source.HasAttached;
    Created = source.Created;
    CopyField(CreatedBy, source.CreatedBy);
    CopyExtra(source);
    Revision = source.Revision;
    Hidden = source.Hidden;
    LineStyle = source.LineStyle;
    HatchStyle = source.HatchStyle;
    TextBackColor = source.TextBackColor;

    CopyStrings(source);
    CopyBuffers(source);
    return *this;
}

// Copying absent parts into absent parts leaves them absent.
void CRedElement::CopyWork(const CRedElement& source) {
    if (!source.m_Work && !m_Work)
        return;
    DrawWork& work = EditWork();
    work.BodyExtents = source.Work().BodyExtents;
    work.DeviceBox = source.Work().DeviceBox;
    if (source.Work().Display || work.Display) {
        Display().LabelAnchor = source.Display().LabelAnchor;
        Display().TextOrigin = source.Display().TextOrigin;
    }
}

// The stored fields a copy takes over; the others of this element stay as they are.
void CRedElement::CopyExtra(const CRedElement& source) {
    if (!source.m_Extra && !m_Extra)
        return;
    const ExtraFields& from = source.Extra();
    ExtraFields& to = EditExtra();
    to.Modified = from.Modified;
    to.Deleted = from.Deleted;
    CopyField(to.Hyperlink, from.Hyperlink);
    CopyField(to.ModifiedBy, from.ModifiedBy);
    CopyField(to.DeletedBy, from.DeletedBy);
    CopyField(to.SymbolName, from.SymbolName);
    CopyField(to.LibraryName, from.LibraryName);
    CopyField(to.SymbolID, from.SymbolID);
    CopyField(to.EntityName, from.EntityName);
    CopyField(to.Category, from.Category);
    CopyField(to.StampText, from.StampText);
    CopyField(to.SymbolLink, from.SymbolLink);
    CopyField(to.SymbolDescription, from.SymbolDescription);
    to.AreaTextOffset = from.AreaTextOffset;
    to.DimensionOffset = from.DimensionOffset;
    to.LineStyleScale = from.LineStyleScale;
}

// The copy takes the source's strings, and loses its own when the source has none, so that a
// scratch element never hands an earlier element's data on.
void CRedElement::CopyStrings(const CRedElement& source) {
    if (m_Attached) {
        m_Attached->CustomData.reset();
        m_Attached->MetaData.reset();
    }
    const Attachments& from = source.Attached();
    if (from.CustomData)
        SetCustomData(from.CustomData->c_str());
    if (from.MetaData)
        SetMetaData(from.MetaData->c_str());
}

// Buffers the source lacks, or that cannot be had, leave their counts 0: counts and buffers always
// agree.
void CRedElement::CopyBuffers(const CRedElement& source) {
    const Attachments& from = source.Attached();
    const size_t rings = std::min<size_t>(static_cast<size_t>(std::max(source.CutoutCount, 0)),
                                          from.CutoutCounts.size());
    std::vector<uint32_t> cutouts;
    if (!TryAssign(cutouts, from.CutoutCounts.data(), rings) ||
        !TakeAttached(&Attachments::CutoutCounts, std::move(cutouts)))
        ClearCutoutCounts();
    CutoutCount = static_cast<int32_t>(Attached().CutoutCounts.size());

    const uint64_t total = TotalPointCount(PointCount, Attached().CutoutCounts);
    if (total > source.Points.size() || !TryAssign(Points, source.Points.data(), total)) {
        Points.clear();
        PointCount = 0;
        ClearCutoutCounts();
        CutoutCount = 0;
    }

    Text.clear();
    if (TextLength != 0 && !source.Text.empty() && TryResize(Text, size_t(TextLength) + 1))
        std::copy_n(source.Text.begin(), std::min<size_t>(TextLength, source.Text.size()),
                    Text.begin());
    else
        TextLength = 0;

    std::vector<uint8_t> data;
    if (DataSize > from.Data.size() || !TryAssign(data, from.Data.data(), DataSize) ||
        !TakeAttached(&Attachments::Data, std::move(data))) {
        if (m_Attached)
            m_Attached->Data.clear();
        DataSize = 0;
    }
}

void CRedElement::ClearCutoutCounts() {
    if (m_Attached)
        m_Attached->CutoutCounts.clear();
}

void CRedElement::MarkDeleted(const char16_t* name) {
    IsDeleted = 1;
    ExtraFields& extra = EditExtra();
    extra.Deleted = LocalTimeNow();
    CopyFixedText(extra.DeletedBy, name);
    if (ModifyPending) {
        // A deletion cancels the modification that waited to be written.
        extra.Modified = SYSTEMTIME{};
        ClearFixedText(extra.ModifiedBy);
        ModifyPending = 0;
    }
}

void CRedElement::Undelete() {
    IsDeleted = 0;
    if (m_Extra) {
        m_Extra->Deleted = SYSTEMTIME{};
        ClearFixedText(m_Extra->DeletedBy);
    }
    // The stored deleted mark goes too: a writer that found it set would store the element as
    // deleted again.
    Flags &= ~uint32_t(ELEMENT_FLAG_DELETED);
}

void CRedElement::MarkModified(const char16_t* name) {
    if (NoStamp)
        return;
    ExtraFields& extra = EditExtra();
    CopyFixedText(extra.ModifiedBy, name);
    extra.Modified = LocalTimeNow();
    ModifyPending = 1;
}

void CRedElement::ApplyPendingRevision() {
    if (!ModifyPending || NoStamp)
        return;
    ++Revision;
    ModifyPending = 0;
}

int CRedElement::GetHighlightRop() const {
    const COLORREF back = Page != nullptr ? Page->GetBackColor() : 0xFFFFFF;
    return back == 0 ? kHighlightRopMerge : kHighlightRopMask;
}

namespace {

HRESULT CopyHeapText(HeapOptional<std::u16string>& field, const char16_t* text) {
    field.reset();
    try {
        field.emplace(text != nullptr ? text : u"");
    } catch (const std::bad_alloc&) {
        field.reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

HRESULT CRedElement::SetCustomData(const char16_t* text) {
    Attachments* parts = TryEditAttached();
    return parts != nullptr ? CopyHeapText(parts->CustomData, text) : E_OUTOFMEMORY;
}

HRESULT CRedElement::SetMetaData(const char16_t* text) {
    Attachments* parts = TryEditAttached();
    return parts != nullptr ? CopyHeapText(parts->MetaData, text) : E_OUTOFMEMORY;
}

void CRedElement::UpdateHighlightOpacity() {
    if (Owner == nullptr || !Owner->m_Enable360Mode)
        return;
    if (Type == ELEMENT_FREEHAND)
        Marker = 0;
    if (Marker == 0) {
        Flags &= ~uint32_t(ELEMENT_FLAG_OPACITY);
        return;
    }
    const bool filled = Alternative == POLYLINE_FILL_SOLID ||
                        Alternative == POLYLINE_FILL_COLOR_OUTLINE ||
                        Alternative == POLYLINE_FILL_HATCH;
    LineOpacity = filled ? 1.0 : Owner->m_HighlightLineOpacity;
    FillOpacity = filled ? Owner->m_HighlightFillOpacity : 1.0;
    Flags |= ELEMENT_FLAG_OPACITY;
}

void CRedElement::ConvertOldPoint(const OldPointHeader& header, double scale, double originX,
                                  double originY, Point3D& point) const {
    // A header scale of 0 (or one that is not a number) would turn every point into infinity;
    // such records are taken as unscaled.
    const double headerScale =
        (header.Scale != 0.0 && std::isfinite(header.Scale)) ? header.Scale : 1.0;
    const double dirX = Page != nullptr ? Page->GetDirectionX() : 1;
    const double dirY = Page != nullptr ? Page->GetDirectionY() : 1;
    double x = point.x;
    double y = point.y;
    if (header.Version > 0x3300) {
        x = (x / headerScale - header.OrigoX * dirX + originX * dirX) * scale;
        y = (y / headerScale - header.OrigoY * dirY + originY * dirY) * scale;
    } else {
        if (dirY == -1)
            y = header.Height - y;
        x = (x / headerScale + header.OrigoX + originX) * scale;
        y = (y / headerScale + header.OrigoY + originY) * scale;
        if (header.Version < 0x3000 && Page != nullptr && Page->IsLegacyComments()) {
            x -= 200.0;
            y += 200.0;
        }
        if (dirY == -1)
            y = (Page != nullptr ? Page->GetPageHeight() : 0.0) - y;
    }
    point.x = x;
    point.y = y;
}

bool CRedElement::SetPoints(const Point3D* points, uint32_t mainCount, const uint32_t* cutoutCounts,
                            uint32_t cutoutCount) {
    if (cutoutCount > uint32_t(INT32_MAX) || (cutoutCount != 0 && cutoutCounts == nullptr))
        return false;
    std::vector<uint32_t> rings;
    if (!TryAssign(rings, cutoutCounts, cutoutCount))
        return false;
    const uint64_t total = TotalPointCount(mainCount, rings);
    if (total > uint64_t(INT32_MAX) || (total != 0 && points == nullptr))
        return false;
    RunVector<Point3D> copy(Points.get_allocator());
    if (!TryAssign(copy, points, static_cast<size_t>(total)))
        return false;
    if (!TakeAttached(&Attachments::CutoutCounts, std::move(rings)))
        return false;
    Points = std::move(copy);
    PointCount = mainCount;
    CutoutCount = static_cast<int32_t>(cutoutCount);
    return true;
}

bool CRedElement::SetPoints(const std::vector<Point3D>& mainPath) {
    if (mainPath.size() > size_t(INT32_MAX))
        return false;
    return SetPoints(mainPath.data(), static_cast<uint32_t>(mainPath.size()), nullptr, 0);
}

bool CRedElement::SetText(std::u16string_view text, bool countNul) {
    if (text.empty() && !countNul) {
        Text.clear();
        TextLength = 0;
        return true;
    }
    const size_t length = text.size() + (countNul ? 1 : 0);
    if (length >= size_t(UINT32_MAX))
        return false;
    RunVector<char16_t> buffer(Text.get_allocator());
    if (!TryResize(buffer, length + 1))
        return false;
    std::copy(text.begin(), text.end(), buffer.begin());
    Text = std::move(buffer);
    TextLength = static_cast<uint32_t>(length);
    return true;
}

bool CRedElement::SetData(const uint8_t* bytes, uint32_t size) {
    if (size != 0 && bytes == nullptr)
        return false;
    std::vector<uint8_t> copy;
    if (!TryAssign(copy, bytes, size))
        return false;
    if (!TakeAttached(&Attachments::Data, std::move(copy)))
        return false;
    DataSize = size;
    return true;
}

bool CRedElement::SetStrokes(const std::vector<uint32_t>& strokeCounts) {
    if (strokeCounts.size() > size_t(UINT32_MAX))
        return false;
    std::vector<uint32_t> copy;
    if (!TryAssign(copy, strokeCounts.data(), strokeCounts.size()))
        return false;
    if (!TakeAttached(&Attachments::StrokeCounts, std::move(copy)))
        return false;
    StrokeCount = static_cast<uint32_t>(Attached().StrokeCounts.size());
    return true;
}

bool CRedElement::SetReplies(std::vector<ElementReply> replies) {
    if (replies.size() > size_t(UINT32_MAX))
        return false;
    if (!TakeAttached(&Attachments::Replies, std::move(replies)))
        return false;
    ReplyCount = static_cast<uint32_t>(Attached().Replies.size());
    return true;
}

uint32_t NextElementHandle(ElementPage* page) {
    if (page == nullptr)
        return 0;
    return page->ElementHandleCounter()++;
}

void ReserveElementHandle(ElementPage* page, uint32_t handle) {
    if (page == nullptr)
        return;
    uint32_t& counter = page->ElementHandleCounter();
    if (handle >= counter && handle != UINT32_MAX)
        counter = handle + 1;
}

int IsElementHandleFree(const ElementPage* page, uint32_t handle, const CRedElement* skip) {
    if (page == nullptr)
        return 1;
    const int authors = page->GetAuthorCount();
    for (int a = 0; a < authors; ++a) {
        const int count = page->GetAuthorElementCount(a);
        for (int i = 0; i < count; ++i) {
            const CRedElement* element = page->GetAuthorElement(a, i);
            if (element != nullptr && element != skip && element->Handle == handle)
                return 0;
        }
    }
    return 1;
}

int CRedElement::GetPointCount() const {
    uint64_t total = PointCount;
    const std::vector<uint32_t>& counts = Attached().CutoutCounts;
    const size_t rings =
        std::min<size_t>(static_cast<size_t>(std::max(CutoutCount, 0)), counts.size());
    for (size_t i = 0; i < rings; ++i)
        total += counts[i];
    return total > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int>(total);
}
