// The Adler-32 check value of zlib streams (RFC 1950), computed sixteen bytes at a time: the
// compressed blocks of a markup file are a few hundred bytes each, and the bytewise sum was a
// fair share of their load.
#pragma once

#include <cstddef>
#include <cstdint>

// The check value of data continued from adler (1 for a new stream).
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);
