// The alarm receiver's session on its connection, and the system errors that received mails raise.
#include "mail/receiver/smtp_alarm_task.h"

#include "mail/receiver/smtp_alarm_session.h"
#include "network/network.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "runtime/login_state.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace dvr {

namespace {

// The line as the log shows it: a login's credentials never reach the log.
std::string loggedLine(std::string const& line)
{
    // Known commands are shown unchanged. The length test makes the four-character substr
    // meaningful, and "AUTH PLAIN abc" is shown as "AUTH ********".
    if (line.size() >= 4 && parseCmd(line) == 9) {
        std::string word = line.substr(0, 4);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (word == "auth")
            return line.substr(0, 4) + " ********";
    }
    return line;
}

void pruneSmtpErrors(dvrEntityManager& manager)
{
    // A cheap way out: if there are no more than 30 errors of any kind, there cannot be more than
    // 30 from mails.
    auto const snapshot = manager.errors.getElements();
    if (snapshot->size() <= maxSmtpErrors)
        return;
    UString const host = dvrEntityId::getLocalHostId();
    std::vector<std::pair<long, dvrEntityId>> ours;
    // Counts only errors raised on this host whose name starts with "SMTP-"; errors of other hosts
    // or other origin are never removed here.
    for (auto const& [id, error] : *snapshot)
        if (error && id.getHost() == host && id.getName().startsWith(US("SMTP-")))
            ours.emplace_back(error->time.getValue(), id);
    if (ours.size() <= maxSmtpErrors)
        return;
    // Oldest first; errors of one second keep the order of their ids (the map's).
    std::stable_sort(ours.begin(), ours.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    // The session has no login; removing the receiver's own errors is the system's work.
    LoginState::SystemScope const system;
    // The early return above keeps the unsigned subtraction from wrapping. With 32 errors the
    // first 2, the oldest, are removed.
    for (std::size_t i = 0; i < ours.size() - maxSmtpErrors; ++i)
        manager.errors.remove(ours[i].second, false);
}

} // namespace

void processMessage(std::string const& message, dvrEntityManager* manager)
{
    UString subject;
    UString body;
    getSubjectAndBody(message, subject, body);
    UString const details = subject.empty() ? body : subject + US(": ") + body;
    // The subject alone makes the id, so mails with the same subject share one; a mail without a
    // subject gets plain "SMTP-".
    UString const id = US("SMTP-") + subject;
    systemError(id, UString(), details, nullptr, manager);
    // A manager passed in is used without locking; its lifetime is the caller's concern.
    if (manager != nullptr) {
        pruneSmtpErrors(*manager);
        return;
    }
    // The process-wide manager may be exchanged or absent, so it is fetched and used under its
    // mutex, and without one there is nothing to prune.
    dvrMutexLocker lock;
    lock.lock(g_entityManagerMutex, false, true);
    if (dvrEntityManager* const global = getEntityManager())
        pruneSmtpErrors(*global);
}

SMTPAlarmTask::SMTPAlarmTask(dvrSharedObject<dvrNetwork> connection, int priority, std::shared_ptr<void> ticket)
    : Task(priority), m_connection(std::move(connection)), m_ticket(std::move(ticket))
{
}

bool SMTPAlarmTask::checkForAbort()
{
    // The order matters: the handle must be known to be set before the socket is asked. The task
    // also hands itself to receiveLine as the abort checker, so this is consulted outside the loop
    // too.
    return m_abort.load() || !m_connection || !m_connection->isSocketGood();
}

void SMTPAlarmTask::sendReply(int code, std::string const& text)
{
    if (!m_connection || !m_connection->isSocketGood())
        return;
    std::string const line = std::to_string(code) + " " + text;
    m_connection->sendText(line + "\r\n", nullptr);
    wxLogDebug("[SMTP_SERVER] %s", wxString::FromUTF8(line));
}

void SMTPAlarmTask::abortConnection()
{
    sendReply(421, getAgentName().getUTF8() + " Service not available, closing transmission channel");
}

void SMTPAlarmTask::execute()
{
    try {
        // The task may have been aborted, or its peer may have left, while it waited for a worker.
        if (checkForAbort())
            return;
        SMTPAlarmSession session;
        std::vector<char> buffer(sc_lineBufferBytes);
        // Fixed once before the 220 is sent, so lines other than EHLO or HELO do not gain the peer
        // more time.
        std::int64_t const greetingDeadline = dvrSteadyClock::nowMs() + sc_greetingDeadlineMs;
        sendReply(220, getAgentName().getUTF8());
        while (!checkForAbort()) {
            int timeout = sc_lineTimeoutMs;
            // Before the greeting each wait gets only what is left: after 4 s of the 10 s that is
            // 6000 ms. The lower bound of 1 keeps the timeout positive once the deadline has
            // passed.
            if (!session.greeted())
                timeout = static_cast<int>(std::max<std::int64_t>(1, greetingDeadline - dvrSteadyClock::nowMs()));
            int const read = m_connection->receiveLine(buffer.data(), sc_lineBufferBytes, this, timeout);
            if (read < 0 || checkForAbort()) {
                // A failed read also comes from an abort or a closed connection. Only a peer that
                // is still connected but silent is logged and sent the 421.
                if (read < 0 && !checkForAbort()) {
                    wxLogMessage("[SMTP_SERVER] %s: no command within %d s; connection closed.",
                                 m_connection->getRemoteAddress().getHost().getWX(), timeout / 1000);
                    abortConnection();
                }
                break;
            }
            // From 65535 bytes on, the buffer is full but for its closing zero, and the line may
            // be incomplete.
            bool const tooLong = read >= static_cast<int>(sc_lineBufferBytes) - 1;
            // Read as a C string, so the text ends at the first zero byte.
            std::string const line = tooLong ? std::string() : std::string(buffer.data());
            if (!tooLong)
                wxLogDebug("[SMTP_CLIENT] %s", wxString::FromUTF8(loggedLine(line)));
            SMTPAlarmSession::Outcome const outcome = session.onLine(line, tooLong);
            // The replies go out before the mail is processed: a camera can have its 250 before
            // the error exists.
            for (SMTPAlarmSession::Reply const& reply : outcome.replies)
                sendReply(reply.code, reply.text);
            if (outcome.mail)
                processMessage(*outcome.mail);
            // There is no break here; the loop ends because checkForAbort no longer finds a good
            // socket.
            if (outcome.quit)
                m_connection->disconnect();
        }
    } catch (std::exception const& error) {
        // Keeps an exception in one session from reaching the worker that runs it.
        wxLogError("SMTP alarm receiver: %s", error.what());
    }
    // Reached after the loop and after an exception alike.
    if (m_connection)
        m_connection->disconnect();
}

} // namespace dvr
