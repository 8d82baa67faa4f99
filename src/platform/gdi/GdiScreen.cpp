#include "platform/gdi/GdiScreen.h"

#include "platform/sys/SystemMetrics.h"

SIZE GdiScreenSize() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // With no monitor at all, contexts still report a usable screen.
    return SIZE{width > 0 ? width : 1920, height > 0 ? height : 1080};
}
