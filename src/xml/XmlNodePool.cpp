#include "xml/XmlNodePool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELLMARK_XML_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLMARK_XML_POOL 0
#endif
#endif
#ifndef VELLMARK_XML_POOL
#define VELLMARK_XML_POOL 1
#endif

#if VELLMARK_XML_POOL

namespace {

constexpr size_t kBlockSize = 64 * 1024; // blocks are aligned to their size
constexpr size_t kAlign = XML_POOL_ALIGN;
constexpr size_t kCachedBlocks = 64; // free blocks a thread keeps for its next tree

// While a thread carves from a block, the block's count holds this bias less the records carved
// so far (counted without atomics); each release takes one. When the thread moves on it gives
// the bias back, and the count is then the number of live records: whoever brings it to zero
// frees the block.
constexpr int64_t kOwnerBias = int64_t(1) << 40;

struct Block {
    std::atomic<int64_t> refs;
};

constexpr size_t RoundUp(size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

constexpr size_t kFirstOffset = RoundUp(sizeof(Block));

// Set while this thread's carver exists; a record released after the thread's storage is torn
// down frees its block directly.
thread_local bool t_CarverAlive = false;

struct Carver {
    Block* block = nullptr;
    size_t offset = 0;
    int64_t carved = 0;
    Block* cache[kCachedBlocks];
    size_t cached = 0;

    Carver() { t_CarverAlive = true; }

    ~Carver() {
        Retire();
        t_CarverAlive = false;
        while (cached > 0)
            std::free(cache[--cached]);
    }

    void Retire();

    void Recycle(Block* b) {
        if (cached < kCachedBlocks)
            cache[cached++] = b;
        else
            std::free(b);
    }

    void* Carve(size_t size) {
        if (!block || offset + size > kBlockSize) {
            Block* next = cached > 0
                              ? cache[--cached]
                              : static_cast<Block*>(std::aligned_alloc(kBlockSize, kBlockSize));
            if (!next)
                throw std::bad_alloc();
            Retire();
            block = new (next) Block{{kOwnerBias}};
            offset = kFirstOffset;
            carved = 0;
        }
        void* p = reinterpret_cast<char*>(block) + offset;
        offset += size;
        ++carved;
        return p;
    }
};

thread_local Carver t_Carver;

void Drop(Block* block, int64_t n) noexcept {
    if (block->refs.fetch_sub(n, std::memory_order_acq_rel) != n)
        return;
    block->~Block();
    if (t_CarverAlive)
        t_Carver.Recycle(block);
    else
        std::free(block);
}

void Carver::Retire() {
    if (block)
        Drop(block, kOwnerBias - carved);
    block = nullptr;
}

} // namespace

void* XmlPoolAllocate(size_t size) {
    size = RoundUp(size == 0 ? 1 : size);
    if (size > kBlockSize - kFirstOffset)
        throw std::bad_alloc();
    return t_Carver.Carve(size);
}

void XmlPoolRelease(void* p) noexcept {
    if (p)
        Drop(reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(kBlockSize - 1)), 1);
}

#else // sanitised builds keep every record a heap object of its own, so misuse is reported

void* XmlPoolAllocate(size_t size) {
    return ::operator new(size);
}

void XmlPoolRelease(void* p) noexcept {
    ::operator delete(p);
}

#endif
