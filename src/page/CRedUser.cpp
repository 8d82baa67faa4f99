// The author's element list: adding and removing elements, the purge rule, captions, soft
// deletion, drawing order, one-level undo and abort.
#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "platform/sys/Clock.h"
#include "render/CRedDib.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <new>

CRedUser::CRedUser(const char16_t* name, CRedFile* file, EngineState* owner)
    : m_pOwner(owner), m_pFile(file) {
    if (m_pOwner != nullptr) {
        m_pOwner->m_CreatingElement = 0;
        m_pOwner->m_ElementSelected = 0;
    }
    CopyFixedText(m_Name, name);
    GetSystemTime(&m_TimeStamp);
    m_ppElements.reserve(kGrowStep);
    m_Capacity = kGrowStep;
    m_pUndoCopy = MakeElement();
    m_pEditCopy = MakeElement();
    m_pAttachedCopy = MakeElement();
    m_pSnapDib = std::make_unique<CRedDib>(16, 16, int16_t(24));
}

// A page of many elements is taken apart in list order, each element long out of the cache by
// then: the elements a dozen ahead are fetched while one is freed, instead of waiting for each in
// turn (a few ahead was not far enough to hide the wait).
CRedUser::~CRedUser() {
    constexpr size_t kAhead = 12;
    const size_t count = m_ppElements.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count && m_ppElements[i + kAhead] != nullptr)
            m_ppElements[i + kAhead]->PrefetchForDestruction();
        m_ppElements[i].reset();
    }
}

// Scratch and frame elements belong to the author and live on its page (with its layout and
// page names, so the drawer shows them there), but take no element handle: they are never
// stored and never found by handle.
std::unique_ptr<CRedElement> CRedUser::MakeElement() {
    auto element = std::make_unique<CRedElement>(this, m_pOwner, nullptr);
    element->Page = m_pFile;
    if (m_pFile != nullptr) {
        CopyFixedText(element->Layout, m_pFile->GetLayoutName());
        CopyFixedText(element->View, m_pFile->GetPageName());
    }
    return element;
}

// ---------------------------------------------------------------------------------------------
// The list

int CRedUser::NewElement() {
    return NewElement(nullptr);
}

int CRedUser::NewElement(CRedElement** element) {
    return AppendElement(false, element);
}

int CRedUser::NewRecordElement(CRedElement** element, ElementRun* run) {
    return AppendElement(true, element, run);
}

void CRedUser::ReserveElements(int count) {
    if (m_ElementCount < 0 || count <= 0)
        return;
    const int wanted = m_ElementCount + std::min(count, kMaxElements - m_ElementCount);
    try {
        m_ppElements.reserve(size_t(wanted));
    } catch (const std::bad_alloc&) {
        return; // the list then grows as elements come
    }
    m_Capacity = std::max<INT>(m_Capacity, static_cast<INT>(m_ppElements.capacity()));
}

