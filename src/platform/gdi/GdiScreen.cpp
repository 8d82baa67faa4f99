#include "platform/gdi/GdiScreen.h"

SIZE GdiScreenSize() {
    // Until the system metrics service lands, the screen is a fixed full-HD display.
    return SIZE{1920, 1080};
}
