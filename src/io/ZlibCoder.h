// The zlib state of one load or save: one inflate and one deflate stream, each made on first use
// and reset between the blocks of the file, with the scratch buffers the blocks pass through.
// Making a stream per block of a few hundred bytes cost more than the block itself. The streams
// are raw deflate; the zlib wrapper (header and Adler-32 trailer) is written and checked here,
// with a faster check sum than zlib's own, to the same bytes and the same acceptance.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ZlibCoder {
public:
    ZlibCoder() = default;
    ~ZlibCoder();
    ZlibCoder(const ZlibCoder&) = delete;
    ZlibCoder& operator=(const ZlibCoder&) = delete;

    static constexpr uint64_t kHeaderSize = 2;
    static constexpr uint64_t kTrailerSize = 4;
    static constexpr int kMemoryLevel = 8; // deflateInit's

    // A raw inflate stream ready for a new block, or null when zlib cannot make one.
    z_stream* Inflater();
    // Steps past the zlib header of a block: false when it is not one inflate takes (not
    // deflate, a window beyond 32 KB, a bad check bits, or a preset dictionary).
    static bool SkipHeader(const uint8_t*& in, uint64_t& size);
    // True when the bytes after the deflate data begin with the check value of raw.
    static bool CheckTrailer(const uint8_t* rest, uint64_t restSize, const void* raw,
                             uint64_t rawSize);
    // Deflates the whole of raw as one zlib stream (the default level, as compress does) into
    // the output buffer; false when it does not fit in room bytes or zlib fails. The bytes stay
    // in Output() until the next call.
    bool Deflate(const uint8_t* raw, uint64_t rawSize, uint64_t room, uint64_t& length);
    const uint8_t* Output() const { return m_Output.get(); }
    // The compressed bytes of a block that the read buffer does not hold whole.
    std::vector<uint8_t>& Packed() { return m_Packed; }
    // A buffer of at least size bytes for inflated data, kept for the next block; null when
    // memory runs out.
    uint8_t* Scratch(uint64_t size);

private:
    z_stream m_Inflate = {};
    z_stream m_Deflate = {};
    bool m_InflateMade = false;
    bool m_DeflateMade = false;
    std::unique_ptr<uint8_t[]> m_Output;
    size_t m_OutputRoom = 0;
    std::vector<uint8_t> m_Packed;
    std::unique_ptr<uint8_t[]> m_Scratch;
    uint64_t m_ScratchSize = 0;
};
