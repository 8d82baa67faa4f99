// The entry points a host finds in libvellmark.so.
#include "vellmark/ComTypes.h"

extern "C" {
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_OK; }
}
