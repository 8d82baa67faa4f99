// The stored forms of the page's fixed records (saved views, settings, layers), field by field,
// little-endian, whatever the host's byte order and structure packing.
#include "page/MarkupLayer.h"
#include "page/MarkupSettings.h"
#include "page/SavedView.h"

#include "element/LittleEndianBlock.h"

#include <cstring>

void WriteSavedView(const SavedView& view, uint8_t (&out)[kSavedViewSize]) {
    LittleEndianWriter w(out);
    w.I32(view.Layout);
    w.I32(view.Page);
    w.Text(view.ViewName, SavedView::kNameSize);
    w.Text(view.UserName, SavedView::kNameSize);
    w.Time(view.TimeSaved);
    w.F64(view.Scale);
    w.F64(view.Rotation);
    w.F64(view.FileLeft);
    w.F64(view.FileTop);
}

void ReadSavedView(const uint8_t (&in)[kSavedViewSize], SavedView& view) {
    LittleEndianReader r(in);
    view.Layout = r.I32();
    view.Page = r.I32();
    r.Text(view.ViewName, SavedView::kNameSize);
    r.Text(view.UserName, SavedView::kNameSize);
    r.Time(view.TimeSaved);
    view.Scale = r.F64();
    view.Rotation = r.F64();
    view.FileLeft = r.F64();
    view.FileTop = r.F64();
}

void WriteMarkupSettings(const MarkupSettings& settings, uint8_t (&out)[kMarkupSettingsSize]) {
    LittleEndianWriter w(out);
    w.Bytes(settings.Reserved1, sizeof settings.Reserved1);
    w.I32(settings.SavedRotation);
    w.I16(settings.MeasureUnit);
    w.I16(settings.MeasureSubUnit);
    w.F64(settings.CalibrationValue);
    w.F64(settings.DrawingScale);
    w.U32(settings.Flags);
    w.Bytes(settings.Reserved2, sizeof settings.Reserved2);
}

void ReadMarkupSettings(const uint8_t (&in)[kMarkupSettingsSize], MarkupSettings& settings) {
    LittleEndianReader r(in);
    r.Bytes(settings.Reserved1, sizeof settings.Reserved1);
    settings.SavedRotation = r.I32();
    settings.MeasureUnit = r.I16();
    settings.MeasureSubUnit = r.I16();
    settings.CalibrationValue = r.F64();
    settings.DrawingScale = r.F64();
    settings.Flags = r.U32();
    r.Bytes(settings.Reserved2, sizeof settings.Reserved2);
}

void WriteMarkupLayer(const MarkupLayer& layer, uint8_t (&out)[kMarkupLayerSize]) {
    LittleEndianWriter w(out);
    w.Text(layer.Name, MarkupLayer::kNameSize);
    w.U32(layer.Color);
    w.U8(layer.State);
    w.Bytes(layer.Padding, sizeof layer.Padding);
}

void ReadMarkupLayer(const uint8_t (&in)[kMarkupLayerSize], MarkupLayer& layer) {
    LittleEndianReader r(in);
    r.Text(layer.Name, MarkupLayer::kNameSize);
    layer.Color = r.U32();
    layer.State = r.U8();
    r.Bytes(layer.Padding, sizeof layer.Padding);
}
