#include "platform/d2d/D2dGeometrySink.h"

#include <new>

#include "platform/d2d/D2dPathGeometry.h"

D2dGeometrySink* D2dGeometrySink::Create(D2dPathGeometry* geometry) {
    return new (std::nothrow) D2dGeometrySink(geometry);
}

D2dGeometrySink::D2dGeometrySink(D2dPathGeometry* geometry) : m_Geometry(geometry) {
    m_Geometry->AddRef();
}

D2dGeometrySink::~D2dGeometrySink() {
    m_Geometry->Release();
}

HRESULT D2dGeometrySink::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject, {&IID_ID2D1SimplifiedGeometrySink, &IID_ID2D1GeometrySink});
}

void D2dGeometrySink::Fail(HRESULT hr) {
    if (SUCCEEDED(m_Error)) {
        m_Error = hr;
    }
}

bool D2dGeometrySink::Segment() {
    if (m_Closed || !m_InFigure) {
        Fail(D2DERR_WRONG_STATE);
        return false;
    }
    return SUCCEEDED(m_Error);
}

void D2dGeometrySink::SetFillMode(D2D1_FILL_MODE fillMode) {
    if (m_Closed || fillMode > D2D1_FILL_MODE_WINDING) {
        Fail(m_Closed ? D2DERR_WRONG_STATE : E_INVALIDARG);
        return;
    }
    m_Geometry->Writable().fillMode = fillMode;
}

void D2dGeometrySink::BeginFigure(D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) {
    if (m_Closed || m_InFigure) {
        Fail(D2DERR_WRONG_STATE);
        return;
    }
    m_InFigure = true;
    try {
        m_Geometry->Writable().Begin(startPoint, figureBegin != D2D1_FIGURE_BEGIN_HOLLOW);
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

void D2dGeometrySink::AddLine(D2D1_POINT_2F point) {
    AddLines(&point, 1);
}

void D2dGeometrySink::AddLines(const D2D1_POINT_2F* points, UINT32 pointsCount) {
    if (!Segment() || pointsCount == 0) {
        return;
    }
    if (points == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    try {
        for (UINT32 i = 0; i < pointsCount; ++i) {
            m_Geometry->Writable().LineTo(points[i]);
        }
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

void D2dGeometrySink::AddBezier(const D2D1_BEZIER_SEGMENT* bezier) {
    AddBeziers(bezier, 1);
}

void D2dGeometrySink::AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 beziersCount) {
    if (!Segment() || beziersCount == 0) {
        return;
    }
    if (beziers == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    try {
        for (UINT32 i = 0; i < beziersCount; ++i) {
            m_Geometry->Writable().BezierTo(beziers[i]);
        }
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

void D2dGeometrySink::EndFigure(D2D1_FIGURE_END figureEnd) {
    if (m_Closed || !m_InFigure) {
        Fail(D2DERR_WRONG_STATE);
        return;
    }
    m_InFigure = false;
    try {
        m_Geometry->Writable().End(figureEnd == D2D1_FIGURE_END_CLOSED);
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

HRESULT D2dGeometrySink::Close() {
    if (m_Closed) {
        return D2DERR_WRONG_STATE;
    }
    m_Closed = true;
    if (m_InFigure) {
        Fail(D2DERR_WRONG_STATE);
    }
    if (FAILED(m_Error)) {
        m_Geometry->Writable() = D2dPath{};
    }
    m_Geometry->Seal();
    return m_Error;
}
