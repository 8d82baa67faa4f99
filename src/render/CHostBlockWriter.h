// Writes figures into the host vector block an element holds during an export, through
// whichever of its two interfaces the host answered: IVBlock takes whole numbers (each
// coordinate, length and width cut toward zero), IVBlockD takes doubles. Colours pass as their
// red, green and blue bytes, filled flags as 0xFFFF or 0. No result of the host is read.
#pragma once

#include "vellmark/ComTypes.h"
#include "vellmark/WinTypes.h"

#include <cstdint>
#include <string_view>

class CRedElement;
struct IVBlock;
struct IVBlockD;

class CHostBlockWriter {
public:
    // Borrows the element's interfaces: IVBlock when it holds one, else IVBlockD.
    explicit CHostBlockWriter(const CRedElement& element);

    // False when the element holds neither interface (every call then does nothing).
    bool IsOpen() const { return m_Block != nullptr || m_BlockD != nullptr; }
    bool TakesDoubles() const { return m_Block == nullptr && m_BlockD != nullptr; }

    void BeginEntity(uint32_t handle) const;
    void SetEntityProperty(std::u16string_view name, const VARIANT& value) const;
    void EndEntity() const;
    void SetLineWidth(double width) const;
    void SetLineColor(COLORREF color) const;
    void SetFillColor(COLORREF color) const;
    void ResetLineColor() const;
    void ResetFillColor() const;
    void SetRasterOp(int rop) const;
    void Line(double x1, double y1, double x2, double y2) const;
    void Rectangle(double x1, double y1, double x2, double y2, bool filled) const;
    void Circle(double x, double y, double radius, bool filled) const;
    // A packed DIB of byteCount bytes placed in the box, with a raster operation.
    void Bitmap(double left, double top, double right, double bottom, LONG byteCount,
                const BYTE* packedDib, DWORD rop) const;

    // Asks the host for IVBlock and, when it has none, for IVBlockD; false (both null) when it
    // answers neither. The caller owns the reference obtained.
    static bool Attach(IUnknown* host, IVBlock** block, IVBlockD** blockD);

private:
    IVBlock* m_Block = nullptr;
    IVBlockD* m_BlockD = nullptr;
};
