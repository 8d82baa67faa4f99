// Compressed blocks of the binary markup file (points and picture data): a u32 length L, then L
// bytes of zlib data when L is not 0, or the raw bytes themselves when it is. The raw size is not
// stored; it comes from counts read earlier in the record.
#pragma once

#include "element/RunAllocator.h"
#include "shared/Point3D.h"

#include <cstdint>
#include <vector>

class CRedIO;

// Compresses into a buffer of 1.1 times the raw size and stores the result only when it is
// strictly smaller than the raw bytes; otherwise stores L = 0 and the raw bytes.
void WriteCompressedBlock(CRedIO* stream, const void* raw, uint64_t rawSize);

// Reads a block whose raw form is exactly count items. The zlib data must inflate to exactly that
// many bytes, no more and no fewer; anything else refuses the record (last-error word 5). The
// output buffer grows as the data inflates, so a raw size the block cannot hold allocates nothing
// large. False (out emptied) when the block did not arrive whole or was refused.
bool ReadCompressedBlock(CRedIO* stream, uint64_t count, RunVector<Point3D>& out);
bool ReadCompressedBlock(CRedIO* stream, uint64_t count, std::vector<uint8_t>& out);
// The same, telling whether the block held the raw bytes (L = 0).
bool ReadCompressedBlock(CRedIO* stream, uint64_t count, RunVector<Point3D>& out, bool& wasRaw);

// The length the writer's compression gives the raw bytes in its buffer of 1.1 times their size;
// 0 when they do not fit it (or memory runs out).
uint64_t CompressedLength(const void* raw, uint64_t rawSize);
