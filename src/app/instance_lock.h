// The single-instance lock: one recorder per user and brand, held in "/dev/shm" while the
// recorder runs, and the application's error report that tells of a refused start.
#pragma once

#include "text/ustring.h"

class wxSingleInstanceChecker;
class wxString;

// The name of the lock: the brand value "singleinstancename", "-" and the login name of the user
// running the process.
dvr::UString singleInstanceName();

// Takes the lock named singleInstanceName() in folder ("/dev/shm" for the recorder; tests pass a
// folder of their own) and keeps its checker as the process-wide one (setSIChecker), replacing and
// deleting one made before. Answers true when this process holds the lock now; it holds it until
// the checker is deleted. A lock file that cannot be made at all (a missing folder, say) counts as
// no other instance: the framework logs the error and the answer is true, without protection. A lock
// file left by a process that has ended does not count either.
//
// When another process holds the lock: reports "Program already running" / "Program failed to start.
// ..." (translated) through reportErrorMessage, which still goes to the log file; then sends the log
// back to standard error and closes the log file, deletes the checker, clears the process-wide
// pointer and answers false. Main thread, at start-up.
bool checkSingleInstance(dvr::UString const& folder = "/dev/shm");

// The process-wide checker, or null. Plain read and write of one pointer; setSIChecker answers the
// pointer it stored. The owner deletes the checker (which releases the lock) at shut-down, and the
// crash signal handler does so before the process dies.
wxSingleInstanceChecker* getSIChecker();
wxSingleInstanceChecker* setSIChecker(wxSingleInstanceChecker* checker);

// The application's error report: one error-level log line made of caption, ": " and message, both
// texts as they are (a "%" in them is not a format directive). Nothing is shown to a user.
void reportErrorMessage(wxString const& message, wxString const& caption);
