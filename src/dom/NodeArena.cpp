// Nodes of a loaded tree are many, small and mostly freed together: each thread carves them
// from its own current block, and each block counts its live nodes so that it goes back to the
// heap with its last one, whichever thread frees it. Freed space inside a block is not reused.
#include "NodeArena.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VX_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ARENA_ASAN 1
#endif
#endif
#ifdef VX_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define VX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VX_POISON(p, n) ((void)(p), (void)(n))
#define VX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace VornCommon {
namespace NodeArena {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
/// Larger objects (rare subclasses) go to the heap directly.
constexpr std::size_t kMaxPooled = 1024;
/// Held by the block's current owner; lets allocations go uncounted until the block retires.
constexpr int32_t kOwnerBias = 1 << 30;

struct Block {
    std::atomic<int32_t> live;
};
constexpr std::size_t kFirstOffset = 16; // keeps node addresses 16-aligned where sizes allow

Block* blockOf(void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlockSize - 1));
}

void freeBlock(Block* b) {
    VX_UNPOISON(b, kBlockSize);
    b->~Block();
    std::free(b);
}

Block* newBlock(int32_t live) {
    void* mem = std::aligned_alloc(kBlockSize, kBlockSize);
    if (!mem) throw std::bad_alloc();
    Block* b = new (mem) Block{{live}};
    VX_POISON(static_cast<char*>(mem) + kFirstOffset, kBlockSize - kFirstOffset);
    return b;
}

// Plain data, so that reaching it costs no initialisation check; the thread's hold on its
// last block is given up by ThreadEnd, registered with the thread's first block.
struct ThreadBlock {
    Block* block;
    std::size_t used;
    int32_t allocated;
    bool ended;
    bool registered;

    // Gives up the owner's hold: from now on only the live nodes keep the block.
    void retire() {
        if (!block) return;
        Block* b = block;
        block = nullptr;
        if (b->live.fetch_sub(kOwnerBias - allocated, std::memory_order_acq_rel) ==
            kOwnerBias - allocated)
            freeBlock(b);
    }
};

#if defined(__GNUC__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local ThreadBlock current = {nullptr, 0, 0, false, false};

struct ThreadEnd {
    ~ThreadEnd() {
        current.retire();
        current.ended = true;
    }
};

void registerThreadEnd() {
    static thread_local ThreadEnd end;
    (void)end;
    current.registered = true;
}

} // namespace

void* allocate(std::size_t size) {
    size = (size + 7) & ~static_cast<std::size_t>(7);
    if (size > kMaxPooled) return ::operator new(size);
    ThreadBlock& t = current;
    if (t.ended) {
        // A node made while this thread's storage is being torn down gets a block of its own.
        Block* b = newBlock(1);
        void* p = reinterpret_cast<char*>(b) + kFirstOffset;
        VX_UNPOISON(p, size);
        return p;
    }
    if (!t.block || t.used + size > kBlockSize) {
        if (!t.registered) registerThreadEnd();
        t.retire();
        t.block = newBlock(kOwnerBias);
        t.used = kFirstOffset;
        t.allocated = 0;
    }
    void* p = reinterpret_cast<char*>(t.block) + t.used;
    t.used += size;
    ++t.allocated;
    VX_UNPOISON(p, size);
    return p;
}

void deallocate(void* p, std::size_t size) noexcept {
    if (!p) return;
    size = (size + 7) & ~static_cast<std::size_t>(7);
    if (size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    VX_POISON(p, size);
    Block* b = blockOf(p);
    if (b->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(b);
}

} // namespace NodeArena
} // namespace VornCommon
