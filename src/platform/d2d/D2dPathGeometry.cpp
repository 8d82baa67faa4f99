/*
 * Lets a path geometry be described once and counted afterwards. Open hands out the sink that
 * writes into the geometry's path, and the counts, which walk the stored verbs, answer only once
 * the geometry has been sealed.
 */
#include "platform/d2d/D2dPathGeometry.h"

#include <algorithm>
#include <new>

#include "platform/d2d/D2dGeometrySink.h"

D2dPathGeometry* D2dPathGeometry::Create() {
    return new (std::nothrow) D2dPathGeometry();
}

HRESULT D2dPathGeometry::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject,
                  {&IID_ID2D1Resource, &IID_ID2D1Geometry, &IID_ID2D1PathGeometry});
}

HRESULT D2dPathGeometry::Open(ID2D1GeometrySink** geometrySink) {
    if (geometrySink == nullptr) {
        return E_POINTER;
    }
    *geometrySink = nullptr;
    // The flag is never taken back, so a second Open fails even if the first description did.
    if (m_Opened) {
        return D2DERR_WRONG_STATE;
    }
    D2dGeometrySink* sink = D2dGeometrySink::Create(this);
    if (sink == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Set only once the sink exists, so that an Open that ran out of memory can be tried again.
    m_Opened = true;
    *geometrySink = sink;
    return S_OK;
}

HRESULT D2dPathGeometry::GetSegmentCount(UINT32* count) const {
    if (count == nullptr) {
        return E_POINTER;
    }
    if (!m_Closed) {
        return D2DERR_WRONG_STATE;
    }
    *count = UINT32(std::count_if(m_Path.verbs.begin(), m_Path.verbs.end(), [](D2dVerb v) {
        // A side drawn by a closed end has no verb and is not counted: three lines closed into a
        // rectangle give 3.
        return v == D2dVerb::Line || v == D2dVerb::Bezier;
    }));
    return S_OK;
}

HRESULT D2dPathGeometry::GetFigureCount(UINT32* count) const {
    if (count == nullptr) {
        return E_POINTER;
    }
    if (!m_Closed) {
        return D2DERR_WRONG_STATE;
    }
    *count = UINT32(std::count_if(m_Path.verbs.begin(), m_Path.verbs.end(), [](D2dVerb v) {
        return v == D2dVerb::BeginFilled || v == D2dVerb::BeginHollow;
    }));
    return S_OK;
}
