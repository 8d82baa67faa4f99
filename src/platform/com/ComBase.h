// Task memory and the text form of GUIDs.
#pragma once

#include "vellmark/ComTypes.h"

LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex: the units written with the NUL
// (39), or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The same text in task memory, freed with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// Reads the braced form (hex digits in either case). CO_E_CLASSSTRING for anything else, and
// pclsid is then cleared.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
// As CLSIDFromString, answering E_INVALIDARG for text that is not a GUID.
HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid);
