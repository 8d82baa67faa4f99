// The stored forms of the page's fixed records (saved views, settings, layers), field by field,
// little-endian, whatever the host's byte order and structure packing.
#include "page/MarkupLayer.h"
#include "page/MarkupSettings.h"
#include "page/SavedView.h"

#include <cstring>

namespace {

class RecordWriter {
public:
    explicit RecordWriter(uint8_t* out) : m_Out(out) {}
    void U8(uint8_t v) { m_Out[m_Pos++] = v; }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Text(const char16_t* text, size_t n) {
        for (size_t i = 0; i < n; ++i)
            U16(text[i]);
    }
    void Bytes(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            U8(p[i]);
    }
    void Time(const SYSTEMTIME& t) {
        U16(t.wYear);
        U16(t.wMonth);
        U16(t.wDayOfWeek);
        U16(t.wDay);
        U16(t.wHour);
        U16(t.wMinute);
        U16(t.wSecond);
        U16(t.wMilliseconds);
    }

private:
    uint8_t* m_Out;
    size_t m_Pos = 0;
};

class RecordReader {
public:
    explicit RecordReader(const uint8_t* in) : m_In(in) {}
    uint8_t U8() { return m_In[m_Pos++]; }
    uint16_t U16() {
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        const uint64_t lo = U32();
        const uint64_t bits = lo | (static_cast<uint64_t>(U32()) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A stored text need not end with NUL; the field always does.
    void Text(char16_t* text, size_t n) {
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<char16_t>(U16());
        text[n - 1] = 0;
    }
    void Bytes(uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            p[i] = U8();
    }
    void Time(SYSTEMTIME& t) {
        t.wYear = U16();
        t.wMonth = U16();
        t.wDayOfWeek = U16();
        t.wDay = U16();
        t.wHour = U16();
        t.wMinute = U16();
        t.wSecond = U16();
        t.wMilliseconds = U16();
    }

private:
    const uint8_t* m_In;
    size_t m_Pos = 0;
};

} // namespace

void WriteSavedView(const SavedView& view, uint8_t (&out)[kSavedViewSize]) {
    RecordWriter w(out);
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
    RecordReader r(in);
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
    RecordWriter w(out);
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
    RecordReader r(in);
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
    RecordWriter w(out);
    w.Text(layer.Name, MarkupLayer::kNameSize);
    w.U32(layer.Color);
    w.U8(layer.State);
    w.Bytes(layer.Padding, sizeof layer.Padding);
}

void ReadMarkupLayer(const uint8_t (&in)[kMarkupLayerSize], MarkupLayer& layer) {
    RecordReader r(in);
    r.Text(layer.Name, MarkupLayer::kNameSize);
    layer.Color = r.U32();
    layer.State = r.U8();
    r.Bytes(layer.Padding, sizeof layer.Padding);
}
