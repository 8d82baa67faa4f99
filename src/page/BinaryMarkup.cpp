/*
 * Moves the file header and the basic items of a record between memory and a CRedIO stream. The
 * header goes through a plain byte array at fixed offsets, so its functions touch no stream.
 * Writers hand their bytes on and return nothing, while readers return false at the first piece
 * that does not arrive. ReadArray builds on ReadBytes to fill a buffer whose length came from the
 * file. Failures of memory end in RefuseRecord, which leaves its mark in the error word of the
 * stream's owner, where StreamError finds it.
 */
#include "page/BinaryMarkup.h"

#include "element/LittleEndianBlock.h"
#include "io/CRedIO.h"
#include "shared/EngineState.h"
#include "shared/MarkupHeaderInfo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The largest piece handed to one CRedIO call, and the step by which a buffer of a size read
// from the file grows ahead of the bytes that actually arrived.
constexpr uint64_t kPieceSize = uint64_t(1) << 30;
constexpr uint64_t kGrowStep = uint64_t(16) << 20;

// The type of the value sets how many bytes are stored, so a changed field type would change the
// file layout.
template <class T> void Put(uint8_t* out, size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}

template <class T> void WriteValue(CRedIO* stream, T value) {
    stream->Write(&value, sizeof value);
}

} // namespace

void WriteMarkupFileHeader(const MarkupFileHeader& h, uint8_t (&out)[kMarkupFileHeaderSize]) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, h.FormatText, kMarkupFormatTextSize);
    Put(out, 32, h.Version);
    std::memcpy(out + 34, h.Reserved1, sizeof h.Reserved1);
    Put(out, 40, h.SingleAuthor);
    Put(out, 44, h.AuthorCount);
    Put(out, 48, h.KeepWord);
    Put(out, 52, h.DirectionX);
    Put(out, 56, h.DirectionY);
    std::memcpy(out + 60, h.Reserved2, sizeof h.Reserved2);
    // The order here is the stored order, eight bytes apiece: Scale at 64, OrigoX at 72, and so on
    // to MediaMaxZ at 128, which ends at byte 136.
    const double values[] = {h.Scale,     h.OrigoX,    h.OrigoY,    h.MediaMinX, h.MediaMinY,
                             h.MediaMinZ, h.MediaMaxX, h.MediaMaxY, h.MediaMaxZ};
    for (size_t i = 0; i < std::size(values); ++i)
        Put(out, 64 + 8 * i, values[i]);
}

void ReadMarkupFileHeader(const uint8_t (&in)[kMarkupFileHeaderSize], MarkupFileHeader& h) {
    std::memcpy(h.FormatText, in, kMarkupFormatTextSize);
    h.Version = LittleEndianAt<uint16_t>(in, 32);
    std::memcpy(h.Reserved1, in + 34, sizeof h.Reserved1);
    h.SingleAuthor = LittleEndianAt<uint32_t>(in, 40);
    h.AuthorCount = LittleEndianAt<int32_t>(in, 44);
    h.KeepWord = LittleEndianAt<uint32_t>(in, 48);
    h.DirectionX = LittleEndianAt<int32_t>(in, 52);
    h.DirectionY = LittleEndianAt<int32_t>(in, 56);
    std::memcpy(h.Reserved2, in + 60, sizeof h.Reserved2);
    // Must list the fields in the same order as WriteMarkupFileHeader, or values would change
    // places without any error.
    double* values[] = {&h.Scale,     &h.OrigoX,    &h.OrigoY,    &h.MediaMinX, &h.MediaMinY,
                        &h.MediaMinZ, &h.MediaMaxX, &h.MediaMaxY, &h.MediaMaxZ};
    for (size_t i = 0; i < std::size(values); ++i)
        *values[i] = LittleEndianAt<double>(in, 64 + 8 * i);
}

// The caller must supply at least as many bytes as the text and its NUL take, 32 in all.
bool IsMarkupFormatText(const uint8_t* bytes) {
    const size_t length = sizeof kMarkupFormatText; // with its NUL
    return std::memcmp(bytes, kMarkupFormatText, length) == 0;
}

// An error already recorded is kept, so the first cause of a failure is the one reported.
void RefuseRecord(CRedIO* stream) {
    if (stream != nullptr && stream->m_pOwner != nullptr && stream->m_pOwner->m_LastError == 0)
        stream->m_pOwner->m_LastError = static_cast<INT>(CRedIO::kErrRead);
}

INT StreamError(const CRedIO* stream) {
    return stream != nullptr && stream->m_pOwner != nullptr ? stream->m_pOwner->m_LastError : 0;
}

