// Size-class pools: 64 KiB pages of equal blocks, owned by the thread that allocates from them.
//
// A page holds its header at one of 16 cache-line offsets fixed by the page's address; pageOf()
// finds it by masking a block's address, so blocks need no header of their own. The owning thread
// pops and pushes blocks on the page's local free list without atomics; other threads push freed
// blocks onto the page's remote list with a compare-and-swap, and the owner takes that list over in
// one exchange when it runs out of room. A thread's pages outlive the thread: at exit, pages still
// in use are abandoned to a shared list from which any thread needing a page of that size adopts
// them.
#include <vorncommon/common/VxSmallAlloc.h>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and pages fault in as usual
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ASAN 1
#endif
#endif

#ifdef VX_ASAN
#include <sanitizer/asan_interface.h>
// Free blocks are poisoned past their link word, so that the address sanitizer reports use of
// a freed block.
#define VX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VX_POISON(p, n) ((void)(p), (void)(n))
#define VX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace VornCommon {
namespace VxSmallAlloc {

namespace {

constexpr std::size_t kPageSize = 64 * 1024;
constexpr std::size_t kHeaderSize = 64;
// Headers at one offset in every page would all fall into the same cache set, and a thread
// allocating blocks of many sizes would miss on nearly every header it touches.
constexpr std::size_t kColours = 16;
constexpr std::size_t kGranule = 8;
constexpr std::size_t kClasses = kMaxSize / kGranule;
// Pages are mapped this many at a time (fewer system calls) ...
constexpr std::size_t kChunkPages = 32;
constexpr std::size_t kChunkSize = kChunkPages * kPageSize;
// ... and up to this many empty ones are kept for reuse instead of being unmapped.
constexpr std::size_t kKeptPages = 32;
// Pages beyond those go back to the system this many at a time, neighbours in one call: a tree
// freed page by page would otherwise cost a call, a split of the mapping and a TLB flush per
// page.
constexpr std::size_t kReleaseBatch = 24;
// Their memory goes back lazily (MADV_FREE): the kernel takes it when it needs it, and until
// then the next document reuses it without mapping and faulting it in again. Up to this many
// such pages stay mapped; beyond them pages are unmapped.
constexpr std::size_t kLazyPages = 4096;

struct Heap;

struct Page {
    std::atomic<Heap*> owner;
    std::atomic<void*> remoteFree;
    void* localFree;
    char* bump;
    Page* next;
    Page* prev;
    std::uint32_t blockSize;
    std::uint32_t used;
    std::uint8_t sizeClass;
    bool full;
};
static_assert(sizeof(Page) <= kHeaderSize, "page header too large");

inline char* pageBase(const void* p) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~(kPageSize - 1));
}
inline Page* headerOf(char* base) {
    const std::size_t colour = (reinterpret_cast<std::uintptr_t>(base) / kPageSize) % kColours;
    return reinterpret_cast<Page*>(base + colour * kHeaderSize);
}
inline Page* pageOf(void* block) {
    return headerOf(pageBase(block));
}
inline char* pageEnd(Page* pg) {
    return pageBase(pg) + kPageSize;
}
inline void*& linkOf(void* block) {
    return *static_cast<void**>(block);
}

// ---- pages from the system ----

std::atomic<std::size_t> g_reserved{0};
std::atomic<std::size_t> g_inUse{0};
// Counts frees by threads other than a page's owner: an owner looks for such frees among its
// full pages only when this moved since its last look.
std::atomic<std::uint64_t> g_remoteFrees{0};

struct PageSource {
    std::mutex lock;
    Page* kept = nullptr; // linked through `next`
    std::size_t keptCount = 0;
    Page* releasing[kReleaseBatch]; // waiting to be unmapped together
    std::size_t releaseCount = 0;
    // Pages given back lazily. Their contents (headers included) may be gone, so they are
    // listed here rather than linked through themselves.
    std::vector<char*> lazy;

