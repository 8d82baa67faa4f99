// IKvRed members: drawing attributes of new and edited elements.
//
// Each property reaches the element being edited (the current element of the current author,
// while one is selected) and the engine's default for new elements in its own way: either the one
// or the other, both, only the default, or only the element. Getters read the element while one
// is being edited, else the default.
#include "engine/CKvRed.h"

#include "element/CRedElement.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

enum class Reach { Either, Both, Default, Element };

CRedElement* EditedElement(CKvRed& red) {
    if (!red.State().m_ElementSelected)
        return nullptr;
    CRedUser* user = red.GetCurrentUser();
    return user != nullptr ? user->GetCurrentElement() : nullptr;
}

template <class OnElement, class OnDefault>
void Put(CKvRed& red, Reach reach, OnElement onElement, OnDefault onDefault) {
    CRedElement* element = reach == Reach::Default ? nullptr : EditedElement(red);
    if (element != nullptr)
        onElement(*element);
    if (reach == Reach::Both || reach == Reach::Default || (reach == Reach::Either && !element))
        onDefault(red.State());
}

template <class T, class FromElement, class FromDefault>
HRESULT Get(CKvRed& red, T* out, FromElement fromElement, FromDefault fromDefault) {
    if (out == nullptr)
        return E_POINTER;
    const CRedElement* element = EditedElement(red);
    *out = element != nullptr ? static_cast<T>(fromElement(*element))
                              : static_cast<T>(fromDefault(red.State()));
    return S_OK;
}

// Font heights are stored negated (a character height); the one height without a positive
// counterpart stays at the largest.
LONG Negate(LONG value) {
    return value == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -value;
}

SHORT Low16(LONG value) {
    return static_cast<SHORT>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

BYTE Low8(LONG value) {
    return static_cast<BYTE>(static_cast<uint32_t>(value) & 0xFFu);
}

template <class OnFont> void PutFont(CKvRed& red, OnFont onFont) {
    Put(
        red, Reach::Either, [&](CRedElement& e) { onFont(e.Font); },
        [&](EngineState& s) { onFont(s.m_LogFont); });
}

template <class FromFont> HRESULT GetFont(CKvRed& red, LONG* out, FromFont fromFont) {
    return Get(
        red, out, [&](const CRedElement& e) { return fromFont(e.Font); },
        [&](const EngineState& s) { return fromFont(s.m_LogFont); });
}

bool HasText(const CRedElement& e) {
    return e.TextLength > 0 && e.GetText() != nullptr;
}

} // namespace

HRESULT CKvRed::get_RedText(BSTR* pVal) {
    EngineState& s = m_State;
    if (const CRedElement* element = EditedElement(*this);
        element != nullptr && HasText(*element)) {
        CopyFixedText(s.m_RedText, element->GetText());
        s.m_LogFont.lfCharSet = element->Font.lfCharSet;
    }
    return NewBstr(FixedTextView(s.m_RedText), pVal);
}

HRESULT CKvRed::put_RedText(BSTR newVal) {
    EngineState& s = m_State;
    CopyFixedText(s.m_RedText, BstrView(newVal));
    CRedElement* element = EditedElement(*this);
    if (element == nullptr || !HasText(*element))
        return S_OK;
    const std::u16string_view text = FixedTextView(s.m_RedText);
    if (text.empty())
        return element->SetText(text, false) ? S_OK : E_OUTOFMEMORY;
    return element->SetText(text, true) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKvRed::get_DrawType(SHORT* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return e.Type; },
        [](const EngineState& s) { return s.m_DrawType; });
}

// A new tool ends the mouse action of the old one.
HRESULT CKvRed::put_DrawType(SHORT newVal) {
    if (newVal != m_State.m_DrawType)
        if (CRedFile* page = GetActiveFile())
            page->Abort();
    m_State.m_DrawType = newVal;
    return S_OK;
}

HRESULT CKvRed::get_DrawAlternative(SHORT* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return e.Alternative; },
        [](const EngineState& s) { return s.m_DrawAlternative; });
}

