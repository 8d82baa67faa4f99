// The check value of zlib streams against zlib's own, over the lengths and alignments where a
// grouped sum can go wrong: short tails, runs across the reduction bound, sums near overflow.
#include "io/Adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

uint32_t ZlibAdler(uint32_t start, const uint8_t* p, size_t n) {
    return uint32_t(adler32_z(start, p, n));
}

TEST(Adler32Test, AgreesWithZlib) {
    std::mt19937 random(20261227);
    std::vector<uint8_t> bytes(3 * 5552 + 64);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    const std::vector<uint8_t> ones(bytes.size(), 0xFF); // the largest sums
    // Every length up to a few blocks (each mix of whole blocks, a half block and loose bytes),
    // then lengths around the reduction bound.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 130; ++n)
        lengths.push_back(n);
    for (size_t n : {240, 5551, 5552, 5553, 5568, 5583, 11104, 16656})
        lengths.push_back(n);
    const std::vector<uint8_t>* sets[] = {&bytes, &ones};
    for (const std::vector<uint8_t>* data : sets)
        for (size_t length : lengths)
            for (size_t offset : {0, 1, 7, 13}) {
                if (offset + length > data->size())
                    continue;
                const uint8_t* p = data->data() + offset;
                EXPECT_EQ(Adler32(1, p, length), ZlibAdler(1, p, length))
                    << length << " bytes at " << offset;
            }
}

TEST(Adler32Test, ContinuesFromAnyValue) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(20000);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    for (int i = 0; i < 200; ++i) {
        const size_t split = random() % bytes.size();
        const uint32_t head = Adler32(1, bytes.data(), split);
        EXPECT_EQ(Adler32(head, bytes.data() + split, bytes.size() - split),
                  ZlibAdler(1, bytes.data(), bytes.size()));
        // Starting sums at their largest reduced values.
        const uint32_t start = (65520u << 16) | 65520u;
        EXPECT_EQ(Adler32(start, bytes.data(), split), ZlibAdler(start, bytes.data(), split));
    }
}

} // namespace
