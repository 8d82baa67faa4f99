// The connection point of _IKvRedEvents and the raising of its five events. Every event goes
// synchronously to each connected sink in the order the sinks connected.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "shared/EngineEvents.h"
#include "vellmark/IKvRed.h"

#include <string>

class KvRedEvents final : public EngineEvents {
public:
    explicit KvRedEvents(IConnectionPointContainer* container);
    KvRedEvents(const KvRedEvents&) = delete;
    KvRedEvents& operator=(const KvRedEvents&) = delete;
    ~KvRedEvents();

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum);
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP);

    // The host may change the file name and refuse the file (goAhead 0).
    void FileOpen(std::u16string& fileName, BOOL& goAhead) override;
    void NewElement(DWORD handle) override;
    void DeleteElement(DWORD handle) override;
    void ChangeElement(DWORD handle) override;
    void PickElement(DWORD handle) override;

private:
    // Raises one handle event to every sink.
    void RaiseHandle(HRESULT (*raise)(IDispatch*, LONG), DWORD handle);

    CConnectionPoint m_point; // counts its references on the container, which owns it
};
