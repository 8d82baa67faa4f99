// IDispatch for IKvRed without a type library: GetIDsOfNames and Invoke driven by the dispatch
// table (DispatchTable.h). The engine object forwards its four IDispatch members here, passing
// itself as the IKvRed to call.
//
// Invoke follows OLE Automation's rules for a dual interface:
// - riid must be IID_NULL (else DISP_E_UNKNOWNINTERFACE); the member is found by dispatch id and
//   invoke kind (else DISP_E_MEMBERNOTFOUND);
// - arguments arrive in reverse order in DISPPARAMS; their count must equal the member's
//   parameters without the retval (else DISP_E_BADPARAMCOUNT); a put takes its value as the
//   named argument DISPID_PROPERTYPUT (or as the last positional one); any other named argument
//   answers DISP_E_NONAMEDARGS;
// - an input is converted to its declared type with VariantChangeType (a by-reference argument
//   is read through its reference first); a failed conversion answers the conversion's error
//   (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) with *puArgErr the argument's index in rgvarg; a
//   missing argument (VT_ERROR with DISP_E_PARAMNOTFOUND) answers DISP_E_PARAMNOTOPTIONAL;
// - an output takes a reference of exactly its declared type, or VT_BYREF | VT_VARIANT, whose
//   variant then receives the value (the old content cleared); anything else is a type mismatch;
// - the retval goes into *pVarResult (VT_EMPTY for members without one);
// - a member that fails answers DISP_E_EXCEPTION with its HRESULT in pExcepInfo->scode; a member
//   that succeeds answers S_OK (S_FALSE included), as Automation's Invoke does.
#pragma once

#include "vellmark/IKvRed.h"

class KvRedDispatcher {
public:
    // No type information is offered: count 0.
    static HRESULT GetTypeInfoCount(UINT* pctinfo);
    static HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo);

    // rgszNames[0] is a member name (case does not matter); parameter names are not known, so
    // rgszNames[1..] always come back DISPID_UNKNOWN. Any unknown name answers
    // DISP_E_UNKNOWNNAME.
    static HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                 DISPID* rgDispId);

    static HRESULT Invoke(IKvRed* object, DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                          DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                          UINT* puArgErr);
};
