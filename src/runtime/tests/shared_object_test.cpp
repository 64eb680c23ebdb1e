// Strong and weak shared-object handles: ownership, casts, the remembered counter, and handles
// copied, dropped, assigned and locked on many threads at once.
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <barrier>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts its live instances; every test starts and must end with none.
struct Counted {
    // Atomic because the thread tests create and destroy objects on many threads at once.
    static inline std::atomic<int> live{0};
    // Only ever grows between resets, so a second destruction shows here even when another
    // object's creation would balance it in live.
    static inline std::atomic<int> destroyed{0};

    explicit Counted(int v = 0) : value(v) { ++live; }
    // A generated copy constructor would not raise live, while the destructor would still lower
    // it, and the count would drift.
    Counted(Counted const&) = delete;
    // Virtual because children are deleted through handles to Counted, and because dynamicCast
    // needs a polymorphic type.
    virtual ~Counted()
    {
        // Cleared first, so that a thread which wrongly reaches a dying object has a chance to see
        // it.
        alive = false;
        --live;
        ++destroyed;
    }

    int value;
    std::atomic<bool> alive{true};
};

struct CountedChild : Counted {
    // Counted apart from live to show that the child part of an object is destroyed too, not only
    // its base.
    static inline std::atomic<int> childLive{0};
    CountedChild() { ++childLive; }
    ~CountedChild() override { --childLive; }
};

// Never created; it serves only as the target of a cast that must fail.
struct OtherChild : Counted {
};

// Counted is the second base, so a handle to it may hold a different address than a handle to the
// whole object while both share one counter.
struct ContentObject : dvrSharedObjectContent, Counted {
};

// Resets the counts; on leaving, no counted object may remain.
struct Counts {
    Counts()
    {
        Counted::live = 0;
        Counted::destroyed = 0;
        CountedChild::childLive = 0;
    }
    // The fixture outlives the locals of the test body, so handles declared in the test have
    // already released their objects when this runs.
    ~Counts()
    {
        CHECK_EQUAL(0, Counted::live.load());
        CHECK_EQUAL(0, CountedChild::childLive.load());
    }
};

// Its destructor copies the handle that owned it and asks for a handle to itself.
struct SelfReferenceInDestructor : dvrSharedObjectContent, Counted {
    // Static because a destructor takes no arguments, and because the results must still be
    // readable once the object is gone.
    static inline dvrSharedObject<SelfReferenceInDestructor>* owner = nullptr;
    // Starts as true, the wrong answer, so a destructor that never ran cannot pass for a success.
    static inline bool copyWasValid = true;
    static inline bool ownHandleWasValid = true;

    ~SelfReferenceInDestructor() override
    {
        // Reads the very handle that is being released, which must no longer show this object.
        dvrSharedObject<SelfReferenceInDestructor> const copy(*owner);
        copyWasValid = copy.isValid();
        // A valid handle made here would count up an object already being destroyed, and its
        // release would destroy it a second time.
        ownHandleWasValid = getSharedObject(this).isValid();
    }
};

