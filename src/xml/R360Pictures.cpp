#include "xml/R360Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "element/CRedElement.h"
#include "platform/atl/Base64.h"
#include "platform/atl/Utf.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/GdiGuards.h"
#include "platform/sys/GlobalMemory.h"
#include "render/CRedDib.h"
#include "render/PackedDib.h"
#include "render/Pictures.h"
#include "shared/EngineState.h"
#include "xml/CStampGenerator.h"
#include "xml/PngPicture.h"
#include "xml/SvgPicture.h"

namespace {

// Owns a metafile handle for one scope.
class MetafileOwner {
public:
    explicit MetafileOwner(HENHMETAFILE emf) : m_Emf(emf) {}
    ~MetafileOwner() {
        if (m_Emf != nullptr)
            DeleteEnhMetaFile(m_Emf);
    }
    MetafileOwner(const MetafileOwner&) = delete;
    MetafileOwner& operator=(const MetafileOwner&) = delete;
    HENHMETAFILE Get() const { return m_Emf; }

private:
    HENHMETAFILE m_Emf;
};

// Owns a global block for one scope.
class GlobalOwner {
public:
    explicit GlobalOwner(HGLOBAL block) : m_Block(block) {}
    ~GlobalOwner() {
        if (m_Block != nullptr)
            GlobalFree(m_Block);
    }
    GlobalOwner(const GlobalOwner&) = delete;
    GlobalOwner& operator=(const GlobalOwner&) = delete;
    HGLOBAL Get() const { return m_Block; }

private:
    HGLOBAL m_Block;
};

// A packed DIB of the bitmap's pixels: the 40-byte header and the rows as they lie.
HRESULT PackDib(const CRedDib& dib, std::vector<uint8_t>* packed) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = dib.m_Width;
    header.biHeight = dib.m_Height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(dib.m_BitCount);
    header.biCompression = BI_RGB;
    const size_t rows = size_t(dib.m_Stride) * size_t(dib.m_Height);
    try {
        packed->resize(sizeof(header) + rows);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(packed->data(), &header, sizeof(header));
    std::memcpy(packed->data() + sizeof(header), dib.m_pBits, rows);
    return S_OK;
}

HRESULT PngOfBitmap(const CRedDib& dib, std::vector<uint8_t>* png) {
    std::vector<uint8_t> packed;
    if (const HRESULT hr = PackDib(dib, &packed); hr != S_OK)
        return hr;
    return SaveDibAsPngBytes(reinterpret_cast<const BITMAPINFOHEADER*>(packed.data()), png);
}

void FillWhite(const CRedDib& dib) {
    GdiObjectOwner<HBRUSH> brush(CreateSolidBrush(0xFFFFFF));
    const RECT all{0, 0, dib.m_Width, dib.m_Height};
    if (brush)
        FillRect(dib.m_hMemDC, &all, brush.Get());
}

bool IsMade(const CRedDib& dib) {
    return dib.m_hMemDC != nullptr && dib.m_pBits != nullptr;
}

// The metafile on white, its larger side 1024 pixels, turned by the element's rotation.
HRESULT MetafilePng(const CRedElement& element, HENHMETAFILE emf, std::vector<uint8_t>* png) {
    const double left = std::trunc(element.Box[0].x);
    const double top = std::trunc(element.Box[0].y);
    const double right = std::trunc(element.Box[1].x);
    const double bottom = std::trunc(element.Box[1].y);
    // Corners in either order give the same picture; a box without area has none to show.
    double w = std::fabs(right - left);
    double h = std::fabs(bottom - top);
    if (!(w >= 1.0 && h >= 1.0) || w > 2e9 || h > 2e9)
        return S_FALSE;
    const double uw = w;
    const double uh = h;
    if (element.Rotation != 0) {
        GetRotatedBoxSizeReal(element.Rotation, &w, &h);
        if (!(w >= 1.0 && h >= 1.0))
            return S_FALSE;
    }
    const double s = std::min(kR360PictureSide / w, kR360PictureSide / h);
    const auto side = [](double v) {
        return static_cast<int32_t>(std::clamp(std::trunc(v), 1.0, double(kR360PictureSide)));
    };
    const int32_t bw = side(w * s);
    const int32_t bh = side(h * s);
    CRedDib dib(bw, bh, 24);
    if (!IsMade(dib))
        return E_OUTOFMEMORY;
    SetStretchBltMode(dib.m_hMemDC, COLORONCOLOR);
    FillWhite(dib);
    const RECT target{0, 0, bw - 1, bh - 1};
    const EngineState* state = element.Owner;
    if (element.Rotation == 0) {
        if (state != nullptr && state->m_Monochrome)
            EnumEnhMetaFile(dib.m_hMemDC, emf, RecolorEmfRecordProc,
                            const_cast<EngineState*>(state), &target);
        else
            PlayEnhMetaFile(dib.m_hMemDC, emf, &target);
    } else if (state != nullptr) {
        const RECT picture{0, 0, side(uw * s) - 1, side(uh * s) - 1};
        DrawEmfRotatedPart(state->m_pScreenDib, dib.m_hMemDC, emf, element.Rotation, picture,
                           target, *state);
    }
    return PngOfBitmap(dib, png);
}

// A packed DIB as PNG at its own size: the depths the PNG writer takes go as they are, any other
// (32 bits with alpha, top-down rows, bit fields) is drawn on white at 24 bits first.
HRESULT DibPng(const CRedElement& element, const PackedDibLayout& layout,
               std::vector<uint8_t>* png) {
    const std::vector<uint8_t>& data = element.Attached().Data;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data.data());
    const bool direct = !layout.topDown && header->biCompression == BI_RGB &&
                        header->biSize == sizeof(BITMAPINFOHEADER) &&
                        (layout.bitCount == 1 || layout.bitCount == 4 || layout.bitCount == 8 ||
                         layout.bitCount == 24);
    if (direct && SaveDibAsPngBytes(header, png) == S_OK)
        return S_OK;
    if (layout.width <= 0 || layout.height <= 0 || layout.width > 16384 || layout.height > 16384)
        return S_FALSE;
    CRedDib dib(layout.width, layout.height, 24);
    if (!IsMade(dib))
        return E_OUTOFMEMORY;
    FillWhite(dib);
    DrawDib(nullptr, dib.m_hMemDC, header, data.size(), RECT{0, 0, layout.width, layout.height});
    return PngOfBitmap(dib, png);
}

