/*
 * Turns each drawing call it receives into one line of text and keeps the lines in order. Two
 * inner blocks, one with integer coordinates and one with doubles, act as a single COM object:
 * both send QueryInterface to Query, count references in the owner and add their lines to the same
 * list. The helpers at the top fix how values are written, so a change to one of them changes the
 * text that tests compare against.
 */
#include "support/FakeVBlock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/atl/Utf.h"
#include "vellmark/OleAuto.h"

namespace {

// Overloaded with the double version below, so the same expressions format coordinates in both
// blocks.
std::string Num(LONG v) {
    return std::to_string(v);
}

std::string Num(double v) {
    char buffer[64];
    // Whole numbers read as whole numbers ("10", not "1e+01").
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        // Below 1e15 a double holds whole numbers exactly, so no digit is lost. Negative zero
        // comes out as "-0".
        std::snprintf(buffer, sizeof(buffer), "%.0f", v);
        return buffer;
    }
    // Seventeen significant digits are enough to restore any finite double. This text is the
    // fallback for NaN, which equals nothing and so never passes the comparison in the loop.
    std::snprintf(buffer, sizeof(buffer), "%.17g", v);
    // The shortest form that reads back the same value.
    for (int precision = 1; precision <= 17; ++precision) {
        char shorter[64];
        std::snprintf(shorter, sizeof(shorter), "%.*g", precision, v);
        // For 10.5, one digit gives "1e+01" and two give "10", which both read back as 10; three
        // give "10.5", which matches and is returned.
        if (std::strtod(shorter, nullptr) == v) {
            return shorter;
        }
    }
    return buffer;
}

// to_string promotes a BYTE to int, so the parts appear as numbers and not as characters:
// "255,0,128".
std::string Color(BYTE r, BYTE g, BYTE b) {
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// VARIANT_TRUE is -1, so a caller that passes a plain 1 shows up as "1" and not as "filled".
std::string Filled(VARIANT_BOOL filled) {
    return filled == VARIANT_TRUE    ? "filled"
           : filled == VARIANT_FALSE ? "outline"
                                     : Num(LONG(filled));
}

std::string Quoted(BSTR text) {
    // Written without quotes, so a null string stays distinct from an empty one, which gives a
    // pair of quotes.
    if (text == nullptr) {
        return "null";
    }
    // The length comes from the BSTR's own prefix, so embedded null characters are kept. The
    // argument must therefore be a real BSTR, not a plain character pointer.
    return "\"" + Utf16ToUtf8(std::u16string_view(text, SysStringLen(text))) + "\"";
}

// The type prefix keeps equal numbers of different types apart: 5 is "i4:5" as VT_I4 but "i2:5" as
// VT_I2.
std::string Value(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "empty";
    case VT_BSTR:
        return Quoted(v.bstrVal);
    case VT_I4:
        return "i4:" + Num(v.lVal);
    case VT_I2:
        return "i2:" + Num(LONG(v.iVal));
    case VT_R8:
        return "r8:" + Num(v.dblVal);
    case VT_DATE:
        return "date:" + Num(v.date);
    case VT_BOOL:
        return std::string("bool:") + (v.boolVal ? "true" : "false");
    // Other types show their type number alone, without the value.
    default:
        return "vt" + std::to_string(v.vt);
    }
}

// Each item brings its own leading space, so the result can follow the count directly: two points
// give " (1,2) (3,4)". A null array or a count of zero or less adds nothing.
std::string Points(LONG count, const POINT* points) {
    std::string out;
    for (LONG i = 0; points != nullptr && i < count; ++i) {
        out += " (" + Num(LONG(points[i].x)) + "," + Num(LONG(points[i].y)) + ")";
    }
    return out;
}

// Here count is in points, and the array holds x and y in turn, so it must have twice as many
// doubles as count.
std::string Points(LONG count, const double* points) {
    std::string out;
    for (LONG i = 0; points != nullptr && i < count; ++i) {
        out += " (" + Num(points[2 * i]) + "," + Num(points[2 * i + 1]) + ")";
    }
    return out;
}

// Two rings of 4 and 3 points give "2 [4,3]"; with a null array the ring count still appears, as
// "2 []".
std::string Rings(LONG ringCount, const LONG* ringCounts) {
    std::string out = Num(ringCount) + " [";
    for (LONG i = 0; ringCounts != nullptr && i < ringCount; ++i) {
        out += (i > 0 ? "," : "") + Num(ringCounts[i]);
    }
    return out + "]";
}

// Signed handles are cast to DWORD before they get here, so -1 reads "0xFFFFFFFF".
std::string Hex(DWORD v) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%X", v);
    return buffer;
}

} // namespace