int CRedUser::AppendElement(bool forRecord, CRedElement** element, ElementRun* run) {
    if (element != nullptr)
        *element = nullptr;
    if (m_ElementCount < 0 || m_ElementCount >= kMaxElements)
        return 0;
    try {
        if (m_ElementCount >= m_Capacity) {
            m_ppElements.reserve(size_t(m_Capacity) + kGrowStep);
            m_Capacity += kGrowStep;
        }
        m_ppElements.push_back(forRecord ? CRedElement::MakeForRecord(run, this, m_pOwner, m_pFile)
                                         : std::make_unique<CRedElement>(this, m_pOwner, m_pFile));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    CRedElement* made = m_ppElements.back().get();
    m_Current = m_ElementCount;
    ++m_ElementCount;
    m_pUndoNew = made;
    if (element != nullptr)
        *element = made;
    return 1;
}

void CRedUser::RemoveElement(int index, BOOL onlyIfNew) {
    if (index < 0 || index >= m_ElementCount)
        return;
    CRedElement* element = m_ppElements[size_t(index)].get();
    if (onlyIfNew && element->NoStamp == 0)
        return;
    if (element == m_pUndoNew)
        m_pUndoNew = nullptr;
    m_ppElements.erase(m_ppElements.begin() + index);
    --m_ElementCount;
    m_Current = static_cast<SHORT>(m_ElementCount > 0 ? m_ElementCount - 1 : 0);
}

// Elements before the one just removed were already looked at, so the scan goes on from there;
// the result is the same as starting over from index 0.
void CRedUser::PurgeDeletedNew() {
    for (int i = 0; i < m_ElementCount;) {
        const CRedElement& element = *m_ppElements[size_t(i)];
        if (element.IsDeleted != 0 && element.NoStamp != 0)
            RemoveElement(i, TRUE);
        else
            ++i;
    }
}

void CRedUser::PurgeDeleted() {
    for (int i = 0; i < m_ElementCount;) {
        if (m_ppElements[size_t(i)]->IsDeleted != 0)
            RemoveElement(i, FALSE);
        else
            ++i;
    }
}

CRedElement* CRedUser::GetElement(int index) const {
    if (index < 0 || index >= m_ElementCount)
        return nullptr;
    return m_ppElements[size_t(index)].get();
}

int CRedUser::FindElementIndex(uint32_t handle) const {
    for (int i = 0; i < m_ElementCount; ++i)
        if (m_ppElements[size_t(i)]->Handle == handle)
            return i;
    return -1;
}

CRedElement* CRedUser::FindElement(uint32_t handle) const {
    return GetElement(FindElementIndex(handle));
}

// ---------------------------------------------------------------------------------------------
// Captions. Handle 0 is no element's handle: an element whose Associated is 0 is attached to
// nothing.

CRedElement* CRedUser::FindAttached(uint32_t handle) const {
    if (handle == 0)
        return nullptr;
    for (const auto& element : m_ppElements)
        if (element->Associated == handle)
            return element.get();
    return nullptr;
}

void CRedUser::DeleteAttached(const CRedElement* element) {
    if (element == nullptr || element->Handle == 0)
        return;
    for (const auto& other : m_ppElements)
        if (other->Associated == element->Handle)
            other->MarkDeleted(m_pOwner != nullptr ? m_pOwner->m_Signature : nullptr);
}

bool CRedUser::IsAttachedToSelected(const CRedElement& element) const {
    if (element.Associated == 0)
        return false;
    for (const auto& other : m_ppElements)
        if (other->Selected != 0 && other->Handle == element.Associated)
            return true;
    return false;
}

void CRedUser::ClearSelectionMarks() {
    for (const auto& element : m_ppElements) {
        element->Selected = 0;
        element->WasSelected = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Soft deletion

void CRedUser::DeleteEdit() {
    PurgeDeletedNew();
    const char16_t* user = m_pOwner != nullptr ? m_pOwner->m_Signature : nullptr;
    for (int i = 0; i < m_ElementCount; ++i) {
        CRedElement& element = *m_ppElements[size_t(i)];
        if (element.Selected == 0)
            continue;
        element.MarkDeleted(user);
        if (element.HasAttached != 0)
            DeleteAttached(&element);
        RaiseDeleteElement(element.Handle);
    }
    m_UndoAction = UNDO_DELETE;
    m_MouseState = 0;
    if (m_pOwner != nullptr)
        m_pOwner->m_MouseRefresh = 1;
}

bool CRedUser::DeleteElement(uint32_t handle) {
    PurgeDeletedNew();
    CRedElement* element = FindElement(handle);
    if (element == nullptr || element->IsDeleted != 0)
        return false;
    if (element->Selected != 0) {
        m_UndoAction = UNDO_DELETE;
        m_MouseState = 0;
        if (m_pOwner != nullptr)
            m_pOwner->m_MouseRefresh = 1;
    }
    element->MarkDeleted(m_pOwner != nullptr ? m_pOwner->m_Signature : nullptr);
    if (element->HasAttached != 0)
        DeleteAttached(element);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing order

// The selected elements keep their order among themselves: at the back they come first in it,
// at the front last.
void CRedUser::PushEdit(BOOL back) {
    PurgeDeletedNew();
    const auto isSelected = [](const std::unique_ptr<CRedElement>& e) { return e->Selected != 0; };
    if (std::none_of(m_ppElements.begin(), m_ppElements.end(), isSelected))
        return;
    if (back) {
        std::stable_partition(m_ppElements.begin(), m_ppElements.end(), isSelected);
        m_Current = 0;
    } else {
        std::stable_partition(
            m_ppElements.begin(), m_ppElements.end(),
            [&](const std::unique_ptr<CRedElement>& e) { return !isSelected(e); });
        m_Current = static_cast<SHORT>(m_ElementCount - 1);
    }
}

void CRedUser::MoveToEnd(int index, BOOL back) {
    auto at = m_ppElements.begin() + index;
    if (back)
        std::rotate(m_ppElements.begin(), at, at + 1);
    else
        std::rotate(at, at + 1, m_ppElements.end());
}

void CRedUser::PushByHandle(uint32_t handle, BOOL back) {
    PurgeDeletedNew();
    const int index = FindElementIndex(handle);
    if (index < 0)
        return;
    MoveToEnd(index, back);
}

// ---------------------------------------------------------------------------------------------
// Undo and abort

// A move of several elements goes back by the whole way from the press to the last step. The
// rubber band that arms the undo leaves both points equal, so a selection that never moved stays.
void CRedUser::MoveSelectionBack() {
    for (const auto& element : m_ppElements) {
        if (element->Selected == 0)
            continue;
        Point3D to = m_PressPoint;
        element->MoveBy(0, FRAME_HIT_INSIDE, 0, m_LastPoint, to);
    }
    m_LastPoint = m_PressPoint;
}

int CRedUser::Undo() {
    if (!m_Enabled || m_ElementCount <= 0 || m_UndoAction == UNDO_NONE)
        return 0;
    switch (m_UndoAction) {
    case UNDO_NEW: {
        // Only the element the action made goes, and only while it is still new.
        const auto made = std::find_if(m_ppElements.begin(), m_ppElements.end(),
                                       [&](const auto& e) { return e.get() == m_pUndoNew; });
        if (m_pUndoNew != nullptr && made != m_ppElements.end())
            RemoveElement(static_cast<int>(made - m_ppElements.begin()), TRUE);
        m_MouseState = 0;
        break;
    }
    case UNDO_EDIT: {
        CRedElement* target = nullptr;
        if (m_pUndoCopy->Handle != 0)
            target = FindElement(m_pUndoCopy->Handle);
        if (target == nullptr)
            target = GetCurrentElement();
        if (target != nullptr) {
            target->FreeGeometry();
            target->CopyFrom(*m_pUndoCopy);
        }
        ClearSelectionMarks();
        break;
    }
    case UNDO_MOVE:
        MoveSelectionBack();
        ClearSelectionMarks();
        break;
    case UNDO_DELETE:
        for (const auto& element : m_ppElements)
            if (element->Selected != 0 || IsAttachedToSelected(*element))
                element->Undelete();
        break;
    case UNDO_NONE:
        break;
    }
    if (m_pOwner != nullptr) {
        m_pOwner->m_MouseAction = 13;
        m_pOwner->m_CreatingElement = 0;
        m_pOwner->m_ElementSelected = 0;
        m_pOwner->m_MouseRefresh = 1;
    }
    m_UndoAction = UNDO_NONE;
    m_EditPoints = 0;
    m_MouseState = 0;
    if (m_pFile != nullptr)
        m_pFile->Ok2Undo = 0;
    return 1;
}

int CRedUser::Abort() {
    if (!m_Enabled || m_ElementCount <= 0 || m_pOwner == nullptr)
        return 0;
    if (m_pOwner->m_CreatingElement) {
        RemoveElement(m_Current, TRUE);
        m_pOwner->m_CreatingElement = 0;
        m_MouseState = 0;
        if (m_pFile != nullptr)
            m_pFile->Ok2Undo = 0;
        m_pOwner->m_MouseRefresh = 1;
        return 1;
    }
    if (m_pOwner->m_ElementSelected) {
        m_pOwner->m_ElementSelected = 0;
        m_EditPoints = 0;
        m_MouseState = 0;
        ClearSelectionMarks();
        m_pOwner->m_MouseRefresh = 1;
        return 1;
    }
    return 0;
}
