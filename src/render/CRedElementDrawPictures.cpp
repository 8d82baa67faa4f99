// The drawer's branch of pictures: enhanced metafiles (plain pictures, symbols and stamps) and
// packed DIBs filling the element's box, turned by its Rotation and metafiles also by the
// view's turn; in an export, a DIB as it is stored and a metafile rendered into a bitmap of at
// most 1024 by 1024 pixels.
#include "element/CRedElement.h"

#include "element/ElementPage.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "platform/sys/GlobalMemory.h"
#include "render/DrawOutput.h"
#include "render/HostPicture.h"
#include "render/PackedDib.h"
#include "render/Pictures.h"
#include "shared/EngineState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr double kOneDegree = 3.14159265 / 180;
constexpr double kExportSide = 1024.0;
constexpr COLORREF kWhite = 0xFFFFFF;
// A box reaching beyond this is not drawn: no view shows it, and its spans would not fit the
// whole numbers of the picture routines.
constexpr double kFarthestCoordinate = double(1 << 29);

bool IsMetafileKind(int16_t subType) {
    return subType == PICTURE_METAFILE || subType == PICTURE_SYMBOL || subType == PICTURE_STAMP;
}

bool IsDrawableCoordinate(double v) {
    return std::isfinite(v) && std::fabs(v) <= kFarthestCoordinate;
}

// The box's corners cut to whole numbers (first corner left and top); false when a corner lies
// out of reach or is not a number.
bool ToRect(const Point3D& a, const Point3D& b, RECT& r) {
    if (!IsDrawableCoordinate(a.x) || !IsDrawableCoordinate(a.y) || !IsDrawableCoordinate(b.x) ||
        !IsDrawableCoordinate(b.y))
        return false;
    r = RECT{CutToWhole(a.x), CutToWhole(a.y), CutToWhole(b.x), CutToWhole(b.y)};
    return true;
}

