// IKvRed members: drawing and display modes.
#include "element/CRedElement.h"
#include "element/ElementFlags.h"
#include "engine/CKvRed.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

constexpr uint32_t kMeasureTextFlags =
    uint32_t(ELEMENT_FLAG_HIDE_MEASURE_TEXT) | uint32_t(ELEMENT_FLAG_SHOW_MEASURE_TEXT);

// Pages are drawn by their whole drawing name, unit by unit, case counting.
bool IsPageNamed(const CRedFile* page, std::u16string_view name) {
    return page != nullptr && FixedTextView(page->m_DrawingPath) == name;
}

// Device contexts arrive as 32-bit numbers.
HDC DcFromHost(LONG value) {
    return HandleFromValue<HDC>(static_cast<uint32_t>(value));
}

void PassDescriptor(CRedFile& page, IDispatch* descriptor) {
    if (page.m_pTransform)
        page.m_pTransform->SetDescriptor(descriptor, -1);
}

// A Direct2D pass: the target is current and GDI is not forced from BeginDraw to EndDraw, and on
// every way out of the pass (an exception too) the target is ended and no longer current.
class Direct2DPass {
public:
    Direct2DPass(EngineState& s, ID2D1RenderTarget* target) : m_State(s), m_Target(target) {
        s.m_pRenderTarget = target;
        target->BeginDraw();
        s.m_ForceGdi = 0;
    }
    ~Direct2DPass() {
        m_Target->EndDraw(); // a failed pass is not reported
        m_State.m_ForceGdi = 1;
        m_State.m_pRenderTarget = nullptr;
    }
    Direct2DPass(const Direct2DPass&) = delete;
    Direct2DPass& operator=(const Direct2DPass&) = delete;

private:
    EngineState& m_State;
    ID2D1RenderTarget* m_Target;
};

// Only the pre-draw pass goes through Direct2D, and only inside its pass: outside one no target
// is current, so whatever else draws uses GDI. A Direct2D pre-draw pass ends with the elements
// the target cannot show, drawn with GDI.
void DrawPage(EngineState& s, CRedFile& page, HDC hdc, LONG background, LONG preDraw,
              ID2D1RenderTarget* target) {
    const COLORREF color = static_cast<COLORREF>(background);
    if (target == nullptr || !preDraw) {
        s.m_pRenderTarget = nullptr;
        page.Draw(hdc, color, preDraw);
        return;
    }
    {
        const Direct2DPass pass(s, target);
        page.Draw(hdc, color, preDraw);
    }
    // Notes and metafile pictures cannot go onto the target: once it has ended and GDI draws
    // again, they go onto the same context, over what the target drew.
    page.DrawGdiOnlyElements(hdc);
}

// A page bitmap needs a size that is positive as a whole number.
bool IsBitmapSize(ULONG w, ULONG h) {
    constexpr ULONG kMax = static_cast<ULONG>(std::numeric_limits<INT>::max());
    return w > 0 && h > 0 && w <= kMax && h <= kMax;
}

} // namespace

HRESULT CKvRed::CreateDib(LONG /*w*/, LONG /*h*/) {
    return S_OK;
}

HRESULT CKvRed::OnDraw(BSTR FileName, LONG hDC, LONG BgrCol, LONG bPre, LONG FileL, LONG FileT,
                       IDispatch* pDescriptor) {
    EngineState& s = m_State;
    s.m_FileLeft = bPre ? 0 : FileL;
    s.m_FileTop = bPre ? 0 : FileT;
    const HDC hdc = DcFromHost(hDC);
    const std::u16string_view name = BstrView(FileName);
    for (int i = 0; i < s.m_FileCount && i < EngineState::kMaxFiles; ++i) {
        CRedFile* page = s.m_Files[i].get();
        if (!IsPageNamed(page, name))
            continue;
        if (i != s.m_ActiveFile)
            s.m_ElementSelected = 0;
        SelectFileDib(i);
        ID2D1RenderTarget* target = BindRenderTarget(hdc);
        s.m_ActiveFile = i;
        PassDescriptor(*page, pDescriptor);
        DrawPage(s, *page, hdc, BgrCol, bPre, target);
    }
    return S_OK;
}

HRESULT CKvRed::Snap(LONG hDC, LONG bShow, SHORT nType, LONG lColor, LONG nX, LONG nY) {
    if (CRedFile* page = GetActiveFile())
        page->Snap(DcFromHost(hDC), bShow, nType, static_cast<COLORREF>(lColor), nX, nY);
    return S_OK;
}

HRESULT CKvRed::put_ScreenRelative(LONG newVal) {
    m_State.m_ScreenRelative = newVal;
    return S_OK;
}

