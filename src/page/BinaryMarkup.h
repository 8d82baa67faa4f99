// The native binary markup file: its constants, its 136-byte header record, and the little-endian
// items every record of the file is made of, read and written through a CRedIO stream.
//
// Readers never trust a size taken from the file: every count is widened to 64 bits and the bytes
// are taken from the stream in bounded steps, so a count larger than what the stream holds ends
// in a short read (the last-error word 5) instead of a huge allocation. A record that cannot be
// trusted for another reason is refused with the same word (RefuseRecord).
#pragma once

#include "io/CRedIO.h"
#include "vellmark/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the markup file's numbers are little-endian and read in place");

// Format versions and the layout gates of the reader.
constexpr uint16_t kMarkupFormatVersion = 0xB500;    // written today; newer files are refused
constexpr uint16_t kMarkupOldestUtf16 = 0xB000;      // masked UTF-16 strings, 200-byte blocks
constexpr uint16_t kMarkupSettingsVersion = 0xB100;  // trailer holds settings (and layers)
constexpr uint16_t kMarkupViewsVersion = 0xA000;     // trailer holds the saved views
constexpr uint16_t kMarkupFlags2Version = 0xB500;    // records carry Flags2 and Category
constexpr uint16_t kMarkupHeader136Version = 0x7910; // the 136-byte header

constexpr char kMarkupFormatText[] = "Vantrell Software Markup Format";
constexpr size_t kMarkupFormatTextSize = 32;
constexpr size_t kMarkupFileHeaderSize = 136;
constexpr size_t kMarkupHeaderLeadSize = 34; // format text and version, read first

// The header as stored. KeepWord is 1 (0 from the rewrite that deletes authors); never read.
struct MarkupHeaderInfo;

struct MarkupFileHeader {
    char FormatText[kMarkupFormatTextSize] = {};
    uint16_t Version = 0;
    uint8_t Reserved1[6] = {};
    uint32_t SingleAuthor = 0;
    int32_t AuthorCount = 0;
    uint32_t KeepWord = 1;
    int32_t DirectionX = 0;
    int32_t DirectionY = 0;
    uint8_t Reserved2[4] = {};
    double Scale = 0.0;
    double OrigoX = 0.0;
    double OrigoY = 0.0;
    double MediaMinX = 0.0;
    double MediaMinY = 0.0;
    double MediaMinZ = 0.0;
    double MediaMaxX = 0.0;
    double MediaMaxY = 0.0;
    double MediaMaxZ = 0.0;
};
static_assert(sizeof(MarkupFileHeader) == kMarkupFileHeaderSize);
static_assert(offsetof(MarkupFileHeader, Version) == 32);
static_assert(offsetof(MarkupFileHeader, SingleAuthor) == 40);
static_assert(offsetof(MarkupFileHeader, AuthorCount) == 44);
static_assert(offsetof(MarkupFileHeader, DirectionX) == 52);
static_assert(offsetof(MarkupFileHeader, Scale) == 64);
static_assert(offsetof(MarkupFileHeader, MediaMaxZ) == 128);

void WriteMarkupFileHeader(const MarkupFileHeader& header, uint8_t (&out)[kMarkupFileHeaderSize]);
void ReadMarkupFileHeader(const uint8_t (&in)[kMarkupFileHeaderSize], MarkupFileHeader& header);
// The header as read, from a 136-byte header.
void TakeMarkupFileHeader(const MarkupFileHeader& h, MarkupHeaderInfo& info);
// True when the first 32 bytes hold the format text, NUL-terminated (bytes after it not compared).
bool IsMarkupFormatText(const uint8_t* bytes);

// Sets the stream owner's last-error word to 5 (unless a code is already there): the record read
// cannot be trusted, and the reading stops as after a short read.
void RefuseRecord(CRedIO* stream);
// The stream owner's last-error word (0 when the stream has no owner).
INT StreamError(const CRedIO* stream);

// Items. Writers issue the write whatever the stream's state (the stream refuses after a failure);
// readers return false when the item did not arrive whole.
void WriteBytes(CRedIO* stream, const void* bytes, uint64_t size);
void WriteU16(CRedIO* stream, uint16_t value);
void WriteU32(CRedIO* stream, uint32_t value);
void WriteF64(CRedIO* stream, double value);
void WriteSystemTime(CRedIO* stream, const SYSTEMTIME& time);

bool ReadBytes(CRedIO* stream, void* bytes, uint64_t size);
// A record's fields are mostly taken where they lie in a local file's read buffer, without a
// call; other streams, and a field across the buffer's end, go through the stream's Read.
// The stream's Read for a field that is not in the buffer, kept out of line so that the fast
// path stays small enough to be inlined into every reader.
bool ReadThroughStream(CRedIO* stream, void* bytes, DWORD size);
template <class T> inline bool ReadPlain(CRedIO* stream, T& value) {
    if (const BYTE* in = stream->ReadInPlace(sizeof value)) {
        std::memcpy(&value, in, sizeof value);
        return true;
    }
    return ReadThroughStream(stream, &value, sizeof value);
}
inline bool ReadU16(CRedIO* stream, uint16_t& value) {
    return ReadPlain(stream, value);
}
inline bool ReadU32(CRedIO* stream, uint32_t& value) {
    return ReadPlain(stream, value);
}
inline bool ReadI32(CRedIO* stream, int32_t& value) {
    return ReadPlain(stream, value);
}
inline bool ReadF64(CRedIO* stream, double& value) {
    return ReadPlain(stream, value);
}
// Eight 16-bit fields in their stored order, as SYSTEMTIME holds them.
static_assert(sizeof(SYSTEMTIME) == 16);
inline bool ReadSystemTime(CRedIO* stream, SYSTEMTIME& time) {
    return ReadPlain(stream, time);
}
// Reads and drops size bytes.
bool SkipBytes(CRedIO* stream, uint64_t size);

// Reads count items of a plain type into out (replacing its contents), growing the buffer only as
// the bytes arrive. False (out emptied) when the stream ends first or memory runs out.
bool ReadArray(CRedIO* stream, uint64_t count, size_t itemSize, void* (*grow)(void*, uint64_t),
               void* target);
template <class T, class A>
bool ReadVector(CRedIO* stream, uint64_t count, std::vector<T, A>& out) {
    auto grow = [](void* target, uint64_t n) -> void* {
        auto& v = *static_cast<std::vector<T, A>*>(target);
        v.resize(static_cast<size_t>(n));
        return v.data();
    };
    return ReadArray(stream, count, sizeof(T), grow, &out);
}
