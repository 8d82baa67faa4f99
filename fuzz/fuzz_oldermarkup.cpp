// Feeds arbitrary bytes to the readers of older markup files through a page, as a file opened on
// a COM stream: the older header, the author blocks and element records of every older layout,
// and the comments file. The seeds are older files of each layout; what was taken is written in
// the current format and read back into a second page, which must take it whole.
#include "MarkupRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzMarkupRoundTrip(data, size);
}
