#include "engine/CKvRedGuarded.h"

#include "engine/InterfaceGuard.h"

namespace {

#define KVRED_COUNT_MEMBER(name, params, args) +1
// Each entry overrides (the compiler checks that) and the names are distinct, so with the
// interface's count every member is behind the guard.
static_assert(0 KVRED_MEMBERS(KVRED_COUNT_MEMBER) == 217, "every IKvRed member is guarded");
#undef KVRED_COUNT_MEMBER

} // namespace

#define KVRED_GUARDED_MEMBER(name, params, args)                                                   \
    HRESULT CKvRedGuarded::name params {                                                           \
        return GuardInterfaceCall(State(), [&]() -> HRESULT { return CKvRed::name args; });        \
    }
KVRED_MEMBERS(KVRED_GUARDED_MEMBER)
KVRED_CONTAINER_MEMBERS(KVRED_GUARDED_MEMBER)
#undef KVRED_GUARDED_MEMBER
