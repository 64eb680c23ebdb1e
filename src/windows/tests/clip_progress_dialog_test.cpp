// The clip progress dialog over a real task scheduler: its window, the progress texts, completion with
// the download link, cancelling, a task that goes first, a task no scheduler takes, and closing while
// the export runs.
#include "windows/clip_progress_dialog.h"

#include "backup/multi_clip_task.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "window/tests/window_fixture.h"
#include "window/window_call_queue.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_progress_bar.h"
#include "window/window_request_events.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>

#include <condition_variable>
#include <memory>
#include <mutex>

using window_fixture::EventRecorder;

namespace {

// What the test tells the held export and what it saw, shared beyond the task's life.
struct HeldState {
    // Guards every field below. The test's thread and the scheduler's worker both read and write
    // them, and each change that a waiter looks for is announced through "changed" while this is
    // held.
    std::mutex lock;
    std::condition_variable changed;
    std::int32_t progress = 0;
    std::int32_t maximum = 0;
    // Raised by the fixture's frame() and lowered by the worker as it takes each one up.
    int framesToAnnounce = 0; // frame notices the worker is to raise
    // Raised only after the notice has returned, so whoever sees it grow knows that the observers
    // have been called.
    int framesAnnounced = 0;
    bool released = false;
    // Written once, when execute() ends; false until then, even if an abort has already been asked
    // for.
    bool aborted = false;
    bool destroyed = false;
};

// An export whose run, on the scheduler's worker, raises a frame notice when the test asks and ends
// when released or aborted; its counters are the test's.
class HeldExport final : public dvr::MultiClipTask {
public:
    explicit HeldExport(std::shared_ptr<HeldState> state) : m_state(std::move(state)) {}
    ~HeldExport() override
    {
        // As the export's own destructor does, before this part goes.
        notify(DVR_NOTIFY_DESTROYED);
        // Set after the notification has returned, so a test that sees it knows the observers were
        // told. The state is shared, so it can still be read once the task has gone.
        std::lock_guard const lock(m_state->lock);
        m_state->destroyed = true;
        m_state->changed.notify_all();
    }

    // Runs on the worker and holds the lock except while it waits or notifies. Frames still to be
    // announced go before an end: with two frames asked for and the release given, both are raised
    // before the loop breaks.
    void execute() override
    {
        std::unique_lock lock(m_state->lock);
        for (;;) {
            m_state->changed.wait(
                lock, [&] { return m_state->framesToAnnounce > 0 || m_state->released || checkForAbort(); });
            if (m_state->framesToAnnounce == 0)
                break;
            --m_state->framesToAnnounce;
            // The notice goes out unlocked. An observer that reads getProgress() or
            // getProgressMax() during it takes this same mutex, which is not recursive, and would
            // block forever.
            lock.unlock();
            notify(DVR_NOTIFY_CHANGED);
            lock.lock();
            ++m_state->framesAnnounced;
            m_state->changed.notify_all();
        }
        // Tells the two ways out apart: a release alone leaves this false, an abort makes it true.
        m_state->aborted = checkForAbort();
    }
    // The base class records the abort first. Taking the lock before waking means the worker is
    // either already waiting or has yet to test its condition; without it the wake-up could fall
    // between test and wait and be lost.
    void abort() override
    {
        MultiClipTask::abort();
        std::lock_guard const lock(m_state->lock);
        m_state->changed.notify_all();
    }
    std::int32_t getProgress() const override
    {
        std::lock_guard const lock(m_state->lock);
        return m_state->progress;
    }
    std::int32_t getProgressMax() const override
    {
        std::lock_guard const lock(m_state->lock);
        return m_state->maximum;
    }

private:
    std::shared_ptr<HeldState> const m_state;
};

class Scheduler {
public:
    // The scheduler is given up through its own destroy(), also after a test has stopped it.
    ~Scheduler() { scheduler->destroy(); }
    dvr::TaskScheduler* const scheduler = new dvr::TaskScheduler(1);
};

// The dialog on a page whose thread is the test's.
struct ClipFixture {
    // Closing the dialog first aborts an export that is still held, so the worker isn't left
    // waiting for a release when the scheduler is torn down.
    ~ClipFixture() { close(); }

    // Opens the dialog on an initialised export writing "clip.mp4".
    void open()
    {
        auto* const task = new HeldExport(state);
        CHECK(task->init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(folder.file("clip.mp4").string()), {64, 48},
                         50, false, 25));
        // The dialog takes the task over, and the fixture keeps no pointer to it: the task may be
        // deleted before this constructor returns. From here on the test reaches it through the
        // shared state only.
        dialog = std::make_unique<KClipProgressDialog>(task);
        // Calls the dialog posts from the worker now wait in the queue until the test's thread
        // runs them.
        dialog->setCallSink(&queue);
        recorder = std::make_unique<EventRecorder>(*dialog, std::vector<wxEventType>{KEVT_NOTICE_REQUESTED});
    }
    // The recorder goes before the dialog it listens to, and the sink is taken away before the
    // dialog ends. Calling it twice is harmless, which the destructor relies on after a test has
    // closed the dialog itself.
    void close()
    {
        recorder.reset();
        if (dialog)
            dialog->setCallSink(nullptr);
        dialog.reset();
    }