SUITE(SharedObject)
{
    TEST_FIXTURE(Counts, StrongHandleLifecycle)
    {
        dvrSharedObject<Counted> handle;
        CHECK(!handle.isValid());
        CHECK(!handle);
        CHECK_EQUAL(0, handle.referenceCount());
        // unique() means a count of exactly 1, so an empty handle is not unique.
        CHECK(!handle.unique());
        CHECK_EQUAL(0, Counted::live.load());

        // attach() takes ownership of the raw pointer and starts its count at 1.
        handle.attach(new Counted(7));
        CHECK(handle.isValid());
        CHECK(static_cast<bool>(handle));
        CHECK_EQUAL(1, Counted::live.load());
        CHECK_EQUAL(7, handle->value);
        CHECK(handle.unique());
        {
            dvrSharedObject<Counted> const copy(handle);
            CHECK_EQUAL(2, handle.referenceCount());
            CHECK_EQUAL(1, Counted::live.load());
            // Compares addresses: the copy refers to the same object and not to an equal one.
            CHECK(&*copy == &*handle);
        }
        CHECK_EQUAL(1, Counted::live.load());
        CHECK(handle.unique());

        handle = handle; // self-assignment changes nothing
        CHECK(handle.unique());

        // Attaching null is the way to release; as this was the only handle, the object is
        // destroyed at once.
        handle.attach(nullptr);
        CHECK(!handle.isValid());
        CHECK_EQUAL(0, Counted::live.load());
        CHECK_EQUAL(1, Counted::destroyed.load());

        dvrSharedObject<Counted> const fromNull(nullptr);
        CHECK(!fromNull.isValid());
    }

    TEST_FIXTURE(Counts, AssignmentMovesTheCountBetweenTargets)
    {
        dvrSharedObject<Counted> a(new Counted(1));
        dvrSharedObject<Counted> b(new Counted(2));
        dvrSharedObject<Counted> const keepB(b);
        // The count of object 2 falls from 2 to 1, leaving keepB, while that of object 1 rises
        // from 1 to 2.
        b = a;
        CHECK_EQUAL(2, a.referenceCount());
        CHECK_EQUAL(1, keepB.referenceCount());
        CHECK_EQUAL(1, b->value);
        // Object 1 survives this because b still holds it, which makes the next assignment the one
        // that destroys it.
        a = dvrSharedObject<Counted>();
        b = a; // the first object loses its last handle
        CHECK_EQUAL(1, Counted::live.load());
        CHECK_EQUAL(2, keepB->value);
    }

    TEST_FIXTURE(Counts, WeakHandleFollowsTheStrongOnes)
    {
        dvrSharedObject<Counted> strong(new Counted);
        dvrWeakSharedObject<Counted> weak(strong);
        CHECK_EQUAL(1, Counted::live.load());
        CHECK(weak.get().isValid());
        {
            dvrWeakSharedObject<Counted> const copy(weak);
            // Making a strong handle directly from a weak one locks it, just as get() does.
            CHECK(dvrSharedObject<Counted>(copy).isValid());
        }
        CHECK_EQUAL(1, Counted::live.load());
        CHECK_EQUAL(1, strong.referenceCount()); // locking left no count behind

        weak = weak; // a live target stays
        CHECK(weak.get().isValid());

        strong.attach(nullptr); // the weak handle does not keep the object alive
        CHECK_EQUAL(0, Counted::live.load());
        dvrSharedObject<Counted> const locked = weak;
        CHECK(!locked.isValid());
        // Assigning the empty result of a failed lock is allowed and leaves the handle empty.
        strong = locked;
        CHECK(!strong.isValid());

        // An expired weak handle can still be copied; the copy is expired as well.
        dvrWeakSharedObject<Counted> const expiredCopy(weak);
        CHECK(!expiredCopy.get().isValid());
        weak = weak; // an expired target is dropped
        CHECK(!weak.get().isValid());
    }

    TEST_FIXTURE(Counts, WeakHandleOutlivesTheObject)
    {
        // The counter block goes with the last weak handle; the sanitizers report a leak or a
        // second free should it go any other way.
        auto* weak = new dvrWeakSharedObject<Counted>;
        // Two weak handles on the heap, so that the test decides when each lets go of the counter
        // block.
        auto* second = new dvrWeakSharedObject<Counted>;
        {
            dvrSharedObject<Counted> const strong(new Counted);
            *weak = strong;
            *second = *weak;
        }
        CHECK_EQUAL(0, Counted::live.load());
        CHECK(!second->get().isValid());
        delete weak;
        // The first weak handle is gone, yet this one must still be able to read the counter to
        // find out that the object has expired.
        CHECK(!second->get().isValid());
        delete second;
    }

    TEST_FIXTURE(Counts, ConstConversionAndConstCastShareTheObject)
    {
        dvrSharedObject<Counted const> constHandle;
        {
            dvrSharedObject<Counted> const handle(new Counted(3));
            constHandle = handle;
            // The conversion to const joins the existing count. A count of its own would destroy
            // the object twice.
            CHECK_EQUAL(2, handle.referenceCount());
        }
        CHECK_EQUAL(1, Counted::live.load());
        CHECK_EQUAL(3, constHandle->value);

        dvrSharedObject<Counted> mutableAgain;
        {
            dvrSharedObject<Counted const> const constCopy(constHandle);
            // The cast adds a third handle to the same count. The other two go before the block
            // ends, so only mutableAgain is left.
            mutableAgain = constCopy.constCast<Counted>();
            constHandle = dvrSharedObject<Counted const>();
        }
        CHECK_EQUAL(1, Counted::live.load());
        CHECK(mutableAgain.unique());
        mutableAgain->value = 4;
        mutableAgain = dvrSharedObject<Counted>();
        CHECK_EQUAL(0, Counted::live.load());
    }

    TEST_FIXTURE(Counts, DynamicCastSharesOrFailsEmpty)
    {
        dvrSharedObject<CountedChild> child;
        {
            dvrSharedObject<Counted> const base(dvrSharedObject<CountedChild>(new CountedChild));
            // The child handle it was converted from was a temporary and is already gone, so only
            // base counts.
            CHECK_EQUAL(1, base.referenceCount());
            child = base.dynamicCast<CountedChild>();
            CHECK_EQUAL(2, base.referenceCount());

            // The object is a CountedChild and no OtherChild, so the cast gives an empty handle
            // and leaves the count of base at 2.
            dvrSharedObject<OtherChild> const wrong = base.dynamicCast<OtherChild>();
            CHECK(!wrong.isValid());
            CHECK_EQUAL(0, wrong.referenceCount());
            CHECK_EQUAL(2, base.referenceCount());

            // Casting an empty handle is allowed and gives an empty one.
            CHECK(!dvrSharedObject<Counted>().dynamicCast<CountedChild>().isValid());
        }
        CHECK_EQUAL(1, Counted::live.load());
        // base has gone with its block, and the handle from the cast alone keeps the whole child
        // alive.
        CHECK_EQUAL(1, CountedChild::childLive.load());
        child = dvrSharedObject<CountedChild>();
        CHECK_EQUAL(0, Counted::live.load());
    }

    TEST(StrongEquality)
    {
        dvrSharedObject<std::string> const s1(new std::string("one"));
        dvrSharedObject<std::string> const s1copy(s1);
        // The same text as s1 in a separate object: equality goes by identity, so these two must
        // differ.
        dvrSharedObject<std::string> const s2(new std::string("one"));
        dvrSharedObject<std::string const> const s1const = s1;
        dvrSharedObject<std::string const> const s2const = s2;
        dvrSharedObject<std::string> const invalid;
        dvrSharedObject<std::string const> const invalidConst;

        // Holds the results of both operators, so that != is checked as the exact opposite of ==
        // and not taken for granted.
        struct Case {
            char const* name;
            bool equal;
            bool actualEqual;
            bool actualUnequal;
        };
        Case const cases[] = {
            {"s1 and its copy", true, s1 == s1copy, s1 != s1copy},
            {"s1 and its const form", true, s1 == s1const, s1 != s1const},
            {"const form and s1", true, s1const == s1, s1const != s1},
            {"s1 and s2", false, s1 == s2, s1 != s2},
            {"s1 and const s2", false, s1 == s2const, s1 != s2const},
            {"s1 and invalid", false, s1 == invalid, s1 != invalid},
            {"two invalid", true, invalid == dvrSharedObject<std::string>(), invalid != dvrSharedObject<std::string>()},
            {"invalid and invalid const", true, invalid == invalidConst, invalid != invalidConst},
        };
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.equal, c.actualEqual);
            CHECK_CASE_EQUAL(c.name, !c.equal, c.actualUnequal);
        }
    }

    TEST(WeakEquality)
    {
        dvrSharedObject<std::string> const s1(new std::string("one"));
        dvrSharedObject<std::string> s2(new std::string("one"));
        dvrSharedObject<std::string const> const s1const = s1;
        dvrWeakSharedObject<std::string> const w1(s1);
        dvrWeakSharedObject<std::string> const w1copy(w1);
        // Made from the const strong handle, so the weak comparisons also cross the two types.
        dvrWeakSharedObject<std::string const> const w1const(s1const);
        dvrWeakSharedObject<std::string> const w2(s2);
        dvrWeakSharedObject<std::string> const invalid;

        struct Case {
            char const* name;
            bool equal;
            bool actualEqual;
            bool actualUnequal;
        };
        Case const cases[] = {
            {"w1 and itself", true, w1 == w1, w1 != w1},
            {"w1 and its copy", true, w1 == w1copy, w1 != w1copy},
            {"w1 and its const form", true, w1 == w1const, w1 != w1const},
            {"const form and w1", true, w1const == w1, w1const != w1},
            {"w1 and w2", false, w1 == w2, w1 != w2},
            {"w1 and invalid", false, w1 == invalid, w1 != invalid},
            {"invalid and itself", true, invalid == invalid, invalid != invalid},
        };
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.equal, c.actualEqual);
            CHECK_CASE_EQUAL(c.name, !c.equal, c.actualUnequal);
        }

        s2.attach(nullptr); // an expired weak handle compares like an empty one
        CHECK(w2 == invalid);
        // Neither comes before the other, so an ordered container would treat the expired and the
        // empty handle as one key.
        CHECK(!(w2 < invalid) && !(invalid < w2));
        CHECK(invalid < w1);
    }

    TEST(OrderingPutsEmptyHandlesFirstAndKeysSets)
    {
        dvrSharedObject<int> const a(new int(1));
        dvrSharedObject<int> const b(new int(2));
        dvrSharedObject<int> const empty;
        CHECK(empty < a && empty < b);
        CHECK(!(a < a));
        // Which object comes first is not fixed, so the test asks only that exactly one of the two
        // directions holds.
        CHECK((a < b) != (b < a));

        std::set<dvrSharedObject<int>> set{a, b, dvrSharedObject<int>(a), empty};
        // The extra copy of a is the same key as a itself, which leaves a, b and the empty handle.
        CHECK_EQUAL(3u, set.size());
        CHECK(*set.begin() == empty);
    }

    TEST_FIXTURE(Counts, RememberedCounterMakesFurtherHandles)
    {
        auto* object = new ContentObject;
        dvrSharedObject<ContentObject> first(object);
        CHECK(first.unique());
        {
            // Starts from the raw pointer alone: the object remembers its counter, so the new
            // handle joins first instead of starting a second count.
            dvrSharedObject<ContentObject> const second = dvrSharedObjectContent::getSharedObject(object);
            CHECK(second == first);
            CHECK(!first.unique());
            CHECK(!second.unique());
            CHECK_EQUAL(1, Counted::live.load());
        }
        CHECK(first.unique());

        auto* replacement = new ContentObject;
        first.attach(replacement);
        // The old object had no other handle and dies as soon as the replacement is attached, so
        // of the two only one is left.
        CHECK_EQUAL(1, Counted::live.load());
        {
            // The replacement must remember the counter it got through attach(), not only one
            // given by a constructor.
            dvrSharedObject<ContentObject> const second = dvrSharedObjectContent::getSharedObject(replacement);
            CHECK_EQUAL(2, first.referenceCount());
            // Through the base class too: the conversion remembers the same block.
            dvrSharedObject<Counted> const asBase = second;
            // first, second and asBase all count in the same block, which makes 3.
            CHECK_EQUAL(3, first.referenceCount());
        }
        first.attach(nullptr);
        CHECK_EQUAL(0, Counted::live.load());

        auto const unowned = std::make_unique<ContentObject>(); // stays with its creator
        // Owned by a unique_ptr, this object was never given a counter. A valid handle would
        // delete it behind its owner's back.
        CHECK(!dvrSharedObjectContent::getSharedObject(unowned.get()).isValid());
        CHECK(!dvrSharedObjectContent::getSharedObject<ContentObject>(nullptr).isValid());
    }

    TEST_FIXTURE(Counts, CopiedObjectIsNotOwned)
    {
        struct Copyable : dvrSharedObjectContent {
            int value = 1;
        };
        dvrSharedObject<Copyable> const owner(new Copyable);
        // The copy constructor must not carry over the remembered counter, or a handle to the copy
        // would count in the block of the original.
        auto const copy = std::make_unique<Copyable>(*owner);
        CHECK(!dvrSharedObjectContent::getSharedObject(copy.get()).isValid());
        CHECK(owner.unique());
    }

    TEST_FIXTURE(Counts, DestructorSeesItsOwnerAlreadyReleased)
    {
        // Released by attach, and by assignment: in both the dying object finds the handle already
        // showing its new target, and handles to itself come out empty.
        for (bool byAssignment : {false, true}) {
            dvrSharedObject<SelfReferenceInDestructor> handle(new SelfReferenceInDestructor);
            SelfReferenceInDestructor::owner = &handle;
            SelfReferenceInDestructor::copyWasValid = true;
            SelfReferenceInDestructor::ownHandleWasValid = true;
            CHECK_EQUAL(1, Counted::live.load());
            // destroyed keeps growing over both passes, 0 before the first and 1 before the
            // second, so the check uses the difference.
            int const destroyedBefore = Counted::destroyed;
            if (byAssignment)
                handle = dvrSharedObject<SelfReferenceInDestructor>();
            else
                handle.attach(nullptr);
            CHECK_CASE_EQUAL(byAssignment, 1, Counted::destroyed - destroyedBefore);
            CHECK_CASE(byAssignment, !SelfReferenceInDestructor::copyWasValid);
            CHECK_CASE(byAssignment, !SelfReferenceInDestructor::ownHandleWasValid);
            CHECK_CASE_EQUAL(byAssignment, 0, Counted::live.load());
        }
        // The handle it pointed to ended with the loop body, so the pointer must not be left
        // behind.
        SelfReferenceInDestructor::owner = nullptr;
    }

    TEST_FIXTURE(Counts, PointerPartCountsOnItsOwn)
    {
        dvrSharedObject<Counted> handle(new Counted(5));
        // The pointer part raises the count itself, and releasing the handle therefore does not
        // destroy the object.
        dvrSharedObjectPointer<Counted> pointer = handle.getPointer();
        CHECK_EQUAL(2, handle.referenceCount());
        handle.attach(nullptr);
        CHECK_EQUAL(1, Counted::live.load()); // the pointer part keeps it alive
        CHECK_EQUAL(5, pointer.get()->value);
        dvrSharedObjectPointer<Counted> const copy(pointer);
        // Releases only this part; copy took its own reference before and keeps the object alive.
        pointer.release();
        CHECK(pointer.get() == nullptr);
        CHECK_EQUAL(1, Counted::live.load());
        // The last argument makes this a weak part, with neither an object nor a counter yet.
        dvrSharedObjectPointer<Counted> weak(nullptr, nullptr, false);
        // Assignment takes over the target but not the strength: copy is strong, and weak stays
        // weak.
        weak = copy;
        CHECK(!weak.isStrong());
        CHECK(weak.get() == nullptr); // a weak part never hands its object out
    }
}

