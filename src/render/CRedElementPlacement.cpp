// Picture, symbol, stamp and text elements placed on the page: the picture bytes are copied from
// the clipboard, an enhanced metafile or a packed DIB in global memory, and the box is fitted
// into the target keeping the picture's proportions.
#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/GlobalMemory.h"
#include "render/PackedDib.h"
#include "render/Pictures.h"
#include "shared/EngineState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// What a picture measures by itself, in device units of its own.
struct NaturalSize {
    double width = 0.0;
    double height = 0.0;
};

// A picture that measures nothing in either direction has no proportions to keep: fitting it
// would divide by 0.
bool IsFittable(const NaturalSize& size) {
    return size.width > 0.0 && size.height > 0.0 && std::isfinite(size.width) &&
           std::isfinite(size.height);
}

double WholePart(double value) {
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}

// Corner 2 from corner 1: the natural size scaled to fit the target, cut to whole units.
void FitBox(Point3D box[2], NaturalSize size, double targetWidth, double targetHeight,
            bool swapped) {
    if (swapped)
        std::swap(size.width, size.height);
    const double scale = std::min(targetWidth / size.width, targetHeight / size.height);
    box[1] = Point3D{box[0].x + WholePart(size.width * scale),
                     box[0].y + WholePart(size.height * scale), 0.0};
}

