// Sending mail: dvr::sendEmail queues a copy of a finished mail as an EmailTask on the core's task
// scheduler, which sends it by SMTP through libcurl within the per-minute and per-hour limits of the
// global mail settings and writes the outcome into "email_status".
#pragma once

#include "mail/email_message.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace dvr {

// Copies the mail into a new EmailTask and queues it on the core's task scheduler; returns at once.
// At most maxLiveEmailTasks tasks are live: queuing one more aborts the oldest. Without a scheduler,
// or when it refuses the task, nothing is sent and "email_status" says so.
void sendEmail(EmailMessage const& message);

// Whether the libcurl in use supports SSL (the global settings offer STARTTLS only then).
bool emailSupportsSSL();

inline constexpr std::size_t maxLiveEmailTasks = 6;
// Bounds of one SMTP transfer (s): a server that does not answer, or stalls, frees the worker.
inline constexpr long emailConnectTimeoutSeconds = 30;
inline constexpr long emailTransferTimeoutSeconds = 120;

} // namespace dvr

// The sending of one mail on a worker of the core's scheduler, which owns it. Distinct from the
// core's dvr::EmailTask, which builds a rule's mail and hands it to dvr::sendEmail.
//
// Threads: made on the caller's thread, run on one worker; abort and checkForAbort from any thread
// (a later sendEmail, the scheduler's stop). The class-wide list of live tasks has its own lock.
class EmailTask : public dvr::Task, public dvr::Abortable, public dvrAbortChecker {
public:
    explicit EmailTask(dvr::EmailMessage message);
    // Leaves the list of live tasks.
    ~EmailTask() override;

    // Checks the limits, sends, writes "email_status"; does nothing once aborted.
    void execute() override;
    // Stops the task: before its run it sends nothing, during the transfer libcurl ends it.
    void abort() override { m_abort.store(true); }
    bool checkForAbort() override { return m_abort.load(); }

    // Enters the task into the live tasks, aborting and forgetting the oldest when there are
    // dvr::maxLiveEmailTasks already.
    void enlist();

    // The live tasks, oldest first; guarded by s_activeInstancesCS.
    static std::deque<EmailTask*> s_activeInstances;
    static std::mutex s_activeInstancesCS;

private:
    void send();

    dvr::EmailMessage const m_message;
    std::atomic<bool> m_abort{false};
};

// "smtp://host:port", or "smtps://host:port" for port 465, where the server speaks TLS from the
// first byte; the port in plain decimal.
std::string generateSMTPURL(dvr::UString const& host, int port);

// The libcurl read callback over userData, a std::string holding the rest of the mail: moves up to
// size * count bytes from its front into buffer and answers their count (0 once empty, or with no
// string, which ends the upload).
std::size_t curlReadFunc(char* buffer, std::size_t size, std::size_t count, void* userData);

// Whether a mail must not be sent now for the window of windowSeconds (s) holding maxCount mails:
// true (logged as a warning) when the window is full; false when the mail may go, and it then counts
// in the window. Each window length has its own list of sending times; any thread.
bool checkAndUpdateLimiter(int windowSeconds, int maxCount);
// The window test over one list of sending times (s since 1970): drops the times at or before
// now - windowSeconds, then answers true when maxCount (>= 0) or more remain, otherwise records now
// and answers false.
bool doCheckAndUpdateLimiter(std::multiset<std::int64_t>& times, std::int64_t now, int windowSeconds, int maxCount);
// Forgets every sending time (tests).
void resetEmailLimiters();