    // The worker raises one frame notice at progress of maximum; its element changes are then run
    // on the page's thread.
    void frame(std::int32_t progress, std::int32_t maximum)
    {
        // Counted before the worker may announce it: read after, the count could already hold it.
        int announced = 0;
        {
            std::lock_guard const lock(state->lock);
            announced = state->framesAnnounced;
            // Both numbers and the request are set under one lock, so the worker can't announce
            // the frame with only one of them updated.
            state->progress = progress;
            state->maximum = maximum;
            ++state->framesToAnnounce;
            state->changed.notify_all();
        }
        // The condition takes the lock anew at each try, leaving the worker room to move between
        // tries. With 2 frames announced before, it waits for 3.
        dvr::testing::eventually("the frame notice", [&] {
            std::lock_guard const lock(state->lock);
            return state->framesAnnounced > announced;
        });
        // The notice has returned by now, so what it posted is already in the queue and one run is
        // enough.
        queue.runPending();
    }
    void release()
    {
        std::lock_guard const lock(state->lock);
        state->released = true;
        state->changed.notify_all();
    }
    bool destroyed()
    {
        std::lock_guard const lock(state->lock);
        return state->destroyed;
    }
    // Only conclusive once destroyed() is true, since the value is written at the end of the run.
    bool aborted()
    {
        std::lock_guard const lock(state->lock);
        return state->aborted;
    }

    // Null for an unknown id as well as for an element of another type.
    template <typename T> T* element(char const* id)
    {
        return dynamic_cast<T*>(dialog->element(dvr::UString::fromUTF8(id)));
    }
    dvr::UString text() { return element<WindowText>("progresstext")->text(); }
    void cancel() { dialog->element(dvr::US("cancel"))->click({}); }
    // The notices raised, joined by "|".
    std::string notices() const
    {
        std::string joined;
        // Ends at the first index without an event. Two notices "a" and "b" give "a|b", none gives
        // an empty text.
        for (std::size_t i = 0; auto const* notice = recorder->at<KWindowEvent>(i); ++i)
            joined += (i > 0 ? "|" : "") + notice->firstText().getUTF8();
        return joined;
    }

    // The order of the members matters: the services are given this scheduler, so they are
    // installed after it and removed before it is destroyed. The queue likewise outlives the
    // dialog that posts to it.
    Scheduler owner;
    objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake> const services{owner.scheduler};
    std::shared_ptr<HeldState> state = std::make_shared<HeldState>();
    dvr::testing::TempFolder folder;
    WindowCallQueue queue;
    std::unique_ptr<KClipProgressDialog> dialog;
    std::unique_ptr<EventRecorder> recorder;
};

} // namespace

