// The thread abort checker answers from the stop request of the thread that asks.
#include "tools/abort_checker.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <atomic>

namespace
{

// Asks the checker once, reports, then keeps asking until it answers true (at most about 10 s).
class AskingThread : public wxThread
{
public:
    AskingThread() : wxThread(wxTHREAD_JOINABLE) {}

    std::atomic<bool> firstAnswer{true};
    std::atomic<bool> sawStop{false};
    wxSemaphore asked;

protected:
    ExitCode Entry() override
    {
        dvrThreadAbortChecker checker;
        firstAnswer = checker.checkForAbort();
        asked.Post();
        for (int i = 0; i < 10000 && !sawStop; ++i) {
            sawStop = checker.checkForAbort();
            if (!sawStop)
                wxMilliSleep(1);
        }
        return nullptr;
    }
};

// A thread class whose own stop condition replaces the framework's.
class AlwaysStoppingThread : public AskingThread
{
public:
    bool TestDestroy() override { return true; }
};

SUITE(AbortChecker)
{
    TEST(MainThreadIsNeverStopped)
    {
        dvrThreadAbortChecker checker;
        dvrAbortChecker& base = checker;
        CHECK(!base.checkForAbort());
    }

    TEST(WorkerThreadIsStoppedOnceAskedTo)
    {
        AskingThread thread;
        REQUIRE CHECK(thread.Run() == wxTHREAD_NO_ERROR);
        CHECK(thread.asked.WaitTimeout(10000) == wxSEMA_NO_ERROR);
        thread.Delete(); // asks to stop and, for a joinable thread, waits for the end
        CHECK(!thread.firstAnswer);
        CHECK(thread.sawStop);
    }

    TEST(ThreadsOwnStopConditionIsAsked)
    {
        AlwaysStoppingThread thread;
        REQUIRE CHECK(thread.Run() == wxTHREAD_NO_ERROR);
        thread.Wait();
        CHECK(thread.firstAnswer);
    }
}

} // namespace
