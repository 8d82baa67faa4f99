// Storage for the nodes and attributes of XML trees. A parse makes a great many small records
// and a tree is usually destroyed as a whole soon after; carving them from large blocks in
// allocation order keeps them together in memory and spares the general heap. A block is given
// back once every record carved from it has been released.
#pragma once

#include <cstddef>

// Alignment of every record the pool hands out; the records it serves need no more.
constexpr size_t XML_POOL_ALIGN = alignof(void*);

void* XmlPoolAllocate(size_t size);
void XmlPoolRelease(void* p) noexcept;
