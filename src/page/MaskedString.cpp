#include "page/MaskedString.h"

#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kChunkUnits = 512;

// The mask in each unit of a 64-bit word: four units are masked or compared in one step.
constexpr uint64_t kMaskWord = 0x0001000100010001ull * kMarkupStringMask;

uint64_t WordAt(const void* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Units copied and masked in one pass. Masking a copy afterwards a word at a time would read back
// unit stores four at once, which the processor cannot forward and waits for.
void CopyMasked(char16_t* to, const char16_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i)
        to[i] = static_cast<char16_t>(from[i] ^ kMarkupStringMask);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

void MaskText16(char16_t* units, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint64_t word = WordAt(units + i) ^ kMaskWord;
        std::memcpy(units + i, &word, sizeof word);
    }
    for (; i < count; ++i)
        units[i] = static_cast<char16_t>(units[i] ^ kMarkupStringMask);
}

void UnmaskStored16(char16_t* units, const uint8_t* bytes, size_t count) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= count; i += 4) {
            const uint64_t word = WordAt(bytes + 2 * i) ^ kMaskWord;
            std::memcpy(units + i, &word, sizeof word);
        }
    }
    for (; i < count; ++i)
        units[i] =
            static_cast<char16_t>((bytes[2 * i] | bytes[2 * i + 1] << 8) ^ kMarkupStringMask);
}

void WriteMaskedString(CRedIO* stream, std::u16string_view text) {
    const size_t length = std::min(text.find(u'\0'), text.size());
    const uint64_t count = uint64_t(length) + 1;
    WriteU32(stream, count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count));
    char16_t chunk[kChunkUnits];
    size_t done = 0;
    // The NUL goes with the last chunk.
    while (done <= length) {
        const size_t n = std::min(kChunkUnits, length + 1 - done);
        const size_t units = std::min(n, length - done);
        CopyMasked(chunk, text.data() + done, units);
        if (units < n)
            chunk[units] = static_cast<char16_t>(kMarkupStringMask); // the NUL, masked
        stream->Write(chunk, static_cast<DWORD>(n * sizeof(char16_t)));
        done += n;
        if (StreamError(stream) != 0)
            return;
    }
}

namespace {

// The units of a string of count units have arrived: the first min(count, capacity) in field,
// last (still masked) the last of a longer one. Unmasks, checks the NUL and cuts to the field.
bool UnmaskArrived(CRedIO* stream, char16_t* field, size_t capacity, uint32_t count,
                   char16_t last) {
    const size_t inField = std::min<size_t>(count, capacity);
    MaskText16(field, inField);
    if (count <= capacity && count > 0)
        last = field[count - 1];
    else
        MaskText16(&last, count > 0 ? 1 : 0);
    if (last != 0) {
        // Cut short or masked otherwise: what follows cannot be trusted either.
        field[0] = 0;
        RefuseRecord(stream);
        return false;
    }
    size_t end = 0;
    while (end < inField && field[end] != 0)
        ++end;
    if (end >= capacity) {
        // Cut to the field, never between the halves of a surrogate pair.
        end = capacity - 1;
        if (end > 0 && IsHighSurrogate(field[end - 1]))
            --end;
    }
    if (end < capacity)
        field[end] = 0;
    return true;
}

// The units of a string of count units, after its count.
bool ReadMaskedUnits(CRedIO* stream, char16_t* field, size_t capacity, uint32_t count) {
    // Units past the field are passed over, but the last one is read: it must be the NUL.
    const size_t inField = std::min<size_t>(count, capacity);
    char16_t last = 0;
    const bool arrived = ReadBytes(stream, field, inField * sizeof(char16_t)) &&
                         (count <= capacity ||
                          (SkipBytes(stream, (uint64_t(count) - inField - 1) * sizeof(char16_t)) &&
                           ReadBytes(stream, &last, sizeof last)));
    if (!arrived) {
        field[0] = 0;
        return false;
    }
    return UnmaskArrived(stream, field, capacity, count, last);
}

// The differences between the stored masked units at bytes and text, gathered without a branch
// per unit: zero when they agree. A little-endian host compares four units in one word (the last
// four overlapping those before).
uint64_t MaskedDifferences(const uint8_t* bytes, std::u16string_view text) {
    const size_t n = text.size();
    uint64_t differences = 0;
    if (std::endian::native == std::endian::little && n >= 4) {
        for (size_t i = 0; i + 4 <= n; i += 4)
            differences |= WordAt(bytes + 2 * i) ^ kMaskWord ^ WordAt(text.data() + i);
        return differences |
               (WordAt(bytes + 2 * (n - 4)) ^ kMaskWord ^ WordAt(text.data() + n - 4));
    }
    for (size_t i = 0; i < n; ++i) {
        const uint16_t unit = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        differences |= uint64_t(unit ^ kMarkupStringMask ^ text[i]);
    }
    return differences;
}

// Whether the masked units at bytes are text and its NUL.
bool IsMaskedText(const uint8_t* bytes, std::u16string_view text) {
    const size_t n = text.size();
    const uint16_t last = uint16_t(bytes[2 * n] | bytes[2 * n + 1] << 8);
    return (MaskedDifferences(bytes, text) | uint64_t(last ^ kMarkupStringMask)) == 0;
}

} // namespace

