// IKvRed members: element data and picture data records.
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/ElementDataRecord.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "render/Pictures.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The rendered picture fits a square of this many pixels.
constexpr double kImageFit = 1024.0;
constexpr int kStretchColorOnColor = 3;

// A byte array of size bytes filled by fill(bytes), handed to the host in out (cleared first);
// out is left as it was on a failure.
template <class Fill> HRESULT ByteArrayOut(size_t size, VARIANT* out, Fill fill) {
    if (size > ULONG_MAX)
        return E_OUTOFMEMORY;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (array == nullptr)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)) || (data == nullptr && size != 0)) {
        SafeArrayDestroy(array);
        return E_FAIL;
    }
    fill(static_cast<uint8_t*>(data));
    SafeArrayUnaccessData(array);
    VariantClear(out);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return S_OK;
}

bool IsMetafilePicture(const CRedElement& e) {
    return e.SubType == PICTURE_METAFILE || e.SubType == PICTURE_SYMBOL ||
           e.SubType == PICTURE_STAMP;
}

HRESULT StoredBytes(const CRedElement& e, VARIANT* out) {
    const std::vector<uint8_t>& data = e.Attached().Data;
    if (e.DataSize == 0 || data.empty())
        return E_INVALIDARG;
    const size_t size = std::min<size_t>(e.DataSize, data.size());
    return ByteArrayOut(size, out, [&](uint8_t* bytes) { std::memcpy(bytes, data.data(), size); });
}

// The picture's pixel size: its box fitted into the square, turned first when asked. False for
// a box without width or height, which has no finite scale.
struct ImageSize {
    int32_t w = 0, h = 0; // box, truncated
    int32_t W = 0, H = 0; // rendered
    double scale = 0.0;
};

bool FitImage(const CRedElement& e, bool turned, ImageSize& size) {
    const double left = std::trunc(std::min(e.Box[0].x, e.Box[1].x));
    const double right = std::trunc(std::max(e.Box[0].x, e.Box[1].x));
    const double top = std::trunc(std::min(e.Box[0].y, e.Box[1].y));
    const double bottom = std::trunc(std::max(e.Box[0].y, e.Box[1].y));
    const double w = right - left;
    const double h = bottom - top;
    if (!(w >= 1.0 && h >= 1.0) || w > INT_MAX || h > INT_MAX)
        return false;
    size.w = static_cast<int32_t>(w);
    size.h = static_cast<int32_t>(h);
    int32_t fw = size.w, fh = size.h;
    if (turned)
        GetRotatedBoxSize(e.Rotation, &fw, &fh);
    if (fw <= 0 || fh <= 0)
        return false;
    size.scale = std::min(kImageFit / fw, kImageFit / fh);
    size.W = static_cast<int32_t>(fw * size.scale);
    size.H = static_cast<int32_t>(fh * size.scale);
    return size.W > 0 && size.H > 0;
}

BITMAPINFOHEADER DibHeader(int32_t width, int32_t height) {
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height; // positive: rows run bottom-up
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

// The metafile rendered on white into a 24-bit bottom-up DIB, as a packed DIB.
HRESULT RenderedBytes(CRedElement& e, HENHMETAFILE emf, bool turned, const EngineState& state,
                      VARIANT* out) {
    ImageSize size;
    if (!FitImage(e, turned, size))
        return E_INVALIDARG;
    GdiDcOwner dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return E_FAIL;
    SetStretchBltMode(dc.Get(), kStretchColorOnColor);
    BITMAPINFO info = {};
    info.bmiHeader = DibHeader(size.W, size.H);
    void* bits = nullptr;
    GdiObjectOwner<HBITMAP> section(
        CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || bits == nullptr)
        return E_OUTOFMEMORY;
    const size_t row = ((size_t(size.W) * 24 + 31) / 32) * 4;
    const size_t pixels = row * size_t(size.H);
    std::memset(bits, 0xFF, pixels); // white
    {
        GdiSelectGuard selected(dc.Get(), section.Get());
        const RECT target{0, 0, size.W - 1, size.H - 1};
        if (!turned) {
            if (state.m_Monochrome != 0)
                EnumEnhMetaFile(dc.Get(), emf, RecolorEmfRecordProc,
                                const_cast<EngineState*>(&state), &target);
            else
                PlayEnhMetaFile(dc.Get(), emf, &target);
        } else {
            const RECT source{0, 0, static_cast<LONG>(size.w * size.scale) - 1,
                              static_cast<LONG>(size.h * size.scale) - 1};
            DrawEmfRotatedPart(state.m_pScreenDib, dc.Get(), emf, e.Rotation, source, target,
                               state);
        }
    }
    const size_t header = sizeof(BITMAPINFOHEADER);
    return ByteArrayOut(header + pixels, out, [&](uint8_t* bytes) {
        std::memcpy(bytes, &info.bmiHeader, header);
        std::memcpy(bytes + header, bits, pixels);
    });
}

} // namespace

HRESULT CKvRed::GetElementData(LONG handle, VARIANT* pData) {
    if (pData == nullptr)
        return E_POINTER;
    CRedElement* e = nullptr;
    int userIndex = -1;
    if (!FindElementAndUser(static_cast<DWORD>(handle), &e, &userIndex) || e == nullptr)
        return E_FAIL;
    const CRedFile* page = GetActiveFile();
    const CRedUser* user = page != nullptr ? page->GetUser(userIndex) : nullptr;
    const std::u16string_view author =
        user != nullptr ? FixedTextView(user->m_Name) : std::u16string_view();
    const size_t length = ElementDataRecord::Length(*e);
    if (length == 0)
        return E_OUTOFMEMORY;
    return ByteArrayOut(length, pData,
                        [&](uint8_t* bytes) { ElementDataRecord::Write(*e, author, bytes); });
}

HRESULT CKvRed::GetElementImageData(LONG handle, VARIANT* pImageData, LONG bDIB, LONG bRotated) {
    if (pImageData == nullptr)
        return E_POINTER;
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_INVALIDARG;
    if (!IsMetafilePicture(*e))
        return StoredBytes(*e, pImageData);
    HENHMETAFILE emf = e->CachedMetafile();
    if (bDIB == 0 || emf == nullptr)
        return StoredBytes(*e, pImageData);
    const bool turned = bRotated != 0 && e->Rotation != 0;
    return RenderedBytes(*e, emf, turned, State(), pImageData);
}
