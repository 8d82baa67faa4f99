// The sample host's own page services: the page container it hands to OpenPage (a sheet of
// 1000 by 800 page units with its document and property objects) and the page transform
// component each engine page creates, registered in the process's class table.
#pragma once

#include "vellmark/PageServices.h"

// A page container with one reference, which the caller releases.
IPageContainer* CreateHostPageContainer();

// Registers the page transform component under CLSID_PageTransform; revoke the cookie when done.
HRESULT RegisterHostPageTransform(DWORD* cookie);
void RevokeHostPageTransform(DWORD cookie);