bool ReadMaskedString(CRedIO* stream, char16_t* field, size_t capacity) {
    if (capacity == 0)
        return false;
    field[0] = 0;
    uint32_t count = 0;
    if (!ReadU32(stream, count))
        return false;
    return ReadMaskedUnits(stream, field, capacity, count);
}

bool ReadMaskedString(CRedIO* stream, BoundedTextStorage& field, char16_t* scratch, size_t capacity,
                      const BoundedTextStorage& like) {
    if (capacity == 0)
        return KeepReadText(stream, field, scratch, capacity, false);
    scratch[0] = 0;
    uint32_t count = 0;
    if (!ReadU32(stream, count))
        return KeepReadText(stream, field, scratch, capacity, false);
    // The text of like, whole in the field, is compared where it lies in the read buffer.
    const std::u16string_view text = like.View();
    const uint8_t* bytes = count == text.size() + 1 && count <= capacity
                               ? stream->ReadInPlace(count * sizeof(char16_t))
                               : nullptr;
    if (bytes != nullptr && IsMaskedText(bytes, text)) {
        field = like;
        return true;
    }
    bool ok = false;
    if (bytes != nullptr) {
        std::memcpy(scratch, bytes, count * sizeof(char16_t));
        ok = UnmaskArrived(stream, scratch, capacity, count, 0);
    } else {
        ok = ReadMaskedUnits(stream, scratch, capacity, count);
    }
    return KeepReadText(stream, field, scratch, capacity, ok, &like);
}

bool ReadMaskedString(CRedIO* stream, BoundedTextStorage& field, char16_t* scratch,
                      size_t capacity) {
    return KeepReadText(stream, field, scratch, capacity,
                        ReadMaskedString(stream, scratch, capacity));
}

bool KeepReadText(CRedIO* stream, BoundedTextStorage& field, const char16_t* scratch,
                  size_t capacity, bool ok, const BoundedTextStorage* like) {
    const std::u16string_view text(scratch, ok ? FixedTextLength(scratch, capacity) : 0);
    if (!(like != nullptr ? field.Assign(text, capacity, *like) : field.Assign(text, capacity))) {
        RefuseRecord(stream);
        return false;
    }
    return ok;
}

bool ReadMaskedStringAlloc(CRedIO* stream, std::optional<std::u16string>& text) {
    text.reset();
    uint32_t count = 0;
    if (!ReadU32(stream, count))
        return false;
    std::vector<char16_t> units;
    if (!ReadVector(stream, count, units))
        return false;
    MaskText16(units.data(), units.size());
    if (!units.empty() && units.back() != 0) {
        RefuseRecord(stream); // cut short or masked otherwise
        return false;
    }
    try {
        const auto nul = std::find(units.begin(), units.end(), u'\0');
        text.emplace(units.begin(), nul);
    } catch (const std::bad_alloc&) {
        RefuseRecord(stream);
        return false;
    }
    return true;
}

void WriteMaskedUnits(CRedIO* stream, const char16_t* units, size_t count) {
    char16_t chunk[kChunkUnits];
    for (size_t done = 0; done < count && StreamError(stream) == 0;) {
        const size_t n = std::min(kChunkUnits, count - done);
        CopyMasked(chunk, units + done, n);
        stream->Write(chunk, static_cast<DWORD>(n * sizeof(char16_t)));
        done += n;
    }
}
