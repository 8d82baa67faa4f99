// A page transform component for tests: a linear mapping per axis (device = host * scale +
// offset) with a fixed page rectangle and rotation flag, recording the points it was asked to
// convert. ScopedPageTransformClass registers it in the class table under CLSID_PageTransform,
// so pages made while it lives get one each.
#pragma once

#include "shared/Point3D.h"
#include "support/FakeDispatch.h"
#include "vellmark/PageServices.h"

#include <vector>

class FakePageTransform final : public FakeDispatch<IPageTransform> {
public:
    FakePageTransform() : FakeDispatch(IID_IPageTransform, FakeLifetime::LastRelease) {}

    double ScaleX = 1.0, ScaleY = 1.0, ScaleZ = 1.0;
    double OffsetX = 0.0, OffsetY = 0.0, OffsetZ = 0.0;
    SHORT Rotated = 0;
    RECT PageRect = {0, 0, 0, 0};
    HRESULT PageRectResult = S_OK;
    IDispatch* Descriptor = nullptr;    // borrowed, as last set
    std::vector<Point3D> ForwardInputs; // points handed to the forward conversion
    std::vector<Point3D> InverseInputs;

    HRESULT SetDescriptor(IDispatch* descriptor, LONG flags) override;
    HRESULT IsRotated(SHORT* rotated) override;
    HRESULT TransformPoint(LONG inverse, double* x, double* y, double* z) override;
    HRESULT TransformVector(LONG inverse, double x, double y, double z, double* length) override;
    HRESULT GetPageRect(LONG flags, RECT* rect) override;

private:
    ~FakePageTransform() override = default;
};

// While it lives, CoCreateInstance(CLSID_PageTransform) makes FakePageTransform objects;
// Created() lists them (borrowed; each lives as long as its page holds it).
class ScopedPageTransformClass {
public:
    ScopedPageTransformClass();
    ~ScopedPageTransformClass();
    ScopedPageTransformClass(const ScopedPageTransformClass&) = delete;
    ScopedPageTransformClass& operator=(const ScopedPageTransformClass&) = delete;

    FakePageTransform* Last() const { return m_Created.empty() ? nullptr : m_Created.back(); }
    const std::vector<FakePageTransform*>& Created() const { return m_Created; }
    void Record(FakePageTransform* made) { m_Created.push_back(made); }

private:
    std::vector<FakePageTransform*> m_Created;
    DWORD m_Cookie = 0;
};
