// An event sink connected to an engine object's events as a host connects one: through the
// object's connection point container. The sink is disconnected by Disconnect, or at the latest
// when the connection goes.
#pragma once

#include "vellmark/CComPtr.h"
#include "vellmark/IKvRed.h"

class EventConnection {
public:
    EventConnection() = default;
    ~EventConnection() { Disconnect(); }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    // S_OK once the sink is connected, or the code of the step that failed.
    HRESULT Connect(IKvRed* engine, IDispatch* sink);
    void Disconnect();

private:
    CComPtr<IConnectionPoint> m_Point;
    DWORD m_Cookie = 0;
};
