// What an element needs of the page it lives on: the page's names, its background colour, its
// depth and axis directions, the coordinate services between stored and device coordinates, the
// page-wide element handle counter, and a walk over the elements of all its authors (for the
// handle test), and what the drawer asks of it (rotation, flipping, extent, culling view, whether
// an author is shown). The page implements it; elements only borrow it.
#pragma once

#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <cstddef>
#include <cstdint>

class CRedElement;
class CRedUser;

struct FrameBadges {
    bool c = false;
    bool r = false;
    bool z = false;
};

class ElementPage {
public:
    static constexpr size_t kNameSize = 256; // the page and layout name fields
    // The page and layout name of a page that no file has named, and of elements made on it.
    static constexpr char16_t kDefaultName[] = u"Default";

    virtual const char16_t* GetPageName() const = 0;   // given to new elements as View
    virtual const char16_t* GetLayoutName() const = 0; // given to new elements as Layout
    virtual COLORREF GetBackColor() const = 0;         // background of the last repaint
    virtual bool HasDepth() const = 0;
    virtual INT GetDirectionX() const = 0;
    virtual INT GetDirectionY() const = 0;
    virtual double GetPageHeight() const = 0; // height of the media box
    virtual bool IsLegacyComments() const = 0;

    virtual void FileToDevice(Point3D& point) = 0;
    virtual void DeviceToFile(Point3D& point) = 0;
    virtual double LengthToDevice(double length) = 0;
    virtual double LengthToFile(double length) = 0;

    // A device point snapped by the host to the drawing (pages with depth), in stored
    // coordinates. A page that has no host to ask takes the point as it is.
    virtual Point3D SnapToDrawing(Point3D device) {
        DeviceToFile(device);
        return device;
    }

    // The next handle to give out; starts at 0x10000000 and is shared by all authors.
    virtual uint32_t& ElementHandleCounter() = 0;
    virtual int GetAuthorCount() const = 0;
    virtual int GetAuthorElementCount(int author) const = 0;
    virtual const CRedElement* GetAuthorElement(int author, int index) const = 0;

    // For the drawer.
    virtual bool IsAuthorEnabled(const CRedUser* author) const = 0; // no author: shown
    virtual int IsRotated() = 0;                  // nonzero when the host shows the page turned
    virtual void FlipY(Point3D& point) const = 0; // mirrors a stored point about the extent
    virtual double GetExtentX() const = 0;
    virtual double GetExtentY() const = 0;
    // The view a flat page culls its drawing to; false when the page draws everything.
    virtual bool GetCullView(Point3D& min, Point3D& max) const = 0;
    // The letter badges the author's selection frame shows at its first three corners: C (edit
    // points), R (rotate) and Z (resize). A page without authors shows none.
    virtual FrameBadges GetFrameBadges(const CRedUser* author) const {
        (void)author;
        return {};
    }

protected:
    ~ElementPage() = default;
};
