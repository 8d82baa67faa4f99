/*
 * Keeps a page's authors in a packed table with one current index, and maps points and lengths
 * between stored and device coordinates through a COM transform. Editing calls are forwarded to
 * the current author and do nothing when there is none. Drawing first records the background
 * colour and the visible box, then gives the authors their turn, so both are up to date when the
 * page is asked for them. Each author is constructed with a pointer back to the page, and the page
 * destroys its authors in its own destructor.
 */
#include "page/CRedFile.h"

#include "element/CRedElement.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <new>

CRedFile::CRedFile(EngineState* owner) : m_pOwner(owner) {
    CopyFixedText(m_PageName, kDefaultName);
    CopyFixedText(m_LayoutName, kDefaultName);
    CreateTransform();
    CreateBackBuffer();
}

namespace {
void DestroyPage(CRedFile* page) noexcept {
    delete page;
}
} // namespace

OwnedPage AdoptPage(CRedFile* page) noexcept {
    // The deleter carries a function pointer, so the delete expression is compiled here, where
    // CRedFile is a complete type.
    return OwnedPage(page, CRedFileDelete{&DestroyPage});
}

CRedFile::~CRedFile() {
    m_pTransform.Release();
    // Authors hold a pointer to this page, so they go while its members still exist. The transform
    // is already released by now; the coordinate methods test for that.
    for (auto& user : m_Users)
        user.reset();
    for (auto& user : m_KeptUsers)
        user.reset();
    m_pExtraUser.reset();
    m_pFileList.reset();
    FreeBackBuffer();
    m_pStream.Release();
    m_pContainer.Release();
}

// Without a transform component the page still works: host page units are then device pixels.
void CRedFile::CreateTransform() {
    IPageTransform* transform = nullptr;
    // Attach takes over the reference that CoCreateInstance returned without adding another, so
    // one Release balances it.
    if (SUCCEEDED(CoCreateInstance(CLSID_PageTransform, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPageTransform, reinterpret_cast<void**>(&transform))) &&
        transform != nullptr)
        m_pTransform.Attach(transform);
}

// ---------------------------------------------------------------------------------------------
// Authors