HRESULT CKvRed::put_DrawAlternative(SHORT newVal) {
    Put(
        *this, Reach::Either, [&](CRedElement& e) { e.Alternative = newVal; },
        [&](EngineState& s) { s.m_DrawAlternative = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_DrawSubType(SHORT* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return e.SubType; },
        [](const EngineState& s) { return s.m_DrawSubType; });
}

HRESULT CKvRed::put_DrawSubType(SHORT newVal) {
    Put(
        *this, Reach::Either, [&](CRedElement& e) { e.SubType = newVal; },
        [&](EngineState& s) { s.m_DrawSubType = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_Rotation(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return e.Rotation; },
        [](const EngineState& s) { return s.m_Rotation; });
}

HRESULT CKvRed::put_Rotation(LONG newVal) {
    const SHORT angle = Low16(newVal);
    Put(
        *this, Reach::Either, [&](CRedElement& e) { e.Rotation = angle; },
        [&](EngineState& s) { s.m_Rotation = angle; });
    return S_OK;
}

HRESULT CKvRed::get_LineSize(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return CutToLong(e.Width); },
        [](const EngineState& s) { return s.m_LineSize; });
}

HRESULT CKvRed::put_LineSize(LONG newVal) {
    Put(
        *this, Reach::Either, [&](CRedElement& e) { e.Width = newVal; },
        [&](EngineState& s) { s.m_LineSize = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_RubberSize(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return CutToLong(e.Width); },
        [](const EngineState& s) { return s.m_RubberSize; });
}

HRESULT CKvRed::put_RubberSize(LONG newVal) {
    Put(
        *this, Reach::Either, [&](CRedElement& e) { e.Width = newVal; },
        [&](EngineState& s) { s.m_RubberSize = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_Marker(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return static_cast<LONG>(e.Marker); },
        [](const EngineState& s) { return s.m_Marker; });
}

HRESULT CKvRed::put_Marker(LONG newVal) {
    Put(
        *this, Reach::Both, [&](CRedElement& e) { e.Marker = static_cast<uint32_t>(newVal); },
        [&](EngineState& s) { s.m_Marker = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_Color(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return static_cast<LONG>(e.Color); },
        [](const EngineState& s) { return static_cast<LONG>(s.m_Color); });
}

// An element that has no colours of its own takes the colour for its line and fill too.
HRESULT CKvRed::put_Color(LONG newVal) {
    const COLORREF color = static_cast<COLORREF>(newVal);
    Put(
        *this, Reach::Both,
        [&](CRedElement& e) {
            e.Color = color;
            if ((e.Flags & ELEMENT_FLAG_COLORS) == 0)
                e.LineColor = e.FillColor = color;
        },
        [&](EngineState& s) {
            s.m_Color = color;
            if (s.m_Enable360Mode)
                s.m_FillColor = color;
        });
    return S_OK;
}

HRESULT CKvRed::get_Layer(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return e.Layer; },
        [](const EngineState& s) { return s.m_Layer; });
}

HRESULT CKvRed::put_Layer(LONG newVal) {
    const SHORT layer = Low16(newVal);
    Put(
        *this, Reach::Both, [&](CRedElement& e) { e.Layer = layer; },
        [&](EngineState& s) { s.m_Layer = layer; });
    return S_OK;
}

HRESULT CKvRed::get_FontName(BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    const CRedElement* element = EditedElement(*this);
    const LOGFONTW& font = element != nullptr ? element->Font : m_State.m_LogFont;
    return NewBstr(FixedTextView(font.lfFaceName), pVal);
}

// A longer face name is cut to the 31 units of the field.
HRESULT CKvRed::put_FontName(BSTR newVal) {
    PutFont(*this, [&](LOGFONTW& f) { CopyFixedText(f.lfFaceName, BstrView(newVal)); });
    return S_OK;
}

HRESULT CKvRed::get_FontHeight(LONG* pVal) {
    return GetFont(*this, pVal, [](const LOGFONTW& f) { return Negate(f.lfHeight); });
}

HRESULT CKvRed::put_FontHeight(LONG newVal) {
    PutFont(*this, [&](LOGFONTW& f) { f.lfHeight = Negate(newVal); });
    return S_OK;
}

HRESULT CKvRed::get_FontItalic(LONG* pVal) {
    return GetFont(*this, pVal, [](const LOGFONTW& f) { return f.lfItalic != 0 ? 1 : 0; });
}

HRESULT CKvRed::put_FontItalic(LONG newVal) {
    PutFont(*this, [&](LOGFONTW& f) { f.lfItalic = Low8(newVal); });
    return S_OK;
}

HRESULT CKvRed::get_FontUnderline(LONG* pVal) {
    return GetFont(*this, pVal, [](const LOGFONTW& f) { return f.lfUnderline != 0 ? 1 : 0; });
}

HRESULT CKvRed::put_FontUnderline(LONG newVal) {
    PutFont(*this, [&](LOGFONTW& f) { f.lfUnderline = Low8(newVal); });
    return S_OK;
}

HRESULT CKvRed::get_FontWeight(LONG* pVal) {
    return GetFont(*this, pVal, [](const LOGFONTW& f) { return f.lfWeight; });
}

HRESULT CKvRed::put_FontWeight(LONG newVal) {
    PutFont(*this, [&](LOGFONTW& f) { f.lfWeight = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_FontCharSet(LONG* pVal) {
    return GetFont(*this, pVal, [](const LOGFONTW& f) { return LONG(f.lfCharSet); });
}

HRESULT CKvRed::put_FontCharSet(LONG newVal) {
    PutFont(*this, [&](LOGFONTW& f) { f.lfCharSet = Low8(newVal); });
    return S_OK;
}

HRESULT CKvRed::get_FontPitch(LONG* pVal) {
    return GetFont(*this, pVal, [](const LOGFONTW& f) { return LONG(f.lfPitchAndFamily); });
}

HRESULT CKvRed::put_FontPitch(LONG newVal) {
    PutFont(*this, [&](LOGFONTW& f) { f.lfPitchAndFamily = Low8(newVal); });
    return S_OK;
}

// The link of the edited element, or its symbol's link when it has none; empty without one.
HRESULT CKvRed::get_Hyperlink(BSTR* pVal) {
    EngineState& s = m_State;
    ClearFixedText(s.m_Hyperlink);
    if (const CRedElement* element = EditedElement(*this)) {
        const std::u16string_view link = element->Extra().Hyperlink.empty()
                                             ? FixedTextView(element->Extra().SymbolLink)
                                             : FixedTextView(element->Extra().Hyperlink);
        CopyFixedText(s.m_Hyperlink, link);
    }
    return NewBstr(FixedTextView(s.m_Hyperlink), pVal);
}

// New elements do not take the link: it goes only to the edited element, cut to 3999 units.
HRESULT CKvRed::put_Hyperlink(BSTR newVal) {
    EngineState& s = m_State;
    CopyFixedText(s.m_Hyperlink, BstrView(newVal));
    if (CRedElement* element = EditedElement(*this)) {
        CopyFixedText(element->EditExtra().Hyperlink, FixedTextView(s.m_Hyperlink));
        if (CRedFile* page = GetActiveFile())
            page->RedlinesChanged = 1;
    }
    return S_OK;
}

HRESULT CKvRed::get_RevCloudStyle(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_RevCloudStyle);
}

HRESULT CKvRed::put_RevCloudStyle(LONG newVal) {
    m_State.m_RevCloudStyle = newVal;
    return S_OK;
}

HRESULT CKvRed::get_LineStyle(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return static_cast<LONG>(e.LineStyle); },
        [](const EngineState& s) { return s.m_LineStyle; });
}

HRESULT CKvRed::put_LineStyle(LONG newVal) {
    Put(
        *this, Reach::Both, [&](CRedElement& e) { e.LineStyle = static_cast<uint32_t>(newVal); },
        [&](EngineState& s) { s.m_LineStyle = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_HatchStyle(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return static_cast<LONG>(e.HatchStyle); },
        [](const EngineState& s) { return s.m_HatchStyle; });
}

HRESULT CKvRed::put_HatchStyle(LONG newVal) {
    Put(
        *this, Reach::Both, [&](CRedElement& e) { e.HatchStyle = static_cast<uint32_t>(newVal); },
        [&](EngineState& s) { s.m_HatchStyle = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_ShapeSize(DOUBLE* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return static_cast<double>(CutToLong(e.Width)); },
        [](const EngineState& s) { return s.m_ShapeSize; });
}

// A size that is not a number would reach every outline built from it: refused.
HRESULT CKvRed::put_ShapeSize(DOUBLE newVal) {
    if (!std::isfinite(newVal))
        return E_INVALIDARG;
    Put(
        *this, Reach::Either, [&](CRedElement& e) { e.Width = newVal; },
        [&](EngineState& s) { s.m_ShapeSize = newVal; });
    return S_OK;
}

HRESULT CKvRed::get_FillColor(LONG* pVal) {
    return Get(
        *this, pVal, [](const CRedElement& e) { return static_cast<LONG>(e.FillColor); },
        [](const EngineState& s) { return static_cast<LONG>(s.m_FillColor); });
}

// A fill colour of its own marks the element as having its own colours.
HRESULT CKvRed::put_FillColor(LONG newVal) {
    const COLORREF color = static_cast<COLORREF>(newVal);
    Put(
        *this, Reach::Both,
        [&](CRedElement& e) {
            e.FillColor = color;
            e.Flags |= ELEMENT_FLAG_COLORS;
        },
        [&](EngineState& s) { s.m_FillColor = color; });
    return S_OK;
}
