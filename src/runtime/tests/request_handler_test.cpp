// Request handlers and handles: live sets, copies, iteration, payloads, the change signal, and ends
// of requests on other threads.
#include "runtime/request_handler.h"

#include "runtime/tests/bounded_wait.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bounded_wait::BoundedThread;
using bounded_wait::Gate;

// Counts the emissions of a change signal; take() reads and clears the count.
class ChangeCounter {
public:
    // Connecting in the body is in time: m_count and m_slot have both been initialised by then, so
    // an emission that comes at once finds them ready.
    explicit ChangeCounter(dvr::Signal<>& changed) { changed.connect(m_slot); }
    // Disconnecting in the body comes before any member is destroyed, so the count is still there
    // for a late emission from another thread.
    ~ChangeCounter() { m_slot.disconnectAll(dvr::WaitMode::Wait); }

    // The exchange reads and clears in one step; a separate load and store could lose an emission
    // that another thread makes in between.
    int take() { return m_count.exchange(0); }

private:
    void onChanged() { ++m_count; }

    // Atomic because requests may end, and so announce changes, on several threads. Declared
    // before m_slot, it is also destroyed after it.
    std::atomic<int> m_count{0};
    dvr::MemberSlot<ChangeCounter> m_slot{this, &ChangeCounter::onChanged};
};

// A request value or payload that records its destruction.
struct Tracked {
    Tracked(int value, std::vector<int>& destroyed) : value(value), destroyed(destroyed) {}
    // The order of the values in the list is what the tests compare, so it shows which object died
    // first and not only that it died.
    ~Tracked() { destroyed.push_back(value); }

    int value;
    // The list is held by reference and has no lock: it must outlive every Tracked that reports to
    // it, and those must die on one thread. The tests declare it before the handler for that
    // reason.
    std::vector<int>& destroyed;
};

// The values are sorted before they are returned, so the tests demand no particular visiting order
// from for_each.
std::vector<int> visitedValues(dvr::RequestHandler<Tracked> const& handler)
{
    std::vector<int> values;
    handler.for_each([&](Tracked* tracked) { values.push_back(tracked->value); });
    std::sort(values.begin(), values.end());
    return values;
}

