// Pictures handed to the host vector block during an export: the placement box of a picture
// (stored corners with y turned upward, whole numbers, the lower y first) and a packed DIB held
// in global memory, sent with the copy raster operation.
#pragma once

#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <cstddef>

class CRedElement;
class ElementPage;

// Owns one global memory block and frees it at the end of its scope.
class GlobalBlockOwner {
public:
    explicit GlobalBlockOwner(HGLOBAL block) : m_Block(block) {}
    ~GlobalBlockOwner();
    GlobalBlockOwner(const GlobalBlockOwner&) = delete;
    GlobalBlockOwner& operator=(const GlobalBlockOwner&) = delete;

    HGLOBAL Get() const { return m_Block; }

private:
    HGLOBAL m_Block;
};

struct HostPictureBox {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// The host's box of a picture whose stored corners are (left, top) and (right, bottom): each
// corner cut to whole numbers, flipped by the page and cut again; top is the smaller y.
HostPictureBox FlippedPictureBox(const ElementPage& page, double left, double top, double right,
                                 double bottom);

// Sends the packed DIB of `size` bytes to the element's host block; false (nothing sent) when
// the element holds no host block or the DIB is not a whole packed DIB of that size.
bool SendHostDib(const CRedElement& element, const HostPictureBox& box, const void* dib,
                 size_t size);

// The same for a packed DIB in a global block: its size counts the header, the colour table
// and the rows (row size × height), at most the block's size.
bool SendHostGlobalDib(const CRedElement& element, const HostPictureBox& box, HGLOBAL dib);
