// Flag notifiers and observers: routing by flag, data, the destruction announcement, observers
// leaving or coming back while deliveries run, and error reports that wait for an observer's choice.
#include "runtime/notifier.h"
#include "runtime/notify_error_data.h"
#include "runtime/observer.h"

#include "runtime/tests/bounded_wait.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bounded_wait::BoundedThread;
using bounded_wait::Gate;

// Long enough for a thread that is about to block to reach its lock; a correct run waits this long
// only where it checks that something does not happen.
constexpr std::chrono::milliseconds kBlockWindow{50};

// The pointers are kept for comparing addresses. The data belongs to the raiser and need not
// outlive the notify call.
struct Call {
    dvrNotifier* notifier;
    dvrNotifyFlag flag;
    dvrNotifyData* data;
};

// Records every notification and runs an optional action inside each. Safe to call from any thread.
class Recorder : public dvrObserver
{
public:
    // Detaching here, in the derived destructor, comes while the list, its lock and the action
    // still exist. Left to the base class, a delivery on another thread could reach members that
    // are already gone.
    ~Recorder() override { detachNotifiers(); }

    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        {
            // The lock covers the recording alone. The action may block, raise further flags or
            // lead to another call on this recorder while a test thread reads the calls.
            std::lock_guard guard(m_mutex);
            m_calls.push_back({notifier, flag, data});
        }
        // This must stay the last step: an action may delete the recorder, so no member is touched
        // after it returns.
        if (action)
            action(notifier, flag, data);
    }

    std::vector<Call> calls() const
    {
        // Hands out a copy made under the lock, so callers can walk it while deliveries go on
        // adding entries.
        std::lock_guard guard(m_mutex);
        return m_calls;
    }

    int count(dvrNotifyFlag flag) const
    {
        int n = 0;
        for (Call const& call : calls())
            n += call.flag == flag ? 1 : 0;
        return n;
    }

    // Not covered by m_mutex, so it has to be set before the recorder is added to a notifier that
    // another thread may use.
    std::function<void(dvrNotifier*, dvrNotifyFlag, dvrNotifyData*)> action;

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Data carrying a number, as raisers attach it to a flag.
struct NumberData : dvrNotifyData {
    explicit NumberData(int v) : value(v) {}
    int value;
};
// A second type of data, so that a cast to NumberData can fail on something other than null.
struct OtherData : dvrNotifyData {};

// Overrides only the two-argument form and reads the data through the three-argument default.
class TwoArgumentObserver : public dvrObserver
{
public:
    ~TwoArgumentObserver() override { detachNotifiers(); }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override { flags.push_back(flag); }
    std::vector<dvrNotifyFlag> flags;
};

// A notifier with a member its observers read when they hear of its destruction. It raises the
// destruction itself while the member still exists, and optionally detaches its observers then.
class NamedNotifier : public dvrNotifier
{
public:
    NamedNotifier(std::string n, bool detachEarly) : name(std::move(n)), m_detachEarly(detachEarly) {}
    ~NamedNotifier() override
    {
        // Inside this destructor the object is still a NamedNotifier, so observers can cast to it
        // and read the name. The base destructor announces once more, when that is no longer
        // possible.
        notify(DVR_NOTIFY_DESTROYED);
        if (m_detachEarly)
            detachObservers();
        name.clear();
    }

    std::string name;

private:
    // When set, the observers are taken off after the first announcement and the one from the base
    // destructor reaches nobody. Observers then hear one announcement instead of two.
    bool const m_detachEarly;
};

// An observer of error reports that answers in the way given.
enum class Answer { None, Ignore, Retry, Later };