// The block with integer coordinates. It has no state beyond its owner pointer, and as a nested
// type it can reach the owner's private members.
struct FakeVBlock::IntegerBlock final : IVBlock {
    explicit IntegerBlock(FakeVBlock* owner) : owner(owner) {}
    FakeVBlock* owner;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner->Query(riid, ppv); }
    ULONG AddRef() override { return ++owner->m_References; }
    // Reaching zero deletes nothing, because the owner's unique_ptr controls the block's life. The
    // count just lets a test check that all references came back.
    ULONG Release() override { return --owner->m_References; }
    // Returns S_OK so that each member can log and answer in one statement; no drawing call
    // reports a failure.
    HRESULT Log(std::string line) {
        owner->Record(std::move(line));
        return S_OK;
    }

    HRESULT BeginEntity(LONG handle) override { return Log("BeginEntity " + Hex(DWORD(handle))); }
    HRESULT SetEntityProperty(BSTR name, VARIANT value, LONG flags) override {
        return Log("SetEntityProperty " + Quoted(name) + " " + Value(value) + " " + Num(flags));
    }
    HRESULT EndEntity() override { return Log("EndEntity"); }
    HRESULT SetLineWidth(LONG width) override { return Log("SetLineWidth " + Num(width)); }
    HRESULT SetLineColor(BYTE r, BYTE g, BYTE b) override {
        return Log("SetLineColor " + Color(r, g, b));
    }
    HRESULT SetFillColor(BYTE r, BYTE g, BYTE b) override {
        return Log("SetFillColor " + Color(r, g, b));
    }
    HRESULT ResetLineColor() override { return Log("ResetLineColor"); }
    HRESULT ResetFillColor() override { return Log("ResetFillColor"); }
    HRESULT SetLineStyle(LONG lineStyle) override { return Log("SetLineStyle " + Num(lineStyle)); }
    HRESULT SetRasterOp(LONG rop) override { return Log("SetRasterOp " + Num(rop)); }
    HRESULT Line(LONG x1, LONG y1, LONG x2, LONG y2) override {
        return Log("Line " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2));
    }
    HRESULT Rectangle(LONG x1, LONG y1, LONG x2, LONG y2, VARIANT_BOOL filled) override {
        return Log("Rectangle " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " +
                   Filled(filled));
    }
    HRESULT Circle(LONG x, LONG y, LONG radius, VARIANT_BOOL filled) override {
        return Log("Circle " + Num(x) + " " + Num(y) + " " + Num(radius) + " " + Filled(filled));
    }
    HRESULT Polyline(LONG count, const POINT* points, VARIANT_BOOL filled) override {
        return Log("Polyline " + Num(count) + Points(count, points) + " " + Filled(filled));
    }
    HRESULT PolyPolygon(LONG ringCount, const LONG* ringCounts, LONG totalCount,
                        const POINT* points, VARIANT_BOOL filled) override {
        return Log("PolyPolygon " + Rings(ringCount, ringCounts) + " " + Num(totalCount) +
                   Points(totalCount, points) + " " + Filled(filled));
    }
    HRESULT SetFont(LONG size, const LOGFONTW* font) override {
        std::string line = "SetFont " + Num(size);
        // Without a font the line ends after the size; otherwise height, weight and the quoted
        // face name follow.
        if (font != nullptr) {
            line += " " + Num(font->lfHeight) + " " + Num(font->lfWeight) + " \"" +
                    Utf16ToUtf8(std::u16string_view(font->lfFaceName)) + "\"";
        }
        return Log(line);
    }
    HRESULT Text(LONG x, LONG y, BSTR line) override {
        return Log("Text " + Num(x) + " " + Num(y) + " " + Quoted(line));
    }
    HRESULT Bitmap(LONG left, LONG top, LONG right, LONG bottom, LONG byteCount,
                   const BYTE* packedDib, DWORD rop) override {
        // The line below gives only the byte count, so the content is copied aside for LastBitmap.
        // A null or empty bitmap clears the earlier copy.
        owner->KeepBitmap(packedDib, byteCount);
        return Log("Bitmap " + Num(left) + " " + Num(top) + " " + Num(right) + " " + Num(bottom) +
                   " " + Num(byteCount) + (packedDib != nullptr ? "" : " null") + " " + Hex(rop));
    }
};

