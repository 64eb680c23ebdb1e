// The signal handler (exit kind and the "quit" slot, SIGHUP only logged, SIGSEGV releasing the
// single-instance lock and ending the process by the signal) and the texts of system error codes.
#include "app/signals.h"

#include "app/instance_lock.h"
#include "core/core.h"
#include "core/signal_command.h"
#include "objects/setting_set.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>
#include <wx/snglinst.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

SUITE(Signals)
{

std::string slot(std::size_t index)
{
    std::string text;
    for (std::size_t i = 0; i < dvr::signalCommandSlotSize && g_signalCommand[index][i] != 0; ++i)
        text += g_signalCommand[index][i];
    return text;
}

// Empty command slots before and after each test, as the main loop leaves them.
struct SlotsFixture {
    SlotsFixture() { clear(); }
    ~SlotsFixture() { clear(); }
    static void clear()
    {
        for (auto& commandSlot : g_signalCommand)
            commandSlot[0] = 0;
    }
};

TEST_FIXTURE(SlotsFixture, TerminationSetsTheExitKindAndLeavesOneQuit)
{
    dvrSettingSet settings;
    dvrCore core(&settings, std::nullopt);
    g_core = &core;
    signalHandler(SIGTERM);
    g_core = nullptr;
    CHECK_EQUAL(dvrCore::Interrupted, core.whatKindOfExit());
    CHECK_EQUAL("quit", slot(0));
    CHECK_EQUAL("", slot(1));
}

TEST_FIXTURE(SlotsFixture, InterruptsBeforeTheCoreExistsLeaveOnlyTheCommand)
{
    CHECK(g_core == nullptr);
    signalHandler(SIGINT);
    signalHandler(SIGINT);
    CHECK_EQUAL("quit", slot(0));
    CHECK_EQUAL("", slot(1));
}

TEST_FIXTURE(SlotsFixture, HangUpIsOnlyLogged)
{
    wxLog::SetLogLevel(wxLOG_Debug);
    dvr::testing::LogCapture log;
    signalHandler(SIGHUP);
    CHECK_EQUAL("", slot(0));
    dvr::logPendingSignals();
    CHECK(log.contains("Unhandled system signal 1."));
    log.clear();
    dvr::logPendingSignals();
    CHECK(log.messages().empty());
}

TEST(SegmentationFaultFreesTheLockAndEndsTheProcessBySignal)
{
    dvr::testing::TempFolder folder;
    std::string const lockFile = folder.path().string() + "/" + singleInstanceName().getUTF8();
    pid_t const child = ::fork();
    if (child == 0) {
        // Only plain work in the child: take the lock, install the handlers, crash.
        setSIChecker(new wxSingleInstanceChecker(singleInstanceName().getWX(), wxString(folder.path().string())));
        if (getSIChecker()->IsAnotherRunning() || !std::filesystem::exists(lockFile))
            ::_exit(3);
        dvr::installSignalHandlers(dvr::UString::fromUTF8(folder.path().string()));
        std::raise(SIGSEGV);
        ::_exit(4);
    }
    CHECK(child > 0);
    int status = 0;
    CHECK_EQUAL(child, ::waitpid(child, &status, 0));
    CHECK(WIFSIGNALED(status));
    if (WIFSIGNALED(status))
        CHECK_EQUAL(SIGSEGV, WTERMSIG(status));
    else
        CHECK_EQUAL(0, WEXITSTATUS(status));
    CHECK(!std::filesystem::exists(lockFile));
}

TEST(SystemErrorTexts)
{
    wchar_t small[4];
    CHECK(dvrSysErrorMsg(small, sizeof small, ENOENT) == small);
    CHECK(std::wstring(L"No ") == small);

    // Code 0 stands for the calling thread's last error.
    wchar_t large[256];
    errno = EACCES;
    dvrSysErrorMsg(large, sizeof large, 0);
    CHECK(std::wstring(L"Permission denied") == large);

    CHECK_EQUAL("No such file or directory", dvr::wxSysErrorMsgStr(ENOENT).utf8_string());
}

} // SUITE(Signals)
