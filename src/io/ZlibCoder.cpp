#include "io/ZlibCoder.h"

#include <algorithm>
#include <limits>
#include <new>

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
    if (inflateInit(&m_Inflate) != Z_OK)
        return nullptr;
    m_InflateMade = true;
    return &m_Inflate;
}

bool ZlibCoder::Deflate(const uint8_t* raw, uint64_t rawSize, uint64_t room, uint64_t& length) {
    if (room > std::numeric_limits<size_t>::max())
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
        if (deflateInit(&m_Deflate, Z_DEFAULT_COMPRESSION) != Z_OK)
            return false;
        m_DeflateMade = true;
    }
    // Fed in pieces that fit zlib's 32-bit counts, as compress does.
    constexpr uint64_t kPiece = std::numeric_limits<uInt>::max();
    z_stream& z = m_Deflate;
    z.next_in = const_cast<Bytef*>(raw);
    z.avail_in = 0;
    z.next_out = m_Output.get();
    z.avail_out = 0;
    uint64_t inLeft = rawSize;
    uint64_t outLeft = room;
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
    length = uint64_t(z.next_out - m_Output.get());
    return r == Z_STREAM_END;
}