    Page* take() {
        {
            std::lock_guard<std::mutex> g(lock);
            if (kept) {
                Page* pg = kept;
                kept = pg->next;
                --keptCount;
                g_inUse.fetch_add(kPageSize, std::memory_order_relaxed);
                return pg;
            }
            if (releaseCount) {
                Page* pg = releasing[--releaseCount];
                g_inUse.fetch_add(kPageSize, std::memory_order_relaxed);
                return pg;
            }
            if (!lazy.empty()) {
                char* base = lazy.back();
                lazy.pop_back();
                g_reserved.fetch_add(kPageSize, std::memory_order_relaxed);
                g_inUse.fetch_add(kPageSize, std::memory_order_relaxed);
                return headerOf(base);
            }
        }
        // Map a chunk aligned to its own size, over-mapping and trimming both ends, so that its
        // pages come out aligned to theirs. The chunk is made resident in one call, which costs
        // the kernel less than 512 separate faults on first touch.
        const std::size_t span = 2 * kChunkSize;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kChunkSize - 1) & ~(kChunkSize - 1);
        if (aligned > start) munmap(raw, aligned - start);
        const std::uintptr_t end = aligned + kChunkSize;
        if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
        madvise(reinterpret_cast<void*>(aligned), kChunkSize, MADV_POPULATE_WRITE);
        g_reserved.fetch_add(kChunkSize, std::memory_order_relaxed);

        Page* first = headerOf(reinterpret_cast<char*>(aligned));
        std::lock_guard<std::mutex> g(lock);
        for (std::size_t i = 1; i < kChunkPages; ++i) {
            Page* pg = headerOf(reinterpret_cast<char*>(aligned + i * kPageSize));
            pg->next = kept;
            kept = pg;
            ++keptCount;
        }
        g_inUse.fetch_add(kPageSize, std::memory_order_relaxed);
        return first;
    }

    void give(Page* pg) {
        g_inUse.fetch_sub(kPageSize, std::memory_order_relaxed);
        VX_UNPOISON(pageBase(pg), kPageSize);
        char* batch[kReleaseBatch];
        {
            std::lock_guard<std::mutex> g(lock);
            if (keptCount < kKeptPages) {
                pg->next = kept;
                kept = pg;
                ++keptCount;
                return;
            }
            releasing[releaseCount++] = pg;
            if (releaseCount < kReleaseBatch) return;
            for (std::size_t i = 0; i < kReleaseBatch; ++i) batch[i] = pageBase(releasing[i]);
            releaseCount = 0;
        }
        std::sort(batch, batch + kReleaseBatch);
        std::size_t lazyRoom = 0;
        {
            std::lock_guard<std::mutex> g(lock);
            lazyRoom = lazy.size() < kLazyPages ? kLazyPages - lazy.size() : 0;
        }
        const bool keepMapped = lazyRoom >= kReleaseBatch;
        for (std::size_t i = 0; i < kReleaseBatch;) {
            std::size_t j = i + 1;
            while (j < kReleaseBatch && batch[j] == batch[j - 1] + kPageSize) ++j;
            if (!keepMapped || madvise(batch[i], (j - i) * kPageSize, MADV_FREE) != 0)
                munmap(batch[i], (j - i) * kPageSize);
            else
                lazyMapped(batch + i, j - i);
            i = j;
        }
        g_reserved.fetch_sub(kReleaseBatch * kPageSize, std::memory_order_relaxed);
    }

    void lazyMapped(char** bases, std::size_t n) {
        std::lock_guard<std::mutex> g(lock);
        lazy.insert(lazy.end(), bases, bases + n);
    }
};

PageSource& pageSource() {
    // Never destroyed: blocks may be freed during static destruction.
    static PageSource* source = new PageSource();
    return *source;
}

// ---- pages left by threads that ended ----

struct Abandoned {
    std::mutex lock;
    Page* head = nullptr; // linked through next/prev
    std::atomic<std::size_t> count{0};
};

Abandoned& abandoned() {
    static Abandoned* a = new Abandoned();
    return *a;
}

// ---- page lists ----

void unlink(Page*& head, Page* pg) {
    if (pg->prev)
        pg->prev->next = pg->next;
    else
        head = pg->next;
    if (pg->next) pg->next->prev = pg->prev;
    pg->next = pg->prev = nullptr;
}

void pushFront(Page*& head, Page* pg) {
    pg->prev = nullptr;
    pg->next = head;
    if (head) head->prev = pg;
    head = pg;
}

