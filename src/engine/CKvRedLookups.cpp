// The lookups the interface members use to find the active page, the current author and an
// element by handle or by position. Each answers none rather than failing.
#include "element/CRedElement.h"
#include "element/Geometry.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace {

// The authors of a page in search order: the current author first, then every other author in
// index order. fn answers true to stop.
template <class Fn> bool ForEachAuthorInSearchOrder(const CRedFile& page, Fn fn) {
    const int current = page.m_CurrentUser;
    if (CRedUser* user = page.GetUser(current))
        if (fn(*user, current))
            return true;
    for (int i = 0; i < page.m_UserCount; ++i) {
        if (i == current)
            continue;
        if (CRedUser* user = page.GetUser(i))
            if (fn(*user, i))
                return true;
    }
    return false;
}

bool IsHit(const CRedElement& element, double x, double y) {
    if (element.IsDeleted != 0)
        return false;
    Point3D outline[5];
    element.GetExtentsOutline(outline);
    const Point3D point{x, y, 0.0};
    if (!element.IsPointInPolygon(4, outline, point))
        return false;
    if (element.Type == ELEMENT_POLYLINE &&
        (element.SubType == POLYLINE_CLICKED || element.SubType == POLYLINE_AREA)) {
        const int count = std::min<int>(static_cast<int>(element.PointCount),
                                        static_cast<int>(element.Points.size()));
        if (!element.IsPointInPolygon(count, element.Points.data(), point))
            return false;
    }
    if (element.Type == ELEMENT_LINE && element.SubType == LINE_ARROW) {
        const double d = DistancePointSegment(x, y, element.Box[0].x, element.Box[0].y,
                                              element.Box[1].x, element.Box[1].y);
        if (!(d <= 2 * element.Width))
            return false;
    }
    return true;
}

} // namespace

CRedFile* CKvRed::GetActiveFile() {
    const EngineState& s = m_State;
    if (s.m_FileCount <= 0 || s.m_ActiveFile < 0 || s.m_ActiveFile >= s.m_FileCount)
        return nullptr;
    return s.m_Files[s.m_ActiveFile].get();
}

CRedUser* CKvRed::GetCurrentUser() {
    const CRedFile* page = GetActiveFile();
    return page != nullptr ? page->GetCurrentUser() : nullptr;
}

CRedElement* CKvRed::FindElement(DWORD handle) {
    CRedElement* element = nullptr;
    int user = 0;
    return FindElementAndUser(handle, &element, &user) ? element : nullptr;
}

BOOL CKvRed::FindElementAndUser(DWORD handle, CRedElement** element, int* userIndex) {
    const CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return 0;
    CRedElement* found = nullptr;
    int foundUser = -1;
    ForEachAuthorInSearchOrder(*page, [&](CRedUser& user, int index) {
        found = user.FindElement(handle);
        foundUser = index;
        return found != nullptr;
    });
    if (found == nullptr)
        return 0;
    if (element != nullptr)
        *element = found;
    if (userIndex != nullptr)
        *userIndex = foundUser;
    return 1;
}

CRedElement* CKvRed::FindUserElement(int userIndex, DWORD handle) {
    const CRedFile* page = GetActiveFile();
    const CRedUser* user = page != nullptr ? page->GetUser(userIndex) : nullptr;
    return user != nullptr ? user->FindElement(handle) : nullptr;
}

BOOL CKvRed::HitTest(double x, double y, CRedElement** element, int* userIndex) {
    const CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return 0;
    CRedElement* found = nullptr;
    int foundUser = -1;
    ForEachAuthorInSearchOrder(*page, [&](CRedUser& user, int index) {
        for (int i = 0; i < user.GetElementCount(); ++i) {
            CRedElement* candidate = user.GetElement(i);
            if (candidate != nullptr && IsHit(*candidate, x, y)) {
                found = candidate;
                foundUser = index;
                return true;
            }
        }
        return false;
    });
    if (found == nullptr)
        return 0;
    if (element != nullptr)
        *element = found;
    if (userIndex != nullptr)
        *userIndex = foundUser;
    return 1;
}

// In shared-surface mode pages have no bitmap of their own and the shared one is selected.
void CKvRed::SelectFileDib(int fileIndex) {
    EngineState& s = m_State;
    if (fileIndex < 0 || fileIndex >= s.m_FileCount || s.m_Files[fileIndex] == nullptr ||
        s.m_hMemDC == nullptr)
        return;
    const HBITMAP bitmap =
        s.m_Files[fileIndex]->m_hDib != nullptr ? s.m_Files[fileIndex]->m_hDib : s.m_hSharedDib;
    if (bitmap == nullptr)
        return;
    const HGDIOBJ replaced = SelectObject(s.m_hMemDC, bitmap);
    if (s.m_hOrgBitmap == nullptr && replaced != nullptr)
        s.m_hOrgBitmap = static_cast<HBITMAP>(replaced);
}

void CKvRed::DestroyFiles() {
    EngineState& s = m_State;
    const int count = std::clamp(s.m_FileCount, 0, EngineState::kMaxFiles);
    for (int i = 0; i < count; ++i) {
        s.m_Files[i].reset();
    }
    s.m_FileCount = 0;
    s.m_ActiveFile = 0;
}