// The answers differ in two steps. None does neither, so the reporter goes on at once; Later
// announces a choice with setUserSelection but posts nothing, so the reporter waits; Ignore and
// Retry choose, announce and post before the receive returns.
class Answerer : public dvrObserver
{
public:
    explicit Answerer(Answer how) : m_how(how) {}
    ~Answerer() override { detachNotifiers(); }

    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        // The cast gives null for null data as well as for other types, so the test below covers
        // both.
        auto* report = dynamic_cast<dvrNotifyErrorData*>(data);
        if (flag != DVR_NOTIFY_ERROR || report == nullptr)
            return;
        message = report->getMessage();
        options = report->getOptions();
        choiceSeen = report->getChoice();
        switch (m_how) {
        case Answer::None:
            break;
        case Answer::Later:
            report->setUserSelection(true);
            // Kept for the test thread, which may use it while the reporter is still waiting for
            // the semaphore.
            pending = report;
            break;
        case Answer::Ignore:
        case Answer::Retry:
            // The index follows the order of the options, Ignore at 0 and Retry at 1. It is set
            // before the post, so that the reporter finds the choice made when it goes on.
            report->selectOption(m_how == Answer::Retry ? 1 : 0);
            report->setUserSelection(true);
            // This runs before the reporter starts to wait. The semaphore keeps the count, so the
            // later wait returns at once.
            report->getSemaphore()->Post();
            break;
        }
        // Opened last, so that a thread that waits for it finds the fields above already filled
        // in.
        asked.open();
    }

    wxString message;
    std::vector<wxString> options;
    // A value that is none of the two option indexes, so reading 0 later proves that the report's
    // own choice was copied.
    unsigned choiceSeen = 99;
    dvrNotifyErrorData* pending = nullptr;
    Gate asked;

private:
    Answer const m_how;
};

} // namespace

