#include "engine/KvRedEvents.h"

#include "engine/KvRedEventsSink.h"
#include "vellmark/OleAuto.h"

KvRedEvents::KvRedEvents(IConnectionPointContainer* container)
    : m_point(container, DIID__IKvRedEvents) {}

KvRedEvents::~KvRedEvents() {
    m_point.UnadviseAll();
}

HRESULT KvRedEvents::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    IConnectionPoint* points[] = {&m_point};
    return EnumConnectionPointsOf(points, ppEnum);
}

HRESULT KvRedEvents::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    IConnectionPoint* points[] = {&m_point};
    return FindConnectionPointIn(points, riid, ppCP);
}

void KvRedEvents::FileOpen(std::u16string& fileName, BOOL& goAhead) {
    for (const auto& sink : m_point.DispatchSinks()) {
        BSTR name = SysAllocStringLen(fileName.data(), static_cast<UINT>(fileName.size()));
        LONG go = goAhead;
        if (SUCCEEDED(RaiseFileOpen(sink, &name, &go))) {
            fileName.assign(name ? name : u"", name ? SysStringLen(name) : 0);
            goAhead = go;
        }
        SysFreeString(name);
    }
}

void KvRedEvents::RaiseHandle(HRESULT (*raise)(IDispatch*, LONG), DWORD handle) {
    for (const auto& sink : m_point.DispatchSinks())
        raise(sink, static_cast<LONG>(handle));
}

void KvRedEvents::NewElement(DWORD handle) {
    RaiseHandle(RaiseNewElement, handle);
}
void KvRedEvents::DeleteElement(DWORD handle) {
    RaiseHandle(RaiseDeleteElement, handle);
}
void KvRedEvents::ChangeElement(DWORD handle) {
    RaiseHandle(RaiseChangeElement, handle);
}
void KvRedEvents::PickElement(DWORD handle) {
    RaiseHandle(RaisePickElement, handle);
}
