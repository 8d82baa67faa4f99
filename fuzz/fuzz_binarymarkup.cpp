// Feeds arbitrary bytes to the binary markup reader through a page, as a file opened on a COM
// stream: header, author blocks, element records and trailer. What was taken is written again
// and read back into a second page, which must take it whole.
#include "MarkupRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzMarkupRoundTrip(data, size);
}
