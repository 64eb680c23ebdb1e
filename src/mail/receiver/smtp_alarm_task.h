// dvr::SMTPAlarmTask: one connection of the SMTP alarm receiver, served on a worker of the receiver's
// own scheduler; every mail it takes becomes a system error "SMTP-" and the mail's subject.
#pragma once

#include "network/network.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <memory>
#include <string>

class dvrEntityManager;

namespace dvr {

// Owned by the scheduler that runs it; holds its connection (closed with the last handle) and its
// place among the receiver's sessions (ticket, released with the task). execute runs on one worker;
// abort comes from another thread (the scheduler's stop) and ends the session within a few ms.
//
// Bounds against a hostile peer: until it has introduced itself with EHLO or HELO the peer has
// sc_greetingDeadlineMs in all; afterwards each line must arrive within sc_lineTimeoutMs; a mail
// longer than SMTPAlarmSession::sc_maxMailBytes is refused.
class SMTPAlarmTask : public Task, public Abortable, public dvrAbortChecker {
public:
    static constexpr int sc_greetingDeadlineMs = 10000;
    static constexpr int sc_lineTimeoutMs = 60000;
    static constexpr unsigned sc_lineBufferBytes = 65536;

    SMTPAlarmTask(dvrSharedObject<dvrNetwork> connection, int priority, std::shared_ptr<void> ticket = {});

    void execute() override;
    void abort() override { m_abort.store(true); }
    // True once aborted or when the connection is gone.
    bool checkForAbort() override;

    // Sends "421 <agent> Service not available, closing transmission channel".
    void abortConnection();

private:
    void sendReply(int code, std::string const& text);

    dvrSharedObject<dvrNetwork> m_connection;
    std::shared_ptr<void> const m_ticket;
    std::atomic<bool> m_abort{false};
};

// Raises the mail as the system error "SMTP-" + subject, details "subject: body" (the body alone
// without a subject), then keeps at most maxSmtpErrors such errors of this recorder, removing the
// oldest on behalf of the system. manager: null for the process-wide one.
void processMessage(std::string const& message, dvrEntityManager* manager = nullptr);

inline constexpr std::size_t maxSmtpErrors = 30;

} // namespace dvr
