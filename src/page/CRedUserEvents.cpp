// The element events the author raises to the host, through the events of the engine object
// that owns the engine state. An author made without an engine object raises nothing.
#include "page/CRedUser.h"
#include "shared/EngineEvents.h"
#include "shared/EngineState.h"

void CRedUser::RaiseDeleteElement(uint32_t handle) {
    if (m_pOwner != nullptr && m_pOwner->m_pEvents != nullptr)
        m_pOwner->m_pEvents->DeleteElement(handle);
}

void CRedUser::RaisePickElement(uint32_t handle) {
    if (m_pOwner != nullptr && m_pOwner->m_pEvents != nullptr)
        m_pOwner->m_pEvents->PickElement(handle);
}

void CRedUser::RaiseNewElement(uint32_t handle) {
    if (m_pOwner != nullptr && m_pOwner->m_pEvents != nullptr)
        m_pOwner->m_pEvents->NewElement(handle);
}

void CRedUser::RaiseChangeElement(uint32_t handle) {
    if (m_pOwner != nullptr && m_pOwner->m_pEvents != nullptr)
        m_pOwner->m_pEvents->ChangeElement(handle);
}
