// A path geometry: described once through its sink, then drawn and filled by render targets.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"
#include "platform/d2d/D2dPath.h"

class D2dPathGeometry final : public D2dObject<ID2D1PathGeometry> {
public:
    static D2dPathGeometry* Create();

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    HRESULT Open(ID2D1GeometrySink** geometrySink) override;
    HRESULT GetSegmentCount(UINT32* count) const override;
    HRESULT GetFigureCount(UINT32* count) const override;

    // The figures, once the sink has been closed without error; null before.
    const D2dPath* Path() const { return m_Closed ? &m_Path : nullptr; }

    // For the sink: the path it writes, and the end of the description.
    D2dPath& Writable() { return m_Path; }
    void Seal() { m_Closed = true; }

private:
    D2dPathGeometry() = default;

    D2dPath m_Path;
    bool m_Opened = false;
    bool m_Closed = false;
};
