#include "render/CHostBlockWriter.h"

#include "element/CRedElement.h"
#include "platform/atl/CComBSTR.h"
#include "render/DrawOutput.h"
#include "vellmark/VBlock.h"

namespace {

VARIANT_BOOL FilledFlag(bool filled) {
    return filled ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

CHostBlockWriter::CHostBlockWriter(const CRedElement& element)
    : m_Block(element.Work().VBlock),
      m_BlockD(element.Work().VBlock != nullptr ? nullptr : element.Work().VBlockD) {}

void CHostBlockWriter::BeginEntity(uint32_t handle) const {
    if (m_Block != nullptr)
        m_Block->BeginEntity(static_cast<LONG>(handle));
    else if (m_BlockD != nullptr)
        m_BlockD->BeginEntity(static_cast<LONG>(handle));
}

void CHostBlockWriter::SetEntityProperty(std::u16string_view name, const VARIANT& value) const {
    if (!IsOpen())
        return;
    CComBSTR text(name);
    if (m_Block != nullptr)
        m_Block->SetEntityProperty(text, value, kVBlockPropertyFlags);
    else
        m_BlockD->SetEntityProperty(text, value, kVBlockPropertyFlags);
}

void CHostBlockWriter::EndEntity() const {
    if (m_Block != nullptr)
        m_Block->EndEntity();
    else if (m_BlockD != nullptr)
        m_BlockD->EndEntity();
}

void CHostBlockWriter::SetLineWidth(double width) const {
    if (m_Block != nullptr)
        m_Block->SetLineWidth(CutToWhole(width));
    else if (m_BlockD != nullptr)
        m_BlockD->SetLineWidth(width);
}

void CHostBlockWriter::SetLineColor(COLORREF c) const {
    if (m_Block != nullptr)
        m_Block->SetLineColor(RedOf(c), GreenOf(c), BlueOf(c));
    else if (m_BlockD != nullptr)
        m_BlockD->SetLineColor(RedOf(c), GreenOf(c), BlueOf(c));
}

void CHostBlockWriter::SetFillColor(COLORREF c) const {
    if (m_Block != nullptr)
        m_Block->SetFillColor(RedOf(c), GreenOf(c), BlueOf(c));
    else if (m_BlockD != nullptr)
        m_BlockD->SetFillColor(RedOf(c), GreenOf(c), BlueOf(c));
}

void CHostBlockWriter::ResetLineColor() const {
    if (m_Block != nullptr)
        m_Block->ResetLineColor();
    else if (m_BlockD != nullptr)
        m_BlockD->ResetLineColor();
}

void CHostBlockWriter::ResetFillColor() const {
    if (m_Block != nullptr)
        m_Block->ResetFillColor();
    else if (m_BlockD != nullptr)
        m_BlockD->ResetFillColor();
}

void CHostBlockWriter::SetRasterOp(int rop) const {
    if (m_Block != nullptr)
        m_Block->SetRasterOp(rop);
    else if (m_BlockD != nullptr)
        m_BlockD->SetRasterOp(rop);
}

void CHostBlockWriter::Line(double x1, double y1, double x2, double y2) const {
    if (m_Block != nullptr)
        m_Block->Line(CutToWhole(x1), CutToWhole(y1), CutToWhole(x2), CutToWhole(y2));
    else if (m_BlockD != nullptr)
        m_BlockD->Line(x1, y1, x2, y2);
}

void CHostBlockWriter::Rectangle(double x1, double y1, double x2, double y2, bool filled) const {
    if (m_Block != nullptr)
        m_Block->Rectangle(CutToWhole(x1), CutToWhole(y1), CutToWhole(x2), CutToWhole(y2),
                           FilledFlag(filled));
    else if (m_BlockD != nullptr)
        m_BlockD->Rectangle(x1, y1, x2, y2, FilledFlag(filled));
}

void CHostBlockWriter::Circle(double x, double y, double radius, bool filled) const {
    if (m_Block != nullptr)
        m_Block->Circle(CutToWhole(x), CutToWhole(y), CutToWhole(radius), FilledFlag(filled));
    else if (m_BlockD != nullptr)
        m_BlockD->Circle(x, y, radius, FilledFlag(filled));
}

void CHostBlockWriter::Bitmap(double left, double top, double right, double bottom, LONG byteCount,
                              const BYTE* packedDib, DWORD rop) const {
    if (m_Block != nullptr)
        m_Block->Bitmap(CutToWhole(left), CutToWhole(top), CutToWhole(right), CutToWhole(bottom),
                        byteCount, packedDib, rop);
    else if (m_BlockD != nullptr)
        m_BlockD->Bitmap(left, top, right, bottom, byteCount, packedDib, rop);
}

bool CHostBlockWriter::Attach(IUnknown* host, IVBlock** block, IVBlockD** blockD) {
    *block = nullptr;
    *blockD = nullptr;
    if (host == nullptr)
        return false;
    void* found = nullptr;
    if (SUCCEEDED(host->QueryInterface(IID_IVBlock, &found)) && found != nullptr) {
        *block = static_cast<IVBlock*>(found);
        return true;
    }
    found = nullptr;
    if (SUCCEEDED(host->QueryInterface(IID_IVBlockD, &found)) && found != nullptr) {
        *blockD = static_cast<IVBlockD*>(found);
        return true;
    }
    return false;
}
