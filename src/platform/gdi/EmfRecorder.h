// The target of a metafile context: every figure, transfer, state change and selection made on
// the context is written as an EMF record, and the bounds of what was drawn are kept for the
// header. Objects are written when they are selected and deleted once no state refers to them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/gdi/DcTarget.h"
#include "platform/gdi/EmfFile.h"

class EmfRecorder : public DcTarget {
public:
    // device and millimeters: the reference device's size; frame in 0.01 mm or null.
    EmfRecorder(SIZE device, SIZE millimeters, const RECT* frame, std::u16string description);

    BOOL Polyline(GdiDc& dc, const POINT* points, size_t count) override;
    BOOL LineTo(GdiDc& dc, const POINT& from, const POINT& to) override;
    BOOL PolyBezier(GdiDc& dc, const POINT* points, size_t count) override;
    BOOL PolyPolyline(GdiDc& dc, const POINT* points, const DWORD* counts, size_t figures) override;
    BOOL PolyPolygon(GdiDc& dc, const POINT* points, const INT* counts, size_t figures) override;
    BOOL Rectangle(GdiDc& dc, const RECT& box) override;
    BOOL Ellipse(GdiDc& dc, const RECT& box) override;
    BOOL RoundRect(GdiDc& dc, const RECT& box, int width, int height) override;
    BOOL FillRect(GdiDc& dc, const RECT& box, const GdiBrush& brush) override;
    COLORREF SetPixel(GdiDc& dc, int x, int y, COLORREF color) override;
    COLORREF GetPixel(GdiDc& dc, int x, int y) override;
    BOOL StretchBlt(GdiDc& dc, const BlitRect& dst, const BlitSource* src, const BlitRect& from,
                    DWORD rop) override;
    BOOL AlphaBlend(GdiDc& dc, const BlitRect& dst, const BlitSource& src, const BlitRect& from,
                    const BLENDFUNCTION& blend) override;
    bool RecordText(GdiDc& dc, int x, int y, const WCHAR* text, size_t count,
                    const TextExtras& extras) override;
    void StateChanged(GdiDc& dc, DcChange what) override;
    void ObjectSelected(GdiDc& dc, uint32_t handle) override;

    // EMR_EXTTEXTOUTW at the reference point with the context's alignment; `box` is the logical
    // box the text covers (for the bounds), `dx` the advance of each character or null.
    BOOL ExtTextOut(GdiDc& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                    UINT count, const INT* dx, const RECT& box);

    // The whole file: header, records and EMR_EOF. Empty when it would not fit a 32-bit size.
    std::vector<uint8_t> Finish();

private:
    enum Slot { kPen, kBrush, kFont, kSlots };
    using Slots = std::array<uint32_t, kSlots>;

    void Bound(GdiDc& dc, double x, double y, double margin);
    // The device box bound since the last record, inclusive, and a fresh start for the next.
    RECT TakeRecordBounds();
    void BoundBox(GdiDc& dc, const RECT& box, bool exclusive, double margin);
    void BoundPoints(GdiDc& dc, const POINT* points, size_t count, double margin);
    double PenMargin(GdiDc& dc) const;
    void WritePoints(uint32_t type, const POINT* points, size_t count);
    void WriteBox(uint32_t type, const RECT& box);
    void WriteObject(uint32_t index, const GdiObject& object);
    uint32_t NewIndex();
    void Retain(uint32_t index);
    void Release(uint32_t index);
    void WriteSelect(uint32_t index);
    void WriteDelete(uint32_t index);
    void WriteClip(GdiDc& dc);
    // A DIB of the source pixels in `from`, 32 bits, bottom-up: info block and rows.
    bool SourceDib(GdiDc& dc, const BlitSource& src, const BlitRect& from,
                   std::vector<uint8_t>& info, std::vector<uint8_t>& bits) const;
    void WriteBlt(uint32_t type, const BlitRect& dst, const BlitRect& from, DWORD ropOrBlend,
                  const std::vector<uint8_t>& info, const std::vector<uint8_t>& bits);

    SIZE m_Device;
    SIZE m_Millimeters;
    bool m_HaveFrame = false;
    RECT m_Frame{};
    std::u16string m_Description;
    EmfWriter m_Out;
    bool m_HaveBounds = false;
    double m_Bounds[4] = {0, 0, 0, 0};
    bool m_HaveRecord = false;
    double m_Record[4] = {0, 0, 0, 0};
    // What each slot has selected: a record index, or ENHMETA_STOCK_OBJECT with a stock index.
    Slots m_Current{ENHMETA_STOCK_OBJECT | BLACK_PEN, ENHMETA_STOCK_OBJECT | WHITE_BRUSH,
                    ENHMETA_STOCK_OBJECT | SYSTEM_FONT};
    std::vector<Slots> m_Saved;
    std::vector<int> m_References; // per record index
    std::vector<uint32_t> m_FreeIndexes;
};

// The recorder behind a metafile context, or null.
EmfRecorder* FindEmfRecorder(GdiDc& dc);
