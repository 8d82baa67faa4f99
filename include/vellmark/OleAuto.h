// OLE Automation values: BSTR, VARIANT with its conversions, one-dimensional SAFEARRAY and the
// DATE conversions, with the names, argument orders and results Windows gives them. libvellmark.so
// exports them: a host frees what the engine allocates (and the engine what the host hands over)
// with the same calls.
#pragma once

#include "vellmark/ComTypes.h"

// ---- BSTR ------------------------------------------------------------------------------------
// A BSTR points at its text; the 32-bit byte length sits just before it and a NUL follows it.
// A null BSTR is the empty string everywhere.
VELLMARK_API BSTR SysAllocString(const OLECHAR* psz);
// psz may be null: the string then holds ui zero units. Null when ui does not fit.
VELLMARK_API BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui);
// A BSTR of len bytes (psz may be null); an odd length keeps its last byte.
VELLMARK_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replaces *pbstr with a copy of psz; FALSE (and *pbstr kept) when out of memory.
VELLMARK_API INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
VELLMARK_API INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
VELLMARK_API void SysFreeString(BSTR bstrString);
VELLMARK_API UINT SysStringLen(BSTR pbstr);
VELLMARK_API UINT SysStringByteLen(BSTR bstr);

// ---- VARIANT ---------------------------------------------------------------------------------
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

VELLMARK_API void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (BSTR, interface reference, array) and leaves VT_EMPTY.
VELLMARK_API HRESULT VariantClear(VARIANTARG* pvarg);
// Deep copy: strings and arrays are duplicated, interfaces AddRef'd; a VT_BYREF source is copied
// as the reference it is.
VELLMARK_API HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// As VariantCopy, but a VT_BYREF source is copied as the value it refers to.
VELLMARK_API HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// Converts to vt by Automation's rules: numbers become text without regard to the locale ("."
// as the decimal point); text is parsed (DISP_E_TYPEMISMATCH when it is not a number or date);
// values outside the target's range give DISP_E_OVERFLOW; reals round half to even into
// integers; VARIANT_TRUE is -1. pvargDest may be pvarSrc. On failure the destination is kept.
VELLMARK_API HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc,
                                       USHORT wFlags, VARTYPE vt);
// The locale is not looked at: conversions here are the same in every locale.
VELLMARK_API HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc,
                                         LCID lcid, USHORT wFlags, VARTYPE vt);

// ---- SAFEARRAY (one dimension) ---------------------------------------------------------------
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

// Element types: VT_UI1, VT_I1, VT_I2, VT_UI2, VT_BOOL, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_R4,
// VT_R8, VT_DATE, VT_I8, VT_UI8, VT_ERROR, VT_BSTR, VT_UNKNOWN, VT_DISPATCH, VT_VARIANT. Only
// one dimension is made; elements start zeroed.
VELLMARK_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
VELLMARK_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while it is locked.
VELLMARK_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
VELLMARK_API HRESULT SafeArrayLock(SAFEARRAY* psa);
VELLMARK_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
VELLMARK_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
VELLMARK_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
VELLMARK_API UINT SafeArrayGetDim(SAFEARRAY* psa);
VELLMARK_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
VELLMARK_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
VELLMARK_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
VELLMARK_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// pv is the element's value for plain types, the BSTR itself for VT_BSTR, the interface pointer
// for VT_UNKNOWN and VT_DISPATCH and a VARIANT* for VT_VARIANT; the array keeps a copy.
VELLMARK_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// Copies the element out (a new BSTR, an AddRef'd interface, a copied VARIANT).
VELLMARK_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
VELLMARK_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);
VELLMARK_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);

// ---- DATE ------------------------------------------------------------------------------------
// Days since 1899-12-30 with the time as the fraction; before that day the fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00). Valid from 100-01-01 to 9999-12-31; the
// calls answer FALSE outside that range or for fields out of range. Milliseconds are ignored.
VELLMARK_API INT SystemTimeToVariantTime(SYSTEMTIME* lpSystemTime, DOUBLE* pvtime);
// Rounds to the nearest second and fills wDayOfWeek; wMilliseconds is 0.
VELLMARK_API INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* lpSystemTime);
