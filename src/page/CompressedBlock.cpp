#include "page/CompressedBlock.h"

#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// zlib's deflate cannot expand its input by more than about 1032 to 1; a raw size beyond that
// bound cannot come from a block of the length read.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1024;

// zlib decodes in its fast loop only while this much output room is left: a small block inflates
// into the coder's scratch with this room past its end, and is copied out.
constexpr uint64_t kFastLoopRoom = 258;
constexpr uint64_t kScratchBlock = 64 * 1024;

// A block whose whole raw size is given at once: one call, finishing. zlib answers Z_STREAM_END
// only when the deflate data ends, and the output must then be exactly the raw size; data that
// runs on past the room leaves the stream unfinished. Finishing also spares zlib its window copy.
// A small block is taken out of the scratch whole, so out is never filled twice.
template <class T, class A>
bool InflateWhole(ZlibCoder& coder, z_stream& z, const uint8_t* in, uint64_t inSize, uint64_t count,
                  std::vector<T, A>& out) {
    const uint64_t rawBytes = count * sizeof(T);
    uint8_t* scratch =
        rawBytes <= kScratchBlock ? coder.Scratch(rawBytes + kFastLoopRoom) : nullptr;
    if (scratch == nullptr)
        out.resize(static_cast<size_t>(count));
    uint8_t* to = scratch != nullptr ? scratch : reinterpret_cast<uint8_t*>(out.data());
    const uint64_t room = scratch != nullptr ? rawBytes + kFastLoopRoom : rawBytes;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inSize);
    z.next_out = to;
    z.avail_out = static_cast<uInt>(room);
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || room - z.avail_out != rawBytes ||
        !ZlibCoder::CheckTrailer(z.next_in, z.avail_in, to, rawBytes))
        return false;
    if (scratch != nullptr) {
        const T* first = reinterpret_cast<const T*>(scratch);
        out.assign(first, first + count);
    }
    return true;
}

// Inflates the whole of in into exactly rawBytes bytes of out, growing out as data arrives.
template <class T, class A>
bool Inflate(ZlibCoder& coder, const uint8_t* in, uint64_t inSize, uint64_t count,
             std::vector<T, A>& out) {
    const uint64_t rawBytes = count * sizeof(T);
    z_stream* stream = coder.Inflater();
    if (stream == nullptr || !ZlibCoder::SkipHeader(in, inSize))
        return false;
    z_stream& z = *stream;
    // First guess: a few times the compressed length; grows by doubling up to the raw size.
    uint64_t room = std::min<uint64_t>(count, (inSize * 4 + 4096) / sizeof(T) + 1);
    constexpr uint64_t kWholeCall = std::numeric_limits<uInt>::max();
    if (room == count && rawBytes <= kWholeCall && inSize <= kWholeCall)
        return InflateWhole(coder, z, in, inSize, count, out);
    out.resize(static_cast<size_t>(room));
    z.next_in = const_cast<Bytef*>(in);
    uint64_t inLeft = inSize;
    uint64_t produced = 0;
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            const uint64_t piece = std::min<uint64_t>(inLeft, std::numeric_limits<uInt>::max());
            z.avail_in = static_cast<uInt>(piece);
            inLeft -= piece;
        }
        if (produced == uint64_t(out.size()) * sizeof(T)) {
            if (produced == rawBytes) {
                // Full: the data must end here, without a byte more.
                Bytef extra = 0;
                z.next_out = &extra;
                z.avail_out = 1;
                const int r = inflate(&z, Z_NO_FLUSH);
                return r == Z_STREAM_END && z.avail_out == 1 &&
                       ZlibCoder::CheckTrailer(z.next_in, z.avail_in + inLeft, out.data(),
                                               rawBytes);
            }
            room = std::min<uint64_t>(count, room * 2);
            out.resize(static_cast<size_t>(room));
        }
        const uint64_t space = uint64_t(out.size()) * sizeof(T) - produced;
        z.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        z.avail_out =
            static_cast<uInt>(std::min<uint64_t>(space, std::numeric_limits<uInt>::max()));
        const uInt before = z.avail_out;
        const int r = inflate(&z, Z_NO_FLUSH);
        produced += before - z.avail_out;
        if (r == Z_STREAM_END)
            return produced == rawBytes &&
                   ZlibCoder::CheckTrailer(z.next_in, z.avail_in + inLeft, out.data(), rawBytes);
        if (r == Z_BUF_ERROR && z.avail_in == 0 && inLeft == 0)
            return false; // the data ends before the stream does
        if (r != Z_OK && r != Z_BUF_ERROR)
            return false;
    }
}

