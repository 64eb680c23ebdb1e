// The handling of the operating-system signals and the thread-safe texts of system error codes.
#include "app/signals.h"

#include "app/instance_lock.h"
#include "core/core.h"
#include "core/signal_command.h"

#include <wx/log.h>
#include <wx/string.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

// The path of the single-instance lock file, written at installation, read by the handler.
char s_lockFilePath[4096] = {};

// One bit per signal number below 64 that the handler only noted; the atomic is lock-free, so the
// handler may use it.
std::atomic<std::uint64_t> s_pendingSignals{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Stores "quit" in the first command slot. The first byte goes last, so that the main loop, which
// takes a slot whose first byte is not zero, never sees half a command.
void leaveQuitCommand()
{
    static char const quit[] = "quit";
    volatile char* const slot = g_signalCommand[0];
    for (std::size_t i = 1; i < sizeof quit; ++i)
        slot[i] = quit[i];
    slot[0] = quit[0];
}

// Removes the lock file with plain system calls (destroying the lock object could take locks or
// allocate), clears the process's lock pointer and ends the process by the same signal.
[[noreturn]] void dieBySegmentationFault()
{
    if (getSIChecker() != nullptr) {
        if (s_lockFilePath[0] != 0)
            ::unlink(s_lockFilePath);
        setSIChecker(nullptr);
    }
    // The signal is blocked while its handler runs: unblock it, or raising it again would wait for the
    // handler to return.
    std::signal(SIGSEGV, SIG_DFL);
    sigset_t segv;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    ::pthread_sigmask(SIG_UNBLOCK, &segv, nullptr);
    std::raise(SIGSEGV);
    ::_exit(128 + SIGSEGV);
}

} // namespace

void signalHandler(int signalNumber)
{
    int const savedErrno = errno;
    switch (signalNumber) {
    case SIGINT:
    case SIGTERM:
        if (dvrCore* const core = g_core)
            core->setKindOfExit(dvrCore::Interrupted);
        leaveQuitCommand();
        break;
    case SIGSEGV:
        dieBySegmentationFault();
    default:
        if (signalNumber > 0 && signalNumber < 64)
            s_pendingSignals.fetch_or(std::uint64_t{1} << signalNumber);
        break;
    }
    errno = savedErrno;
}

wchar_t* dvrSysErrorMsg(wchar_t* buffer, unsigned bufferSizeInBytes, unsigned long errorCode)
{
    std::size_t const capacity = bufferSizeInBytes / sizeof(wchar_t);
    if (buffer == nullptr || capacity == 0)
        return buffer;
    int const code = errorCode == 0 ? errno : static_cast<int>(errorCode);
    char text[1024];
    char const* const message = ::strerror_r(code, text, sizeof text);
    buffer[0] = 0;
    // The locale's multibyte conversion; a text it cannot convert leaves the buffer empty.
    if (std::mbstowcs(buffer, message, capacity - 1) == static_cast<std::size_t>(-1))
        buffer[0] = 0;
    buffer[capacity - 1] = 0;
    return buffer;
}

namespace dvr {

wxString wxSysErrorMsgStr(unsigned long errorCode)
{
    wchar_t buffer[1024];
    return wxString(dvrSysErrorMsg(buffer, sizeof buffer, errorCode));
}

void installSignalHandlers(UString const& lockFolder)
{
    std::string const path = lockFolder.getUTF8() + "/" + singleInstanceName().getUTF8();
    if (path.size() < sizeof s_lockFilePath)
        std::memcpy(s_lockFilePath, path.c_str(), path.size() + 1);

    struct sigaction action {};
    action.sa_handler = &signalHandler;
    sigemptyset(&action.sa_mask);
    for (int const signalNumber : {SIGTERM, SIGINT, SIGSEGV, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_IGN);
}

void logPendingSignals()
{
    std::uint64_t const pending = s_pendingSignals.exchange(0);
    for (int signalNumber = 1; signalNumber < 64; ++signalNumber) {
        if ((pending & (std::uint64_t{1} << signalNumber)) != 0)
            wxLogDebug("Unhandled system signal %d.", signalNumber);
    }
}

} // namespace dvr
