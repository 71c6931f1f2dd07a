// Re-entrant locks and their scoped guard.
#ifndef VORNCOMMON_COMMON_VXLOCK_H
#define VORNCOMMON_COMMON_VXLOCK_H

#include <mutex>

namespace VornCommon {

/// A re-entrant lock: the owning thread may enter it again.
class VxLock {
public:
    VxLock() = default;
    VxLock(const VxLock&) = delete;
    /// Locks are not transferable; assignment keeps this lock's own state (it must not be in use).
    VxLock& operator=(const VxLock&) { return *this; }

    void enter() { m_mutex.lock(); }
    bool tryEnter() { return m_mutex.try_lock(); }
    void leave() { m_mutex.unlock(); }

    /// The library-wide lock guarding lazily built caches and tables.
    static VxLock& libraryLock();

private:
    std::recursive_mutex m_mutex;
};

/// Scoped guard: enters the lock on construction and leaves it on destruction. A null lock
/// pointer guards nothing; the default constructor guards with the library-wide lock.
class VxMutex {
public:
    VxMutex() : m_lock(&VxLock::libraryLock()) { lock(); }
    explicit VxMutex(VxLock& l) : m_lock(&l) { lock(); }
    explicit VxMutex(VxLock* l) : m_lock(l) { lock(); }
    ~VxMutex() { unlock(); }
    VxMutex(const VxMutex&) = delete;
    VxMutex& operator=(const VxMutex&) = delete;

    /// Atomic increment/decrement of any integer; return the new value.
    static int interlockedIncrement(int& value);
    static int interlockedDecrement(int& value);

private:
    void lock() {
        if (m_lock) m_lock->enter();
    }
    void unlock() {
        if (m_lock) m_lock->leave();
    }

    VxLock* m_lock;
};

} // namespace VornCommon

#endif
