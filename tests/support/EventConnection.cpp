/*
 * Connects a sink through the engine's connection point container and keeps the connection point
 * with its cookie, the pair that Unadvise needs later.
 */
#include "support/EventConnection.h"

HRESULT EventConnection::Connect(IKvRed* engine, IDispatch* sink) {
    // Ends an earlier connection first, because one object holds just one point and cookie.
    Disconnect();
    CComPtr<IConnectionPointContainer> container;
    HRESULT hr = engine->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(&container.p));
    if (FAILED(hr))
        return hr;
    hr = container->FindConnectionPoint(DIID__IKvRedEvents, &m_Point.p);
    if (FAILED(hr))
        return hr;
    return m_Point->Advise(sink, &m_Cookie);
}

void EventConnection::Disconnect() {
    if (m_Point)
        m_Point->Unadvise(m_Cookie);
    m_Point.Release();
    m_Cookie = 0;
}
