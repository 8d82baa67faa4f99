#include "io/ZlibCoder.h"

#include "io/Adler32.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// The header deflateInit writes for the default level and window: 32 KB window, deflate, level
// flags 2, no dictionary.
constexpr uint8_t kHeader[ZlibCoder::kHeaderSize] = {0x78, 0x9C};

void PutBigEndian(uint8_t* to, uint32_t value) {
    to[0] = uint8_t(value >> 24);
    to[1] = uint8_t(value >> 16);
    to[2] = uint8_t(value >> 8);
    to[3] = uint8_t(value);
}

} // namespace

bool ZlibCoder::SkipHeader(const uint8_t*& in, uint64_t& size) {
    if (size < kHeaderSize)
        return false;
    const uint32_t method = in[0] & 0x0F;
    const uint32_t window = in[0] >> 4;
    const bool dictionary = (in[1] & 0x20) != 0;
    if ((uint32_t(in[0]) << 8 | in[1]) % 31 != 0 || method != Z_DEFLATED || window > 7 ||
        dictionary)
        return false;
    in += kHeaderSize;
    size -= kHeaderSize;
    return true;
}

bool ZlibCoder::CheckTrailer(const uint8_t* rest, uint64_t restSize, const void* raw,
                             uint64_t rawSize) {
    if (restSize < kTrailerSize)
        return false;
    const uint32_t stored = uint32_t(rest[0]) << 24 | uint32_t(rest[1]) << 16 |
                            uint32_t(rest[2]) << 8 | uint32_t(rest[3]);
    return stored == Adler32(1, static_cast<const uint8_t*>(raw), static_cast<size_t>(rawSize));
}

ZlibCoder::~ZlibCoder() {
    if (m_InflateMade)
        inflateEnd(&m_Inflate);
    if (m_DeflateMade)
        deflateEnd(&m_Deflate);
}

z_stream* ZlibCoder::Inflater() {
    if (m_InflateMade)
        return inflateReset(&m_Inflate) == Z_OK ? &m_Inflate : nullptr;
    m_Inflate = {};
    if (inflateInit2(&m_Inflate, -MAX_WBITS) != Z_OK)
        return nullptr;
    m_InflateMade = true;
    return &m_Inflate;
}

uint8_t* ZlibCoder::Scratch(uint64_t size) {
    if (size > m_ScratchSize) {
        if (size > std::numeric_limits<size_t>::max())
            return nullptr;
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!grown)
            return nullptr;
        m_Scratch = std::move(grown);
        m_ScratchSize = size;
    }
    return m_Scratch.get();
}

bool ZlibCoder::Deflate(const uint8_t* raw, uint64_t rawSize, uint64_t room, uint64_t& length) {
    if (room > std::numeric_limits<size_t>::max() || room < kHeaderSize + kTrailerSize ||
        rawSize > std::numeric_limits<size_t>::max())
        return false;
    if (m_OutputRoom < room) {
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(room)]);
        if (!grown)
            return false;
        m_Output = std::move(grown);
        m_OutputRoom = static_cast<size_t>(room);
    }
    if (m_DeflateMade) {
        if (deflateReset(&m_Deflate) != Z_OK)
            return false;
    } else {
        m_Deflate = {};
        if (deflateInit2(&m_Deflate, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, kMemoryLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        m_DeflateMade = true;
    }
    // Fed in pieces that fit zlib's 32-bit counts, as compress does.
    constexpr uint64_t kPiece = std::numeric_limits<uInt>::max();
    z_stream& z = m_Deflate;
    z.next_in = const_cast<Bytef*>(raw);
    z.avail_in = 0;
    std::copy(std::begin(kHeader), std::end(kHeader), m_Output.get());
    z.next_out = m_Output.get() + kHeaderSize;
    z.avail_out = 0;
    uint64_t inLeft = rawSize;
    // The trailer's room is offered to deflate too: it reports the end only with room to spare.
    uint64_t outLeft = room - kHeaderSize;
    int r = Z_OK;
    do {
        if (z.avail_out == 0) {
            z.avail_out = static_cast<uInt>(std::min(outLeft, kPiece));
            outLeft -= z.avail_out;
        }
        if (z.avail_in == 0) {
            z.avail_in = static_cast<uInt>(std::min(inLeft, kPiece));
            inLeft -= z.avail_in;
        }
        r = deflate(&z, inLeft != 0 ? Z_NO_FLUSH : Z_FINISH);
    } while (r == Z_OK);
    if (r != Z_STREAM_END || uint64_t(z.next_out - m_Output.get()) + kTrailerSize > room)
        return false;
    PutBigEndian(z.next_out, Adler32(1, raw, static_cast<size_t>(rawSize)));
    length = uint64_t(z.next_out - m_Output.get()) + kTrailerSize;
    return true;
}
