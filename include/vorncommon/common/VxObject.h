// The root of the library's shared objects: run-time type identity without RTTI, an intrusive
// thread-safe reference count, and the one-pointer smart pointer that carries objects across
// the interface.
#ifndef VORNCOMMON_COMMON_VXOBJECT_H
#define VORNCOMMON_COMMON_VXOBJECT_H

#include <atomic>
#include <cstddef>
#include <utility>

#include <unicode/unistr.h>

#include <vorncommon/common/VxTypeIds.h>

namespace VornCommon {

using icu::UnicodeString;

/// Abstract root with a fixed 32-bit type identity. Use `obj->isA(T::getStaticTypeID())` before
/// down-casting with static_cast.
class VxObjectBase {
public:
    VxObjectBase() = default;
    VxObjectBase(const VxObjectBase&) {}
    VxObjectBase& operator=(const VxObjectBase&) { return *this; }
    virtual ~VxObjectBase() = default;

    virtual unsigned int getTypeID() const = 0;
    /// True when `typeId` is this class's identity or that of any class above it.
    virtual bool isA(unsigned int typeId) const { return typeId == TypeId::VxObjectBase; }
    virtual UnicodeString getTypeName() const = 0;
    static unsigned int getStaticTypeID() { return TypeId::VxObjectBase; }
};

/// Declares a class's identity: its constant, its name, and an `isA` that accepts its own
/// constant and defers to its parent's chain. Use inside the class body, in a public section.
#define VX_DECLARE_TYPE(ClassName, ParentName)                                                     \
    static unsigned int getStaticTypeID() {                                                        \
        return ::VornCommon::TypeId::ClassName;                                                    \
    }                                                                                              \
    unsigned int getTypeID() const override {                                                      \
        return ::VornCommon::TypeId::ClassName;                                                    \
    }                                                                                              \
    bool isA(unsigned int typeId) const override {                                                 \
        return typeId == ::VornCommon::TypeId::ClassName || ParentName::isA(typeId);               \
    }                                                                                              \
    ::icu::UnicodeString getTypeName() const override {                                            \
        return ::icu::UnicodeString(#ClassName, -1, US_INV);                                       \
    }

/// Intrusively reference-counted base. A new object has count 0; the first VxPtr makes it 1,
/// and the release that brings it to 0 or below deletes the object. Counts change atomically,
/// so objects may be shared between threads through VxPtr.
class VxRCObject : public VxObjectBase {
public:
    static unsigned int getStaticTypeID() { return TypeId::VxRCObject; }
    bool isA(unsigned int typeId) const override {
        return typeId == TypeId::VxRCObject || VxObjectBase::isA(typeId);
    }

    /// Atomically adds one owner; returns the new count.
    int addRef() const { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    /// Atomically removes one owner and deletes the object when the new count is 0 or less.
    /// Returns the new count; the caller must not touch the object when it is 0 or less.
    int release() const {
        int n = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n <= 0) delete this;
        return n;
    }
    /// Adds the first owner of an object that no other thread can see yet (one just made):
    /// a plain store, so the new object's stores need not drain as a locked add makes them.
    void addFirstRef() const {
        refCount.store(refCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    /// Atomically removes one owner without ever deleting; returns the new count.
    int removeRef() const { return refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int getRefCount() const { return refCount.load(std::memory_order_relaxed); }

    static void DebugPrintInstanceCount(const char*) {}
    static void DebugPrintInstanceId(const char*, int) {}

protected:
    VxRCObject() = default;
    // A copy is a new object: it starts without owners.
    VxRCObject(const VxRCObject& other) : VxObjectBase(other) {}
    VxRCObject& operator=(const VxRCObject&) { return *this; }
    virtual ~VxRCObject() = default;

    void clearRefCount() { refCount.store(0, std::memory_order_relaxed); }
    /// Not atomic: only while no other thread can see the object.
    int decrementRefCount() {
        int n = refCount.load(std::memory_order_relaxed) - 1;
        refCount.store(n, std::memory_order_relaxed);
        return n;
    }

private:
    mutable std::atomic<int> refCount{0};
};

/// Intrusive smart pointer over VxRCObject classes; exactly one raw pointer in size.
template <class T> class VxPtr {
public:
    VxPtr() noexcept = default;
    VxPtr(std::nullptr_t) noexcept {}
    VxPtr(T* p) : ptr(p) {
        if (ptr) ptr->addRef();
    }
    VxPtr(const VxPtr& other) : ptr(other.ptr) {
        if (ptr) ptr->addRef();
    }
    VxPtr(VxPtr&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    template <class U> VxPtr(const VxPtr<U>& other) : ptr(other.get()) {
        if (ptr) ptr->addRef();
    }
    /// Takes over the reference of a pointer to a derived class (no count changes).
    template <class U> VxPtr(VxPtr<U>&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    ~VxPtr() { reset(); }

    VxPtr& operator=(const VxPtr& other) { return assign(other.ptr); }
    VxPtr& operator=(T* p) { return assign(p); }
    template <class U> VxPtr& operator=(const VxPtr<U>& other) { return assign(other.get()); }
    VxPtr& operator=(VxPtr&& other) noexcept {
        if (this != &other) {
            T* old = ptr;
            ptr = other.ptr;
            other.ptr = nullptr;
            if (old) old->release();
        }
        return *this;
    }

    /// Gives up this pointer's reference (deleting the object if it was the last) and becomes null.
    void reset() {
        T* old = ptr;
        ptr = nullptr;
        if (old) old->release();
    }

    /// Owns an object just made, which no other thread can see yet (see addFirstRef).
    static VxPtr fromNew(T* fresh) {
        VxPtr r;
        r.ptr = fresh;
        if (fresh) fresh->addFirstRef();
        return r;
    }

    /// Gives this pointer's reference to the caller and becomes null (no count changes).
    T* detach() noexcept {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }

    T* get() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    T* operator->() const noexcept { return ptr; }
    operator T*() const noexcept { return ptr; }
    bool isNull() const noexcept { return ptr == nullptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }

private:
    template <class U> friend class VxPtr;

    VxPtr& assign(T* p) {
        // Take the new reference first so that self-assignment never destroys the target.
        if (p) p->addRef();
        T* old = ptr;
        ptr = p;
        if (old) old->release();
        return *this;
    }

    T* ptr = nullptr;
};

template <class T, class U> bool operator==(const VxPtr<T>& a, const VxPtr<U>& b) {
    return a.get() == b.get();
}
template <class T, class U> bool operator!=(const VxPtr<T>& a, const VxPtr<U>& b) {
    return a.get() != b.get();
}

/// The library's checked down-cast: null unless `p` is an instance of T by its type identity.
template <class T, class U> T* vx_cast(U* p) {
    return (p && p->isA(T::getStaticTypeID())) ? static_cast<T*>(p) : nullptr;
}

} // namespace VornCommon

#endif
