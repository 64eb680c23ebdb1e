// dvr::TLS: a per-thread object slot, each thread's object made on its first access and destroyed
// when the thread ends or with the slot, whichever comes first.
#pragma once

#include <boost/noncopyable.hpp>
#include <boost/optional.hpp>

#include <memory>
#include <set>
#include <utility>

class wxMutex;

namespace dvr {

// The untyped machinery of a per-thread slot: a thread-specific key whose destructor callback
// destroys a thread's object at thread end, and the list of the objects of every thread still
// alive, so that destroying the slot can destroy the objects of threads that still run.
//
// Threads: any thread may access a slot; a thread's repeated access reads its own value without a
// lock or an allocation. The list lock is taken to record a thread's first access and around each
// destruction of an object; it is recursive, so an object's destructor may touch the same slot on
// the same thread. A slot may be destroyed only when no other thread still accesses it or is ending
// (the slots of the system are statics, destroyed at process exit).
class TLSBase
{
public:
    // One thread's object with the slot that made it. Allocated on the thread's first access; the
    // thread's value for the key points at it.
    using Record = std::pair<TLSBase const*, void*>;
    struct Key;

    TLSBase();
    TLSBase(TLSBase const&) = delete;
    TLSBase& operator=(TLSBase const&) = delete;

    // Destroys one object made by createObj; null is ignored.
    virtual void destroyObj(void* object) const = 0;

    // A new object for a thread's first access. What it throws passes to that access.
    virtual void* createObj() const = 0;

    // The calling thread's object, made on its first access. When createObj throws, the exception
    // passes on and the thread stays without an object; its next access tries again.
    virtual void* getObj() const;

    // Releases the list only: the derived destructor has deleted the key and destroyed the objects
    // with cleanup by then.
    virtual ~TLSBase();

    // Deletes the key, so that ending threads no longer run the callback for this slot, then
    // destroys the objects of every thread still listed, on the calling thread.
    void cleanup();

    static Key* allocKey();
    static void deallocKey(Key* key);
    static int setVal(Key* key, void* value);
    static void* getVal(Key* key);

    // Destroys one thread's object and its record, under the owner's list lock. Run by the thread
    // library at the end of each thread that has an object, and by cleanup for each listed record.
    static void destructorCallback(void* record);

private:
    mutable std::set<std::pair<dvr::TLSBase const*, void*>*> m_live;
    std::unique_ptr<wxMutex> m_listLock; // recursive; guards m_live
    Key* m_key = nullptr;
};

// A per-thread slot over T: each thread that touches it gets its own T, a copy of the initial value
// when one was given, otherwise default-constructed. The slot itself is usually a static or a
// function-local static.
template <typename T> class TLS : private boost::noncopyable, public TLSBase
{
public:
    TLS() = default;
    explicit TLS(T const& initial) : m_initial(initial) {}

    ~TLS() override { cleanup(); }

    // The calling thread's object.
    T& operator*() const { return *static_cast<T*>(getObj()); }
    T* operator->() const { return static_cast<T*>(getObj()); }

    void* createObj() const override { return m_initial ? new T(*m_initial) : new T(); }
    void destroyObj(void* object) const override { delete static_cast<T*>(object); }

private:
    boost::optional<T> m_initial;
};

} // namespace dvr