// Many threads at once. Every test runs a fixed number of rounds and joins all its threads.
SUITE(SharedObjectThreads)
{
    TEST_FIXTURE(Counts, CopiesDroppedWhileWeakHandleIsLocked)
    {
        int const threadCount = 8;
        int const rounds = 2000;
        dvrSharedObject<Counted> source(new Counted(42));
        dvrWeakSharedObject<Counted> const weak(source);
        std::atomic<int> badReads{0};
        // One place for each thread and one for the main thread, 8 + 1 = 9, so no thread starts
        // before all of them exist.
        std::latch start(threadCount + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int i = 0; i < rounds; ++i) {
                    // Even threads copy the strong handle and convert it to const; odd threads
                    // lock and copy the weak one.
                    if (t % 2 == 0) {
                        dvrSharedObject<Counted> const copy(source);
                        dvrSharedObject<Counted const> const asConst = copy;
                        if (!asConst.isValid() || asConst->value != 42)
                            ++badReads;
                    } else {
                        dvrSharedObject<Counted> const locked = weak;
                        dvrWeakSharedObject<Counted> const weakCopy(weak);
                        // source holds the object during the whole run, so here, unlike in the
                        // next test, a failed lock is an error.
                        if (!locked.isValid() || !locked->alive || !weakCopy.get().isValid())
                            ++badReads;
                    }
                }
            });
        }
        start.arrive_and_wait();
        for (auto& thread : threads)
            thread.join();
        CHECK_EQUAL(0, badReads.load());
        // All threads have been joined, so any count above 1 would be a reference that was lost on
        // the way.
        CHECK(source.unique());
        CHECK_EQUAL(0, Counted::destroyed.load());
        source.attach(nullptr);
        CHECK_EQUAL(1, Counted::destroyed.load());
        CHECK(!weak.get().isValid());
    }

    TEST_FIXTURE(Counts, LastOfManyReleasesDestroysOnce)
    {
        // Each round the holders drop their copies at once while lockers keep locking a weak
        // handle: a successful lock must always find a live object, and exactly one release, the
        // last, destroys it. The same threads serve every round, in step through a barrier.
        int const holderCount = 6;
        int const lockerCount = 2;
        int const rounds = 300;
        // Each holder uses only its own element, and the main thread refills them between rounds,
        // so the vector needs no lock.
        std::vector<dvrSharedObject<Counted>> copies(holderCount);
        dvrWeakSharedObject<Counted> weak;
        std::atomic<int> holdersLeft{0};
        std::atomic<int> badLocks{0};
        std::atomic<int> currentRound{0};
        // The 6 holders, the 2 lockers and the main thread, 9 in all. Each must arrive exactly
        // twice a round, or the others would wait forever.
        std::barrier step(holderCount + lockerCount + 1);
        std::vector<std::thread> threads;
        for (int h = 0; h < holderCount; ++h) {
            threads.emplace_back([&, h] {
                for (int round = 0; round < rounds; ++round) {
                    step.arrive_and_wait(); // the round is set up
                    auto& mine = copies[static_cast<std::size_t>(h)];
                    if (!mine->alive)
                        ++badLocks;
                    // Assigning an empty handle releases this copy; the six holders do so at about
                    // the same time.
                    mine = dvrSharedObject<Counted>();
                    // Lowered only after the release, so a locker that reads 0 knows that every
                    // holder has already let go.
                    --holdersLeft;
                    step.arrive_and_wait(); // the round is over
                }
            });
        }
        for (int l = 0; l < lockerCount; ++l) {
            threads.emplace_back([&] {
                for (int round = 0; round < rounds; ++round) {
                    step.arrive_and_wait();
                    // Set by the main thread before the barrier opened and unchanged until the
                    // round is over, so it names the only object a lock may find.
                    int const expected = currentRound;
                    // At least 20 attempts, and more for as long as a holder is left, so the
                    // locking spans the moment of the last release.
                    for (int i = 0; i < 20 || holdersLeft > 0; ++i) {
                        dvrSharedObject<Counted> const locked = weak.get();
                        // An empty result is normal once the object has died; only a dead object
                        // or one from another round is bad.
                        if (locked.isValid() && (!locked->alive || locked->value != expected))
                            ++badLocks;
                    }
                    step.arrive_and_wait();
                }
            });
        }
        for (int round = 0; round < rounds; ++round) {
            {
                // Ends with this block, before the round starts, so that only the holders' copies
                // keep the object alive.
                dvrSharedObject<Counted> const original(new Counted(round));
                copies.assign(holderCount, original);
                weak = original;
            }
            currentRound = round;
            holdersLeft = holderCount;
            // The first wait starts the round and the second returns when every holder and locker
            // has finished. Between the two, this thread must not touch copies or weak.
            step.arrive_and_wait();
            step.arrive_and_wait();
            // Each round destroys one object: after round 0 the total is 1, after round 299 it is
            // 300. By now the lockers have dropped their handles too.
            if (Counted::destroyed != round + 1 || weak.get().isValid())
                ++badLocks;
        }
        for (auto& thread : threads)
            thread.join();
        CHECK_EQUAL(0, badLocks.load());
        CHECK_EQUAL(rounds, Counted::destroyed.load());
    }

    TEST_FIXTURE(Counts, SharedHandleReassignedWhileCopied)
    {
        // Writers attach and assign new objects to one handle; readers copy it, convert it, cast it
        // and keep a weak handle of it. Every copy must see a whole live object.
        int const writerCount = 2;
        int const readerCount = 6;
        int const rounds = 1500;
        dvrSharedObject<Counted> shared(new CountedChild);
        dvrWeakSharedObject<Counted> sharedWeak(shared);
        std::atomic<int> badReads{0};
        // The main thread does not take part here, so the latch counts just the 2 writers and 6
        // readers.
        std::latch start(writerCount + readerCount);
        std::vector<std::thread> threads;
        for (int w = 0; w < writerCount; ++w) {
            threads.emplace_back([&, w] {
                start.arrive_and_wait();
                for (int i = 0; i < rounds; ++i) {
                    if (w == 0) {
                        // Alternates between the two types, so that the readers' dynamicCast meets
                        // both an object that fits and one that does not.
                        shared.attach(i % 2 == 0 ? new Counted(i) : new CountedChild);
                    } else {
                        dvrSharedObject<Counted> const fresh(new Counted(-i));
                        shared = fresh;
                        sharedWeak = fresh; // dies at once unless a reader holds it
                    }
                }
            });
        }
        for (int r = 0; r < readerCount; ++r) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                for (int i = 0; i < rounds; ++i) {
                    // Neither writer ever leaves shared empty, so an invalid copy means that a
                    // reader caught the handle half changed.
                    dvrSharedObject<Counted> const copy(shared);
                    if (!copy.isValid() || !copy->alive)
                        ++badReads;
                    dvrSharedObject<CountedChild> const child = copy.dynamicCast<CountedChild>();
                    // An empty child is no error, because the current object may be a plain
                    // Counted.
                    if (child.isValid() && !child->alive)
                        ++badReads;
                    // Reads shared again, so this may be a newer object than copy holds; the two
                    // are not compared.
                    dvrSharedObject<Counted const> const asConst = shared;
                    if (!asConst.isValid())
                        ++badReads;
                    dvrSharedObject<Counted> const fromWeak = sharedWeak.get();
                    // The weak handle's object may have been replaced already. Expired is fine,
                    // but a successful lock must find it alive.
                    if (fromWeak.isValid() && !fromWeak->alive)
                        ++badReads;
                    dvrWeakSharedObject<Counted> const weakCopy(sharedWeak);
                    // The result is dropped on purpose: what counts is copying and locking while a
                    // writer assigns to sharedWeak.
                    static_cast<void>(weakCopy.get());
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        CHECK_EQUAL(0, badReads.load());
        // The readers' handles are gone and shared is the only strong handle left, so of all the
        // objects made just one remains.
        CHECK_EQUAL(1, Counted::live.load());
        shared.attach(nullptr);
    }

    TEST_FIXTURE(Counts, AssignmentsInBothDirectionsDoNotBlock)
    {
        dvrSharedObject<Counted> a(new Counted(1));
        dvrSharedObject<Counted> b(new Counted(2));
        std::latch start(2);
        // Were an assignment to hold the lock of one handle while waiting for the other's, this
        // thread and the next could each hold what the other needs.
        std::thread forward([&] {
            start.arrive_and_wait();
            for (int i = 0; i < 5000; ++i)
                a = b;
        });
        std::thread backward([&] {
            start.arrive_and_wait();
            for (int i = 0; i < 5000; ++i)
                b = a;
        });
        forward.join(); // reaching here means neither assignment waited for the other forever
        backward.join();
        // Usually both handles end on one object. If the two assignments read before either wrote,
        // a gets object 2 and b object 1, and both stay alive.
        CHECK(Counted::live.load() >= 1 && Counted::live.load() <= 2);
        // Emptying both handles releases what is left before the fixture checks that nothing is
        // still alive.
        a = dvrSharedObject<Counted>();
        b = dvrSharedObject<Counted>();
    }
}

} // namespace
