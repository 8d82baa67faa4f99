#include "xml/XmlArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/atl/CpuFeatures.h"
#include "xml/XmlAttribute.h"
#include "xml/XmlNode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define VELLMARK_XML_COPY_AVX2 1
#endif

namespace {

[[maybe_unused]] constexpr size_t kFirstBlock = 16 * 1024;
constexpr size_t kLargestBlock = 256 * 1024;
constexpr size_t kHeader = (2 * sizeof(void*) + XmlArena::kAlign - 1) & ~(XmlArena::kAlign - 1);

// Blocks of the largest size that a thread keeps for its next tree: a small document parsed
// again and again then costs no trip to the heap, and what is kept stays small.
constexpr size_t kCachedBlocks = 16; // 4 MB

// 0 before this thread's cache is made, 1 while it lives, 2 once it is torn down: a block
// released after that goes straight back to the heap.
thread_local int t_CacheState = 0;

struct BlockCache {
    std::vector<void*> blocks;
    BlockCache() { t_CacheState = 1; }
    ~BlockCache() {
        t_CacheState = 2;
        for (void* b : blocks)
            std::free(b);
    }
};

BlockCache* Cache() {
    if (t_CacheState == 2)
        return nullptr;
    thread_local BlockCache cache;
    return &cache;
}

void* NewBlock(size_t bytes) {
    if (bytes == kHeader + kLargestBlock) {
        BlockCache* cache = Cache();
        if (cache && !cache->blocks.empty()) {
            void* b = cache->blocks.back();
            cache->blocks.pop_back();
            return b;
        }
    }
    return std::malloc(bytes);
}

void FreeBlock(void* block, size_t bytes) {
    if (bytes == kHeader + kLargestBlock) {
        BlockCache* cache = Cache();
        if (cache && cache->blocks.size() < kCachedBlocks) {
            try {
                cache->blocks.reserve(kCachedBlocks); // once; the push below cannot fail then
                cache->blocks.push_back(block);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    std::free(block);
}

// Copies [text, text + length) up to its first NUL into dest; returns the units copied. One pass
// both finds the end and copies, sixteen units at a time where the vector unit allows. The copy
// of a text larger than the caches is read only after most of it is written, so it goes past
// them; a smaller one stays in them for the parse.
constexpr size_t kStreamedUnits = 256 * 1024;

#if defined(__SSE2__)
// Copies whole blocks of sixteen units up to the one that holds a NUL; returns the units copied.
template <bool kStreamed>
size_t CopyBlocksUpToNul(char16_t* dest, const char16_t* text, size_t length) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; length - i >= 16; i += 16) {
        const auto* from = reinterpret_cast<const __m128i*>(text + i);
        const __m128i a = _mm_loadu_si128(from);
        const __m128i b = _mm_loadu_si128(from + 1);
        const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        if (_mm_movemask_epi8(nul) != 0)
            break; // the NUL is among these; the caller finds it
        auto* to = reinterpret_cast<__m128i*>(dest + i);
        if constexpr (kStreamed) {
            _mm_stream_si128(to, a);
            _mm_stream_si128(to + 1, b);
        } else {
            _mm_storeu_si128(to, a);
            _mm_storeu_si128(to + 1, b);
        }
    }
    if constexpr (kStreamed)
        _mm_sfence();
    return i;
}
#endif

#if defined(VELLMARK_XML_COPY_AVX2)
// As above, 32 units a step, for processors with AVX2 (checked at run time).
template <bool kStreamed>
__attribute__((target("avx2"))) size_t CopyWideBlocksUpToNul(char16_t* dest, const char16_t* text,
                                                             size_t length) {
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; length - i >= 32; i += 32) {
        const auto* from = reinterpret_cast<const __m256i*>(text + i);
        const __m256i a = _mm256_loadu_si256(from);
        const __m256i b = _mm256_loadu_si256(from + 1);
        const __m256i nul =
            _mm256_or_si256(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero));
        if (_mm256_movemask_epi8(nul) != 0)
            break; // the NUL is among these; the caller finds it
        auto* to = reinterpret_cast<__m256i*>(dest + i);
        if constexpr (kStreamed) {
            _mm256_stream_si256(to, a);
            _mm256_stream_si256(to + 1, b);
        } else {
            _mm256_storeu_si256(to, a);
            _mm256_storeu_si256(to + 1, b);
        }
    }
    if constexpr (kStreamed)
        _mm_sfence();
    _mm256_zeroupper();
    return i;
}

#endif