RECT Normalized(RECT r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Plays the metafile upright into the rectangle, recoloured in monochrome mode.
bool PlayUpright(HDC hdc, HENHMETAFILE emf, const RECT& r, const EngineState& engine) {
    if (engine.m_Monochrome != 0)
        return EnumEnhMetaFile(hdc, emf, RecolorEmfRecordProc, const_cast<EngineState*>(&engine),
                               &r) != 0;
    return PlayEnhMetaFile(hdc, emf, &r) != 0;
}

// The device direction of the stored x axis in whole degrees.
int ViewAngle(ElementPage& page) {
    Point3D p0{0, 0, 0};
    Point3D p1{-100, 0, 0};
    page.FileToDevice(p0);
    page.FileToDevice(p1);
    return CutToWhole(std::atan2(p0.y - p1.y, p0.x - p1.x) / kOneDegree);
}

int DrawMetafileOnScreen(CRedElement& e, HDC hdc, HENHMETAFILE emf, const Point3D device[2],
                         RECT r) {
    const EngineState& engine = *e.Owner;
    const int view = ViewAngle(*e.Page);
    if (view != 0) {
        // The unturned box about the centre: the view's turn is given back by the drawing.
        Point3D centre = e.Display().LabelAnchor;
        e.Page->FileToDevice(centre);
        Point3D a = device[0];
        Point3D b = device[1];
        CRedElement::RotatePoint(-view, centre, a);
        CRedElement::RotatePoint(-view, centre, b);
        const Point3D low{std::fmin(a.x, b.x), std::fmin(a.y, b.y), 0};
        const Point3D high{std::fmax(a.x, b.x), std::fmax(a.y, b.y), 0};
        if (!ToRect(low, high, r))
            return 0;
    }
    const bool gdi = engine.m_pRenderTarget == nullptr || e.Selected != 0 || engine.m_ForceGdi != 0;
    if (!gdi)
        return 1; // Direct2D shows no metafiles
    if (hdc == nullptr)
        return 0;
    const int angle = e.Rotation + view;
    if (angle == 0)
        return PlayUpright(hdc, emf, r, engine) ? 1 : 0;
    DrawEmfRotated(engine.m_pScreenDib, hdc, emf, angle, r, engine);
    return 1;
}

// The white 24-bit bitmap a metafile is rendered into for the host, selected into its own
// memory context.
class ExportCanvas {
public:
    ExportCanvas(int32_t width, int32_t height) : m_Dc(CreateCompatibleDC(nullptr)) {
        m_Header.biSize = sizeof(BITMAPINFOHEADER);
        m_Header.biWidth = width;
        m_Header.biHeight = height;
        m_Header.biPlanes = 1;
        m_Header.biBitCount = 24;
        m_Header.biCompression = BI_RGB;
        if (!m_Dc)
            return;
        SetStretchBltMode(m_Dc.Get(), COLORONCOLOR);
        m_Section.Reset(CreateDIBSection(m_Dc.Get(), reinterpret_cast<const BITMAPINFO*>(&m_Header),
                                         DIB_RGB_COLORS, &m_Bits, nullptr, 0));
        if (!m_Section || m_Bits == nullptr)
            return;
        m_Selected = SelectObject(m_Dc.Get(), m_Section.Get());
        GdiObjectOwner<HPEN> pen(CreatePen(PS_SOLID, 1, kWhite));
        GdiObjectOwner<HBRUSH> brush(CreateSolidBrush(kWhite));
        GdiSelectGuard penGuard(m_Dc.Get(), pen.Get());
        GdiSelectGuard brushGuard(m_Dc.Get(), brush.Get());
        Rectangle(m_Dc.Get(), 0, 0, width, height);
    }
    ~ExportCanvas() {
        if (m_Selected != nullptr)
            SelectObject(m_Dc.Get(), m_Selected);
    }
    ExportCanvas(const ExportCanvas&) = delete;
    ExportCanvas& operator=(const ExportCanvas&) = delete;

    bool IsReady() const { return m_Selected != nullptr; }
    HDC Dc() const { return m_Dc.Get(); }

    // The canvas as a packed DIB in a new moveable global block, or null.
    HGLOBAL PackedDib() const {
        const uint64_t row = ((uint64_t(m_Header.biWidth) * 24 + 31) / 32) * 4;
        const uint64_t pixels = row * uint64_t(m_Header.biHeight);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(pixels + sizeof(m_Header)));
        if (block == nullptr)
            return nullptr;
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        if (bytes == nullptr) {
            GlobalFree(block);
            return nullptr;
        }
        std::memcpy(bytes, &m_Header, sizeof(m_Header));
        std::memcpy(bytes + sizeof(m_Header), m_Bits, size_t(pixels));
        GlobalUnlock(block);
        return block;
    }

private:
    BITMAPINFOHEADER m_Header = {};
    GdiDcOwner m_Dc;
    GdiObjectOwner<HBITMAP> m_Section;
    void* m_Bits = nullptr;
    HGDIOBJ m_Selected = nullptr;
};

