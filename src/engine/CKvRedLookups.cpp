// The lookups the interface members use to find the active page, the current author and an
// element by handle or by position. Each answers none rather than failing.
#include "engine/CKvRed.h"

CRedFile* CKvRed::GetActiveFile() {
    const EngineState& s = m_State;
    if (s.m_FileCount <= 0 || s.m_ActiveFile < 0 || s.m_ActiveFile >= s.m_FileCount)
        return nullptr;
    return s.m_Files[s.m_ActiveFile];
}

// Pages and authors are walked once the page model is in place; until then no page can be
// opened, so there is nothing to find.
CRedUser* CKvRed::GetCurrentUser() {
    return nullptr;
}
CRedElement* CKvRed::FindElement(DWORD) {
    return nullptr;
}
BOOL CKvRed::FindElementAndUser(DWORD, CRedElement**, int*) {
    return 0;
}
CRedElement* CKvRed::FindUserElement(int, DWORD) {
    return nullptr;
}
BOOL CKvRed::HitTest(double, double, CRedElement**, int*) {
    return 0;
}
void CKvRed::SelectFileDib(int) {}
void CKvRed::DestroyFiles() {}
