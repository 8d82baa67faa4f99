// The element events the author raises to the host, through the engine object that owns the
// engine state. An author made without an engine object raises nothing.
#include "engine/CKvRed.h"
#include "engine/EngineState.h"
#include "page/CRedUser.h"

void CRedUser::RaiseDeleteElement(uint32_t handle) {
    if (m_pOwner != nullptr && m_pOwner->m_pControl != nullptr)
        m_pOwner->m_pControl->Events().DeleteElement(handle);
}

void CRedUser::RaisePickElement(uint32_t handle) {
    if (m_pOwner != nullptr && m_pOwner->m_pControl != nullptr)
        m_pOwner->m_pControl->Events().PickElement(handle);
}