bool StartsWith(std::u16string_view text, std::u16string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

std::u16string_view Trimmed(std::u16string_view text) {
    const auto space = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool DibFromGlobal(HGLOBAL block, std::vector<uint8_t>* dib) {
    GlobalOwner owner(block);
    const SIZE_T size = GlobalSize(block);
    const void* bytes = GlobalLock(block);
    if (bytes == nullptr || size == 0)
        return false;
    bool made = false;
    try {
        dib->assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        made = CheckPackedDib(dib->data(), dib->size(), nullptr);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    GlobalUnlock(block);
    return made;
}

} // namespace

HRESULT MakeR360Png(const CRedElement& element, std::vector<uint8_t>* png) {
    if (png == nullptr)
        return E_INVALIDARG;
    png->clear();
    const std::vector<uint8_t>& data = element.Attached().Data;
    if (data.empty() || data.size() > UINT32_MAX)
        return S_FALSE;
    try {
        MetafileOwner emf(SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data()));
        if (emf.Get() != nullptr)
            return MetafilePng(element, emf.Get(), png);
        PackedDibLayout layout;
        if (CheckPackedDib(data.data(), data.size(), &layout))
            return DibPng(element, layout, png);
    } catch (const std::bad_alloc&) {
        png->clear();
        return E_OUTOFMEMORY;
    }
    return S_FALSE;
}

bool DecodeR360ImageText(std::u16string_view text, std::vector<uint8_t>* bytes) {
    text = Trimmed(text);
    if (StartsWith(text, u"<![CDATA[")) {
        text.remove_prefix(9);
        if (text.size() >= 3 && text.substr(text.size() - 3) == u"]]>")
            text.remove_suffix(3);
        text = Trimmed(text);
    }
    if (StartsWith(text, u"data:")) {
        const size_t comma = text.find(u',');
        if (comma == std::u16string_view::npos ||
            text.substr(0, comma).find(u";base64") == std::u16string_view::npos)
            return false;
        text.remove_prefix(comma + 1);
    }
    try {
        return Base64Decode(text, bytes) && !bytes->empty();
    } catch (const std::bad_alloc&) {
        bytes->clear();
        return false;
    }
}

bool R360PngToDib(const std::vector<uint8_t>& png, std::vector<uint8_t>* dib) {
    HGLOBAL block = nullptr;
    if (LoadPngBytesAsDib(png.data(), png.size(), &block) != S_OK || block == nullptr)
        return false;
    return DibFromGlobal(block, dib);
}

bool R360SvgToDib(const std::u16string& svg, std::vector<uint8_t>* dib) {
    std::vector<uint8_t> png;
    try {
        const std::string text = Utf16ToUtf8(svg);
        if (ConvertSvgToPngBytes(text.c_str(), kR360SvgSide, &png) == 0)
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return R360PngToDib(png, dib);
}

HRESULT MakeR360Stamp(CRedElement& element) {
    CStampGenerator stamp;
    stamp.SetTextColor(element.LineColor);
    stamp.SetPenColor(element.LineColor);
    stamp.SetFillColor(element.FillColor);
    stamp.SetOpacity(element.FillOpacity);
    const double w = element.Box[1].x - element.Box[0].x;
    const double h = element.Box[1].y - element.Box[0].y;
    element.Font.lfHeight = static_cast<LONG>(
        std::clamp(std::trunc(element.Font.lfHeight * 1.5 * 0.9), -2147483648.0, 2147483647.0));
    const double pen = std::isfinite(element.Width) ? std::trunc(element.Width) : 0.0;
    stamp.SetPenWidth(static_cast<int32_t>(std::clamp(pen, 0.0, 1000.0)));
    if (!std::isfinite(w) || !std::isfinite(h))
        return S_FALSE;
    HENHMETAFILE made = nullptr;
    const char16_t* text = element.GetText();
    if (FAILED(stamp.Generate(&made, text != nullptr ? text : u"", element.Font.lfHeight, w, h)) ||
        made == nullptr)
        return S_FALSE;
    MetafileOwner emf(made);
    const UINT size = GetEnhMetaFileBits(emf.Get(), 0, nullptr);
    if (size == 0)
        return S_FALSE;
    std::vector<uint8_t> bits;
    try {
        bits.resize(size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (GetEnhMetaFileBits(emf.Get(), size, bits.data()) != size)
        return S_FALSE;
    if (!element.SetData(bits.data(), size))
        return E_OUTOFMEMORY;
    element.Type = ELEMENT_PICTURE;
    element.SubType = PICTURE_STAMP;
    return S_OK;
}
