// IKvRed members: symbols, stamps, pictures and texts.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::AddSymbol(LONG /*x*/, LONG /*y*/, LONG /*maxsize*/, LONG /*hSymbol*/,
                          BSTR /*bstrSymbolName*/, BSTR /*bstrLibrary*/, BSTR /*bstrID*/,
                          LONG* /*pHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_SymbolName(LONG /*handle*/, BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetSymbolInfo(LONG /*handle*/, BSTR* /*SymbolName*/, BSTR* /*LibraryName*/,
                              BSTR* /*SymbolID*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AddStamp(LONG /*x*/, LONG /*y*/, LONG /*maxsize*/, LONG /*hStamp*/,
                         BSTR /*bstrText*/, LONG* /*pHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AddSymbolEx(LONG /*x*/, LONG /*y*/, LONG /*maxsize*/, LONG /*hSymbol*/,
                            BSTR /*pszSymbolName*/, BSTR /*pszLibraryName*/, BSTR /*pszID*/,
                            BSTR /*pszHyperlink*/, BSTR /*pszDescription*/, LONG* /*pHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetSymbolInfoEx(LONG /*handle*/, BSTR* /*bstrSymbolName*/,
                                BSTR* /*bstrLibraryName*/, BSTR* /*bstrSymbolID*/,
                                BSTR* /*bstrHyperLink*/, BSTR* /*bstrDescription*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AddStampEx(DOUBLE /*x1*/, DOUBLE /*y1*/, DOUBLE /*x2*/, DOUBLE /*y2*/,
                           LONG /*hStamp*/, BSTR /*bstrText*/, LONG* /*pHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AddPicture(DOUBLE /*x1*/, DOUBLE /*y1*/, DOUBLE /*x2*/, DOUBLE /*y2*/,
                           LONG /*hData*/, LONG /*lType*/, LONG* /*pHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AddText(DOUBLE /*x*/, DOUBLE /*y*/, DOUBLE /*h*/, BSTR /*Text*/, LONG /*crText*/,
                        LONG /*Style*/, LONG* /*pHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AddPicture64(DOUBLE /*x1*/, DOUBLE /*y1*/, DOUBLE /*x2*/, DOUBLE /*y2*/,
                             LONGLONG /*hData*/, LONG /*lType*/, LONG* /*pHandle*/) {
    return E_NOTIMPL;
}
