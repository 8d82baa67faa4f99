// The page's back buffer: a screen-sized 24-bit DIB section that the engine's memory device
// context holds while the page is active.
#include "page/CRedFile.h"
#include "platform/gdi/Gdi.h"
#include "shared/EngineState.h"

HBITMAP CRedFile::MakeBackBuffer(INT width, INT height) const {
    if (width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    const HBITMAP made = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return made;
}

void CRedFile::ReplaceBackBuffer(HBITMAP bitmap) {
    FreeBackBuffer();
    m_hDib = bitmap;
}

void CRedFile::CreateBackBuffer() {
    if (m_pOwner == nullptr || m_pOwner->m_SharedSurface)
        return;
    m_hDib = MakeBackBuffer(m_pOwner->m_ScreenWidth, m_pOwner->m_ScreenHeight);
}

// A bitmap still selected into a context cannot be deleted: when the memory context holds this
// page's bitmap, its original bitmap goes back first.
void CRedFile::FreeBackBuffer() {
    if (m_hDib == nullptr)
        return;
    if (m_pOwner != nullptr && m_pOwner->m_hMemDC != nullptr &&
        GetCurrentObject(m_pOwner->m_hMemDC, OBJ_BITMAP) == m_hDib &&
        m_pOwner->m_hOrgBitmap != nullptr)
        SelectObject(m_pOwner->m_hMemDC, m_pOwner->m_hOrgBitmap);
    DeleteObject(m_hDib);
    m_hDib = nullptr;
}
