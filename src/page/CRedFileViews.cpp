// Saved views of a page. Names compare without regard to case, as far as the field holds them:
// a name longer than the field is stored cut, and found again by the same long name.
#include "page/CRedFile.h"
#include "platform/atl/WideCase.h"
#include "platform/sys/Clock.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>

namespace {

std::u16string_view ViewNameKey(const char16_t* name) {
    if (name == nullptr)
        return {};
    size_t len = 0;
    while (len < SavedView::kNameSize - 1 && name[len] != 0)
        ++len;
    return std::u16string_view(name, len);
}

} // namespace

int CRedFile::FindSavedView(const char16_t* name) const {
    const std::u16string_view key = ViewNameKey(name);
    const int count = std::clamp(m_ViewCount, 0, kMaxViews);
    for (int i = 0; i < count; ++i)
        if (CompareNoCaseW(FixedTextView(m_Views[i].ViewName), key) == 0)
            return i;
    return -1;
}

HRESULT CRedFile::AddSavedView(const char16_t* name, INT layout, INT page, double scale,
                               double rotation, double left, double top) {
    if (m_ViewCount < 0 || m_ViewCount >= kMaxStoredViews)
        return E_FAIL;
    SavedView& view = m_Views[m_ViewCount];
    view = SavedView{};
    view.Layout = layout;
    view.Page = page;
    CopyFixedText(view.ViewName, ViewNameKey(name));
    if (m_pOwner != nullptr)
        CopyFixedText(view.UserName, m_pOwner->m_Signature);
    GetLocalTime(&view.TimeSaved);
    view.Scale = scale;
    view.Rotation = rotation;
    view.FileLeft = left;
    view.FileTop = top;
    ++m_ViewCount;
    return S_OK;
}

HRESULT CRedFile::GetSavedViewInfo(const char16_t* name, INT* layout, INT* page, double* scale,
                                   double* rotation, double* left, double* top,
                                   std::u16string* userName, SYSTEMTIME* timeSaved) const {
    const int index = FindSavedView(name);
    if (index < 0)
        return E_FAIL;
    const SavedView& view = m_Views[index];
    if (layout != nullptr)
        *layout = view.Layout;
    if (page != nullptr)
        *page = view.Page;
    if (scale != nullptr)
        *scale = view.Scale;
    if (rotation != nullptr)
        *rotation = view.Rotation;
    if (left != nullptr)
        *left = view.FileLeft;
    if (top != nullptr)
        *top = view.FileTop;
    if (userName != nullptr)
        *userName = std::u16string(FixedTextView(view.UserName));
    if (timeSaved != nullptr)
        *timeSaved = view.TimeSaved;
    return S_OK;
}

HRESULT CRedFile::GetSavedViewName(INT index, std::u16string* name) const {
    if (index < 0 || index >= std::clamp(m_ViewCount, 0, kMaxViews))
        return E_FAIL;
    if (name != nullptr)
        *name = std::u16string(FixedTextView(m_Views[index].ViewName));
    return S_OK;
}

HRESULT CRedFile::DeleteSavedView(const char16_t* name) {
    const int count = std::clamp(m_ViewCount, 0, kMaxViews);
    const int index = count > 0 ? FindSavedView(name) : -1;
    if (index < 0)
        return E_FAIL;
    for (int i = index; i + 1 < count; ++i)
        m_Views[i] = m_Views[i + 1];
    m_Views[count - 1] = SavedView{};
    m_ViewCount = count - 1;
    return S_OK;
}
