// Byte round trips of the fixed records: a record read from bytes and written again must give
// back those bytes, so that a field added to the record but left out of its reader or writer
// fails the check without the test naming the field.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace recordbytes {

// A fixed UTF-16 text inside a record: reading always ends it with a NUL in its last unit.
struct TextSpan {
    size_t offset;
    size_t units;
};

// Every byte non-zero and below 0x80, so that no text holds a NUL or half a surrogate pair
// before its end, and no field can pass by being zero.
template <size_t Size> void FillPattern(uint8_t (&bytes)[Size]) {
    for (size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<uint8_t>(1 + (i * 37) % 127);
}

// Reads the pattern, writes the record, reads and writes again: both writes give the pattern,
// apart from the last unit of each text.
template <typename Record, size_t Size>
void ExpectBytesSurvive(void (*write)(const Record&, uint8_t (&)[Size]),
                        void (*read)(const uint8_t (&)[Size], Record&),
                        std::initializer_list<TextSpan> texts) {
    uint8_t expected[Size];
    FillPattern(expected);
    Record first{};
    read(expected, first);
    for (const TextSpan& t : texts) {
        const size_t last = t.offset + 2 * (t.units - 1);
        expected[last] = 0;
        expected[last + 1] = 0;
    }
    uint8_t once[Size];
    write(first, once);
    Record second{};
    read(once, second);
    uint8_t twice[Size];
    write(second, twice);
    for (size_t i = 0; i < Size; ++i)
        EXPECT_EQ(once[i], expected[i]) << "byte " << i;
    EXPECT_EQ(std::memcmp(once, twice, Size), 0);
}

} // namespace recordbytes
