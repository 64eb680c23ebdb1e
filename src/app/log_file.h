// The recorder's text log file "~/$/!.log": opened at start-up as the target of all logging,
// closed and reopened around each rotation, and given back to standard error at shut-down.
#pragma once

#include <cstdio>

// The open log file, or null while logging goes elsewhere. Written only through the log target that
// setupLogging installs.
extern std::FILE* g_logfile;

// Opens the log file (path LogFile) for appending and makes it the active log target of every level,
// debugging lines included, with time stamps "%Y-%m-%d %H:%M:%S" (local time) and repeated messages
// summarised with their count; the previous target is deleted. A new log file is created readable
// and writable by its owner only, as its lines may name users, addresses and failed logins; an
// existing one keeps its mode.
//
// Lines held by holdLogForLogFile are written to the file first. A log file still open is first
// handed back to standard error and closed as directLogToStderr does, so that no target is left
// writing to a closed file. When the file cannot be opened, logs "Log file could not be opened!"
// (translated) at error level on the target then active (standard error) and answers false;
// otherwise true. Main thread.
bool setupLogging();

// Until setupLogging opens the log file, what is logged is held for it: warnings and errors are also
// written to standard error at once, the rest (the folders made at start-up, debugging lines) only
// reaches the log file, where setupLogging writes every held line first, with its own time. At most
// 1000 lines are held; later ones reach only standard error, when they are warnings or errors. Main
// thread, before setupLogging.
void holdLogForLogFile();

// Makes standard error the active log target (same time-stamp format), after writing out what the
// old target still holds, deletes the old target and closes the log file when one is open; a failed
// close prints "Closing log file failed: <system error>" on standard error and the handle is dropped
// all the same. Always answers true. Main thread, or the failing thread just before an abort.
bool directLogToStderr();
