// Tests of WindowElement::call: work posted from other threads runs on the page's thread, only while
// the element exists, and never without a page.
#include "window/window_call_queue.h"

#include "testing/eventually.h"
#include "window/tests/window_fixture.h"
#include "window/window.h"
#include "window/window_containers.h"
#include "window/window_element_container.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using window_fixture::Probe;

namespace {

// A window with one probe in a row, made on the calling thread, which acts as the page's thread.
struct PageFixture {
    PageFixture()
    {
        window.setCallSink(&queue);
        WindowRow* const row = window.addRow(dvr::US("row"));
        probe = new Probe(row, dvr::US("probe"));
        row->addChild(probe, WindowElementContainer::Append);
    }
    // Members go in reverse order of declaration: the window is destroyed first, the queue after
    // it. The sink is taken away before either, so the window holds no pointer to the queue while
    // it is torn down.
    ~PageFixture() { window.setCallSink(nullptr); }

    WindowCallQueue queue;
    Window window{dvr::US("page")};
    // Not deleted here: clearing the row destroys it, and this pointer then dangles.
    Probe* probe = nullptr;
};

} // namespace

SUITE(WindowCall)
{
    TEST_FIXTURE(PageFixture, WorkPostedFromAnotherThreadRunsOnThePagesThread)
    {
        std::thread::id ranOn;
        bool posted = false;
        // Plain variables are enough because the join orders the write to posted before the checks
        // below.
        std::thread other([&] { posted = probe->call([&] { ranOn = std::this_thread::get_id(); }); });
        other.join();
        CHECK(posted);
        // A default id stands for no thread, so this equality shows that the work was queued and
        // not run by the poster.
        CHECK(ranOn == std::thread::id());
        // After the join the call is already queued, so even a wait of zero has to report it.
        CHECK(queue.waitForCalls(std::chrono::milliseconds(0)));
        CHECK_EQUAL(1, queue.runPending());
        CHECK(ranOn == std::this_thread::get_id());
        CHECK_EQUAL(0, queue.runPending());
    }

    TEST_FIXTURE(PageFixture, WorkOfAnElementDestroyedMeanwhileIsDropped)
    {
        bool ran = false;
        // The probe still exists at this point; it is destroyed between the posting and the run,
        // and that gap is what the test is about.
        std::thread other([&] { probe->call([&] { ran = true; }); });
        other.join();
        auto* const row = dynamic_cast<WindowElementContainer*>(window.element(dvr::US("row")));
        CHECK(row != nullptr);
        if (row != nullptr)
            row->clear();
        // A dropped call does not count as run, so the result is 0 although one call was posted.
        CHECK_EQUAL(0, queue.runPending());
        CHECK(!ran);
    }

    TEST(WithoutAPageTheWorkNeverRuns)
    {
        bool ran = false;
        WindowCallQueue queue;
        Window window(dvr::US("w"));
        WindowText* const text = window.addText(dvr::US("t"), dvr::US("t"));
        CHECK(!text->call([&] { ran = true; }));
        // A null parent means no window, and so no sink to post to.
        Probe detached(nullptr, dvr::US("alone"));
        CHECK(!detached.call([&] { ran = true; }));
        // Setting a sink and removing it again has to leave the window refusing work as it did
        // before.
        window.setCallSink(&queue);
        window.setCallSink(nullptr);
        CHECK(!text->call([&] { ran = true; }));
        CHECK_EQUAL(0, queue.runPending());
        CHECK(!ran);
    }

    TEST(ManyThreadsPostWhileThePageThreadRuns)
    {
        // The page's thread owns the window and counts in plain memory: a function run on a posting
        // thread would race with it.
        constexpr int posters = 3;
        constexpr int callsEach = 200;
        std::atomic<bool> ready = false;
        std::atomic<bool> stop = false;
        // A plain pointer, published by the store to ready: the posters start after ready was seen
        // true and so read the finished value.
        Probe* probe = nullptr;
        int counted = 0;
        // The page's copy of counted, taken after each round, because this thread may not read the
        // plain counter while the page runs.
        std::atomic<int> countedSeen = 0;
        std::thread page([&] {
            WindowCallQueue queue;
            Window window(dvr::US("page"));
            window.setCallSink(&queue);
            probe = new Probe(&window, dvr::US("probe"));
            window.addChild(probe, WindowElementContainer::Append);
            ready = true;
            while (!stop) {
                queue.waitForCalls(std::chrono::milliseconds(20));
                queue.runPending();
                countedSeen = counted;
            }
            window.setCallSink(nullptr);
        });
        CHECK(dvr::testing::eventually("the page", [&] { return ready.load(); }));
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < callsEach; ++i)
                    probe->call([&] { ++counted; });
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Stopping waits for the full 3 * 200 = 600. An earlier stop could end the page's loop
        // with calls still queued, and the total would fall short.
        CHECK(dvr::testing::eventually("every call", [&] { return countedSeen.load() == posters * callsEach; }));
        stop = true;
        page.join();
        CHECK_EQUAL(posters * callsEach, counted);
    }
}