// The metafile's bits with its natural size: the right and bottom of the header's bounds.
bool ReadMetafileBits(HENHMETAFILE metafile, std::vector<uint8_t>& bits, NaturalSize& size) {
    if (metafile == nullptr)
        return false;
    const UINT count = GetEnhMetaFileBits(metafile, 0, nullptr);
    if (count < sizeof(ENHMETAHEADER))
        return false;
    try {
        bits.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (GetEnhMetaFileBits(metafile, count, bits.data()) != count)
        return false;
    ENHMETAHEADER header;
    std::memcpy(&header, bits.data(), sizeof header);
    size.width = double(header.rclBounds.right);
    size.height = double(header.rclBounds.bottom);
    return true;
}

// A copy of the packed DIB in the global block; refused unless the one packed-DIB check accepts
// the block at its own size. A top-down DIB counts its rows as a positive height.
bool ReadGlobalDib(HGLOBAL block, std::vector<uint8_t>& bits, NaturalSize& size) {
    const SIZE_T count = block != nullptr ? GlobalSize(block) : 0;
    if (count == 0 || count > std::numeric_limits<uint32_t>::max())
        return false;
    const void* locked = GlobalLock(block);
    if (locked == nullptr)
        return false;
    bool copied = true;
    try {
        const auto* from = static_cast<const uint8_t*>(locked);
        bits.assign(from, from + count);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    GlobalUnlock(block);
    PackedDibLayout layout;
    if (!copied || !CheckPackedDib(bits.data(), bits.size(), &layout))
        return false;
    size.width = double(layout.width);
    size.height = double(layout.height);
    return true;
}

int16_t PictureSubType(bool stamp) {
    return stamp ? PICTURE_STAMP : PICTURE_SYMBOL;
}

int PlaceMetafileInSquare(CRedElement& element, INT x, INT y, INT maxSize, HENHMETAFILE metafile,
                          bool stamp) {
    std::vector<uint8_t> bits;
    NaturalSize size;
    if (!ReadMetafileBits(metafile, bits, size) || !IsFittable(size))
        return 0;
    if (!element.SetData(bits.data(), static_cast<uint32_t>(bits.size())))
        return 0;
    element.Type = ELEMENT_PICTURE;
    element.SubType = PictureSubType(stamp);
    element.Alternative = 0;
    element.Box[0] = Point3D{double(x), double(y), 0.0};
    FitBox(element.Box, size, double(maxSize), double(maxSize), element.AxesSwapped() != 0);
    element.BoxToFile(element.Box);
    NormaliseBox(element.Box);
    return 1;
}

} // namespace

int CRedElement::AxesSwapped() {
    if (Page == nullptr)
        return 0;
    Point3D origin{0.0, 0.0, 0.0};
    Point3D along{100000.0, 0.0, 0.0};
    Page->FileToDevice(origin);
    Page->FileToDevice(along);
    return origin.y != along.y ? 1 : 0;
}

int CRedElement::PasteFromClipboard() {
    Type = ELEMENT_PICTURE;
    uint16_t kind = 0;
    uint32_t size = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    CRedDib* scratch = Owner != nullptr ? Owner->m_pScreenDib : nullptr;
    void* block = ReadClipboardImage(scratch, &kind, &size, &width, &height);
    if (block == nullptr)
        return 0;
    const bool taken = SetData(static_cast<const uint8_t*>(block), size);
    std::free(block);
    if (!taken)
        return 0;
    SubType = static_cast<int16_t>(kind);
    Alternative = 0;
    Box[0] = Point3D{10.0, 10.0, 0.0};
    Box[1] = Point3D{10.0 + double(width), 10.0 + double(height), 0.0};
    BoxToFile(Box);
    return 1;
}

int CRedElement::SetSymbol(INT x, INT y, INT maxSize, HENHMETAFILE metafile) {
    return PlaceMetafileInSquare(*this, x, y, maxSize, metafile, false);
}

int CRedElement::SetStamp(INT x, INT y, INT maxSize, HENHMETAFILE metafile) {
    return PlaceMetafileInSquare(*this, x, y, maxSize, metafile, true);
}

int CRedElement::SetStampRect(double x1, double y1, double x2, double y2, HENHMETAFILE metafile) {
    std::vector<uint8_t> bits;
    NaturalSize size;
    if (!ReadMetafileBits(metafile, bits, size) ||
        !SetData(bits.data(), static_cast<uint32_t>(bits.size())))
        return 0;
    Type = ELEMENT_PICTURE;
    SubType = PICTURE_STAMP;
    Alternative = 0;
    Box[0] = Point3D{x1, y1, 0.0};
    Box[1] = Point3D{x2, y2, 0.0};
    NormaliseBox(Box);
    return 1;
}

int CRedElement::SetPicture(double x1, double y1, double x2, double y2, HANDLE handle, INT kind) {
    std::vector<uint8_t> bits;
    NaturalSize size;
    bool read = false;
    if (kind == kPictureKindMetafile) {
        read = ReadMetafileBits(static_cast<HENHMETAFILE>(handle), bits, size);
        SubType = PICTURE_METAFILE;
    } else if (kind == kPictureKindDib) {
        read = ReadGlobalDib(static_cast<HGLOBAL>(handle), bits, size);
        SubType = PICTURE_DIB;
    }
    // Any other kind names no picture to read, and nothing is made of it.
    if (!read || !IsFittable(size) || !SetData(bits.data(), static_cast<uint32_t>(bits.size())))
        return 0;
    Type = ELEMENT_PICTURE;
    Alternative = 0;
    Box[0] = Point3D{x1, y1, 0.0};
    FitBox(Box, size, std::fabs(x2 - x1), std::fabs(y2 - y1), AxesSwapped() != 0);
    BoxToFile(Box);
    NormaliseBox(Box);
    return 1;
}

int CRedElement::SetTextAt(double x, double y, double height, const char16_t* text, COLORREF color,
                           INT style) {
    if (text == nullptr)
        return 0;
    Type = ELEMENT_TEXT;
    SubType = TEXT_BOX;
    Alternative = static_cast<int16_t>(static_cast<uint32_t>(style) & 0xFFFF);
    if (!SetText(std::u16string_view(text), true))
        return 0;
    Font.lfHeight = static_cast<LONG>(std::clamp(WholePart(height), -2147483647.0, 2147483647.0));
    LOGFONTW measuring = Font;
    const double deviceHeight = Page != nullptr ? Page->LengthToDevice(height) : height;
    measuring.lfHeight =
        static_cast<LONG>(std::clamp(WholePart(deviceHeight), -2147483647.0, 2147483647.0));
    Point3D corner{x, y, 0.0};
    if (Page != nullptr)
        Page->FileToDevice(corner);
    Rotation = 0;
    Display().TextOrigin = corner;
    Point3D box[2] = {corner, corner};
    if (HDC screen = GetDC(nullptr)) {
        DrawTextBlock(0, screen, 0, color, &Display().TextOrigin, GetText(), &measuring, box);
        ReleaseDC(nullptr, screen);
    }
    BoxToFile(box);
    NormaliseBox(box);
    Box[0] = box[0];
    Box[1] = box[1];
    // Centred: the box's middle moves onto the point. On a page that mirrors an axis the box
    // does not start at the point, so moving back by half its size would not centre it.
    if (static_cast<uint32_t>(style) & 0x80000000u) {
        const double dx = x - (Box[0].x + Box[1].x) / 2;
        const double dy = y - (Box[0].y + Box[1].y) / 2;
        for (Point3D& c : Box) {
            c.x += dx;
            c.y += dy;
        }
    }
    if (color != kElementTextBackNone) {
        Flags |= ELEMENT_FLAG_COLORS;
        LineColor = FillColor = Color;
        TextColor = color;
    }
    Display().TextOrigin = Box[0];
    return 1;
}
