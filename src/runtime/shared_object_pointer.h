// The counted pointer part inside strong and weak shared-object handles, the counter block all
// handles of one object share, and the optional base through which an object finds its own block.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

template <typename T> class dvrSharedObject;
template <typename T> class dvrWeakSharedObject;
template <typename T> class dvrSharedObjectPointer;

// The counter block of one owned object: a strong count (pointer parts that keep the object alive)
// and a weak count (pointer parts that only observe it), both guarded by the block's mutex. Made
// once, zero-filled, when an object is first put under a handle; it outlives the object while weak
// parts hold it and is freed exactly once, by the release that leaves both counts at zero. Only the
// pointer parts touch it; any thread may, through them.
struct dvrSharedObjectCounter {
    // Takes one count of the given kind when the object still lives (strong count above zero) and
    // answers true. When it has expired nothing changes and the answer is false, except that with
    // keepExpired a weak count is still taken (a weak part may hold the block of a dead object).
    bool acquire(bool strong, bool keepExpired);

    // Takes one count of the given kind whatever the strong count is.
    void add(bool strong);

    // Drops one strong count. True when it was the last one: the caller then destroys the object,
    // and frees this block as well when freeBlock comes back set (no weak part held it then).
    bool dropStrong(bool& freeBlock);

    // Drops one weak count. True when the caller must free this block (no counts remain).
    bool dropWeak();

    // The strong count, read under the mutex.
    std::int32_t strongCount();

    std::mutex mutex;
    std::int32_t strong = 0;
    std::int32_t weak = 0;
};

// Optional base of a shared class. While strong handles own the object it remembers their counter
// block, so that getSharedObject can make a further strong handle from a plain pointer to it.
// Handles set the remembered block whenever they build a strong part for the object and clear it
// just before they destroy the object. Copying an object does not copy the remembered block: the
// copy is a new object that no handle owns yet.
class dvrSharedObjectContent
{
public:
    // A further strong handle to an object that strong handles own: the result shares their counter
    // block. An empty handle when object is null, when no strong handle owns it, or when its last
    // strong handle is already gone (inside its destructor, for example). The caller must know that
    // a strong handle keeps the object alive meanwhile. Defined in runtime/shared_object.h.
    template <typename T> static dvrSharedObject<T> getSharedObject(T* object);

protected:
    dvrSharedObjectContent() = default;
    dvrSharedObjectContent(dvrSharedObjectContent const&) noexcept {}
    dvrSharedObjectContent& operator=(dvrSharedObjectContent const&) noexcept { return *this; }
    ~dvrSharedObjectContent() = default;

private:
    template <typename> friend class dvrSharedObjectPointer;

    // Atomic because getSharedObject may read it on one thread while a conversion on another
    // writes the same value.
    mutable std::atomic<dvrSharedObjectCounter*> m_sharedObjectCounter{nullptr};
};

