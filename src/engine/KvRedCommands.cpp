// IKvRed members: command lines.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::GenericCmd(BSTR /*CommandLine*/, LONG* /*Result*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GenericCmdString(BSTR /*CommandLine*/, BSTR* /*Result*/) {
    return E_NOTIMPL;
}
