// Per-thread slots: one object per thread, made on first access, destroyed at thread end or with
// the slot.
#include "runtime/tls.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

namespace {

// A value holder that counts its instances.
template <typename T> struct Container {
    static inline std::atomic<int> live{0};
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> failNext{0};

    Container() : Container(T()) {}
    explicit Container(T v) : val(v) { count(); }
    Container(Container const& other) : val(other.val) { count(); }
    ~Container() { --live; }

    static void reset()
    {
        live = 0;
        made = 0;
        failNext = 0;
    }

    T val;

private:
    static void count()
    {
        if (failNext > 0) {
            --failNext;
            throw std::runtime_error("cannot make it");
        }
        ++live;
        ++made;
    }
};

using Counted = Container<int>;

// Its first destruction reads the slot it lives in again.
struct Touching {
    static inline dvr::TLS<Touching>* slot = nullptr;
    static inline std::atomic<int> destroyed{0};
    int generation = 0;
    ~Touching()
    {
        if (++destroyed == 1)
            (*slot)->generation = 1;
    }
};

SUITE(TLS)
{
    TEST(ThreadReadsAndWritesItsOwnObject)
    {
        Counted::reset();
        auto* slot = new dvr::TLS<Counted>(Counted(5));
        auto& tls = *slot;
        CHECK_EQUAL(1, Counted::live.load()); // the initial value
        int const madeBefore = Counted::made;
        CHECK_EQUAL(5, (*tls).val);
        CHECK_EQUAL(5, tls->val);
        CHECK(&(*tls) == tls.operator->());
        CHECK_EQUAL(2, Counted::live.load());
        for (int value : {6, 7}) {
            tls->val = value;
            CHECK_EQUAL(value, (*tls).val);
            CHECK_EQUAL(value, tls->val);
        }
        CHECK_EQUAL(1, Counted::made - madeBefore); // repeated access makes nothing new
        delete slot; // destroys this thread's object and the initial value
        CHECK_EQUAL(0, Counted::live.load());
    }

    TEST(ThreadsGetSeparateObjectsDestroyedAtTheirEnd)
    {
        Counted::reset();
        {
            dvr::TLS<Counted> tls(Counted(5));
            int const madeBefore = Counted::made;
            tls->val = 1;
            int seenByOther = 0;
            std::thread([&] {
                seenByOther = tls->val;
                tls->val = 9;
            }).join();
            CHECK_EQUAL(5, seenByOther);
            CHECK_EQUAL(1, tls->val);
            // The thread's object went with the thread: the initial value and ours remain.
            CHECK_EQUAL(2, Counted::live.load());

            std::thread([] {}).join(); // a thread that never touches the slot gets nothing
            CHECK_EQUAL(2, Counted::made - madeBefore);
        }
        CHECK_EQUAL(0, Counted::live.load()); // and nothing was destroyed twice
    }

    TEST(WithoutInitialValueEachThreadGetsADefaultObject)
    {
        Counted::reset();
        dvr::TLS<Counted> tls;
        CHECK_EQUAL(0, tls->val);
        tls->val = 3;
        int seenByOther = -1;
        std::thread([&] { seenByOther = tls->val; }).join();
        CHECK_EQUAL(0, seenByOther);
    }

    TEST(DestroyingTheSlotDestroysObjectsOfRunningThreads)
    {
        Counted::reset();
        auto* tls = new dvr::TLS<Counted>(Counted(5));
        int const threadCount = 4;
        std::latch touched(threadCount);
        std::latch slotGone(1);
        std::thread threads[threadCount];
        for (auto& thread : threads) {
            thread = std::thread([&] {
                (*tls)->val += 1;
                touched.count_down();
                slotGone.wait(); // the thread ends only after the slot is gone
            });
        }
        touched.wait();
        CHECK_EQUAL(threadCount + 1, Counted::live.load());
        delete tls;
        CHECK_EQUAL(0, Counted::live.load());
        slotGone.count_down();
        for (auto& thread : threads)
            thread.join();
        CHECK_EQUAL(0, Counted::live.load()); // the ending threads destroyed nothing twice
    }

    TEST(FailedCreationIsRetriedOnNextAccess)
    {
        Counted::reset();
        dvr::TLS<Counted> tls(Counted(5));
        Counted::failNext = 1;
        CHECK_THROW(static_cast<void>(tls->val), std::runtime_error);
        CHECK_EQUAL(1, Counted::live.load());
        CHECK_EQUAL(5, tls->val);
        CHECK_EQUAL(2, Counted::live.load());
    }

    TEST(DestructorMayTouchTheSameSlot)
    {
        // At thread end an object whose destructor reads the slot again does not block on the
        // slot's lock; the thread library destroys the object so made in a further pass.
        {
            dvr::TLS<Touching> slot;
            Touching::slot = &slot;
            std::thread([&] { slot->generation = 0; }).join();
            CHECK_EQUAL(2, Touching::destroyed.load());
        }
        Touching::slot = nullptr;
    }
}

} // namespace
