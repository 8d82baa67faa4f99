// The smart pointers are offered to hosts too: they live with the public headers.
#pragma once

#include "vellmark/CComPtr.h"
