// The page's part of mouse input: the point into stored coordinates, the current author's state
// machine, then the hover and click test for notes and links over all authors; the pick test on
// the other authors and the host's snap to the drawing.
#include "element/CRedElement.h"
#include "element/MouseInput.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/FormatW.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

// The text of an element up to its NUL, never past its buffer.
std::u16string_view ElementText(const CRedElement& e) {
    const char16_t* text = e.GetText();
    if (text == nullptr)
        return {};
    return FixedTextView(text, e.Text.size());
}

// A target on another machine (a share named "\\server\..." or "//server/...", or an address
// with a scheme): asking whether it exists could stall the pointer for as long as the network
// takes to answer, so it is taken as given.
bool IsOutsidePath(std::u16string_view path) {
    if (path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') &&
        (path[1] == u'\\' || path[1] == u'/'))
        return true;
    return path.find(u"://") != std::u16string_view::npos;
}

constexpr SHORT kNoDrawing = 0;
constexpr SHORT kDrawRubberBand = 10;
constexpr SHORT kDrawText = 5;
constexpr SHORT kDrawNothingKeepSave = 11;

} // namespace

void CRedFile::OnMouse(HDC hdc, INT key, SHORT lBut, SHORT rBut, INT pageUnits, Point3D& point) {
    if (m_UserCount <= 0 || m_pOwner == nullptr)
        return;
    EngineState& s = *m_pOwner;
    if (!m_HasDepth) {
        if (!pageUnits) {
            DeviceToFile(point);
        } else {
            if (m_DirectionX < 0)
                point.x = m_ExtentX - point.x;
            if (m_DirectionY < 0)
                point.y = m_ExtentY - point.y;
            point.x += s.m_FileLeft;
            point.y += s.m_FileTop;
        }
    }

    if (s.m_DrawType != kDrawNothingKeepSave) {
        CRedUser* current = GetCurrentUser();
        if (s.m_DrawType != kNoDrawing && current != nullptr)
            current->OnMouse(hdc, key, lBut, rBut, point);
        Ok2Save = (current != nullptr && current->GetElementCount() > 0) ? 1 : 0;
    }
    if (s.m_DrawType == kDrawRubberBand || s.m_DrawType == kDrawText)
        return;

    SHORT type = 0;
    INT link = 0;
    if (!HitTest(hdc, point, &type, &link)) {
        if (m_OverLink) {
            s.m_MouseAction = MOUSE_ACTION_LEFT_LINK;
            m_OverLink = 0;
        }
        return;
    }
    const CRedUser* user = GetUser(m_HitUser);
    const CRedElement* element = user != nullptr ? user->GetElement(m_HitElement) : nullptr;
    if (element == nullptr)
        return;
    s.m_MouseAction = MOUSE_ACTION_OVER_LINK;
    m_OverLink = 1;
    // Targets are looked for on disk only when the user clicks, never while the pointer moves.
    const bool click = lBut == BUTTON_UP;
    if (type == ELEMENT_NOTE) {
        CopyFixedText(s.m_StatusText, ElementText(*element));
        ResolveLinkTarget(click);
        s.m_MouseStatus = 1;
    }
    if (link) {
        const std::u16string_view hyperlink = FixedTextView(element->Extra().Hyperlink);
        CopyFixedText(s.m_StatusText,
                      hyperlink.empty() ? FixedTextView(element->Extra().SymbolLink) : hyperlink);
        ResolveLinkTarget(click);
        CopyFixedText(s.m_RedText, FixedTextView(s.m_StatusText));
        s.m_MouseStatus = 1;
    }
    if (type == ELEMENT_TEXT)
        CopyFixedText(s.m_RedText,
                      link ? FixedTextView(element->Extra().Hyperlink) : ElementText(*element));
    if (click) {
        if (type != ELEMENT_NOTE && !link) {
            CopyFixedText(s.m_RedText, ElementText(*element));
            s.m_MouseAction = MOUSE_ACTION_NOTE_TEXT;
        } else {
            CopyFixedText(s.m_RedText, FixedTextView(s.m_StatusText));
            s.m_MouseAction = MOUSE_ACTION_LINK_TARGET;
        }
    }
}

// A target that does not exist as given but whose file lies beside the drawing is found by its
// name and extension alone.
void CRedFile::ResolveLinkTarget(bool click) {
    EngineState& s = *m_pOwner;
    const std::u16string target(FixedTextView(s.m_StatusText));
    if (!click || target.empty() || IsOutsidePath(target))
        return;
    CRedIO io(m_pOwner);
    if (io.Exists(target.c_str()))
        return;
    if (!io.SplitPath(target.c_str()))
        return;
    const std::u16string name =
        std::u16string(FixedTextView(io.m_Name)) + std::u16string(FixedTextView(io.m_Ext));
    if (name.empty() || !io.SplitPath(m_DrawingPath))
        return;
    const std::u16string candidate = std::u16string(FixedTextView(io.m_Drive)) +
                                     std::u16string(FixedTextView(io.m_Dir)) + u"\\" + name;
    if (IsOutsidePath(candidate) || !io.Exists(candidate.c_str()))
        return;
    CopyFixedText(s.m_StatusText, candidate);
}

int CRedFile::HitTest(HDC hdc, Point3D point, SHORT* type, INT* link) {
    m_HitElement = -1;
    auto tryUser = [&](int index) {
        CRedUser* user = GetUser(index);
        if (user == nullptr)
            return false;
        SHORT layer = 0;
        const int hit = user->HitTest(hdc, FALSE, type, &layer, point, link);
        if (hit < 0)
            return false;
        m_HitElement = hit;
        m_HitUser = index;
        return true;
    };
    if (tryUser(m_CurrentUser))
        return 1;
    for (int i = 0; i < m_UserCount; ++i)
        if (i != m_CurrentUser && tryUser(i))
            return 1;
    return 0;
}

int CRedFile::PickOtherUsers(HDC hdc, Point3D point) {
    if (m_UserCount <= 0 || m_pOwner == nullptr)
        return 0;
    for (int i = 0; i < m_UserCount; ++i) {
        if (i == m_CurrentUser)
            continue;
        CRedUser* user = GetUser(i);
        if (user == nullptr)
            continue;
        SHORT type = 0;
        SHORT layer = 0;
        INT link = 0;
        if (user->HitTest(hdc, TRUE, &type, &layer, point, &link) < 0)
            continue;
        CopyFixedText(
            m_pOwner->m_StatusText,
            FormatW(u"%s, layer %d", std::u16string(FixedTextView(user->m_Name)), int(layer) + 1));
        return 1;
    }
    return 0;
}

// The host snaps the device pixel to the drawing and answers in its page coordinates; the page
// transform brings that back to stored coordinates. The snap's own answer is not consulted:
// where the host does not snap, the pointer itself is transformed.
Point3D CRedFile::SnapToDrawing(Point3D device) {
    double x = device.x;
    double y = device.y;
    double z = 0.0;
    CComPtr<IDispatch> transform;
    if (m_pTransform)
        m_pTransform->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&transform));
    if (m_pContainer) {
        LONG unused1 = 0;
        LONG unused2 = 0;
        m_pContainer->SnapPoint(transform, CutToWhole(device.x), CutToWhole(device.y),
                                kPageSnapFlags, kPageSnapTolerance, &unused1, &unused2, &x, &y, &z);
    }
    if (m_pTransform)
        m_pTransform->TransformPoint(1, &x, &y, &z);
    Point3D snapped{x, y, z};
    FlipY(snapped);
    return snapped;
}
