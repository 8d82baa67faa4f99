// The element events the author raises to the host, through the engine object.
#include "page/CRedUser.h"

// The engine object's connection point is not part of the engine yet; until it is, the events
// have no sink to reach.
void CRedUser::RaiseDeleteElement(uint32_t) {}
void CRedUser::RaisePickElement(uint32_t) {}
