// A white 24-bit bitmap that type branches draw into, through GDI or through a Direct2D render
// target bound to it (as the engine binds its page bitmap), and what a user would see of it:
// the colour at a point and the box and amount of ink in a rectangle.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/DWriteText.h"
#include "platform/gdi/Gdi.h"
#include "render/CRedDib.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

constexpr COLORREF kCanvasWhite = RGB(255, 255, 255);

struct InkBox {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; right < left when no ink
    bool Empty() const { return count == 0; }
};

class BranchCanvas {
public:
    BranchCanvas(EngineState& state, int width, int height)
        : m_State(state), dib(width, height, 24) {
        Clear();
    }
    ~BranchCanvas() {
        if (m_Drawing)
            target->EndDraw();
        m_State.m_pRenderTarget = nullptr;
        m_State.m_pD2DFactory = nullptr;
        m_State.m_pDWriteFactory = nullptr;
        for (int i = 0; i < EngineState::kStrokeStyleCount; ++i)
            m_State.m_pStrokeStyles[i] = nullptr;
    }
    BranchCanvas(const BranchCanvas&) = delete;
    BranchCanvas& operator=(const BranchCanvas&) = delete;

    void Clear() {
        Flush();
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        HBRUSH white = CreateSolidBrush(kCanvasWhite);
        FillRect(dib.m_hMemDC, &all, white);
        DeleteObject(white);
    }

    // Binds a render target to the bitmap and makes it the engine's current one, with the
    // factories and stroke styles the engine makes, and opens a drawing pass (GDI no longer
    // forced, as after the engine's first pass).
    bool UseDirect2D() {
        factory = LoadD2DFactory();
        if (!factory)
            return false;
        if (factory->CreateDCRenderTarget(GdiTargetProperties(), &target) != S_OK)
            return false;
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        if (target->BindDC(dib.m_hMemDC, &all) != S_OK)
            return false;
        const D2D1_DASH_STYLE dashes[EngineState::kStrokeStyleCount] = {
            D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DOT, D2D1_DASH_STYLE_DASH,
            D2D1_DASH_STYLE_DASH_DOT, D2D1_DASH_STYLE_DASH_DOT_DOT};
        for (int i = 0; i < EngineState::kStrokeStyleCount; ++i) {
            const D2D1_STROKE_STYLE_PROPERTIES round = RoundStrokeProperties(dashes[i]);
            factory->CreateStrokeStyle(round, nullptr, 0, &strokes[i]);
            m_State.m_pStrokeStyles[i] = strokes[i];
        }
        InstallDWriteTextServices();
        CComPtr<IUnknown> unknown;
        if (DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &unknown) != S_OK)
            return false;
        writeFactory = unknown;
        m_State.m_pD2DFactory = factory;
        m_State.m_pDWriteFactory = static_cast<IDWriteFactory*>(static_cast<IUnknown*>(unknown));
        m_State.m_pRenderTarget = target;
        m_State.m_ForceGdi = 0;
        target->BeginDraw();
        m_Drawing = true;
        return true;
    }

    // Ends the Direct2D pass so its figures are in the bitmap, and opens the next one.
    void Flush() {
        if (!m_Drawing)
            return;
        target->EndDraw();
        target->BeginDraw();
    }

    HDC Dc() const { return dib.m_hMemDC; }

    COLORREF At(int x, int y) {
        Flush();
        return GetPixel(dib.m_hMemDC, x, y);
    }

    // The ink (pixels that are not white) inside [left, right) × [top, bottom).
    InkBox Ink(int left, int top, int right, int bottom) {
        Flush();
        InkBox box;
        box.left = right;
        box.top = bottom;
        for (int y = std::max(0, top); y < std::min(bottom, dib.m_Height); ++y)
            for (int x = std::max(0, left); x < std::min(right, dib.m_Width); ++x) {
                if (GetPixel(dib.m_hMemDC, x, y) == kCanvasWhite)
                    continue;
                ++box.count;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        return box;
    }
    InkBox Ink() { return Ink(0, 0, dib.m_Width, dib.m_Height); }

    // Pixels of one colour (within a tolerance per channel) inside the rectangle.
    int CountColor(COLORREF color, int left, int top, int right, int bottom, int tolerance = 40) {
        Flush();
        int count = 0;
        for (int y = std::max(0, top); y < std::min(bottom, dib.m_Height); ++y)
            for (int x = std::max(0, left); x < std::min(right, dib.m_Width); ++x) {
                const COLORREF c = GetPixel(dib.m_hMemDC, x, y);
                if (std::abs(GetRValue(c) - GetRValue(color)) <= tolerance &&
                    std::abs(GetGValue(c) - GetGValue(color)) <= tolerance &&
                    std::abs(GetBValue(c) - GetBValue(color)) <= tolerance)
                    ++count;
            }
        return count;
    }

    CComPtr<ID2D1Factory> factory;
    CComPtr<ID2D1DCRenderTarget> target;
    CComPtr<ID2D1StrokeStyle> strokes[EngineState::kStrokeStyleCount];
    CComPtr<IUnknown> writeFactory;

private:
    EngineState& m_State;
    bool m_Drawing = false;

public:
    CRedDib dib;
};
