// Page operations handed to the current author: applying the current defaults, copies, the
// clipboard paste, captions, the import, and the export of every author.
#include "page/CRedFile.h"

#include "page/CRedUser.h"

// With no current author the call does nothing, and being void it gives the caller no sign of
// that; the other void operations on the current author behave the same.
void CRedFile::ApplyNewAuthor() {
    if (CRedUser* user = GetCurrentUser())
        user->ApplyNewAuthor();
}

void CRedFile::ApplyNewColor() {
    if (CRedUser* user = GetCurrentUser())
        user->ApplyNewColor();
}

void CRedFile::ApplyNewLayer() {
    if (CRedUser* user = GetCurrentUser())
        user->ApplyNewLayer();
}

void CRedFile::ApplyNewLineSize() {
    if (CRedUser* user = GetCurrentUser())
        user->ApplyNewLineSize();
}

void CRedFile::ApplyNewTextFont() {
    if (CRedUser* user = GetCurrentUser())
        user->ApplyNewTextFont();
}

void CRedFile::ApplyNewOtherFont() {
    if (CRedUser* user = GetCurrentUser())
        user->ApplyNewOtherFont();
}

void CRedFile::CopyRedlines() {
    if (CRedUser* user = GetCurrentUser())
        user->CopyRedlines();
}

// Without a current author this returns E_FAIL and leaves newHandle unwritten, so check the result
// before reading the handle.
HRESULT CRedFile::CopyElement(DWORD handle, LONG* newHandle) {
    CRedUser* user = GetCurrentUser();
    return user != nullptr ? user->CopyElement(handle, newHandle) : E_FAIL;
}

int CRedFile::PasteFromClipBoard() {
    CRedUser* user = GetCurrentUser();
    return user != nullptr ? user->PasteFromClipBoard() : 0;
}

void CRedFile::AttachCaption(DWORD handle, const char16_t* caption) {
    if (CRedUser* user = GetCurrentUser())
        user->AttachCaption(handle, caption);
}

// Unlike LoadMarkupFile, this adds no author itself: with none current it returns 0 and the path
// goes unused.
int CRedFile::ImportFile(LPCWSTR path) {
    CRedUser* user = GetCurrentUser();
    return user != nullptr ? user->ImportFile(path) : 0;
}

// Goes through the authors by index instead of asking the current one, handing the same host to
// each; an index without an author is skipped.
void CRedFile::ExportFile(IUnknown* host) {
    for (int i = 0; i < m_UserCount; ++i)
        if (CRedUser* user = GetUser(i))
            user->ExportFile(host);
}
