// Connection points for outgoing interfaces.
//
// CConnectionPoint is embedded in the object that raises the events (the owner, which implements
// IConnectionPointContainer): its AddRef and Release go to the owner, so a host holding the
// connection point keeps the owner alive. Sinks are kept in Advise order with cookies counted
// from 1; an event is raised by walking a snapshot (Sinks or DispatchSinks), so a sink that
// unadvises while it is called changes nothing for the call under way.
//
// The owner builds its IConnectionPointContainer on FindConnectionPointIn and
// EnumConnectionPointsOf over the list of its connection points.
#pragma once

#include "vellmark/CComPtr.h"

#include <span>
#include <vector>

class CConnectionPoint : public IConnectionPoint {
public:
    // container: the owner (not AddRef'd: it owns this object). When dispinterface is set, a
    // sink that answers iid is taken to be an IDispatch (iid derives from IDispatch).
    CConnectionPoint(IConnectionPointContainer* container, REFIID iid, bool dispinterface = true);
    CConnectionPoint(const CConnectionPoint&) = delete;
    CConnectionPoint& operator=(const CConnectionPoint&) = delete;
    // Releases every sink still connected.
    virtual ~CConnectionPoint();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    // QueryInterfaces the sink for the connection interface, else for IDispatch;
    // CONNECT_E_CANNOTCONNECT when it answers neither.
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected.
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    // The connected sinks in Advise order (the interface pointers Advise obtained).
    std::vector<CComPtr<IUnknown>> Sinks() const;
    // The connected sinks as IDispatch, in Advise order; sinks without IDispatch are left out.
    std::vector<CComPtr<IDispatch>> DispatchSinks() const;
    // Calls dispid as a method on every dispatch sink, in Advise order, synchronously. Answers
    // S_OK, or the first failure a sink returned (the others are still called).
    HRESULT InvokeAll(DISPID dispid, DISPPARAMS* params);
    size_t Count() const { return m_sinks.size(); }
    // Lets go of every sink.
    void UnadviseAll();

private:
    struct Connection {
        DWORD cookie;
        CComPtr<IUnknown> sink;
        bool isDispatch; // sink is an IDispatch pointer
    };

    IConnectionPointContainer* m_container;
    IID m_iid;
    bool m_dispinterface;
    std::vector<Connection> m_sinks;
    DWORD m_nextCookie = 1;
};

// A snapshot of connections (each pUnk AddRef'd) for IEnumConnections.
HRESULT CreateEnumConnections(std::span<const CONNECTDATA> connections, IEnumConnections** ppEnum);
// A snapshot of connection points for IEnumConnectionPoints.
HRESULT CreateEnumConnectionPoints(std::span<IConnectionPoint* const> points,
                                   IEnumConnectionPoints** ppEnum);

// IConnectionPointContainer::FindConnectionPoint over the owner's points: the first whose
// interface is riid, AddRef'd; CONNECT_E_NOCONNECTION when none is.
HRESULT FindConnectionPointIn(std::span<IConnectionPoint* const> points, REFIID riid,
                              IConnectionPoint** ppCP);
// IConnectionPointContainer::EnumConnectionPoints over the owner's points.
HRESULT EnumConnectionPointsOf(std::span<IConnectionPoint* const> points,
                               IEnumConnectionPoints** ppEnum);
