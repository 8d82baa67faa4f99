// OLE Automation values: BSTR, VARIANT with its conversions, one-dimensional SAFEARRAY and the
// DATE conversions, with the names, argument orders and results Windows gives them.
#pragma once

#include "vellmark/ComTypes.h"

// ---- BSTR ------------------------------------------------------------------------------------
// A BSTR points at its text; the 32-bit byte length sits just before it and a NUL follows it.
// A null BSTR is the empty string everywhere.
BSTR SysAllocString(const OLECHAR* psz);
// psz may be null: the string then holds ui zero units. Null when ui does not fit.
BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui);
// A BSTR of len bytes (psz may be null); an odd length keeps its last byte.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replaces *pbstr with a copy of psz; FALSE (and *pbstr kept) when out of memory.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);

// ---- VARIANT ---------------------------------------------------------------------------------
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (BSTR, interface reference, array) and leaves VT_EMPTY.
HRESULT VariantClear(VARIANTARG* pvarg);
// Deep copy: strings and arrays are duplicated, interfaces AddRef'd; a VT_BYREF source is copied
// as the reference it is.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// As VariantCopy, but a VT_BYREF source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// Converts to vt by Automation's rules: numbers become text without regard to the locale ("."
// as the decimal point); text is parsed (DISP_E_TYPEMISMATCH when it is not a number or date);
// values outside the target's range give DISP_E_OVERFLOW; reals round half to even into
// integers; VARIANT_TRUE is -1. pvargDest may be pvarSrc. On failure the destination is kept.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt);
// The locale is not looked at: conversions here are the same in every locale.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                            USHORT wFlags, VARTYPE vt);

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
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while it is locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// pv is the element's value for plain types, the BSTR itself for VT_BSTR, the interface pointer
// for VT_UNKNOWN and VT_DISPATCH and a VARIANT* for VT_VARIANT; the array keeps a copy.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// Copies the element out (a new BSTR, an AddRef'd interface, a copied VARIANT).
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);

// ---- DATE ------------------------------------------------------------------------------------
// Days since 1899-12-30 with the time as the fraction; before that day the fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00). Valid from 100-01-01 to 9999-12-31; the
// calls answer FALSE outside that range or for fields out of range. Milliseconds are ignored.
INT SystemTimeToVariantTime(SYSTEMTIME* lpSystemTime, DOUBLE* pvtime);
// Rounds to the nearest second and fills wDayOfWeek; wMilliseconds is 0.
INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* lpSystemTime);