SUITE(Notifier)
{
    TEST(DeliversEachFlagToItsObserversOnly)
    {
        dvrNotifier notifier;
        Recorder both, changedOnly;
        notifier.addObserver(&both, DVR_NOTIFY_CHANGED);
        notifier.addObserver(&both, DVR_NOTIFY_TASK_DONE);
        // The same observer and flag a second time. One TASK_DONE must still give one call, which
        // the total of two below confirms.
        notifier.addObserver(&both, DVR_NOTIFY_TASK_DONE);
        notifier.addObserver(&changedOnly, DVR_NOTIFY_CHANGED);
        // Null is accepted and ignored here, as in the two removals further down.
        notifier.addObserver(nullptr, DVR_NOTIFY_CHANGED);

        notifier.notify(DVR_NOTIFY_CHANGED);
        notifier.notify(DVR_NOTIFY_TASK_DONE);
        for (dvrNotifyFlag unobserved : {DVR_NOTIFY_WS_PONG, DVR_NOTIFY_TIMELINE_BOUNDS, DVR_NOTIFY_POSSERVER_ADDED,
                                         DVR_NOTIFY_POSSERVER_REMOVED, DVR_NOTIFY_RECORDSOURCE_ADDED,
                                         DVR_NOTIFY_RECORDSOURCE_REMOVED})
            notifier.notify(unobserved);

        std::vector<Call> const calls = both.calls();
        CHECK_EQUAL(2u, calls.size());
        // CHECK goes on after a failure, so the size is tested again before each use of an index.
        CHECK(calls.size() == 2 && calls[0].flag == DVR_NOTIFY_CHANGED && calls[1].flag == DVR_NOTIFY_TASK_DONE);
        CHECK(calls.size() == 2 && calls[0].notifier == &notifier && calls[0].data == nullptr);
        CHECK_EQUAL(1u, changedOnly.calls().size());

        // Drops the observer from both of its flags at once; its count stays at 2 through the next
        // two notifications.
        notifier.removeObservers(&both);
        notifier.removeObserver(nullptr, DVR_NOTIFY_CHANGED);
        notifier.removeObservers(nullptr);
        notifier.notify(DVR_NOTIFY_CHANGED);
        notifier.notify(DVR_NOTIFY_TASK_DONE);
        CHECK_EQUAL(2u, both.calls().size());
        // The count rises from 1 to 2, so neither the removal of the other observer nor the null
        // removals took this one off.
        CHECK_EQUAL(2u, changedOnly.calls().size());

        notifier.removeObserver(&changedOnly, DVR_NOTIFY_CHANGED);
        notifier.notify(DVR_NOTIFY_CHANGED);
        CHECK_EQUAL(2u, changedOnly.calls().size());
    }

    TEST(FlagsCarryTheRaisersData)
    {
        dvrNotifier notifier;
        Recorder recorder;
        TwoArgumentObserver twoArguments;
        std::vector<int> numbers;
        // The raiser passes a base pointer and the observer finds out the type by the cast. Of the
        // three notifications below, one carries a NumberData, so numbers ends up holding just 5.
        recorder.action = [&](dvrNotifier*, dvrNotifyFlag, dvrNotifyData* data) {
            if (auto* number = dynamic_cast<NumberData*>(data))
                numbers.push_back(number->value);
        };
        notifier.addObserver(&recorder, DVR_NOTIFY_CHANGED);
        notifier.addObserver(&twoArguments, DVR_NOTIFY_CHANGED);

        NumberData five(5);
        OtherData other;
        notifier.notify(DVR_NOTIFY_CHANGED, &five);
        notifier.notify(DVR_NOTIFY_CHANGED, &other);
        notifier.notify(DVR_NOTIFY_CHANGED, nullptr);

        CHECK(numbers == std::vector<int>{5});
        std::vector<Call> const calls = recorder.calls();
        CHECK(calls.size() == 3 && calls[0].data == &five && calls[1].data == &other && calls[2].data == nullptr);
        // The observer with the two-argument form is called whether or not data comes along, so it
        // sees all three.
        CHECK_EQUAL(3u, twoArguments.flags.size());
    }

    TEST(DestroyedNotifierAnnouncesItselfFirst)
    {
        struct Case {
            char const* name;
            bool detachEarly;
            int announcements;
        } const cases[] = {
            {"derived raises, base raises again", false, 2},
            {"derived raises and detaches", true, 1},
        };
        for (Case const& c : cases) {
            Recorder watcher, other;
            std::vector<std::string> namesSeen;
            auto notifier = std::make_unique<NamedNotifier>("front door", c.detachEarly);
            // Taken beforehand because reset clears the unique_ptr before it deletes the object,
            // so notifier.get() would be null inside the callback.
            NamedNotifier* const raw = notifier.get();
            watcher.action = [&](dvrNotifier* from, dvrNotifyFlag flag, dvrNotifyData* data) {
                // Only the first announcement comes while the derived part still exists.
                if (flag == DVR_NOTIFY_DESTROYED && from == raw && data == nullptr && namesSeen.empty())
                    namesSeen.push_back(static_cast<NamedNotifier*>(from)->name);
            };
            notifier->addObserver(&watcher, DVR_NOTIFY_DESTROYED);
            notifier->addObserver(&watcher, DVR_NOTIFY_CHANGED);
            // Registered for another flag only, so the destruction must pass it by.
            notifier->addObserver(&other, DVR_NOTIFY_CHANGED);
            notifier.reset();

            CHECK_CASE_EQUAL(c.name, c.announcements, watcher.count(DVR_NOTIFY_DESTROYED));
            CHECK_CASE(c.name, !namesSeen.empty() && namesSeen.front() == "front door");
            CHECK_CASE_EQUAL(c.name, 0u, other.calls().size());

            // The observers outlive it with dead entries and still work elsewhere.
            dvrNotifier next;
            next.addObserver(&watcher, DVR_NOTIFY_CHANGED);
            next.notify(DVR_NOTIFY_CHANGED);
            // The destroyed notifier did not raise CHANGED, so the single call comes from next.
            CHECK_CASE_EQUAL(c.name, 1, watcher.count(DVR_NOTIFY_CHANGED));
        }
    }

    TEST(ObserverDestroyedWhileTheNotifierLivesIsNeverCalled)
    {
        dvrNotifier notifier;
        Recorder stays;
        auto leaves = std::make_unique<Recorder>();
        notifier.addObserver(leaves.get(), DVR_NOTIFY_CHANGED);
        notifier.addObserver(&stays, DVR_NOTIFY_CHANGED);
        // Destruction takes the recorder off the notifier. An entry left behind would make the
        // next notify call a dead object.
        leaves.reset();
        notifier.notify(DVR_NOTIFY_CHANGED);
        notifier.notify(DVR_NOTIFY_CHANGED);
        CHECK_EQUAL(2, stays.count(DVR_NOTIFY_CHANGED));
    }

    TEST(ObserverLeavingInsideItsReceiveHearsNoMore)
    {
        enum class How { RemoveObservers, Detach, Destroy };
        struct Case {
            char const* name;
            How how;
        } const cases[] = {
            {"removeObservers", How::RemoveObservers},
            {"detachNotifiers", How::Detach},
            {"destroyed", How::Destroy},
        };
        for (Case const& c : cases) {
            dvrNotifier notifier;
            Recorder bystander;
            // These two live outside the recorder, so they can still be read after the action has
            // deleted it.
            int calls = 0;
            bool finished = false;
            // Held by a plain pointer, because in the Destroy case the action itself deletes it.
            auto* leaving = new Recorder;
            leaving->action = [&notifier, &calls, &finished, leaving, how = c.how](dvrNotifier*, dvrNotifyFlag,
                                                                                   dvrNotifyData*) {
                // Deleting the observer deletes this action too: keep what is needed on the stack.
                bool& done = finished;
                ++calls;
                if (how == How::RemoveObservers)
                    notifier.removeObservers(leaving);
                else if (how == How::Detach)
                    leaving->detachNotifiers();
                else
                    delete leaving;
                // Getting here shows that leaving from inside one's own receive does not wait for
                // that receive to end, which would block for good.
                done = true;
            };
            notifier.addObserver(leaving, DVR_NOTIFY_CHANGED);
            // A second flag, to show that leaving during CHANGED also ends the delivery of
            // REFRESH.
            notifier.addObserver(leaving, DVR_NOTIFY_REFRESH);
            notifier.addObserver(&bystander, DVR_NOTIFY_CHANGED);

            notifier.notify(DVR_NOTIFY_CHANGED);
            notifier.notify(DVR_NOTIFY_CHANGED);
            notifier.notify(DVR_NOTIFY_REFRESH);
            CHECK_CASE_EQUAL(c.name, 1, calls);
            CHECK_CASE(c.name, finished);
            // The bystander hears both CHANGED notifications, so a departure in the middle of the
            // first one does not make the notifier skip it.
            CHECK_CASE_EQUAL(c.name, 2, bystander.count(DVR_NOTIFY_CHANGED));
            // In the other two cases the recorder has merely left the notifier and still has to be
            // deleted.
            if (c.how != How::Destroy)
                delete leaving;
        }
    }

    // On another thread, every way of leaving must block until the running receive is over.
    // Otherwise the caller could destroy things that the receive still uses.
    TEST(ObserverLeavingOnAnotherThreadWaitsForItsReceive)
    {
        enum class How { RemoveObserver, RemoveObservers, Detach, Destroy };
        struct Case {
            char const* name;
            How how;
        } const cases[] = {
            {"removeObserver", How::RemoveObserver},
            {"removeObservers", How::RemoveObservers},
            {"detachNotifiers", How::Detach},
            {"destroyed", How::Destroy},
        };
        for (Case const& c : cases) {
            dvrNotifier notifier;
            auto observer = std::make_unique<Recorder>();
            Gate inside, release;
            std::atomic<bool> receiveDone{false};
            observer->action = [&](dvrNotifier*, dvrNotifyFlag, dvrNotifyData*) {
                inside.open();
                release.wait();
                receiveDone = true;
            };
            notifier.addObserver(observer.get(), DVR_NOTIFY_CHANGED);
            BoundedThread deliverer([&] { notifier.notify(DVR_NOTIFY_CHANGED); });
            // From here on the delivery is known to stand inside the action, held there by
            // release.
            CHECK_CASE(c.name, inside.wait());

            Gate left;
            bool doneWhenLeft = false;
            BoundedThread leaver([&] {
                if (c.how == How::RemoveObserver)
                    notifier.removeObserver(observer.get(), DVR_NOTIFY_CHANGED);
                else if (c.how == How::RemoveObservers)
                    notifier.removeObservers(observer.get());
                else if (c.how == How::Detach)
                    observer->detachNotifiers();
                else
                    observer.reset();
                // Sampled as soon as the leaving call returns: true means that the call outlasted
                // the receive. The join below makes the plain bool readable on the test thread.
                doneWhenLeft = receiveDone;
                left.open();
            });
            // The receive is still held, so the leaver must not get through within the 50 ms
            // window.
            CHECK_CASE(c.name, !left.wait(kBlockWindow));
            release.open();
            leaver.join();
            deliverer.join();
            CHECK_CASE(c.name, doneWhenLeft);
            notifier.notify(DVR_NOTIFY_CHANGED);
            // In the destroyed case the pointer is null by now. In the others the count stays 1,
            // since the second notify finds nobody.
            if (observer)
                CHECK_CASE_EQUAL(c.name, 1, observer->count(DVR_NOTIFY_CHANGED));
        }
    }

    TEST(DeliveryMayUseItsNotifierWhileAnotherThreadRemovesTheObserver)
    {
        // The removal waits for the running delivery, which raises another flag of the same notifier
        // meanwhile: the removal must not hold anything that flag needs.
        dvrNotifier notifier;
        Recorder observer, refreshWatcher;
        Gate inside, removerStarted, removerReturned;
        std::atomic<bool> removerWaited{false};
        observer.action = [&](dvrNotifier* from, dvrNotifyFlag flag, dvrNotifyData*) {
            if (flag != DVR_NOTIFY_CHANGED)
                return;
            inside.open();
            // Waits until the remover is about to make its call, so that the window on the next
            // line is spent on the removal and not on the start of the thread.
            removerStarted.wait();
            removerWaited = !removerReturned.wait(kBlockWindow); // the removal is now stuck on us
            // Raised while the removal waits for this very receive. If the removal held a lock
            // that this needs, each thread would wait for the other.
            from->notify(DVR_NOTIFY_REFRESH);
            // Adding must work in the same situation; the VIEW_TIME check at the end shows that
            // the registration took effect.
            from->addObserver(&refreshWatcher, DVR_NOTIFY_VIEW_TIME);
        };
        notifier.addObserver(&observer, DVR_NOTIFY_CHANGED);
        notifier.addObserver(&refreshWatcher, DVR_NOTIFY_REFRESH);

        BoundedThread deliverer([&] { notifier.notify(DVR_NOTIFY_CHANGED); });
        CHECK(inside.wait());
        BoundedThread remover([&] {
            removerStarted.open();
            notifier.removeObservers(&observer);
            removerReturned.open();
        });
        remover.join();
        deliverer.join();
        CHECK(removerWaited.load());
        CHECK_EQUAL(1, refreshWatcher.count(DVR_NOTIFY_REFRESH));
        notifier.notify(DVR_NOTIFY_CHANGED);
        notifier.notify(DVR_NOTIFY_VIEW_TIME);
        // Still 1: after the removal the second CHANGED no longer reaches the observer.
        CHECK_EQUAL(1, observer.count(DVR_NOTIFY_CHANGED));
        CHECK_EQUAL(1, refreshWatcher.count(DVR_NOTIFY_VIEW_TIME));
    }

    TEST(ObserverReAddedWhileTheFlagIsDeliveredHearsAgain)
    {
        dvrNotifier notifier;
        Recorder blocker, observer;
        Gate inside, release;
        blocker.action = [&](dvrNotifier*, dvrNotifyFlag, dvrNotifyData* data) {
            // Blocks only when data is attached. The first notification carries some, while the
            // last one, raised without data on the test thread, passes straight through.
            if (data != nullptr) {
                inside.open();
                release.wait();
            }
        };
        notifier.addObserver(&blocker, DVR_NOTIFY_CHANGED);
        notifier.addObserver(&observer, DVR_NOTIFY_CHANGED);

        NumberData first(1);
        BoundedThread deliverer([&] { notifier.notify(DVR_NOTIFY_CHANGED, &first); });
        CHECK(inside.wait());
        // Returns although the blocker is still inside its receive, because a removal waits for
        // the receives of the observer being removed. Waiting for the whole delivery would hang
        // here, as release opens later on this same thread.
        notifier.removeObserver(&observer, DVR_NOTIFY_CHANGED);
        Gate added;
        // Run on its own thread, so that an addition that blocks shows up as a failed check
        // instead of stopping the test before release is opened.
        BoundedThread adder([&] {
            notifier.addObserver(&observer, DVR_NOTIFY_CHANGED);
            added.open();
        });
        CHECK(added.wait()); // registration does not wait for the running delivery
        release.open();
        adder.join();
        deliverer.join();

        // Whether the interrupted delivery still reached the observer is left open, so the check
        // compares with the count at this point.
        int const before = observer.count(DVR_NOTIFY_CHANGED);
        notifier.notify(DVR_NOTIFY_CHANGED);
        CHECK_EQUAL(before + 1, observer.count(DVR_NOTIFY_CHANGED));
    }

    TEST(ErrorReportGoesOnWithTheObserversChoice)
    {
        struct Case {
            char const* name;
            bool observed;
            Answer how;
            bool retry;
        } const cases[] = {
            {"nobody observes", false, Answer::None, false},
            {"observer does not answer", true, Answer::None, false},
            {"answered Ignore at once", true, Answer::Ignore, false},
            {"answered Retry at once", true, Answer::Retry, true},
        };
        for (Case const& c : cases) {
            dvrNotifier reporter;
            Answerer answerer(c.how);
            if (c.observed)
                reporter.addObserver(&answerer, DVR_NOTIFY_ERROR);
            // Starts as the opposite of the expected result, so a value that was not written fails
            // the check.
            bool retry = !c.retry;
            BoundedThread worker(
                [&] { retry = dvrNotifyErrorData::retryDespiteError(reporter, "copy failed: disk full"); });
            worker.join();
            CHECK_CASE_EQUAL(c.name, c.retry, retry);
            // Without a registration the answerer received nothing, so there is no message or
            // option list to compare.
            if (!c.observed)
                continue;
            CHECK_CASE(c.name, answerer.message == "copy failed: disk full");
            CHECK_CASE(c.name, answerer.options == (std::vector<wxString>{"Ignore", "Retry"}));
            // The report comes with option 0, Ignore, already chosen. That is why an observer that
            // does not answer leads to no retry.
            CHECK_CASE_EQUAL(c.name, 0u, answerer.choiceSeen);
        }
    }

    TEST(ErrorReportWaitsForAChoiceAnnouncedForLater)
    {
        for (bool retryChosen : {false, true}) {
            dvrNotifier reporter;
            Answerer answerer(Answer::Later);
            reporter.addObserver(&answerer, DVR_NOTIFY_ERROR);
            Gate returned;
            bool retry = !retryChosen;
            BoundedThread worker([&] {
                retry = dvrNotifyErrorData::retryDespiteError(reporter, "copy failed");
                returned.open();
            });
            // Once this gate is open, pending is set and can be used from this thread.
            CHECK(answerer.asked.wait());
            CHECK(!returned.wait(kBlockWindow)); // the reporter waits for the announced answer
            // The answer comes from another thread, as from a dialog.
            answerer.pending->selectOption(retryChosen ? 1 : 0);
            // The choice goes in before the post that wakes the reporter. After it pending is left
            // alone, since the reporter is free to go on and finish with the report.
            answerer.pending->getSemaphore()->Post();
            worker.join();
            CHECK_EQUAL(retryChosen, retry);
        }
    }
}
