// The watchdog: reports keeping threads fresh, a silent thread logged once per silence, the heartbeat
// file while running and after the stop, and the start and stop of the thread.
#include "app/ok_thread.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <chrono>
#include <string>
#include <thread>

using dvr::testing::eventually;

SUITE(OkThread)
{

using dvr::testing::TempFolder;

std::string const g_silentLine = "Thread \"camera 1\" not responding, watchdog notified";

int countLines(dvr::testing::LogCapture const& log, std::string const& text)
{
    int count = 0;
    for (auto const& message : log.messages())
        if (message.text == text && message.level == wxLOG_Error)
            ++count;
    return count;
}

// A watchdog whose thread is never started: the tests run its scan themselves at a fixed time.
struct RegistryFixture {
    TempFolder folder;
    std::string heartbeat = folder.file("__poll").string();
    dvr::FixedClock clock{dvrTime(1'700'000'000)};
    dvr::testing::LogCapture log;
    dvrOKThread watchdog{dvrOKThread::Setup{heartbeat, {}, std::chrono::milliseconds(1)}};
    int camera = 0; // the supervised threads' keys
    int writer = 0;

    // Leaves a mark in the heartbeat file, which a healthy scan removes.
    void mark() const { folder.write("__poll", "mark"); }
    std::string heartbeatText() const { return TempFolder::read(heartbeat); }
};

TEST(ConstructorEmptiesTheHeartbeatFileAndIgnoresAMissingFolder)
{
    TempFolder folder;
    auto const file = folder.write("__poll", "die");
    dvrOKThread watchdog{dvrOKThread::Setup{file.string(), {}, std::chrono::milliseconds(1)}};
    CHECK(std::filesystem::exists(file));
    CHECK_EQUAL(0u, std::filesystem::file_size(file));

    dvrOKThread nowhere{dvrOKThread::Setup{folder.file("missing/__poll").string(), {}, {}}};
    CHECK(nowhere.checkThreads()); // healthy, and the unwritable file is ignored
}

TEST_FIXTURE(RegistryFixture, ReportsKeepAThreadFreshAndTheHeartbeatFileEmptied)
{
    watchdog.add(&camera, 20, "camera 1");
    for (int round = 0; round < 5; ++round) {
        clock.advance(19);
        watchdog.report(&camera);
        mark();
        CHECK(watchdog.checkThreads());
        CHECK_EQUAL("", heartbeatText());
    }
    CHECK(log.messages().empty());
}

TEST_FIXTURE(RegistryFixture, ASilentThreadIsLoggedOncePerSilenceAndTheFileIsLeftAlone)
{
    watchdog.add(&camera, 20, "camera 1");
    watchdog.add(&writer, 200, "file system");
    clock.advance(19);
    CHECK(watchdog.checkThreads()); // one second short of the time-out

    clock.advance(1);
    mark();
    CHECK(!watchdog.checkThreads()); // exactly the time-out is overdue
    CHECK_EQUAL("mark", heartbeatText());
    clock.advance(30);
    CHECK(!watchdog.checkThreads());
    CHECK_EQUAL("mark", heartbeatText());
    CHECK_EQUAL(1, countLines(log, g_silentLine));

    // Reporting again ends the silence; a new silence is logged again.
    watchdog.report(&camera);
    CHECK(watchdog.checkThreads());
    CHECK_EQUAL("", heartbeatText());
    clock.advance(25);
    watchdog.report(&writer);
    CHECK(!watchdog.checkThreads());
    CHECK_EQUAL(2, countLines(log, g_silentLine));
    CHECK_EQUAL(2u, log.messages().size());
}

TEST_FIXTURE(RegistryFixture, RegistryOperations)
{
    watchdog.add(&camera, 20, "camera 1");
    clock.advance(15);
    // A second add leaves the record as it was: time-out and time of the last report.
    watchdog.add(&camera, 1000, "other");
    clock.advance(5);
    CHECK(!watchdog.checkThreads());
    CHECK_EQUAL(1, countLines(log, g_silentLine));

    // Unknown keys are ignored.
    watchdog.report(&writer);
    watchdog.setEnabled(&writer, true);
    watchdog.remove(&writer);
    CHECK(!watchdog.checkThreads());

    // A disabled record is not judged; enabling it again counts as a report.
    watchdog.setEnabled(&camera, false);
    clock.advance(500);
    CHECK(watchdog.checkThreads());
    watchdog.setEnabled(&camera, true);
    CHECK(watchdog.checkThreads());
    clock.advance(20);
    CHECK(!watchdog.checkThreads());
    CHECK_EQUAL(2, countLines(log, g_silentLine)); // disabling ended the first silence

    // A removed thread is no longer judged.
    watchdog.remove(&camera);
    CHECK(watchdog.checkThreads());
}

// Runs the whole thread with short wait steps; stopOkThread is called at the end of every test.
struct RunningFixture {
    TempFolder folder;
    std::string heartbeat = folder.file("__poll").string();

    ~RunningFixture() { stopOkThread(); }
    std::string heartbeatText() const { return TempFolder::read(heartbeat); }
    dvrOKThread::Setup setup(std::function<int()> exitKind = {}) const
    {
        return dvrOKThread::Setup{heartbeat, std::move(exitKind), std::chrono::milliseconds(1)};
    }
};

TEST_FIXTURE(RunningFixture, TheRunningThreadRewritesTheFileWhileHealthyAndLogsASilentThread)
{
    dvr::FixedClock clock{dvrTime(1'700'000'000)};
    dvr::testing::LogCapture log;
    folder.write("__poll", "restart");
    CHECK(!getOkThread());
    CHECK_EQUAL(int{wxTHREAD_NO_ERROR}, int{startOkThread(setup())});
    CHECK_EQUAL("", heartbeatText()); // emptied before the external program could read it
    dvrSharedObject<dvrOKThread> const handle = getOkThread();
    REQUIRE CHECK(handle);

    folder.write("__poll", "mark");
    CHECK(eventually([&] { return heartbeatText().empty(); }));

    int camera = 0;
    handle->add(&camera, 20, "camera 1");
    clock.advance(20);
    CHECK(eventually([&] {
        wxLog::FlushActive(); // lines of other threads reach the target through the main thread
        return log.contains(g_silentLine);
    }));
    folder.write("__poll", "mark");
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // a few scans
    CHECK_EQUAL("mark", heartbeatText());

    handle->report(&camera);
    CHECK(eventually([&] { return heartbeatText().empty(); }));
    wxLog::FlushActive();
    CHECK_EQUAL(1, countLines(log, g_silentLine));
}

TEST_FIXTURE(RunningFixture, StopWritesTheFinalWordAndEmptiesTheHandle)
{
    struct Case {
        char const* name;
        std::function<int()> exitKind;
        char const* finalWord;
    };
    Case const cases[] = {
        {"restart requested", [] { return 2; }, "restart"},
        {"signal", [] { return 1; }, "die"},
        {"plain quit", [] { return 0; }, "die"},
        {"no exit kind", {}, "die"},
    };
    for (Case const& testCase : cases) {
        CHECK_CASE_EQUAL(testCase.name, int{wxTHREAD_NO_ERROR}, int{startOkThread(setup(testCase.exitKind))});
        dvrSharedObject<dvrOKThread> const kept = getOkThread(); // a supervised thread's copy
        auto const started = std::chrono::steady_clock::now();
        stopOkThread();
        CHECK_CASE(testCase.name, std::chrono::steady_clock::now() - started < std::chrono::seconds(2));
        CHECK_CASE_EQUAL(testCase.name, std::string(testCase.finalWord), heartbeatText());
        CHECK_CASE(testCase.name, !getOkThread());
        // The stopped object lives on for the copy's holder, whose calls still land.
        CHECK_CASE(testCase.name, kept.isValid());
        int key = 0;
        kept->add(&key, 20, "late");
        kept->remove(&key);
    }
    stopOkThread(); // nothing runs: nothing happens
    CHECK_EQUAL("die", heartbeatText());
}

TEST_FIXTURE(RunningFixture, StartingAgainStopsTheRunningWatchdogFirst)
{
    CHECK_EQUAL(int{wxTHREAD_NO_ERROR}, int{startOkThread(setup())});
    dvrSharedObject<dvrOKThread> const first = getOkThread();
    CHECK_EQUAL(int{wxTHREAD_NO_ERROR}, int{startOkThread(setup([] { return 2; }))});
    CHECK(getOkThread() != first);
    CHECK(!first->IsRunning());
    CHECK_EQUAL("", heartbeatText()); // the first one's "die" was emptied by the second
    stopOkThread();
    CHECK_EQUAL("restart", heartbeatText());
}

} // SUITE(OkThread)
