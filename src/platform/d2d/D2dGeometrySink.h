// The sink of a path geometry: figures go into the geometry as they are described. Calls out of
// order (a segment outside a figure, a figure begun inside another, anything after Close) are
// remembered and make Close fail, which leaves the geometry empty, as Direct2D does.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"

class D2dPathGeometry;

class D2dGeometrySink final : public D2dObject<ID2D1GeometrySink> {
public:
    // Holds a reference to the geometry it describes.
    static D2dGeometrySink* Create(D2dPathGeometry* geometry);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    void SetFillMode(D2D1_FILL_MODE fillMode) override;
    void BeginFigure(D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) override;
    void AddLines(const D2D1_POINT_2F* points, UINT32 pointsCount) override;
    void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 beziersCount) override;
    void EndFigure(D2D1_FIGURE_END figureEnd) override;
    HRESULT Close() override;
    void AddLine(D2D1_POINT_2F point) override;
    void AddBezier(const D2D1_BEZIER_SEGMENT* bezier) override;

private:
    explicit D2dGeometrySink(D2dPathGeometry* geometry);
    ~D2dGeometrySink() override;

    // False (and the error kept) when a segment cannot be added now.
    bool Segment();
    void Fail(HRESULT hr);

    D2dPathGeometry* m_Geometry;
    HRESULT m_Error = S_OK;
    bool m_InFigure = false;
    bool m_Closed = false;
};