void WriteBytes(CRedIO* stream, const void* bytes, uint64_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        // A piece of at most 1 GiB fits the 32-bit size of Write: 2.5 GiB goes out as 1, 1 and 0.5
        // GiB.
        const uint64_t piece = std::min(size, kPieceSize);
        stream->Write(p, static_cast<DWORD>(piece));
        p += piece;
        size -= piece;
    }
}

void WriteU16(CRedIO* stream, uint16_t value) {
    WriteValue(stream, value);
}
void WriteU32(CRedIO* stream, uint32_t value) {
    WriteValue(stream, value);
}
void WriteF64(CRedIO* stream, double value) {
    WriteValue(stream, value);
}

void WriteSystemTime(CRedIO* stream, const SYSTEMTIME& t) {
    // The day of the week stands between month and day, as in SYSTEMTIME itself, which
    // ReadSystemTime fills in one copy.
    const uint16_t fields[8] = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                                t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
    stream->Write(fields, sizeof fields);
}

bool ReadThroughStream(CRedIO* stream, void* bytes, DWORD size) {
    return stream->Read(bytes, size) != 0;
}

bool ReadBytes(CRedIO* stream, void* bytes, uint64_t size) {
    // Checked before the cast below, which would cut a size of 4 GiB or more down to its low 32
    // bits.
    if (size <= kPieceSize) {
        if (const BYTE* in = stream->ReadInPlace(static_cast<DWORD>(size))) {
            // An empty read may come with a null target, which memcpy must not be given even for
            // no bytes.
            if (size != 0)
                std::memcpy(bytes, in, static_cast<size_t>(size));
            return true;
        }
    }
    auto* p = static_cast<uint8_t*>(bytes);
    while (size > 0) {
        const uint64_t piece = std::min(size, kPieceSize);
        // After a failure the earlier pieces are already in the target, so its contents are not to
        // be used.
        if (!stream->Read(p, static_cast<DWORD>(piece)))
            return false;
        p += piece;
        size -= piece;
    }
    return true;
}

bool SkipBytes(CRedIO* stream, uint64_t size) {
    uint8_t scratch[4096];
    while (size > 0) {
        const uint64_t piece = std::min<uint64_t>(size, sizeof scratch);
        if (!stream->Read(scratch, static_cast<DWORD>(piece)))
            return false;
        size -= piece;
    }
    return true;
}

// The grow callback resizes the target to a number of items and returns its start, which keeps
// this loop free of the item type. The item size must not be 0, as the step is divided by it.
bool ReadArray(CRedIO* stream, uint64_t count, size_t itemSize, void* (*grow)(void*, uint64_t),
               void* target) {
    // The buffer is never more than one step ahead of the bytes that arrived.
    const uint64_t stepItems = std::max<uint64_t>(1, kGrowStep / itemSize);
    try {
        // Old contents go first, so a count of 0 succeeds with an empty target.
        grow(target, 0);
        uint64_t have = 0;
        while (have < count) {
            // The first round takes one step, later ones double what is held. With 4-byte items
            // and a count of 10,000,000, the target grows to 4,194,304, then 8,388,608, then
            // 10,000,000 items.
            const uint64_t next = std::min(count, have + std::max(have, stepItems));
            // Growing can move the buffer, so its start is taken anew in each round.
            auto* base = static_cast<uint8_t*>(grow(target, next));
            if (!ReadBytes(stream, base + have * itemSize, (next - have) * itemSize)) {
                grow(target, 0);
                return false;
            }
            have = next;
        }
        return true;
    } catch (const std::bad_alloc&) {
        grow(target, 0);
        RefuseRecord(stream);
        return false;
    } catch (const std::length_error&) {
        grow(target, 0);
        RefuseRecord(stream);
        return false;
    }
}

void TakeMarkupFileHeader(const MarkupFileHeader& h, MarkupHeaderInfo& info) {
    // Fields of info that the stored header does not supply return to their defaults instead of
    // keeping values from an earlier file.
    info = MarkupHeaderInfo{};
    std::memcpy(info.FormatText, h.FormatText, sizeof info.FormatText);
    // Ends the text even when the stored bytes hold no NUL.
    info.FormatText[sizeof info.FormatText - 1] = 0;
    info.Version = h.Version;
    info.SingleAuthor = h.SingleAuthor;
    info.AuthorCount = h.AuthorCount;
    info.DirectionX = h.DirectionX;
    info.DirectionY = h.DirectionY;
    info.Scale = h.Scale;
    info.OrigoX = h.OrigoX;
    info.OrigoY = h.OrigoY;
    info.MediaMinX = h.MediaMinX;
    info.MediaMinY = h.MediaMinY;
    info.MediaMinZ = h.MediaMinZ;
    info.MediaMaxX = h.MediaMaxX;
    info.MediaMaxY = h.MediaMaxY;
    info.MediaMaxZ = h.MediaMaxZ;
}