// Moves the blocks other threads freed onto the local list.
void collectRemote(Page* pg) {
    if (!pg->remoteFree.load(std::memory_order_relaxed)) return;
    void* list = pg->remoteFree.exchange(nullptr, std::memory_order_acquire);
    if (!list) return;
    std::uint32_t n = 1;
    void* last = list;
    while (linkOf(last)) {
        last = linkOf(last);
        ++n;
    }
    linkOf(last) = pg->localFree;
    pg->localFree = list;
    pg->used -= n;
}

inline bool hasRoom(Page* pg) {
    return pg->localFree || pg->bump + pg->blockSize <= pageEnd(pg);
}

inline void* popBlock(Page* pg) {
    void* b = pg->localFree;
    if (b) {
        VX_UNPOISON(b, pg->blockSize);
        pg->localFree = linkOf(b);
    } else {
        b = pg->bump;
        pg->bump += pg->blockSize;
        VX_UNPOISON(b, pg->blockSize);
    }
    ++pg->used;
    return b;
}

struct Heap {
    Page* avail[kClasses] = {}; // pages that may have room; the head is tried first
    Page* full[kClasses] = {};  // pages found without room
    std::uint64_t remoteSeen = 0;

    Page* newPage(std::size_t c) {
        Page* pg = pageSource().take();
        pg->owner.store(this, std::memory_order_relaxed);
        pg->remoteFree.store(nullptr, std::memory_order_relaxed);
        const std::size_t size = (c + 1) * kGranule;
        pg->bump = reinterpret_cast<char*>(pg) + kHeaderSize;
        pg->next = pg->prev = nullptr;
        pg->blockSize = static_cast<std::uint32_t>(size);
        pg->used = 0;
        pg->sizeClass = static_cast<std::uint8_t>(c);
        pg->full = false;
        // Blocks come from behind the header first; the room in front of it starts on the
        // free list, in address order.
        char* const base = pageBase(pg);
        const std::size_t front =
            static_cast<std::size_t>(reinterpret_cast<char*>(pg) - base) / size;
        void* list = nullptr;
        for (std::size_t i = front; i-- > 0;) {
            char* b = base + i * size;
            linkOf(b) = list;
            list = b;
            VX_POISON(b + sizeof(void*), size - sizeof(void*));
        }
        pg->localFree = list;
        VX_POISON(pg->bump, static_cast<std::size_t>(pageEnd(pg) - pg->bump));
        return pg;
    }

    // Takes over an abandoned page of class c; frees abandoned pages found empty on the way.
    Page* adopt(std::size_t c) {
        Abandoned& a = abandoned();
        if (a.count.load(std::memory_order_relaxed) == 0) return nullptr;
        Page* found = nullptr;
        Page* empty = nullptr;
        {
            std::lock_guard<std::mutex> g(a.lock);
            for (Page* pg = a.head; pg;) {
                Page* next = pg->next;
                collectRemote(pg);
                if (pg->used == 0 || (!found && pg->sizeClass == c)) {
                    unlink(a.head, pg);
                    a.count.fetch_sub(1, std::memory_order_relaxed);
                    if (pg->used == 0) {
                        pg->next = empty;
                        empty = pg;
                    } else {
                        found = pg;
                    }
                }
                pg = next;
            }
        }
        while (empty) {
            Page* next = empty->next;
            pageSource().give(empty);
            empty = next;
        }
        if (found) {
            found->owner.store(this, std::memory_order_relaxed);
            found->full = false;
        }
        return found;
    }

    __attribute__((noinline)) void* allocSlow(std::size_t c) {
        for (;;) {
            // Pages that may have room: take in remote frees, retire the full ones.
            while (Page* pg = avail[c]) {
                collectRemote(pg);
                if (hasRoom(pg)) return popBlock(pg);
                unlink(avail[c], pg);
                pg->full = true;
                pushFront(full[c], pg);
            }
            // Full pages that other threads freed blocks in.
            const std::uint64_t remote = g_remoteFrees.load(std::memory_order_relaxed);
            if (remote != remoteSeen) {
                remoteSeen = remote;
                for (Page* pg = full[c]; pg; pg = pg->next) {
                    collectRemote(pg);
                    if (hasRoom(pg)) {
                        unlink(full[c], pg);
                        pg->full = false;
                        pushFront(avail[c], pg);
                        return popBlock(pg);
                    }
                }
            }
            Page* pg = adopt(c);
            if (!pg) pg = newPage(c);
            pushFront(avail[c], pg);
        }
    }

