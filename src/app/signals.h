// The handling of the operating-system signals and the thread-safe texts of system error codes.
#pragma once

#include "text/ustring.h"

class wxString;

// The handler of SIGTERM, SIGINT, SIGSEGV and SIGHUP. Async-signal-safe: it only stores numbers and
// bytes and makes plain system calls.
//
// SIGINT and SIGTERM: when the core exists its exit kind becomes 1 (the process ends with status 1);
// then "quit" goes into the first slot of g_signalCommand, which the next main-loop refresh queues, so
// two signals before that refresh give one "quit". SIGSEGV: the single-instance lock file is removed
// and the process lock pointer cleared, then the signal is raised again with its default action, so
// that the process ends by SIGSEGV. Any other signal (SIGHUP) is only noted; logPendingSignals writes
// "Unhandled system signal %d." at debug level for it.
void signalHandler(int signalNumber);

// Fills buffer (bufferSizeInBytes bytes) with the text of errorCode (0: the calling thread's last
// system error) in wide characters, at most bufferSizeInBytes / 4 - 1 of them, always ending in a
// zero character; returns buffer. A buffer smaller than one wide character is left alone. Any thread.
wchar_t* dvrSysErrorMsg(wchar_t* buffer, unsigned bufferSizeInBytes, unsigned long errorCode);

namespace dvr {

// The text of errorCode (0: the calling thread's last system error), as dvrSysErrorMsg gives it. Any
// thread. In this namespace so that it does not replace the framework's own function of that name.
wxString wxSysErrorMsgStr(unsigned long errorCode);

// Installs the signal handling, in this order: signalHandler for SIGTERM, SIGINT, SIGSEGV and SIGHUP,
// then SIGPIPE and SIGCHLD ignored. lockFolder is the folder of the single-instance lock file (as
// given to checkSingleInstance); the file's path is worked out now, since the handler may not build
// texts. Main thread, at start-up.
void installSignalHandlers(UString const& lockFolder = "/dev/shm");

// Logs "Unhandled system signal %d." at debug level for each signal the handler only noted since the
// last call (one line per signal number). Called by the main loop on the main thread; the handler
// itself may not log.
void logPendingSignals();

} // namespace dvr
