// Tests of the single-instance lock: its name, a second process refused while the lock is held and
// admitted once it is released, a lock file left by an ended process, a refusal reported into the
// log file, and a lock folder that does not exist.
#include "app/instance_lock.h"

#include "app/log_file.h"
#include "home_installation.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

using dvr::testing::HomeInstallation;

namespace {

dvr::UString text(std::filesystem::path const& path)
{
    return dvr::UString::fromUTF8(path.string());
}

// Runs checkSingleInstance for folder in a child process and answers its result.
bool checkInChild(std::filesystem::path const& folder)
{
    // The fork copies the parent's memory, its lock checker pointer included, but the child is a
    // process of its own, so its attempt counts as a second instance.
    pid_t const child = ::fork();
    // The child leaves through _exit, which runs no atexit handlers or static destructors and
    // flushes no copied stdio buffers, so the test run's own state is not torn down or printed
    // twice.
    if (child == 0) {
        setSIChecker(nullptr); // the parent's checker, not this process's to delete
        (void)!std::freopen("/dev/null", "w", stderr);
        ::_exit(checkSingleInstance(text(folder)) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status means something only after a normal exit, hence WIFEXITED first; a child
    // killed by a signal answers false, like a refused one.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child process that takes the lock in folder and holds it until released.
class LockHolder {
public:
    explicit LockHolder(std::filesystem::path const& folder)
    {
        // Each pipe carries one signal: ready brings the child's 'y' or 'n' to the parent, release
        // tells the child to end.
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_child = ::fork();
        // After the fork both processes have all four pipe ends open, and each closes the two it
        // does not use. The child must close its copy of release[1]: while it held a write end
        // itself, its read would never see end of file and the destructor would wait forever.
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            (void)!std::freopen("/dev/null", "w", stderr);
            // The answer is sent whether or not the lock was taken. The child then blocks in read,
            // which keeps the process, and with it the lock, alive.
            char byte = checkSingleInstance(text(folder)) ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char byte = 0;
        // This blocks until the child has tried the lock, so holds() is settled when the
        // constructor returns. If the child dies without answering, read returns 0, because the
        // parent has closed its own write end, and m_holds stays false.
        m_holds = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
        m_release = release[1];
    }
    // Closing the write end is the release signal: no byte is sent, the child's read returns 0 at
    // end of file and the child exits. The close has to come before waitpid, or both processes
    // would wait for each other.
    ~LockHolder()
    {
        ::close(m_release);
        int status = 0;
        if (m_child > 0)
            ::waitpid(m_child, &status, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    LockHolder(LockHolder const&) = delete;
    LockHolder& operator=(LockHolder const&) = delete;

    bool holds() const { return m_holds; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holds = false;
};

// Deleting the checker gives up the lock. The pointer is cleared afterwards so that getSIChecker
// does not hand out a deleted object; with no checker set, the delete does nothing.
void releaseLock()
{
    delete getSIChecker();
    setSIChecker(nullptr);
}

} // namespace

SUITE(InstanceLock)
{
    // For the login name "anna" the expected name is "vorelt-lock-test-anna"; the login name keeps
    // the locks of different users apart.
    TEST(NameIsBrandAndLoginName)
    {
        HomeInstallation test;
        CHECK_EQUAL("vorelt-lock-test-" + wxGetUserId().utf8_string(), singleInstanceName().getUTF8());
    }

    TEST(SecondProcessRefusedUntilReleased)
    {
        HomeInstallation test;
        dvr::testing::TempFolder locks;
        CHECK(checkSingleInstance(text(locks.path())));
        CHECK(getSIChecker() != nullptr);
        CHECK(std::filesystem::exists(locks.file(singleInstanceName().getUTF8())));

        CHECK(!checkInChild(locks.path()));
        // Between the two child attempts nothing changes but this release, so the different
        // answers are due to the lock alone.
        releaseLock();
        CHECK(checkInChild(locks.path()));
    }

    TEST(LockFileOfAnEndedProcessDoesNotCount)
    {
        HomeInstallation test;
        dvr::testing::TempFolder locks;
        pid_t const child = ::fork();
        if (child == 0) {
            (void)!std::freopen("/dev/null", "w", stderr);
            ::_exit(checkSingleInstance(text(locks.path())) ? 0 : 1); // ends without releasing
        }
        // The wait makes sure the child has really ended before the parent tries the lock.
        int status = 0;
        ::waitpid(child, &status, 0);
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The file is still on disk, so the next check succeeds despite a leftover file, not
        // because there is none.
        CHECK(std::filesystem::exists(locks.file(singleInstanceName().getUTF8())));

        CHECK(checkSingleInstance(text(locks.path())));
        releaseLock();
    }

    TEST(RefusalReportedIntoTheLogFileWhichIsThenClosed)
    {
        HomeInstallation test;
        dvr::testing::TempFolder locks;
        // Declared after locks and so destroyed before it: the child has ended by the time the
        // folder object goes.
        LockHolder holder(locks.path());
        REQUIRE CHECK(holder.holds());

        // setupLogging needs this folder to exist; without it the log file cannot be opened.
        std::filesystem::create_directories(test.home() + "/Vorelt");
        wxLog* previous = wxLog::SetActiveTarget(new wxLogStderr);
        REQUIRE CHECK(setupLogging());
        CHECK(!checkSingleInstance(text(locks.path())));
        CHECK(getSIChecker() == nullptr);
        CHECK(g_logfile == nullptr);
        // SetActiveTarget returns whichever target the calls above left active, and that one is
        // deleted while the previous target takes over again.
        delete wxLog::SetActiveTarget(previous);
        // Repetition counting is a global wxLog setting, not part of a target, so putting the old
        // target back does not reset it.
        wxLog::SetRepetitionCounting(false);

        std::string const log = dvr::testing::TempFolder::read(getPath(dvrPath::LogFile).getUTF8());
        CHECK(log.find("Error: Program already running: Program failed to start. Please wait a moment and try "
                       "again. If the program still won't start, please restart the computer.\n") !=
              std::string::npos);
    }

    // Message and title both contain format sequences. Were either used as a format string, "%s"
    // or "%d" would fetch an argument that was not passed.
    TEST(ErrorReportKeepsPercentSigns)
    {
        dvr::testing::LogCapture log;
        reportErrorMessage("100% sure %s", "50%d");
        CHECK(log.contains("50%d: 100% sure %s"));
    }

    // The lock cannot be created here, yet the answer is true: start-up goes on without protection
    // and the problem is logged.
    TEST(MissingLockFolderGivesNoProtection)
    {
        HomeInstallation test;
        dvr::testing::TempFolder locks;
        dvr::testing::LogCapture log;
        CHECK(checkSingleInstance(text(locks.file("missing"))));
        CHECK(!log.messages().empty());
        releaseLock();
    }
}
