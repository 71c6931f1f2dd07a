/*
 * Holds the shared library lock, atomic counter helpers and a registry of cleanup functions.
 * cleanup() clears the DTD cache, runs the registered functions by ascending order, then releases
 * ICU's data.
 */
#include <vorncommon/common/VxLibrary.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <unicode/uclean.h>

#include <vorncommon/common/VxLock.h>
#include "common/VxCleanup.h"
#include "xml/XmlDtdCache.h"

namespace VornCommon {

namespace {
struct CleanupEntry {
    int order;
    void (*fn)();
};
// Built on first use, so registrations from other files' static initializers find it ready.
std::vector<CleanupEntry>& cleanupRegistry() {
    static std::vector<CleanupEntry> entries;
    return entries;
}
} // namespace

VxLock& VxLock::libraryLock() {
    static VxLock lock;
    return lock;
}

int VxMutex::interlockedIncrement(int& value) {
    return __atomic_add_fetch(&value, 1, __ATOMIC_SEQ_CST);
}

int VxMutex::interlockedDecrement(int& value) {
    return __atomic_sub_fetch(&value, 1, __ATOMIC_SEQ_CST);
}

CleanupRegistration::CleanupRegistration(CleanupOrder order, void (*fn)()) {
    cleanupRegistry().push_back({static_cast<int>(order), fn});
}

void runRegisteredCleanups() {
    // Runs over a copy, so a registration made by a cleanup function does not disturb the loop;
    // the stable sort keeps registration order among equal orders.
    std::vector<CleanupEntry> entries = cleanupRegistry();
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const CleanupEntry& a, const CleanupEntry& b) { return a.order < b.order; });
    for (const CleanupEntry& e : entries) e.fn();
}

int getLibVersion() {
    return 503;
}

void cleanup() {
    XmlDtdCache::clear();
    runRegisteredCleanups();
    u_cleanup();
}

} // namespace VornCommon