size_t CopyUpToNul(char16_t* dest, const char16_t* text, size_t length) {
    size_t i = 0;
#if defined(VELLMARK_XML_COPY_AVX2)
    if (length >= 64 && CpuHasAvx2()) {
        if (length < kStreamedUnits) {
            i = CopyWideBlocksUpToNul<false>(dest, text, length);
        } else {
            // Streamed stores want the destination on a 32-byte boundary.
            for (; i < length && (reinterpret_cast<uintptr_t>(dest + i) & 31) != 0; ++i) {
                if (text[i] == 0)
                    return i;
                dest[i] = text[i];
            }
            i += CopyWideBlocksUpToNul<true>(dest + i, text + i, length - i);
        }
        for (; i < length && text[i] != 0; ++i)
            dest[i] = text[i];
        return i;
    }
#endif
#if defined(__SSE2__)
    if (length < kStreamedUnits) {
        i = CopyBlocksUpToNul<false>(dest, text, length);
    } else {
        // Streamed stores want the destination on a 16-byte boundary.
        for (; i < length && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0; ++i) {
            if (text[i] == 0)
                return i;
            dest[i] = text[i];
        }
        i += CopyBlocksUpToNul<true>(dest + i, text + i, length - i);
    }
#endif
    for (; i < length && text[i] != 0; ++i)
        dest[i] = text[i];
    return i;
}

template <class T> void Remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend())
        list.erase(std::next(it).base());
}

} // namespace

void* XmlArena::AllocateSlow(size_t size) {
#if VELLMARK_XML_ARENA_BLOCKS
    // Blocks grow with the tree, so a small fragment costs little and a large document few
    // blocks; a piece larger than a block gets a block of its own.
    const size_t next = m_BlockSize == 0 ? kFirstBlock : std::min(m_BlockSize * 2, kLargestBlock);
    const bool own = size > next / 4;
    if (!own)
        m_BlockSize = next;
    const size_t bytes = kHeader + (own ? size : next);
#else
    // Sanitised builds give every piece a heap block of its own, so misuse is reported.
    const bool own = true;
    const size_t bytes = kHeader + size;
#endif
    auto* raw = static_cast<char*>(NewBlock(bytes));
    if (!raw)
        throw std::bad_alloc();
    auto* block = reinterpret_cast<Block*>(raw);
    block->next = m_Blocks;
    block->bytes = bytes;
    m_Blocks = block;
    char* p = raw + kHeader;
    if (!own) {
        m_Next = p + size;
        m_End = raw + bytes;
    }
    return p;
}

const char16_t* XmlArena::TextSlow(const char16_t* text, size_t length) {
    if (length > kLongestShared || length == 0)
        return CopyText(text, length);
    if (!m_Shared) {
        m_Shared = static_cast<Shared*>(Allocate(kSharedSlots * sizeof(Shared)));
        std::memset(static_cast<void*>(m_Shared), 0, kSharedSlots * sizeof(Shared));
    }
    Shared& slot = m_Shared[Slot(text, length)];
    if (slot.length == length && SameUnits(slot.chars, text, length))
        return slot.text;
    char16_t* copy = CopyText(text, length);
    slot.text = copy;
    slot.length = static_cast<uint32_t>(length);
    std::memcpy(slot.chars, text, length * sizeof(char16_t));
    return copy;
}

char16_t* XmlArena::NewSource(size_t length) {
    EndSource();
    if (length >= SIZE_MAX / sizeof(char16_t) - 1)
        throw std::bad_alloc();
    return static_cast<char16_t*>(Allocate((length + 1) * sizeof(char16_t)));
}

const char16_t* XmlArena::CopySource(const char16_t* text, size_t length) {
    char16_t* copy = NewSource(length);
    if (length > 0)
        std::memcpy(copy, text, length * sizeof(char16_t));
    copy[length] = 0;
    BeginSource(copy, length);
    return copy;
}

const char16_t* XmlArena::CopySourceUpToNul(const char16_t* text, size_t length) {
    // Room for the whole length: a NUL before it only leaves the rest of the piece unused.
    char16_t* copy = NewSource(length);
    const size_t n = CopyUpToNul(copy, text, length);
    copy[n] = 0;
    BeginSource(copy, n);
    return copy;
}

const char16_t* XmlArena::AdoptSource(std::u16string&& text) {
    EndSource();
    m_Adopted.push_back(std::make_unique<std::u16string>(std::move(text)));
    std::u16string& held = *m_Adopted.back();
    BeginSource(held.data(), held.size()); // the string's own terminator follows
    return m_Source;
}

void XmlArena::Release(XmlArena* arena) {
    if (arena && --arena->m_Refs == 0)
        delete arena;
}

void XmlArena::Disown(XmlNode* node) {
    Remove(m_ForeignNodes, node);
}

void XmlArena::Disown(XmlAttribute* attribute) {
    Remove(m_ForeignAttributes, attribute);
}

XmlArena::~XmlArena() {
    // Deleting a foreign record never reaches back here: this arena has no holder left.
    for (XmlAttribute* attribute : m_ForeignAttributes)
        delete attribute;
    for (XmlNode* node : m_ForeignNodes)
        delete node;
    while (m_Blocks) {
        Block* next = m_Blocks->next;
        FreeBlock(m_Blocks, m_Blocks->bytes);
        m_Blocks = next;
    }
}