// Renders the metafile into a bitmap of at most 1024 by 1024 pixels with the box's aspect and
// hands it to the host over the box (re-centred to the turned size for a turned picture).
// 0 when nothing could be sent: a box without area, or no memory, context or bitmap for it.
int ExportMetafile(CRedElement& e, HENHMETAFILE emf, RECT r) {
    const EngineState& engine = *e.Owner;
    r = Normalized(r);
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return 0;
    int32_t turnedW = w;
    int32_t turnedH = h;
    if (e.Rotation != 0)
        GetRotatedBoxSize(e.Rotation, &turnedW, &turnedH);
    if (turnedW <= 0 || turnedH <= 0)
        return 0;
    const double scale = std::fmin(kExportSide / turnedW, kExportSide / turnedH);
    const int32_t width = std::max(1, CutToWhole(turnedW * scale));
    const int32_t height = std::max(1, CutToWhole(turnedH * scale));
    const ExportCanvas canvas(width, height);
    if (!canvas.IsReady())
        return 0;
    if (e.Rotation == 0) {
        if (!PlayUpright(canvas.Dc(), emf, RECT{0, 0, width - 1, height - 1}, engine))
            return 0;
    } else {
        const RECT picture{0, 0, CutToWhole(w * scale) - 1, CutToWhole(h * scale) - 1};
        DrawEmfRotatedPart(engine.m_pScreenDib, canvas.Dc(), emf, e.Rotation, picture,
                           RECT{0, 0, width - 1, height - 1}, engine);
        const int32_t cx = r.left + w / 2;
        const int32_t cy = r.top + h / 2;
        const double halfW = (width / scale) / 2;
        const double halfH = (height / scale) / 2;
        r = RECT{CutToWhole(cx - halfW), CutToWhole(cy - halfH), CutToWhole(cx + halfW),
                 CutToWhole(cy + halfH)};
    }
    const GlobalBlockOwner dib(canvas.PackedDib());
    if (dib.Get() == nullptr)
        return 0;
    const HostPictureBox box = FlippedPictureBox(*e.Page, r.left, r.top, r.right, r.bottom);
    return SendHostGlobalDib(e, box, dib.Get()) ? 1 : 0;
}

// A packed DIB picture: drawn with GDI whatever the output (it follows no view turn); handed
// to the host as stored when it is upright. 0 when the bytes are no whole packed DIB.
int DrawDibPicture(CRedElement& e, HDC hdc, const RECT& r) {
    const std::vector<uint8_t>& data = e.Attached().Data;
    const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(data.data());
    if (!CheckPackedDib(dib, data.size(), nullptr))
        return 0;
    if (e.Work().ExportMode != 0) {
        if (e.Rotation != 0)
            return 0; // the host takes no turned bitmaps
        const HostPictureBox box = FlippedPictureBox(*e.Page, r.left, r.top, r.right, r.bottom);
        return SendHostDib(e, box, dib, data.size()) ? 1 : 0;
    }
    if (hdc == nullptr)
        return 0;
    CRedDib* scratch = e.Owner->m_pScreenDib;
    if (e.Rotation == 0)
        DrawDib(scratch, hdc, dib, data.size(), r);
    else
        DrawDibRotated(scratch, hdc, dib, data.size(), e.Rotation, r);
    return 1;
}

} // namespace

int CRedElement::DrawPictureBranch(HDC hdc, int mode, ElementDrawState& state) {
    if (Attached().Data.empty() || Page == nullptr || Owner == nullptr)
        return 0;
    const Point3D* b = state.Box;
    Extents[0] = Point3D{std::fmin(b[0].x, b[1].x), std::fmin(b[0].y, b[1].y), b[0].z};
    Extents[1] = Point3D{std::fmax(b[0].x, b[1].x), std::fmax(b[0].y, b[1].y), b[1].z};
    Display().LabelAnchor.x = (Extents[0].x + Extents[1].x) / 2;
    Display().LabelAnchor.y = (Extents[0].y + Extents[1].y) / 2;
    Point3D device[2] = {b[0], b[1]};
    if (Work().ExportMode == 0)
        BoxToDevice(device);
    if (mode == DRAW_MODE_EXTENTS)
        return 1;
    RECT r;
    if (!ToRect(device[0], device[1], r))
        return 0;
    if (!IsMetafileKind(SubType))
        return DrawDibPicture(*this, hdc, r);
    HENHMETAFILE emf = CachedMetafile();
    if (emf == nullptr)
        return 0;
    if (Work().ExportMode != 0) {
        // The rendering's memory is this picture's own: without it the picture is not sent and
        // the rest of the export goes on.
        try {
            return ExportMetafile(*this, emf, r);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    return DrawMetafileOnScreen(*this, hdc, emf, device, r);
}