template <class T, class A>
bool ReadBlock(CRedIO* stream, uint64_t count, std::vector<T, A>& out, bool* wasRaw = nullptr) {
    out.clear();
    uint32_t length = 0;
    if (!ReadU32(stream, length))
        return false;
    if (wasRaw != nullptr)
        *wasRaw = length == 0;
    if (length == 0)
        return ReadVector(stream, count, out);
    // The packed bytes are inflated where they lie in the read buffer when it holds them all.
    const uint8_t* packed = stream->ReadInPlace(length);
    if (packed == nullptr) {
        std::vector<uint8_t>& copy = stream->m_Zlib.Packed();
        if (!ReadVector(stream, length, copy))
            return false;
        packed = copy.data();
    }
    const uint64_t rawBytes = count * sizeof(T);
    bool ok = false;
    if (count <= std::numeric_limits<uint64_t>::max() / sizeof(T) &&
        rawBytes <= uint64_t(length) * kMaxInflateRatio + kInflateSlack) {
        try {
            ok = Inflate(stream->m_Zlib, packed, length, count, out);
        } catch (const std::bad_alloc&) {
            ok = false;
        } catch (const std::length_error&) {
            ok = false;
        }
    }
    if (!ok) {
        out.clear();
        RefuseRecord(stream);
    }
    return ok;
}

// Room for the deflated form: 1.1 times the raw size. Data that does not pack into it is stored
// raw; the writer and the length a save plans with must agree on it.
uint64_t DeflateRoom(uint64_t rawSize) {
    return rawSize + rawSize / 10;
}

} // namespace

void WriteCompressedBlock(CRedIO* stream, const void* raw, uint64_t rawSize) {
    if (stream == nullptr)
        return;
    const auto* bytes = static_cast<const Bytef*>(raw);
    const uint64_t room = DeflateRoom(rawSize);
    uint64_t length = 0;
    if (rawSize <= std::numeric_limits<uLong>::max() / 2 &&
        stream->m_Zlib.Deflate(bytes, rawSize, room, length) && length < rawSize &&
        length <= UINT32_MAX) {
        WriteU32(stream, static_cast<uint32_t>(length));
        WriteBytes(stream, stream->m_Zlib.Output(), length);
        return;
    }
    WriteU32(stream, 0);
    WriteBytes(stream, bytes, rawSize);
}

bool ReadCompressedBlock(CRedIO* stream, uint64_t count, RunVector<Point3D>& out) {
    return ReadBlock(stream, count, out);
}

bool ReadCompressedBlock(CRedIO* stream, uint64_t count, std::vector<uint8_t>& out) {
    return ReadBlock(stream, count, out);
}

bool ReadCompressedBlock(CRedIO* stream, uint64_t count, RunVector<Point3D>& out, bool& wasRaw) {
    return ReadBlock(stream, count, out, &wasRaw);
}

uint64_t CompressedLength(const void* raw, uint64_t rawSize) {
    const uint64_t room = DeflateRoom(rawSize);
    if (rawSize > std::numeric_limits<uLong>::max() / 2)
        return 0;
    std::unique_ptr<Bytef[]> packed(new (std::nothrow) Bytef[static_cast<size_t>(room)]);
    uLongf length = static_cast<uLongf>(room);
    if (!packed || compress(packed.get(), &length, static_cast<const Bytef*>(raw),
                            static_cast<uLong>(rawSize)) != Z_OK)
        return 0;
    return length;
}
