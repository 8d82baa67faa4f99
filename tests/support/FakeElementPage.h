// A page for element and drawing tests: fixed names and colours, a linear coordinate mapping
// (device = stored * scale + offset), author lists that tests fill, and the drawer's extent,
// rotation, culling view and shown authors.
#pragma once

#include "element/CRedElement.h"
#include "element/ElementPage.h"

#include <string>
#include <vector>

// Stands in for a page by answering the ElementPage queries from public fields, which a test sets
// directly before or between calls. One Scale serves both axes and lengths, while each axis has
// its own offset, so the two directions of conversion undo each other as long as Scale is not
// zero. The author lists hold borrowed pointers, so the elements must outlive their use through
// the page.
class FakeElementPage : public ElementPage {
public:
    std::u16string PageName = u"Page1";
    std::u16string LayoutName = u"Layout1";
    COLORREF BackColor = 0xFFFFFF;
    bool Depth = false;
    INT DirectionX = 1;
    INT DirectionY = 1;
    double PageHeight = 0.0;
    bool LegacyComments = false;
    double Scale = 1.0;   // device units per stored unit
    double OffsetX = 0.0; // device offset
    double OffsetY = 0.0;
    uint32_t Counter = kFirstElementHandle;
    std::vector<std::vector<const CRedElement*>> Authors;
    bool Rotated = false;
    double ExtentX = 0.0;
    double ExtentY = 0.0;
    bool CullToView = false;
    Point3D ViewMin = {};
    Point3D ViewMax = {};
    const CRedUser* HiddenAuthor = nullptr; // the one author not shown

    const char16_t* GetPageName() const override { return PageName.c_str(); }
    const char16_t* GetLayoutName() const override { return LayoutName.c_str(); }
    COLORREF GetBackColor() const override { return BackColor; }
    bool HasDepth() const override { return Depth; }
    INT GetDirectionX() const override { return DirectionX; }
    INT GetDirectionY() const override { return DirectionY; }
    double GetPageHeight() const override { return PageHeight; }
    bool IsLegacyComments() const override { return LegacyComments; }
    // With Scale 2 and OffsetX 10, a stored x of 3 becomes 16, and DeviceToFile turns 16 back into
    // 3. z stays as it is.
    void FileToDevice(Point3D& p) override {
        p.x = p.x * Scale + OffsetX;
        p.y = p.y * Scale + OffsetY;
    }
    void DeviceToFile(Point3D& p) override {
        p.x = (p.x - OffsetX) / Scale;
        p.y = (p.y - OffsetY) / Scale;
    }
    // Offsets play no part in a length: with Scale 2, 5 becomes 10 wherever the page lies.
    double LengthToDevice(double length) override { return length * Scale; }
    double LengthToFile(double length) override { return length / Scale; }
    // Handed out by reference, so the caller's changes land in Counter, where a test can read
    // them.
    uint32_t& ElementHandleCounter() override { return Counter; }
    int GetAuthorCount() const override { return static_cast<int>(Authors.size()); }
    // An author index out of range, a negative one included, makes at() throw instead of reading
    // past the list.
    int GetAuthorElementCount(int author) const override {
        return static_cast<int>(Authors.at(size_t(author)).size());
    }
    const CRedElement* GetAuthorElement(int author, int index) const override {
        return Authors.at(size_t(author)).at(size_t(index));
    }
    // A null author counts as shown, also while HiddenAuthor is null and nobody is hidden.
    bool IsAuthorEnabled(const CRedUser* author) const override {
        return author == nullptr || author != HiddenAuthor;
    }
    int IsRotated() override { return Rotated ? 1 : 0; }
    // Mirrors within the extent: with ExtentY 100, y 30 becomes 70, and a second flip restores 30.
    void FlipY(Point3D& p) const override { p.y = ExtentY - p.y; }
    double GetExtentX() const override { return ExtentX; }
    double GetExtentY() const override { return ExtentY; }
    // The bounds are written even when the result is false; the result alone says whether to cull.
    bool GetCullView(Point3D& min, Point3D& max) const override {
        min = ViewMin;
        max = ViewMax;
        return CullToView;
    }
};
