#include "platform/com/ConnectionPoint.h"

#include <new>

CConnectionPoint::CConnectionPoint(IConnectionPointContainer* container, REFIID iid,
                                   bool dispinterface)
    : m_container(container), m_iid(iid), m_dispinterface(dispinterface) {}

CConnectionPoint::~CConnectionPoint() {
    UnadviseAll();
}

HRESULT CConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG CConnectionPoint::AddRef() {
    return m_container != nullptr ? m_container->AddRef() : 1;
}

ULONG CConnectionPoint::Release() {
    return m_container != nullptr ? m_container->Release() : 1;
}

HRESULT CConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr)
        return E_POINTER;
    *pIID = m_iid;
    return S_OK;
}

HRESULT CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr)
        return E_POINTER;
    *ppCPC = m_container;
    if (m_container == nullptr)
        return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT CConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pdwCookie == nullptr)
        return E_POINTER;
    *pdwCookie = 0;
    if (pUnkSink == nullptr)
        return E_POINTER;
    if (m_nextCookie == 0) // every cookie has been handed out once
        return CONNECT_E_ADVISELIMIT;
    CComPtr<IUnknown> sink;
    bool isDispatch = m_dispinterface;
    if (FAILED(pUnkSink->QueryInterface(m_iid, reinterpret_cast<void**>(&sink))) ||
        sink == nullptr) {
        isDispatch = true;
        if (FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink))) ||
            sink == nullptr)
            return CONNECT_E_CANNOTCONNECT;
    }
    try {
        m_sinks.push_back({m_nextCookie, std::move(sink), isDispatch});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *pdwCookie = m_nextCookie++;
    return S_OK;
}

HRESULT CConnectionPoint::Unadvise(DWORD dwCookie) {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->cookie == dwCookie) {
            // Released after the list no longer holds it: the sink's Release may call back.
            CComPtr<IUnknown> sink = std::move(it->sink);
            m_sinks.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum == nullptr)
        return E_POINTER;
    *ppEnum = nullptr;
    std::vector<CONNECTDATA> data;
    try {
        data.reserve(m_sinks.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (const Connection& c : m_sinks)
        data.push_back({c.sink.p, c.cookie});
    return CreateEnumConnections(data, ppEnum);
}

std::vector<CComPtr<IUnknown>> CConnectionPoint::Sinks() const {
    std::vector<CComPtr<IUnknown>> out;
    out.reserve(m_sinks.size());
    for (const Connection& c : m_sinks)
        out.push_back(c.sink);
    return out;
}

std::vector<CComPtr<IDispatch>> CConnectionPoint::DispatchSinks() const {
    std::vector<CComPtr<IDispatch>> out;
    out.reserve(m_sinks.size());
    for (const Connection& c : m_sinks) {
        if (c.isDispatch) {
            out.push_back(static_cast<IDispatch*>(c.sink.p));
            continue;
        }
        CComQIPtr<IDispatch> disp(c.sink.p);
        if (disp != nullptr)
            out.push_back(disp);
    }
    return out;
}

HRESULT CConnectionPoint::InvokeAll(DISPID dispid, DISPPARAMS* params) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    HRESULT first = S_OK;
    std::vector<CComPtr<IDispatch>> sinks;
    try {
        sinks = DispatchSinks();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (const CComPtr<IDispatch>& sink : sinks) {
        const HRESULT hr =
            sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                         params != nullptr ? params : &none, nullptr, nullptr, nullptr);
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

void CConnectionPoint::UnadviseAll() {
    std::vector<Connection> gone;
    gone.swap(m_sinks); // released after the list is empty
}

HRESULT FindConnectionPointIn(std::span<IConnectionPoint* const> points, REFIID riid,
                              IConnectionPoint** ppCP) {
    if (ppCP == nullptr)
        return E_POINTER;
    *ppCP = nullptr;
    for (IConnectionPoint* cp : points) {
        IID iid;
        if (cp != nullptr && SUCCEEDED(cp->GetConnectionInterface(&iid)) && iid == riid) {
            cp->AddRef();
            *ppCP = cp;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT EnumConnectionPointsOf(std::span<IConnectionPoint* const> points,
                               IEnumConnectionPoints** ppEnum) {
    return CreateEnumConnectionPoints(points, ppEnum);
}