// The counterpart with double coordinates, sharing the owner's call list and reference count. It
// overrides no SetFont.
struct FakeVBlock::DoubleBlock final : IVBlockD {
    explicit DoubleBlock(FakeVBlock* owner) : owner(owner) {}
    FakeVBlock* owner;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner->Query(riid, ppv); }
    ULONG AddRef() override { return ++owner->m_References; }
    ULONG Release() override { return --owner->m_References; }
    HRESULT Log(const std::string& line) {
        owner->Record("D:" + line);
        return S_OK;
    }

    HRESULT BeginEntity(LONG handle) override { return Log("BeginEntity " + Hex(DWORD(handle))); }
    HRESULT SetEntityProperty(BSTR name, VARIANT value, LONG flags) override {
        return Log("SetEntityProperty " + Quoted(name) + " " + Value(value) + " " + Num(flags));
    }
    HRESULT EndEntity() override { return Log("EndEntity"); }
    HRESULT SetLineWidth(double width) override { return Log("SetLineWidth " + Num(width)); }
    HRESULT SetLineColor(BYTE r, BYTE g, BYTE b) override {
        return Log("SetLineColor " + Color(r, g, b));
    }
    HRESULT SetFillColor(BYTE r, BYTE g, BYTE b) override {
        return Log("SetFillColor " + Color(r, g, b));
    }
    HRESULT ResetLineColor() override { return Log("ResetLineColor"); }
    HRESULT ResetFillColor() override { return Log("ResetFillColor"); }
    HRESULT SetLineStyle(LONG lineStyle) override { return Log("SetLineStyle " + Num(lineStyle)); }
    HRESULT SetRasterOp(LONG rop) override { return Log("SetRasterOp " + Num(rop)); }
    HRESULT Line(double x1, double y1, double x2, double y2) override {
        return Log("Line " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2));
    }
    HRESULT Rectangle(double x1, double y1, double x2, double y2, VARIANT_BOOL filled) override {
        return Log("Rectangle " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " +
                   Filled(filled));
    }
    HRESULT Circle(double x, double y, double radius, VARIANT_BOOL filled) override {
        return Log("Circle " + Num(x) + " " + Num(y) + " " + Num(radius) + " " + Filled(filled));
    }
    // As in the integer block, count is the number of points, not of doubles.
    HRESULT Polyline(LONG count, const double* points, VARIANT_BOOL filled) override {
        return Log("Polyline " + Num(count) + Points(count, points) + " " + Filled(filled));
    }
    HRESULT PolyPolygon(LONG ringCount, const LONG* ringCounts, LONG totalCount,
                        const double* points, VARIANT_BOOL filled) override {
        return Log("PolyPolygon " + Rings(ringCount, ringCounts) + " " + Num(totalCount) +
                   Points(totalCount, points) + " " + Filled(filled));
    }
    HRESULT Text(double x, double y, BSTR line) override {
        return Log("Text " + Num(x) + " " + Num(y) + " " + Quoted(line));
    }
    HRESULT Bitmap(double left, double top, double right, double bottom, LONG byteCount,
                   const BYTE* packedDib, DWORD rop) override {
        // Both blocks store into the same buffer, so LastBitmap gives the latest bitmap from
        // either.
        owner->KeepBitmap(packedDib, byteCount);
        return Log("Bitmap " + Num(left) + " " + Num(top) + " " + Num(right) + " " + Num(bottom) +
                   " " + Num(byteCount) + (packedDib != nullptr ? "" : " null") + " " + Hex(rop));
    }
};

// The blocks keep a pointer to this object, so it has to stay at one address; the deleted copy
// operations ensure that.
FakeVBlock::FakeVBlock(Answers answers)
    : m_Answers(answers), m_Integer(std::make_unique<IntegerBlock>(this)),
      m_Double(std::make_unique<DoubleBlock>(this)) {}

// Defined here, where both block types are complete, because unique_ptr needs the full type to
// delete them.
FakeVBlock::~FakeVBlock() = default;

// The same pointer that Query gives for IID_IUnknown. It is borrowed: no reference is counted.
IUnknown* FakeVBlock::Unknown() {
    return m_Integer.get();
}

// Like Double, returns its block whatever m_Answers says; only Query applies that choice.
IVBlock* FakeVBlock::Integer() {
    return m_Integer.get();
}

IVBlockD* FakeVBlock::Double() {
    return m_Double.get();
}

std::string FakeVBlock::Log() const {
    std::string out;
    for (const std::string& line : m_Calls) {
        out += line + "\n";
    }
    return out;
}

HRESULT FakeVBlock::Query(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // With Answers::Neither both flags are false, and only IID_IUnknown succeeds.
    const bool integer = m_Answers == Answers::Integer || m_Answers == Answers::Both;
    const bool real = m_Answers == Answers::Double || m_Answers == Answers::Both;
    // Answered with the integer block even when the double block was asked, as COM requires one
    // IUnknown pointer for one object's identity.
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(m_Integer.get());
    } else if (riid == IID_IVBlock && integer) {
        *ppv = static_cast<IVBlock*>(m_Integer.get());
    } else if (riid == IID_IVBlockD && real) {
        *ppv = static_cast<IVBlockD*>(m_Double.get());
    } else {
        return E_NOINTERFACE;
    }
    // Reached only on success, so a refused query leaves the count as it was.
    ++m_References;
    return S_OK;
}
