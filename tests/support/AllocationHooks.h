// Replaces the global allocation operators of the one program that includes this header (include
// it in a single source file): every form of new and delete goes through the two hooks that
// program defines, so a test or benchmark can count what is allocated around the work it measures.
#pragma once

#include <cstddef>
#include <new>

// Takes memory for size bytes (at least one) or throws std::bad_alloc.
void* AllocationHook(std::size_t size);
// Gives back what AllocationHook took; null does nothing.
void ReleaseHook(void* p) noexcept;

void* operator new(std::size_t size) {
    return AllocationHook(size);
}
void* operator new[](std::size_t size) {
    return AllocationHook(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocationHook(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocationHook(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    ReleaseHook(p);
}
void operator delete[](void* p) noexcept {
    ReleaseHook(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ReleaseHook(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ReleaseHook(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    ReleaseHook(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    ReleaseHook(p);
}
