// Tests of the console's queue: queuing order, the queuer's login carried to the main loop and put
// back afterwards, commands queued while the queue runs, and a command that throws.
#include "core/console.h"

#include "console_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using dvr::UString;
using dvr::testing::StandInCore;
using dvr::testing::SystemLogin;

namespace {

dvrConsole* s_console = nullptr;

// "requeue": queues "deldevices" on the console under test while the queue runs.
void requeue(dvrCommand const&)
{
    static_cast<StandInCore*>(g_core)->calls.push_back("requeue");
    s_console->parseAndQueue("deldevices");
}

void fail(dvrCommand const&)
{
    throw std::runtime_error("handler failed");
}

std::string joined(std::vector<std::string> const& texts)
{
    std::string all;
    for (auto const& text : texts)
        all += "[" + text + "]";
    return all;
}

} // namespace

SUITE(ConsoleQueue)
{
    TEST(QueuedCommandsRunInOrderUnderTheirQueuersLogin)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        // The system queues first, a user without rights second: only the system's "delusers" runs,
        // and each queued login counts, not the login of the thread that runs the queue.
        std::thread([&] {
            SystemLogin const system;
            console.parseAndQueue("delusers");
            console.parseAndQueue("pressbutton first");
        }).join();
        std::thread([&] {
            console.parseAndQueue("delusers");
            console.parseAndQueue("pressbutton second");
        }).join();
        CHECK(core.calls.empty());

        // The main loop runs the queue with its own system flag set; the user's command runs without.
        dvr::LoginState& login = dvr::LoginState::current();
        SystemLogin const runner;
        login.dualAuthorized.setVal(true);
        console.runQueue();
        CHECK_EQUAL("[delusers (system)][pressbutton (system)][pressbutton]", joined(core.calls));
        CHECK(login.forceAdminMode);
        CHECK(login.dualAuthorized.getVal());
        login.dualAuthorized.setVal(false);

        core.calls.clear();
        console.runQueue();
        CHECK(core.calls.empty());
    }

    TEST(ALoginChangedAfterQueuingDoesNotReachTheCommand)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        {
            SystemLogin const system;
            console.parseAndQueue("deldevices");
        }
        console.runQueue();
        CHECK_EQUAL("[deldevices (system)]", joined(core.calls));
    }

    TEST(CommandsQueuedWhileTheQueueRunsWaitForTheNextRun)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        s_console = &console;
        console.registerCommand("requeue", &requeue, 0);
        SystemLogin const system;
        console.parseAndQueue("requeue");
        console.runQueue();
        CHECK_EQUAL("[requeue]", joined(core.calls));
        console.runQueue();
        CHECK_EQUAL("[requeue][deldevices (system)]", joined(core.calls));
        s_console = nullptr;
    }

    TEST(AThrowingCommandPassesItsExceptionOnAndLeavesTheRestQueued)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        console.registerCommand("fail", &fail, 0);
        {
            SystemLogin const system;
            console.parseAndQueue("fail");
            console.parseAndQueue("deldevices");
        }
        CHECK_THROW(console.runQueue(), std::runtime_error);
        CHECK(!dvr::LoginState::current().forceAdminMode);
        CHECK(core.calls.empty());
        console.runQueue();
        CHECK_EQUAL("[deldevices (system)]", joined(core.calls));
    }

    TEST(QueuedCommandsLeftAtTheEndAreDiscarded)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        {
            dvrConsole console;
            SystemLogin const system;
            console.parseAndQueue("deldevices");
        }
        CHECK(core.calls.empty());
    }
}
