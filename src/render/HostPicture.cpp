#include "render/HostPicture.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/GlobalMemory.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/PackedDib.h"
#include "vellmark/VBlock.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Locks a global block for one scope.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL block)
        : m_Block(block), m_Bytes(block != nullptr ? GlobalLock(block) : nullptr) {}
    ~GlobalLockGuard() {
        if (m_Bytes != nullptr)
            GlobalUnlock(m_Block);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    const void* Bytes() const { return m_Bytes; }

private:
    HGLOBAL m_Block;
    void* m_Bytes;
};

Point3D FlippedCorner(const ElementPage& page, double x, double y) {
    Point3D p{double(CutToWhole(x)), double(CutToWhole(y)), 0.0};
    page.FlipY(p);
    return Point3D{double(CutToWhole(p.x)), double(CutToWhole(p.y)), 0.0};
}

} // namespace

GlobalBlockOwner::~GlobalBlockOwner() {
    if (m_Block != nullptr)
        GlobalFree(m_Block);
}

HostPictureBox FlippedPictureBox(const ElementPage& page, double left, double top, double right,
                                 double bottom) {
    const Point3D a = FlippedCorner(page, left, top);
    const Point3D b = FlippedCorner(page, right, bottom);
    HostPictureBox box{a.x, a.y, b.x, b.y};
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    return box;
}

bool SendHostDib(const CRedElement& element, const HostPictureBox& box, const void* dib,
                 size_t size) {
    const CHostBlockWriter host(element);
    if (!host.IsOpen() || dib == nullptr || size > size_t(std::numeric_limits<LONG>::max()) ||
        !CheckPackedDib(dib, size, nullptr))
        return false;
    host.Bitmap(box.left, box.top, box.right, box.bottom, static_cast<LONG>(size),
                static_cast<const BYTE*>(dib), kVBlockBitmapRop);
    return true;
}

bool SendHostGlobalDib(const CRedElement& element, const HostPictureBox& box, HGLOBAL dib) {
    const GlobalLockGuard locked(dib);
    if (locked.Bytes() == nullptr || GlobalSize(dib) < sizeof(BITMAPINFOHEADER))
        return false;
    PackedDibLayout layout;
    if (!CheckPackedDib(locked.Bytes(), GlobalSize(dib), &layout))
        return false;
    const uint64_t size = uint64_t(layout.bitsOffset) + layout.imageBytes;
    if (size > GlobalSize(dib))
        return false;
    return SendHostDib(element, box, locked.Bytes(), size_t(size));
}