// Null when the memory for the author or its scratch elements cannot be had.
std::unique_ptr<CRedUser> CRedFile::MakeUser(const char16_t* name) {
    // Only an allocation failure turns into null; any other exception reaches the caller.
    try {
        return std::make_unique<CRedUser>(name, this, m_pOwner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int CRedFile::AddUser(const char16_t* name) {
    if (m_UserCount < 0 || m_UserCount >= kMaxUsers)
        return 0;
    // The author is made before the table is touched, so a failure leaves the count and the
    // current index as they were.
    std::unique_ptr<CRedUser> user = MakeUser(name);
    if (!user)
        return 0;
    m_Users[m_UserCount] = std::move(user);
    m_CurrentUser = m_UserCount;
    ++m_UserCount;
    return 1;
}

void CRedFile::DeleteUser(uint16_t index) {
    if (index >= m_UserCount)
        return;
    m_Users[index].reset();
    // Closing the gap keeps slots 0 to m_UserCount - 1 filled and leaves the last one null.
    // Authors behind the deleted one change their index.
    for (int i = index; i + 1 < m_UserCount; ++i)
        m_Users[i] = std::move(m_Users[i + 1]);
    --m_UserCount;
    // With four authors and current 2, deleting 1 gives current 1, still the same author; deleting
    // 2 makes its predecessor current. Deleting 0 while it is current keeps index 0, which is then
    // the next author.
    if (index <= m_CurrentUser && m_CurrentUser > 0)
        --m_CurrentUser;
    if (m_CurrentUser >= m_UserCount)
        m_CurrentUser = static_cast<SHORT>(m_UserCount > 0 ? m_UserCount - 1 : 0);
}

void CRedFile::CreateExtraUser(const char16_t* name) {
    // An existing extra author is kept and the new name ignored; after a failed attempt a later
    // call tries again.
    if (!m_pExtraUser)
        m_pExtraUser = MakeUser(name);
}

CRedUser* CRedFile::GetUser(int index) const {
    if (index < 0 || index >= m_UserCount || index >= kMaxUsers)
        return nullptr;
    return m_Users[index].get();
}

CRedUser* CRedFile::GetCurrentUser() const {
    return GetUser(m_CurrentUser);
}

std::vector<CRedUser*> CRedFile::AuthorsInDrawOrder() const {
    // With authors 0, 1, 2 and current 0 the order is 1, 2, 0, extra. The pointers are borrowed
    // and end with their authors.
    std::vector<CRedUser*> order;
    for (int i = 0; i < m_UserCount; ++i)
        if (i != m_CurrentUser && m_Users[i])
            order.push_back(m_Users[i].get());
    if (CRedUser* current = GetCurrentUser())
        order.push_back(current);
    if (m_pExtraUser)
        order.push_back(m_pExtraUser.get());
    return order;
}

// The handle walk covers the extra author too (after the table), so handles stay unique over
// every element of the page.
int CRedFile::GetAuthorCount() const {
    return m_UserCount + (m_pExtraUser ? 1 : 0);
}

static const CRedUser* AuthorOfWalk(const CRedFile& page, int author) {
    // With three authors in the table, index 3 is the extra author, or null if there is none.
    if (author == page.m_UserCount)
        return page.GetExtraUser();
    return page.GetUser(author);
}

int CRedFile::GetAuthorElementCount(int author) const {
    const CRedUser* user = AuthorOfWalk(*this, author);
    return user != nullptr ? user->GetElementCount() : 0;
}

const CRedElement* CRedFile::GetAuthorElement(int author, int index) const {
    const CRedUser* user = AuthorOfWalk(*this, author);
    return user != nullptr ? user->GetElement(index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Coordinate services

void CRedFile::FileToDevice(Point3D& point) {
    // The offset comes off before mirroring, as the extent is measured without it: x 30, offset
    // 10, extent 100 gives 20, then 80. A direction of 0 does not mirror.
    if (m_pOwner != nullptr) {
        point.x -= m_pOwner->m_FileLeft;
        point.y -= m_pOwner->m_FileTop;
    }
    if (m_DirectionX < 0)
        point.x = m_ExtentX - point.x;
    if (m_DirectionY < 0)
        point.y = m_ExtentY - point.y;
    if (m_DirectionZ < 0)
        point.z = m_ExtentZ - point.z;
    if (!m_HasDepth)
        point.z = 0.0;
    if (m_pTransform)
        m_pTransform->TransformPoint(0, &point.x, &point.y, &point.z);
}

void CRedFile::DeviceToFile(Point3D& point) {
    point.z = 0.0;
    if (m_pTransform)
        m_pTransform->TransformPoint(1, &point.x, &point.y, &point.z);
    // Undoes FileToDevice in reverse order: 80 mirrors back to 20, and the offset 10 restores 30.
    // Depth is not recovered, since z was zeroed on entry.
    if (m_DirectionX < 0)
        point.x = m_ExtentX - point.x;
    if (m_DirectionY < 0)
        point.y = m_ExtentY - point.y;
    if (m_DirectionZ < 0)
        point.z = m_ExtentZ - point.z;
    if (m_pOwner != nullptr) {
        point.x += m_pOwner->m_FileLeft;
        point.y += m_pOwner->m_FileTop;
    }
}

double CRedFile::LengthToDevice(double length) {
    double out = length;
    // A length is sent as a vector along x, so offset and mirroring play no part. It is reset on
    // failure in case the call wrote to out.
    if (m_pTransform && FAILED(m_pTransform->TransformVector(0, length, 0.0, 0.0, &out)))
        out = length;
    return out;
}

double CRedFile::LengthToFile(double length) {
    double out = length;
    if (m_pTransform && FAILED(m_pTransform->TransformVector(1, length, 0.0, 0.0, &out)))
        out = length;
    return out;
}

void CRedFile::FlipY(Point3D& point) const {
    // Mirrors whatever m_DirectionY says, unlike the point conversions.
    point.y = m_ExtentY - point.y;
}

bool CRedFile::IsAuthorEnabled(const CRedUser* author) const {
    return author == nullptr || author->m_Enabled != 0;
}

FrameBadges CRedFile::GetFrameBadges(const CRedUser* author) const {
    if (author == nullptr)
        return {};
    return {author->m_GripEditPoints != 0, author->m_GripRotate != 0, author->m_GripResize != 0};
}

bool CRedFile::GetCullView(Point3D& min, Point3D& max) const {
    // The box is filled in even when the result is false, so callers must test the result before
    // culling.
    min = m_ViewMin;
    max = m_ViewMax;
    return m_CullToView != 0;
}

int CRedFile::IsRotated() {
    SHORT rotated = 0;
    if (!m_pTransform || FAILED(m_pTransform->IsRotated(&rotated)))
        return 0;
    return rotated != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CRedFile::UpdateOk2Save() {
    const CRedUser* user = GetCurrentUser();
    Ok2Save = (user != nullptr && user->GetElementCount() > 0) ? 1 : 0;
}

int CRedFile::Undo() {
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return 0;
    const int result = user->Undo();
    // Undoing can change the number of elements, so the flag is computed again.
    UpdateOk2Save();
    return result;
}

int CRedFile::Abort() {
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return 0;
    const int result = user->Abort();
    UpdateOk2Save();
    return result;
}

void CRedFile::DeleteEdit() {
    if (CRedUser* user = GetCurrentUser())
        user->DeleteEdit();
}

void CRedFile::PushEdit(BOOL back) {
    if (CRedUser* user = GetCurrentUser())
        user->PushEdit(back);
}

void CRedFile::PushByHandle(DWORD handle, BOOL back) {
    if (CRedUser* user = GetCurrentUser())
        user->PushByHandle(handle, back);
}

int CRedFile::DeleteElement(DWORD handle) {
    CRedUser* user = GetCurrentUser();
    return user != nullptr && user->DeleteElement(handle) ? 1 : 0;
}

void CRedFile::Snap(HDC hdc, BOOL show, SHORT kind, COLORREF color, INT x, INT y) {
    if (CRedUser* user = GetCurrentUser())
        user->DrawSnapMarker(hdc, show, kind, color, x, y);
}

void CRedFile::UpdateViewBox() {
    if (!m_pTransform)
        return;
    RECT rect = {};
    // On failure the previous box and culling flag stay in force.
    if (FAILED(m_pTransform->GetPageRect(0, &rect)))
        return;
    m_PageRect = rect;
    Point3D a{static_cast<double>(rect.left), static_cast<double>(rect.top), 0.0};
    Point3D b{static_cast<double>(rect.right), static_cast<double>(rect.bottom), 0.0};
    DeviceToFile(a);
    DeviceToFile(b);
    // Mirroring swaps the corners: device x 0 and 200 with extent 300 become 300 and 100, so the
    // smaller must be picked.
    m_ViewMin.x = std::min(a.x, b.x);
    m_ViewMin.y = std::min(a.y, b.y);
    m_ViewMax.x = std::max(a.x, b.x);
    m_ViewMax.y = std::max(a.y, b.y);
    // The corners were mapped at depth 0 only, so the box is not used for pages with depth.
    m_CullToView = m_HasDepth ? 0 : 1;
}

int CRedFile::Draw(HDC hdc, COLORREF backColor, BOOL preDraw) {
    m_BackColor = backColor;
    // The extra author alone does not count: with an empty table nothing is drawn.
    if (m_UserCount <= 0)
        return 0;
    UpdateViewBox();
    for (CRedUser* user : AuthorsInDrawOrder())
        user->Draw(hdc, preDraw);
    return 1;
}

void CRedFile::DrawGdiOnlyElements(HDC hdc) {
    if (m_UserCount <= 0)
        return;
    for (CRedUser* user : AuthorsInDrawOrder())
        user->DrawGdiOnlyElements(hdc);
}

// ---------------------------------------------------------------------------------------------
// Markup layers

MarkupLayer* CRedFile::GetLayer(int index) {
    // The limit is the table's capacity, not m_LayerCount, so slots not yet in use can be reached
    // too.
    if (index < 0 || index >= kMaxLayers)
        return nullptr;
    return &m_Layers[index];
}