// The counted pointer part: a strong or weak flag, the counter block and the object. A part with a
// counter holds exactly one count of its own kind in it; a strong part has both a counter and an
// object or neither; a weak part may keep the counter (and only the counter matters then) after the
// object died. The part is a plain value with no lock of its own: the handle that holds it guards
// it, and a copy handed out by dvrSharedObject::getPointer belongs to its receiver alone. Copies
// take their count under the counter's mutex; the destructor releases the part.
template <typename T> class dvrSharedObjectPointer
{
public:
    // Stores the three values; with a counter, one count of the part's kind is taken in it; a
    // strong part over an object with the content base makes the object remember the counter.
    explicit dvrSharedObjectPointer(T* object = nullptr, dvrSharedObjectCounter* counter = nullptr, bool strong = true)
        : m_strong(strong), m_counter(counter), m_object(object)
    {
        if (m_counter != nullptr)
            m_counter->add(m_strong);
        if (m_strong && m_counter != nullptr)
            rememberCounter(m_object, m_counter);
    }

    // Shares the other part's target, with the other part's kind. When the object has expired the
    // copy gets no object: a weak copy still holds the counter, a strong copy is empty. A part that
    // owns an object without a counter cannot share it, so its copy is empty.
    dvrSharedObjectPointer(dvrSharedObjectPointer const& other) : m_strong(other.m_strong) { acquireFrom(other, true); }

    // Drops this part's target and shares the other's, keeping this part's own kind; the same
    // expiry rules as the copy. The previous object, when this was its last strong part, is
    // destroyed last, when this part already shows the new target. Self-assignment does nothing.
    dvrSharedObjectPointer& operator=(dvrSharedObjectPointer const& other)
    {
        if (this == &other)
            return *this;
        dvrSharedObjectPointer previous(nullptr, nullptr, m_strong);
        previous.swap(*this);
        acquireFrom(other, true);
        return *this;
    }

    ~dvrSharedObjectPointer() { release(); }

    // Drops this part's count. The last strong count destroys the object (outside the counter's
    // mutex, after clearing its remembered counter); the block goes when no count remains. A part
    // that owns an object without a counter destroys it. The part ends empty; its kind stays.
    void release()
    {
        dvrSharedObjectCounter* const counter = std::exchange(m_counter, nullptr);
        T* const object = std::exchange(m_object, nullptr);
        if (counter == nullptr) {
            if (object != nullptr)
                destroy(object);
            return;
        }
        if (m_strong) {
            bool freeBlock = false;
            if (counter->dropStrong(freeBlock)) {
                if (object != nullptr)
                    destroy(object);
                if (freeBlock)
                    delete counter;
            }
        } else if (counter->dropWeak()) {
            delete counter;
        }
    }

    // The object of a strong part; null for an empty part and for every weak part.
    T* get() const noexcept { return m_strong ? m_object : nullptr; }

    bool isStrong() const noexcept { return m_strong; }

private:
    template <typename> friend class dvrSharedObjectPointer;
    template <typename> friend class dvrSharedObject;
    template <typename> friend class dvrWeakSharedObject;
    friend class dvrSharedObjectContent;

    // A copy of other's target as a part of the given kind (keepExpired: whether a weak part keeps
    // the counter of an expired object).
    dvrSharedObjectPointer(dvrSharedObjectPointer const& other, bool strong, bool keepExpired) : m_strong(strong)
    {
        acquireFrom(other, keepExpired);
    }

    // Fills an empty part from other's target; see the copy constructor.
    void acquireFrom(dvrSharedObjectPointer const& other, bool keepExpired)
    {
        if (other.m_counter == nullptr)
            return;
        if (other.m_counter->acquire(m_strong, keepExpired && !m_strong)) {
            m_counter = other.m_counter;
            m_object = other.m_object;
        } else if (!m_strong && keepExpired) {
            m_counter = other.m_counter;
        }
    }

    // Hands this part's counter and object to the caller, who takes over its count.
    std::pair<T*, dvrSharedObjectCounter*> take() noexcept
    {
        return {std::exchange(m_object, nullptr), std::exchange(m_counter, nullptr)};
    }

    // Exchanges targets with a part of the same kind; no count changes.
    void swap(dvrSharedObjectPointer& other) noexcept
    {
        std::swap(m_counter, other.m_counter);
        std::swap(m_object, other.m_object);
    }

    static void rememberCounter(T* object, dvrSharedObjectCounter* counter) noexcept
    {
        if constexpr (std::is_base_of_v<dvrSharedObjectContent, std::remove_cv_t<T>>) {
            if (object != nullptr)
                static_cast<dvrSharedObjectContent const*>(object)->m_sharedObjectCounter.store(
                    counter, std::memory_order_release);
        }
    }

    static void destroy(T* object)
    {
        // Deleting through a pointer to an incomplete type would skip the destructor: a header that
        // copies or drops a handle inline must see the whole class.
        static_assert(sizeof(T) > 0, "a handle is released where its class is not defined");
        rememberCounter(object, nullptr);
        delete object;
    }

    bool m_strong = true;
    dvrSharedObjectCounter* m_counter = nullptr;
    T* m_object = nullptr;
};
