// Pooled storage for the many small blocks a document tree is made of: nodes, attribute maps,
// string values and node text.
#ifndef VORNCOMMON_COMMON_VXSMALLALLOC_H
#define VORNCOMMON_COMMON_VXSMALLALLOC_H

#include <cstddef>
#include <new>

namespace VornCommon {

/// A size-class allocator for blocks of up to kMaxSize bytes. Blocks of one size share 64 KiB
/// pages, so a block costs its size rounded up to 8 bytes and nothing more (no per-block
/// header). Each thread allocates from pages of its own without locking; a block may be freed
/// by any thread (another thread's block goes back to its page through a lock-free list). Freed
/// blocks are reused by later requests of their size, and a page whose blocks are all free goes
/// back to the system. Blocks are 8-byte aligned. Larger requests go to the global operator new.
namespace VxSmallAlloc {

constexpr std::size_t kMaxSize = 256;

/// Never null: throws std::bad_alloc when the system has no memory.
void* allocate(std::size_t size);
/// `size` must be the size given to allocate(); null is ignored.
void deallocate(void* block, std::size_t size) noexcept;

/// Bytes the pools hold from the system at present: pages in use, pages kept for reuse and the
/// unused part of the last chunk mapped. Pages given back lazily (whose memory the system may
/// take at any time, and which are reused while it has not) are not counted.
std::size_t reservedBytes() noexcept;
/// Bytes of the pages that hold blocks (used or free) at present: what the pools take in the
/// sense in which a heap counts its chunks in use.
std::size_t inUseBytes() noexcept;

/// The forms the library's own objects use: allocate() and deallocate(), except in builds of
/// the library with the address sanitizer, where every object comes from the global heap so
/// that lifetime and leak checking see it.
void* allocateObject(std::size_t size);
void deallocateObject(void* block, std::size_t size) noexcept;

} // namespace VxSmallAlloc

/// Class-scope operators that route a class and its subclasses through VxSmallAlloc. Classes
/// using it need a virtual destructor when deleted through a base pointer, so that the size of
/// the most derived class reaches operator delete.
#define VX_SMALL_ALLOC_OPERATORS                                                                   \
    static void* operator new(std::size_t size) {                                                  \
        return ::VornCommon::VxSmallAlloc::allocateObject(size);                                   \
    }                                                                                              \
    static void operator delete(void* p, std::size_t size) noexcept {                              \
        ::VornCommon::VxSmallAlloc::deallocateObject(p, size);                                     \
    }                                                                                              \
    static void* operator new(std::size_t size, std::align_val_t al) {                             \
        return ::operator new(size, al);                                                           \
    }                                                                                              \
    /* The unsized global form: compilers declare the sized one only with sized deallocation. */   \
    static void operator delete(void* p, std::size_t, std::align_val_t al) noexcept {              \
        ::operator delete(p, al);                                                                  \
    }                                                                                              \
    static void* operator new(std::size_t, void* where) noexcept {                                 \
        return where;                                                                              \
    }                                                                                              \
    static void operator delete(void*, void*) noexcept {}

} // namespace VornCommon

#endif