SUITE(ClipProgressDialog)
{
    TEST(ProgressTextTruncatesThePercentage)
    {
        // 3 of 7 is 42.86 percent and shows as 42. A maximum of 0 must give 0 instead of a
        // division by zero. In the last case 30000000 times 100 is 3000000000, beyond the
        // 2147483647 of a signed 32-bit number, so the calculation needs a wider type.
        struct Case {
            std::int32_t progress;
            std::int32_t maximum;
            char const* text;
        } const cases[] = {
            {50, 200, "Compressing clip, frame 50 / 200 (25 %)"},
            {3, 7, "Compressing clip, frame 3 / 7 (42 %)"},
            {0, 0, "Compressing clip, frame 0 / 0 (0 %)"},
            {5, 0, "Compressing clip, frame 5 / 0 (0 %)"},
            {30000000, 40000000, "Compressing clip, frame 30000000 / 40000000 (75 %)"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.text),
                             KClipProgressDialog::progressText(c.progress, c.maximum).getUTF8());
    }

    TEST_FIXTURE(ClipFixture, EachFrameShowsItsProgressAndTheLastTheDownloadLink)
    {
        open();
        CHECK(dialog->id() == "clipprogress" && dialog->title() == "The clip is being encoded.");
        CHECK(dialog->size() == math::Size_template<int>(400, 350));
        CHECK(text().empty() && element<WindowProgressBar>("videoprogress")->isIndeterminate());
        CHECK(element<WindowRow>("confirmrow") != nullptr && element<WindowRow>("confirmrow")->buttonRow);
        frame(50, 200);
        CHECK_EQUAL("Compressing clip, frame 50 / 200 (25 %)", text().getUTF8());
        CHECK_EQUAL(200, element<WindowProgressBar>("videoprogress")->max());
        CHECK_EQUAL(50, element<WindowProgressBar>("videoprogress")->value());
        CHECK(element<WindowLink>("cliplink")->url().empty());
        // Progress equal to the maximum is what marks the export as complete; the task itself is
        // still held and running.
        frame(200, 200);
        CHECK_EQUAL("Video clip creation complete.", text().getUTF8());
        CHECK_EQUAL(200, element<WindowProgressBar>("videoprogress")->value());
        CHECK_EQUAL("Close", element<WindowButton>("cancel")->label().getUTF8());
        WindowLink const* const link = element<WindowLink>("cliplink");
        CHECK_EQUAL("/webvideoclip/clip.mp4", link->url().getUTF8());
        CHECK_EQUAL("Click here to download", link->label().getUTF8());
        CHECK(link->opensInNewTab());
        // A notice after completion changes nothing, and Close leaves the export alone.
        frame(100, 200);
        CHECK_EQUAL("Video clip creation complete.", text().getUTF8());
        // The button keeps the id "cancel" although its label is now "Close".
        cancel();
        CHECK(dialog->isCloseRequested());
        CHECK_EQUAL("", notices());
        // Closing didn't end the held export, so the test has to; only then can the missing abort
        // be told from one not yet recorded.
        release();
        CHECK(dvr::testing::eventually("the scheduler deletes the export", [&] { return destroyed(); }));
        CHECK(!aborted());
    }

    TEST_FIXTURE(ClipFixture, CancelWhileRunningAbortsTheExport)
    {
        open();
        // A frame announced proves that the worker is inside execute(). An abort before that might
        // never be recorded, as only execute() writes it.
        frame(3, 7);
        CHECK_EQUAL("Compressing clip, frame 3 / 7 (42 %)", text().getUTF8());
        cancel();
        CHECK(dialog->isCloseRequested());
        CHECK_EQUAL("Clip creation cancelled.", notices());
        CHECK(dvr::testing::eventually("the scheduler deletes the export", [&] { return destroyed(); }));
        CHECK(aborted());
    }

    TEST_FIXTURE(ClipFixture, AnExportThatEndedEarlyIsClosedWithoutNotice)
    {
        open();
        frame(3, 7);
        release();
        // Waits until the export has gone, or the click below could still meet a running task and
        // abort it.
        CHECK(dvr::testing::eventually("the scheduler deletes the export", [&] { return destroyed(); }));
        // An end short of the maximum, 3 of 7, isn't taken for completion: the last text stays and
        // the link gets no address.
        CHECK_EQUAL("Compressing clip, frame 3 / 7 (42 %)", text().getUTF8());
        CHECK(element<WindowLink>("cliplink")->url().empty());
        cancel();
        CHECK(dialog->isCloseRequested());
        CHECK_EQUAL("", notices());
        CHECK(!aborted());
    }

    TEST_FIXTURE(ClipFixture, ClosingThePageWhileTheExportRunsAbortsIt)
    {
        open();
        frame(1, 7);
        // No button is clicked: destroying the dialog is what has to abort the export.
        close();
        CHECK(dvr::testing::eventually("the scheduler deletes the export", [&] { return destroyed(); }));
        CHECK(aborted());
    }

    TEST_FIXTURE(ClipFixture, ATaskNoSchedulerTakesIsDeletedAndTheDialogStaysBare)
    {
        struct Case {
            char const* name;
            bool withScheduler; // a stopped one, else none at all
        } const cases[] = {{"no scheduler", false}, {"a stopped scheduler", true}};
        for (Case const& c : cases) {
            // A fresh state for each round, since "destroyed" stays true from the round before and
            // would satisfy the check at once.
            state = std::make_shared<HeldState>();
            // Filled only in the round without a scheduler, and gone at the end of that round.
            std::optional<objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake>> without;
            if (c.withScheduler)
                owner.scheduler->stop();
            else
                without.emplace(nullptr);
            open();
            // Checked without waiting: no worker has the task, so it has to be deleted on this
            // thread while the dialog is being made.
            CHECK_CASE(c.name, destroyed());
            CHECK_CASE(c.name, text().empty() && element<WindowProgressBar>("videoprogress")->isIndeterminate());
            CHECK_CASE_EQUAL(c.name, "Cancel", element<WindowButton>("cancel")->label().getUTF8());
            // With no task behind it the button only closes; there is nothing to abort and so no
            // notice of a cancelled clip.
            cancel();
            CHECK_CASE(c.name, dialog->isCloseRequested());
            CHECK_CASE_EQUAL(c.name, "", notices());
            // Closes before the replaced service goes out of scope and before the next round
            // exchanges the state.
            close();
        }
    }
}