HRESULT CKvRed::get_DibDC(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    m_State.m_LastError = 0;
    *pVal = static_cast<LONG>(HandleValue(m_State.m_hMemDC));
    return S_OK;
}

HRESULT CKvRed::put_DibIsUpdated(LONG newVal) {
    m_State.m_DibIsUpdated = newVal;
    return S_OK;
}

HRESULT CKvRed::SetDescriptor(BSTR FileName, IDispatch* pDescriptor) {
    EngineState& s = m_State;
    const std::u16string_view name = BstrView(FileName);
    for (int i = 0; i < s.m_FileCount && i < EngineState::kMaxFiles; ++i) {
        CRedFile* page = s.m_Files[i].get();
        if (!IsPageNamed(page, name))
            continue;
        s.m_ActiveFile = i;
        PassDescriptor(*page, pDescriptor);
    }
    return S_OK;
}

HRESULT CKvRed::get_AllowRotatedText(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_AllowRotatedText);
}

HRESULT CKvRed::put_AllowRotatedText(LONG newVal) {
    m_State.m_AllowRotatedText = newVal;
    return S_OK;
}

HRESULT CKvRed::get_ShowMeasureText(LONG handle, LONG* pVal) {
    const CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (pVal == nullptr || element == nullptr)
        return E_POINTER;
    if (element->Flags & ELEMENT_FLAG_HIDE_MEASURE_TEXT)
        *pVal = 0;
    else if (element->Flags & ELEMENT_FLAG_SHOW_MEASURE_TEXT)
        *pVal = 2;
    else
        *pVal = 1;
    return S_OK;
}

HRESULT CKvRed::put_ShowMeasureText(LONG handle, LONG newVal) {
    CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return E_POINTER;
    element->Flags &= ~kMeasureTextFlags;
    if (newVal == 0)
        element->Flags |= uint32_t(ELEMENT_FLAG_HIDE_MEASURE_TEXT);
    else if (newVal == 2)
        element->Flags |= uint32_t(ELEMENT_FLAG_SHOW_MEASURE_TEXT);
    return S_OK;
}

HRESULT CKvRed::get_HideMeasureText(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_HideMeasureText);
}

HRESULT CKvRed::put_HideMeasureText(LONG newVal) {
    m_State.m_HideMeasureText = newVal;
    return S_OK;
}

HRESULT CKvRed::get_Monochrome(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_Monochrome);
}

HRESULT CKvRed::put_Monochrome(LONG newVal) {
    m_State.m_Monochrome = newVal;
    return S_OK;
}

HRESULT CKvRed::get_MonoColor(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_MonoColor);
}

HRESULT CKvRed::put_MonoColor(LONG newVal) {
    m_State.m_MonoColor = static_cast<COLORREF>(newVal);
    return S_OK;
}

// The new bitmap is made before the old one goes, so a size that cannot be had leaves the page
// and the engine's screen size as they were. The memory context gets its first bitmap back and
// holds the page's new one only from the next member that selects it (OnDraw, for one).
HRESULT CKvRed::SetBackImageSize(ULONG dwW, ULONG dwH) {
    EngineState& s = m_State;
    if (s.m_SharedSurface ||
        (dwW == static_cast<ULONG>(s.m_ScreenWidth) && dwH == static_cast<ULONG>(s.m_ScreenHeight)))
        return S_OK;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_FALSE;
    if (!IsBitmapSize(dwW, dwH))
        return E_INVALIDARG;
    const INT width = static_cast<INT>(dwW);
    const INT height = static_cast<INT>(dwH);
    const HBITMAP made = page->MakeBackBuffer(width, height);
    if (made == nullptr)
        return E_OUTOFMEMORY;
    if (s.m_hOrgBitmap != nullptr && s.m_hMemDC != nullptr)
        SelectObject(s.m_hMemDC, s.m_hOrgBitmap);
    page->ReplaceBackBuffer(made);
    s.m_ScreenWidth = width;
    s.m_ScreenHeight = height;
    s.m_MemDCTargetBitmap = nullptr; // the binding was to the bitmap just deleted
    return S_OK;
}

HRESULT CKvRed::get_EnableDirect2D(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_EnableDirect2D);
}

HRESULT CKvRed::put_EnableDirect2D(LONG newVal) {
    m_State.m_EnableDirect2D = newVal;
    return S_OK;
}

HRESULT CKvRed::get_Enable360Mode(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_Enable360Mode);
}

HRESULT CKvRed::put_Enable360Mode(LONG newVal) {
    m_State.m_Enable360Mode = newVal;
    return S_OK;
}
