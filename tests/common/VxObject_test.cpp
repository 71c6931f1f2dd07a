#include <vorncommon/common/VxObject.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <vorncommon/common/VxLibrary.h>
#include <vorncommon/common/VxLock.h>

using namespace VornCommon;

namespace {

std::atomic<int> g_destroyed{0};

class Counted : public VxRCObject {
public:
    unsigned int getTypeID() const override { return 0x12345678u; }
    UnicodeString getTypeName() const override { return u"Counted"; }
    ~Counted() override { ++g_destroyed; }
};

TEST(VxRCObject, CountStartsAtZeroAndLastPointerDestroys) {
    g_destroyed = 0;
    Counted* c = new Counted;
    EXPECT_EQ(c->getRefCount(), 0);
    {
        VxPtr<Counted> p(c);
        EXPECT_EQ(c->getRefCount(), 1);
        VxPtr<Counted> q = p;
        EXPECT_EQ(c->getRefCount(), 2);
        q = p; // same target: never destroys
        p = q;
        EXPECT_EQ(c->getRefCount(), 2);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(VxRCObject, RemoveRefAndReleaseResults) {
    g_destroyed = 0;
    Counted* c = new Counted;
    c->addRef();
    EXPECT_EQ(c->removeRef(), 0);
    EXPECT_EQ(g_destroyed, 0);
    // A count already at 0 goes to -1 and destroys too.
    EXPECT_EQ(c->release(), -1);
    EXPECT_EQ(g_destroyed, 1);

    Counted* d = new Counted;
    d->addRef();
    d->addRef();
    EXPECT_EQ(d->release(), 1);
    EXPECT_EQ(d->release(), 0);
    EXPECT_EQ(g_destroyed, 2);
}

TEST(VxRCObject, ThreadsCopyingAndDroppingPointersToOneObject) {
    g_destroyed = 0;
    VxPtr<Counted> shared(new Counted);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                VxPtr<Counted> a = shared;
                VxPtr<Counted> b(a);
                b = a;
                a.reset();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(shared->getRefCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
    shared.reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(VxPtr, HoldsOnePointer) {
    EXPECT_EQ(sizeof(VxPtr<Counted>), sizeof(void*));
}

TEST(VxMutex, NullLockGuardsNothingAndLocksAreReentrant) {
    { VxMutex none(static_cast<VxLock*>(nullptr)); }
    VxLock lock;
    {
        VxMutex outer(lock);
        VxMutex inner(lock);
    }
    {
        VxMutex lib;
        VxMutex again;
    }
    int n = 5;
    EXPECT_EQ(VxMutex::interlockedIncrement(n), 6);
    EXPECT_EQ(VxMutex::interlockedDecrement(n), 5);
}

TEST(VxLibrary, Version) {
    EXPECT_EQ(getLibVersion(), 503);
}

} // namespace
