// The coder's own zlib wrapper around raw deflate writes what zlib's compress writes, byte for
// byte, and one coder serves block after block.
#include "io/ZlibCoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw) {
    uLongf length = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(length);
    EXPECT_EQ(compress(packed.data(), &length, raw.data(), uLong(raw.size())), Z_OK);
    packed.resize(length);
    return packed;
}

TEST(ZlibCoderTest, DeflateWritesWhatCompressWrites) {
    std::mt19937 random(99);
    ZlibCoder coder;
    for (size_t size :
         {size_t(0), size_t(1), size_t(48), size_t(240), size_t(720), size_t(70000)}) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<uint8_t> raw(size);
            for (size_t i = 0; i < size; ++i)
                raw[i] = kind == 0 ? uint8_t(random()) : kind == 1 ? uint8_t(i / 50) : 0;
            const std::vector<uint8_t> expected = Compressed(raw);
            uint64_t length = 0;
            ASSERT_TRUE(coder.Deflate(raw.data(), raw.size(), expected.size(), length)) << size;
            ASSERT_EQ(length, expected.size()) << size;
            EXPECT_EQ(std::vector<uint8_t>(coder.Output(), coder.Output() + length), expected)
                << size << " bytes of kind " << kind;
            // One byte less room than the stream needs is refused, as compress refuses it.
            EXPECT_FALSE(coder.Deflate(raw.data(), raw.size(), expected.size() - 1, length));
        }
    }
}

} // namespace
