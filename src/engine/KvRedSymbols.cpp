// IKvRed members: symbols, stamps, pictures and texts.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::AddSymbol(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR bstrSymbolName,
                          BSTR bstrLibrary, BSTR bstrID, LONG* pHandle) {
    (void)x;
    (void)y;
    (void)maxsize;
    (void)hSymbol;
    (void)bstrSymbolName;
    (void)bstrLibrary;
    (void)bstrID;
    (void)pHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_SymbolName(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetSymbolInfo(LONG handle, BSTR* SymbolName, BSTR* LibraryName, BSTR* SymbolID) {
    (void)handle;
    (void)SymbolName;
    (void)LibraryName;
    (void)SymbolID;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddStamp(LONG x, LONG y, LONG maxsize, LONG hStamp, BSTR bstrText, LONG* pHandle) {
    (void)x;
    (void)y;
    (void)maxsize;
    (void)hStamp;
    (void)bstrText;
    (void)pHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddSymbolEx(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR pszSymbolName,
                            BSTR pszLibraryName, BSTR pszID, BSTR pszHyperlink, BSTR pszDescription,
                            LONG* pHandle) {
    (void)x;
    (void)y;
    (void)maxsize;
    (void)hSymbol;
    (void)pszSymbolName;
    (void)pszLibraryName;
    (void)pszID;
    (void)pszHyperlink;
    (void)pszDescription;
    (void)pHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetSymbolInfoEx(LONG handle, BSTR* bstrSymbolName, BSTR* bstrLibraryName,
                                BSTR* bstrSymbolID, BSTR* bstrHyperLink, BSTR* bstrDescription) {
    (void)handle;
    (void)bstrSymbolName;
    (void)bstrLibraryName;
    (void)bstrSymbolID;
    (void)bstrHyperLink;
    (void)bstrDescription;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddStampEx(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hStamp, BSTR bstrText,
                           LONG* pHandle) {
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    (void)hStamp;
    (void)bstrText;
    (void)pHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddPicture(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hData, LONG lType,
                           LONG* pHandle) {
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    (void)hData;
    (void)lType;
    (void)pHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddText(DOUBLE x, DOUBLE y, DOUBLE h, BSTR Text, LONG crText, LONG Style,
                        LONG* pHandle) {
    (void)x;
    (void)y;
    (void)h;
    (void)Text;
    (void)crText;
    (void)Style;
    (void)pHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddPicture64(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONGLONG hData, LONG lType,
                             LONG* pHandle) {
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    (void)hData;
    (void)lType;
    (void)pHandle;
    return E_NOTIMPL;
}
