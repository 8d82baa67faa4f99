// A host vector block that takes every call, keeps nothing and allocates nothing; tests override
// the members whose calls they look at. It answers no other interface and lives as long as the
// test that owns it.
#pragma once

#include "vellmark/VBlock.h"

class NullVBlock : public IVBlock {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT BeginEntity(LONG) override { return S_OK; }
    HRESULT SetEntityProperty(BSTR, VARIANT, LONG) override { return S_OK; }
    HRESULT EndEntity() override { return S_OK; }
    HRESULT SetLineWidth(LONG) override { return S_OK; }
    HRESULT SetLineColor(BYTE, BYTE, BYTE) override { return S_OK; }
    HRESULT SetFillColor(BYTE, BYTE, BYTE) override { return S_OK; }
    HRESULT ResetLineColor() override { return S_OK; }
    HRESULT ResetFillColor() override { return S_OK; }
    HRESULT SetLineStyle(LONG) override { return S_OK; }
    HRESULT SetRasterOp(LONG) override { return S_OK; }
    HRESULT Line(LONG, LONG, LONG, LONG) override { return S_OK; }
    HRESULT Rectangle(LONG, LONG, LONG, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT Circle(LONG, LONG, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT Polyline(LONG, const POINT*, VARIANT_BOOL) override { return S_OK; }
    HRESULT PolyPolygon(LONG, const LONG*, LONG, const POINT*, VARIANT_BOOL) override {
        return S_OK;
    }
    HRESULT SetFont(LONG, const LOGFONTW*) override { return S_OK; }
    HRESULT Text(LONG, LONG, BSTR) override { return S_OK; }
    HRESULT Bitmap(LONG, LONG, LONG, LONG, LONG, const BYTE*, DWORD) override { return S_OK; }
};
