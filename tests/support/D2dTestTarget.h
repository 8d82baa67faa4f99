// The Direct2D objects the drawing tests use: the factory as the engine obtains it (loading
// "D2D1.DLL"), and a device-context render target bound to a test bitmap.
#pragma once

#include <gtest/gtest.h>

#include "platform/d2d/D2D1.h"
#include "platform/sys/Module.h"
#include "support/D2dFactory.h"
#include "support/GdiTestBitmap.h"
#include "vellmark/CComPtr.h"

inline D2D1_COLOR_F ColorF(float r, float g, float b, float a = 1.0f) {
    return {r, g, b, a};
}

// A bitmap of the given depth, white, with a render target bound to all of it.
class D2dTestTarget {
public:
    D2dTestTarget(int width, int height, int bitCount = 24, bool topDown = false)
        : bitmap(width, height, bitCount, topDown) {
        bitmap.Fill(RGB(255, 255, 255));
        factory = LoadD2DFactory();
        if (factory) {
            factory->CreateDCRenderTarget(GdiTargetProperties(), &target);
        }
        const RECT all{0, 0, width, height};
        if (target) {
            bound = target->BindDC(bitmap.Dc(), &all);
        }
    }

    CComPtr<ID2D1SolidColorBrush> Brush(D2D1_COLOR_F color, float opacity = 1.0f) {
        CComPtr<ID2D1SolidColorBrush> brush;
        EXPECT_EQ(target->CreateSolidColorBrush(color, &brush), S_OK);
        if (brush) {
            brush->SetOpacity(opacity);
        }
        return brush;
    }

    // A closed path geometry through the points, filled or hollow.
    CComPtr<ID2D1PathGeometry> Polygon(std::initializer_list<D2D1_POINT_2F> points,
                                       bool filled = true,
                                       D2D1_FILL_MODE mode = D2D1_FILL_MODE_ALTERNATE) {
        CComPtr<ID2D1PathGeometry> path;
        EXPECT_EQ(factory->CreatePathGeometry(&path), S_OK);
        CComPtr<ID2D1GeometrySink> sink;
        EXPECT_EQ(path->Open(&sink), S_OK);
        sink->SetFillMode(mode);
        auto it = points.begin();
        sink->BeginFigure(*it, filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
        for (++it; it != points.end(); ++it) {
            sink->AddLine(*it);
        }
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        EXPECT_EQ(sink->Close(), S_OK);
        return path;
    }

    GdiTestBitmap bitmap;
    CComPtr<ID2D1Factory> factory;
    CComPtr<ID2D1DCRenderTarget> target;
    HRESULT bound = E_FAIL;
};
