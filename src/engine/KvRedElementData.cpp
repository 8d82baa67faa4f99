// IKvRed members: element data and picture data records.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::GetElementData(LONG /*handle*/, VARIANT* /*pData*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementImageData(LONG /*handle*/, VARIANT* /*pImageData*/, LONG /*bDIB*/,
                                    LONG /*bRotated*/) {
    return E_NOTIMPL;
}
