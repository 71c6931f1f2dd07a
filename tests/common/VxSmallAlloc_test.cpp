// The size-class pools: reuse of freed blocks, pages going back to the system, blocks freed by
// other threads and by threads that outlive the allocating one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <vorncommon/common/VxSmallAlloc.h>

using namespace VornCommon;

namespace {

constexpr std::size_t kPage = 64 * 1024;

// Fills every block with a pattern of its own and checks it back: overlapping blocks show.
struct Blocks {
    std::size_t size;
    std::vector<unsigned char*> items;

    explicit Blocks(std::size_t size) : size(size) {}
    void add(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            auto* p = static_cast<unsigned char*>(VxSmallAlloc::allocate(size));
            std::memset(p, static_cast<int>(items.size() & 0xFF), size);
            items.push_back(p);
        }
    }
    bool intact() const {
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t k = 0; k < size; ++k)
                if (items[i][k] != static_cast<unsigned char>(i & 0xFF)) return false;
        return true;
    }
    void freeAll() {
        for (unsigned char* p : items) VxSmallAlloc::deallocate(p, size);
        items.clear();
    }
};

} // namespace

TEST(VxSmallAlloc, BlocksAreAlignedDistinctAndReused) {
    for (std::size_t size : {1u, 8u, 9u, 72u, 88u, 255u, 256u}) {
        Blocks b(size);
        b.add(3000); // several pages
        for (unsigned char* p : b.items)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << size;
        EXPECT_TRUE(b.intact()) << size;
        // A freed block is what the next request of that size gets.
        unsigned char* victim = b.items[1234];
        VxSmallAlloc::deallocate(victim, size);
        void* again = VxSmallAlloc::allocate(size);
        EXPECT_EQ(again, victim) << size;
        b.items[1234] = static_cast<unsigned char*>(again);
        std::memset(again, 1234 & 0xFF, size);
        EXPECT_TRUE(b.intact()) << size;
        b.freeAll();
    }
}

TEST(VxSmallAlloc, LargeRequestsAndNullAreHandled) {
    void* big = VxSmallAlloc::allocate(VxSmallAlloc::kMaxSize + 1);
    std::memset(big, 0x5A, VxSmallAlloc::kMaxSize + 1);
    VxSmallAlloc::deallocate(big, VxSmallAlloc::kMaxSize + 1);
    VxSmallAlloc::deallocate(nullptr, 16);
    void* zero = VxSmallAlloc::allocate(0);
    EXPECT_NE(zero, nullptr);
    VxSmallAlloc::deallocate(zero, 0);
}

TEST(VxSmallAlloc, EmptyPagesGoBack) {
    // 40 MB of one size, freed: the pool keeps only a few pages of it.
    const std::size_t before = VxSmallAlloc::reservedBytes();
    Blocks b(200);
    b.add(200000);
    const std::size_t peak = VxSmallAlloc::reservedBytes();
    EXPECT_GE(peak - before, 200000u * 200u * 9 / 10); // pages left over before may serve some
    b.freeAll();
    EXPECT_LT(VxSmallAlloc::reservedBytes(), before + 64 * kPage);
}

TEST(VxSmallAlloc, BlocksFreedByOtherThreadsAreReused) {
    // Thread A allocates, the main thread frees: A's pages take the blocks back.
    Blocks b(48);
    std::thread([&] { b.add(5000); }).join(); // A has ended: its pages are abandoned
    EXPECT_TRUE(b.intact());
    // Frees from here go to pages this thread does not own.
    b.freeAll();
    // Another thread adopts the abandoned pages (or releases them) and allocates cleanly.
    std::thread([] {
        Blocks c(48);
        c.add(5000);
        EXPECT_TRUE(c.intact());
        c.freeAll();
    }).join();
}

TEST(VxSmallAlloc, ConcurrentCrossThreadFrees) {
    // Two threads each free the other's blocks while allocating their own.
    constexpr int kRounds = 20;
    constexpr std::size_t kCount = 4000;
    std::vector<void*> handoff[2];
    std::atomic<int> stage{0};
    auto worker = [&](int self) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<void*> mine;
            for (std::size_t i = 0; i < kCount; ++i) {
                auto* p = static_cast<unsigned char*>(VxSmallAlloc::allocate(24));
                std::memset(p, self, 24);
                mine.push_back(p);
            }
            handoff[self] = std::move(mine);
            // Both hand over, then each frees the other's; then both wait for the other's frees.
            stage.fetch_add(1);
            while (stage.load() < 4 * round + 2) std::this_thread::yield();
            for (void* p : handoff[1 - self]) {
                const auto* q = static_cast<unsigned char*>(p);
                for (int k = 0; k < 24; ++k)
                    if (q[k] != 1 - self) ADD_FAILURE() << "block overwritten";
                VxSmallAlloc::deallocate(p, 24);
            }
            stage.fetch_add(1);
            while (stage.load() < 4 * round + 4) std::this_thread::yield();
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
}
