#include "platform/gdi/GdiDc.h"

#include <cmath>

#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/GdiScreen.h"
#include "platform/gdi/GdiStock.h"

GdiDc::GdiDc(DcType type, std::unique_ptr<DcTarget> target)
    : GdiObject(kKind), m_Type(type), m_Target(std::move(target)) {}

GdiDc::~GdiDc() = default;

GdiBitmap* GdiDc::SelectedBitmap() const {
    return GdiHandleTable::Get().FindAs<GdiBitmap>(m_State.bitmap);
}

int GdiDc::ScreenWidth() {
    return GdiScreenSize().cx;
}
int GdiDc::ScreenHeight() {
    return GdiScreenSize().cy;
}

uint32_t CreateGdiDc(DcType type, std::unique_ptr<DcTarget> target) {
    if (!target) {
        return 0;
    }
    auto dc = std::make_unique<GdiDc>(type, std::move(target));
    DcState& s = dc->State();
    s.pen = StockObjectValue(BLACK_PEN);
    s.brush = StockObjectValue(WHITE_BRUSH);
    s.font = StockObjectValue(SYSTEM_FONT);
    s.palette = StockObjectValue(DEFAULT_PALETTE);
    s.bitmap = type == DcType::Memory ? DefaultBitmapValue() : 0;
    const DcState initial = s;
    const uint32_t value = GdiHandleTable::Get().Add(std::move(dc));
    if (value != 0) {
        for (uint32_t object :
             {initial.pen, initial.brush, initial.font, initial.palette, initial.bitmap}) {
            RetainGdiObject(object);
        }
    }
    return value;
}

GdiDc* FindGdiDc(HDC hdc) {
    return GdiHandleTable::Get().FindAs<GdiDc>(GdiValue(hdc));
}

void RetainGdiObject(uint32_t value) {
    if (GdiObject* object = GdiHandleTable::Get().Find(value)) {
        ++object->m_References;
    }
}

void ReleaseGdiObject(uint32_t value) {
    GdiObject* object = GdiHandleTable::Get().Find(value);
    if (object == nullptr || object->m_References <= 0) {
        return;
    }
    if (--object->m_References > 0) {
        return;
    }
    if (object->Kind() == GdiKind::Bitmap) {
        static_cast<GdiBitmap*>(object)->m_SelectedInto = 0;
    }
    if (object->m_DeletePending && !object->m_Stock) {
        GdiHandleTable::Get().Remove(value);
    }
}

double DeviceScale(const DcState& s) {
    const XFORM& w = s.world;
    return std::sqrt(
        std::fabs(static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21));
}
