// Feeds arbitrary bytes to the compressed block reader as one block and checks it against zlib's
// own uncompress: both take the block, to the same bytes, or both refuse it. The first two bytes
// give the raw size the block must inflate to; the rest is the zlib data.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/CRedIO.h"
#include "page/CompressedBlock.h"
#include "platform/com/MemoryStream.h"
#include "shared/EngineState.h"

namespace {

// zlib's answer: the stream inflates to exactly rawSize bytes (more is refused).
bool Uncompressed(const uint8_t* packed, size_t length, size_t rawSize, std::vector<uint8_t>& out) {
    out.assign(rawSize + 1, 0);
    uLongf produced = uLongf(out.size());
    uLong used = uLong(length);
    if (uncompress2(out.data(), &produced, packed, &used) != Z_OK || produced != rawSize)
        return false;
    out.resize(rawSize);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t rawSize = size_t(data[0]) | size_t(data[1]) << 8;
    const uint8_t* packed = data + 2;
    const uint32_t length = uint32_t(size - 2);
    std::vector<uint8_t> block(4 + length);
    std::memcpy(block.data(), &length, 4);
    std::memcpy(block.data() + 4, packed, length);

    EngineState state;
    IStream* stream = nullptr;
    if (FAILED(CreateMemoryStream(block.data(), block.size(), &stream)))
        return 0;
    std::vector<uint8_t> ours;
    bool read = false;
    {
        CRedIO io(&state);
        io.OpenStreamRead(stream);
        read = ReadCompressedBlock(&io, rawSize, ours);
        io.Close();
    }
    stream->Release();

    std::vector<uint8_t> theirs;
    const bool taken = Uncompressed(packed, length, rawSize, theirs);
    if (read != taken || (read && ours != theirs))
        std::abort();
    return 0;
}
