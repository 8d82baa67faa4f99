// The engine object as a host receives it: every member of IKvRed, IDispatch and
// IConnectionPointContainer enters the engine through one guard (InterfaceGuard.h), so no
// exception reaches the host. CKvRed holds the work; the entry points here are made from the
// member list, not written one by one.
#pragma once

#include "engine/CKvRed.h"
#include "engine/KvRedMembers.h"

// The members of IDispatch and IConnectionPointContainer, in the form of KVRED_MEMBERS.
// clang-format off
#define KVRED_CONTAINER_MEMBERS(X) \
    X(GetTypeInfoCount, (UINT* pctinfo), (pctinfo)) \
    X(GetTypeInfo, (UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo), (iTInfo, lcid, ppTInfo)) \
    X(GetIDsOfNames, (REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId), \
      (riid, rgszNames, cNames, lcid, rgDispId)) \
    X(Invoke, (DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, \
               VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr), \
      (dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr)) \
    X(EnumConnectionPoints, (IEnumConnectionPoints** ppEnum), (ppEnum)) \
    X(FindConnectionPoint, (REFIID riid, IConnectionPoint** ppCP), (riid, ppCP))
// clang-format on

class CKvRedGuarded final : public CKvRed {
public:
    explicit CKvRedGuarded(IUnknown* outer) : CKvRed(outer) {}

#define KVRED_GUARDED_MEMBER(name, params, args) HRESULT name params override;
    KVRED_MEMBERS(KVRED_GUARDED_MEMBER)
    KVRED_CONTAINER_MEMBERS(KVRED_GUARDED_MEMBER)
#undef KVRED_GUARDED_MEMBER
};