    void freeLocal(Page* pg, void* b) {
        linkOf(b) = pg->localFree;
        pg->localFree = b;
        VX_POISON(static_cast<char*>(b) + sizeof(void*), pg->blockSize - sizeof(void*));
        const std::size_t c = pg->sizeClass;
        if (--pg->used == 0) {
            // Keep one page per size so that alternating new and delete does not map and
            // unmap; give back the rest.
            Page*& list = pg->full ? full[c] : avail[c];
            if (!pg->full && list == pg && !pg->next) return;
            unlink(list, pg);
            pageSource().give(pg);
            return;
        }
        if (pg->full) {
            unlink(full[c], pg);
            pg->full = false;
            pushFront(avail[c], pg);
        }
    }

    // At thread exit: empty pages go back, the others wait on the shared list.
    void abandonAll() {
        for (std::size_t c = 0; c < kClasses; ++c) {
            for (Page** list : {&avail[c], &full[c]}) {
                while (Page* pg = *list) {
                    unlink(*list, pg);
                    collectRemote(pg);
                    if (pg->used == 0) {
                        pageSource().give(pg);
                        continue;
                    }
                    Abandoned& a = abandoned();
                    std::lock_guard<std::mutex> g(a.lock);
                    pg->owner.store(nullptr, std::memory_order_release);
                    pushFront(a.head, pg);
                    a.count.fetch_add(1, std::memory_order_relaxed);
                }
            }
        }
    }
};

// Initial-exec: the library is linked at start-up, and the general model would cost a call per
// allocation.
__attribute__((tls_model("initial-exec"))) thread_local Heap* t_heap = nullptr;
thread_local bool t_exited = false;

struct HeapGuard {
    bool armed = false;
    ~HeapGuard() {
        if (Heap* h = t_heap) {
            t_heap = nullptr;
            h->abandonAll();
            delete h;
        }
        t_exited = true;
    }
};
thread_local HeapGuard t_guard;

__attribute__((noinline)) Heap* makeHeap() {
    Heap* h = new Heap();
    // After the guard ran (allocation from another thread-local's destructor), the heap is
    // left to the end of the thread: its pages stay valid for whoever frees the blocks.
    if (!t_exited) t_guard.armed = true;
    t_heap = h;
    return h;
}

} // namespace

void* allocate(std::size_t size) {
    if (size > kMaxSize) return ::operator new(size);
    const std::size_t c = size ? (size - 1) / kGranule : 0;
    Heap* h = t_heap;
    if (!h) h = makeHeap();
    Page* pg = h->avail[c];
    if (pg && hasRoom(pg)) return popBlock(pg);
    return h->allocSlow(c);
}

void deallocate(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > kMaxSize) {
        ::operator delete(block);
        return;
    }
    Page* pg = pageOf(block);
    Heap* h = t_heap;
    if (h && pg->owner.load(std::memory_order_relaxed) == h) {
        h->freeLocal(pg, block);
        return;
    }
    VX_POISON(static_cast<char*>(block) + sizeof(void*), pg->blockSize - sizeof(void*));
    void* head = pg->remoteFree.load(std::memory_order_relaxed);
    do {
        linkOf(block) = head;
    } while (!pg->remoteFree.compare_exchange_weak(head, block, std::memory_order_release,
                                                   std::memory_order_relaxed));
    g_remoteFrees.fetch_add(1, std::memory_order_relaxed);
}

#ifdef VX_ASAN
void* allocateObject(std::size_t size) {
    return ::operator new(size);
}
void deallocateObject(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
#else
void* allocateObject(std::size_t size) {
    return allocate(size);
}
void deallocateObject(void* block, std::size_t size) noexcept {
    deallocate(block, size);
}
#endif

std::size_t reservedBytes() noexcept {
    return g_reserved.load(std::memory_order_relaxed);
}

std::size_t inUseBytes() noexcept {
    return g_inUse.load(std::memory_order_relaxed);
}

} // namespace VxSmallAlloc
} // namespace VornCommon