SUITE(RequestHandler)
{
    TEST(RequestsLiveWhileTheirHandlesDo)
    {
        dvr::RequestHandler<int> handler;
        ChangeCounter changes(handler.changed);
        dvr::RequestHandle none;
        CHECK_EQUAL(0u, handler.size());
        CHECK(handler.empty());
        CHECK(!none.active());

        // The handler takes over the raw pointer and deletes the value when the request ends.
        dvr::RequestHandle h1 = handler.request(new int(1));
        CHECK(h1.active());
        CHECK_EQUAL(1u, handler.size());
        CHECK(!handler.empty());
        dvr::RequestHandle h2 = handler.request(new int(2));
        CHECK_EQUAL(2u, handler.size());
        // Two additions make two changes. take() also clears the count, so each later check sees
        // only what happened since the one before it.
        CHECK_EQUAL(2, changes.take());

        // The new request is added, the old one ends with its only handle: two changes.
        h1 = handler.request(new int(3));
        // Two were live, one was added and one ended, so the size is 2 again although the set has
        // changed.
        CHECK_EQUAL(2u, handler.size());
        CHECK_EQUAL(2, changes.take());

        // cancel() ends the request while h1 still refers to it. The handle is then inactive, but
        // it is not emptied until the reset below.
        handler.cancel(h1);
        CHECK_EQUAL(1u, handler.size());
        CHECK(!h1.active());
        CHECK_EQUAL(1, changes.take());
        // Neither a request that has already ended nor an empty handle counts as a change, so
        // these calls must stay silent.
        handler.cancel(h1);
        handler.cancel(none);
        h1.reset(); // the last handle of a request already dropped
        CHECK_EQUAL(0, changes.take());
        CHECK_EQUAL(1u, handler.size());

        h2.reset();
        CHECK(!h2.active());
        CHECK_EQUAL(0u, handler.size());
        CHECK_EQUAL(1, changes.take());

        {
            // Null is accepted as a value, and two null requests remain two separate entries, so
            // requests are not told apart by their value pointer.
            dvr::RequestHandle a = handler.request(nullptr);
            dvr::RequestHandle b = handler.request(nullptr);
            CHECK_EQUAL(2u, handler.size());
        }
        CHECK_EQUAL(0u, handler.size());
        // Two additions and the two ends at the close of the block: 2 + 2 = 4.
        CHECK_EQUAL(4, changes.take());
    }

    TEST(CopiesOfAHandleShareOneRequest)
    {
        dvr::RequestHandler<int> handler;
        dvr::RequestHandle h1 = handler.request(new int(1));
        dvr::RequestHandle h2 = h1;
        {
            // This copy dies with the block. The size checked after it proves that dropping one
            // copy out of several does not end the request.
            dvr::RequestHandle temporary = h1;
            CHECK_EQUAL(1u, handler.size());
        }
        dvr::RequestHandle h3 = h1;
        CHECK_EQUAL(1u, handler.size());

        // reset() empties only the handle it is called on; h1 and h2 keep the request live.
        h3.reset();
        CHECK(h1.active() && h2.active() && !h3.active());
        CHECK_EQUAL(1u, handler.size());

        dvr::RequestHandler<int> other;
        other.cancel(h2); // not listed there
        CHECK(h1.active());

        // Cancelling through one copy ends the request for all of them, so h1 turns inactive
        // although it was not passed in.
        handler.cancel(h2);
        CHECK_EQUAL(0u, handler.size());
        CHECK(!h1.active() && !h2.active() && !h3.active());
    }

    TEST(ForEachVisitsTheLiveValuesAndTheHandlerDeletesThem)
    {
        std::vector<int> destroyed;
        dvr::RequestHandler<Tracked> handler;
        CHECK(visitedValues(handler).empty());

        dvr::RequestHandle first = handler.request(new Tracked(1, destroyed));
        CHECK(visitedValues(handler) == std::vector<int>({1}));
        dvr::RequestHandle second = handler.request(new Tracked(2, destroyed));
        CHECK(visitedValues(handler) == std::vector<int>({1, 2}));

        // The right side runs first: request 3 is listed, then the assignment drops the only
        // handle of request 2, which destroys its value.
        second = handler.request(new Tracked(3, destroyed));
        CHECK(visitedValues(handler) == std::vector<int>({1, 3}));
        CHECK(destroyed == std::vector<int>({2}));

        first.reset();
        CHECK(visitedValues(handler) == std::vector<int>({3}));
        CHECK(destroyed == std::vector<int>({2, 1}));

        // The lock is re-entrant: a visitor may ask for the size.
        unsigned sizeSeen = 0;
        // The visitor calls back into the handler from inside for_each; with a plain mutex this
        // line would block forever.
        handler.for_each([&](Tracked*) { sizeSeen = handler.size(); });
        CHECK_EQUAL(1u, sizeSeen);
    }

    TEST(PayloadsLiveUntilTheLastHandleGoes)
    {
        std::vector<int> destroyed;
        dvr::RequestHandler<Tracked> handler;

        dvr::RequestHandle cancelled = handler.request(new Tracked(10, destroyed));
        // The payload's only lasting reference belongs to the request's handles, since the
        // temporary shared object is gone after this statement. The entry in destroyed therefore
        // marks the moment the handles let go.
        cancelled.addPayload(dvrSharedObject<Tracked>(new Tracked(11, destroyed)));
        cancelled.addPayload(dvrSharedObject<Tracked>(new Tracked(12, destroyed)));
        handler.cancel(cancelled);
        CHECK(destroyed == std::vector<int>({10})); // the value goes with the request, the payloads stay
        cancelled.reset();
        // With the last handle the payloads go in the order in which they were added, 11 before
        // 12.
        CHECK(destroyed == std::vector<int>({10, 11, 12}));

        // Ending through the handle: the handler drops the request (and its value) before the
        // payloads go.
        destroyed.clear();
        // Here no cancel() comes first, so a single reset() must both end the request and release
        // its payload.
        dvr::RequestHandle ended = handler.request(new Tracked(20, destroyed));
        ended.addPayload(dvrSharedObject<Tracked>(new Tracked(21, destroyed)));
        ended.reset();
        CHECK(destroyed == std::vector<int>({20, 21}));

        dvrSharedObject<Tracked> kept(new Tracked(30, destroyed));
        // A handle without a request accepts the call but leaves no reference behind, so kept is
        // the only one counted afterwards.
        dvr::RequestHandle().addPayload(kept);
        CHECK_EQUAL(1, kept.referenceCount());
    }

    TEST(HandlesOutliveTheirHandler)
    {
        std::vector<int> destroyed;
        // Held by pointer so that the test can destroy the handler while handles to its request
        // still exist.
        auto handler = std::make_unique<dvr::RequestHandler<Tracked>>();
        int changes = 0;
        struct Counter {
            // Counts through a pointer to the local variable, which lets the test set the count
            // back to 0 directly.
            void onChanged() { ++*count; }
            int* count;
            dvr::MemberSlot<Counter> slot{this, &Counter::onChanged};
        } counter{&changes};
        handler->changed.connect(counter.slot);

        dvr::RequestHandle handle = handler->request(new Tracked(1, destroyed));
        handle.addPayload(dvrSharedObject<Tracked>(new Tracked(2, destroyed)));
        dvr::RequestHandle copy = handle;
        CHECK(handle.active());
        // Forgets the change made by the addition, so that only an emission during the handler's
        // destruction could show up below.
        changes = 0;
        handler.reset();
        // The destructor ends the request without announcing it.
        CHECK_EQUAL(0, changes);
        CHECK(!handle.active() && !copy.active());
        // The value belonged to the handler and is gone; payload 2 belongs to the handles and is
        // still there.
        CHECK(destroyed == std::vector<int>({1}));
        CHECK(!counter.slot.hasConnections());
        // From here on the handles must do without the handler. The payload goes only with the
        // second of the two resets.
        handle.reset();
        copy.reset();
        CHECK(destroyed == std::vector<int>({1, 2}));
    }

    // Requests made on some threads and ended on others, while a third kind of thread reads the live
    // set: every addition and every end is announced once, and nothing stays listed.
    TEST(RequestsEndOnTheThreadThatDropsTheLastCopy)
    {
        int const pairs = 3;
        int const requestsPerPair = 400;
        dvr::RequestHandler<int> handler;
        ChangeCounter changes(handler.changed);
        std::mutex mailboxLock;
        std::deque<dvr::RequestHandle> mailbox;
        // Shared by all the consumers, because any of them may take a handle from any producer.
        // Each handle is popped once, so the total ends at exactly 3 * 400 = 1200.
        std::atomic<int> taken{0};
        std::atomic<bool> negativeValueSeen{false};
        {
            // What the threads use is declared outside this block and so outlives them. The checks
            // after the block need every thread to be finished.
            std::vector<std::unique_ptr<BoundedThread>> threads;
            for (int p = 0; p < pairs; ++p) {
                threads.push_back(std::make_unique<BoundedThread>([&] {
                    for (int i = 0; i < requestsPerPair; ++i) {
                        dvr::RequestHandle handle = handler.request(new int(i));
                        // Declared after handle, the lock is released before it. If the producer's
                        // copy turns out to be the last, the request ends and announces its change
                        // outside mailboxLock.
                        std::lock_guard<std::mutex> lock(mailboxLock);
                        mailbox.push_back(handle);
                    } // the producer's own copy goes here, racing with the consumer's
                }));
                threads.push_back(std::make_unique<BoundedThread>([&] {
                    while (taken.load() < pairs * requestsPerPair) {
                        // Declared outside the locked block so that the copy survives pop_front()
                        // and is dropped only after the mailbox lock has been let go.
                        dvr::RequestHandle handle;
                        bool got = false;
                        {
                            std::lock_guard<std::mutex> lock(mailboxLock);
                            if (!mailbox.empty()) {
                                handle = mailbox.front();
                                mailbox.pop_front();
                                got = true;
                            }
                        }
                        // The count rises before handle goes out of scope, so taken may reach 1200
                        // while some requests are still ending. Only the finished threads make the
                        // final size certain.
                        if (got)
                            ++taken;
                        else
                            std::this_thread::yield();
                    }
                }));
            }
            threads.push_back(std::make_unique<BoundedThread>([&] {
                for (int i = 0; i < 500; ++i)
                    handler.for_each([&](int* value) {
                        // The producers store values from 0 to 399, so a negative one could only
                        // come from a value that is no longer intact.
                        if (*value < 0)
                            negativeValueSeen = true;
                    });
            }));
        }
        CHECK_EQUAL(0u, handler.size());
        // One change for each addition and one for each end: 2 * 3 * 400 = 2400.
        CHECK_EQUAL(2 * pairs * requestsPerPair, changes.take());
        CHECK(!negativeValueSeen.load());
    }

    // A handler destroyed while another thread ends one of its requests waits until that end,
    // including its change announcement, has returned.
    TEST(DestroyingTheHandlerWaitsForAnEndInFlight)
    {
        struct Holder {
            void onChanged()
            {
                // The two additions made during set-up also emit; without this test they would
                // block the main thread, which is the one that opens release.
                if (!armed.load())
                    return;
                entered.open();
                release.wait();
                // Sampled while the announcement is still running: if the handler's destructor had
                // already returned, handlerGone would be open here.
                handlerGoneBeforeReturn = handlerGone.isOpen();
                returned = true;
            }
            std::atomic<bool> armed{false};
            Gate entered;
            Gate release;
            Gate handlerGone;
            std::atomic<bool> handlerGoneBeforeReturn{false};
            std::atomic<bool> returned{false};
            dvr::MemberSlot<Holder> slot{this, &Holder::onChanged};
        } holder;
        auto handler = std::make_unique<dvr::RequestHandler<int>>();
        handler->changed.connect(holder.slot);
        dvr::RequestHandle handle = handler->request(new int(1));
        // A second request that nobody ends, so that the handler is destroyed with one end in
        // flight and one request still live.
        dvr::RequestHandle spare = handler->request(new int(2));
        holder.armed = true;

        // The only handle goes on this thread, which then stays inside onChanged until release
        // opens.
        BoundedThread dropper([&] { handle.reset(); });
        // Waits until the announcement is really under way. If it never starts, the rest proves
        // nothing, so the test stops here.
        REQUIRE CHECK(holder.entered.wait());
        std::atomic<bool> returnedWhenGone{false};
        BoundedThread destroyer([&] {
            handler.reset();
            // Read directly after the destructor has returned: true only if onChanged had finished
            // by then.
            returnedWhenGone = holder.returned.load();
            holder.handlerGone.open();
        });
        // Nothing observable marks the destructor's wait, so give it time to (wrongly) finish.
        CHECK(!holder.handlerGone.wait(std::chrono::milliseconds(50)));
        // Lets onChanged return, after which the end of the request and then the destructor can
        // finish.
        holder.release.open();
        destroyer.join();
        dropper.join();
        CHECK(returnedWhenGone.load());
        CHECK(!holder.handlerGoneBeforeReturn.load());
        CHECK(!spare.active());
        CHECK(!holder.slot.hasConnections());
    }

    // The same race without a pause, many times: neither the end of the request nor the handler's
    // destruction may touch what the other has already freed (run under the sanitizers).
    TEST(HandlerDestroyedWhileAnotherThreadDropsTheLastHandle)
    {
        for (int i = 0; i < 200; ++i) {
            auto handler = std::make_unique<dvr::RequestHandler<int>>();
            ChangeCounter changes(handler->changed);
            dvr::RequestHandle handle = handler->request(new int(i));
            // Holds the dropper back until its thread exists, so that both sides start close
            // together and the winner varies from round to round.
            Gate go;
            BoundedThread dropper([&] {
                go.wait();
                handle.reset();
            });
            go.open();
            handler.reset();
            dropper.join();
            // The addition always counts 1. The end adds another only if the dropper gets there
            // before the handler's destruction, so both 1 and 2 are valid results.
            CHECK(changes.take() <= 2);
        }
    }
}

} // namespace
