// The relay to the local administration tool: its login at the server's capture start and the relay
// of requests and answers, which keeps the browser under the recorder's own address.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class dvrNetwork;

namespace http {
class HttpRequest;
}

namespace dvr {

// The cookies of the last successful login to the tool; empty until one succeeded. Shared by the
// server and its login task, so a task that ends after the server went writes nowhere harmful. Any
// thread.
class AdministrationSession {
public:
    std::map<UString, UString> cookies() const;
    void replace(std::map<UString, UString> cookies);

private:
    mutable std::mutex m_lock;
    std::map<UString, UString> m_cookies; // guarded by m_lock
};

// The login: a POST of "/session_login.cgi" to 127.0.0.1:port with the cookies "testing=1" and
// "path=/" and the form fields user and pass (percent-encoded). An answer 302 or 200 that sets the
// cookie "sid" makes every cookie it sets the session's cookies; any other outcome changes nothing.
// Every read waits at most sc_readTimeoutMs. Runs once on a task worker; abort stops it soon.
class AdministrationLoginTask : public Task, public Abortable, public dvrAbortChecker {
public:
    static constexpr int sc_readTimeoutMs = 10000;

    AdministrationLoginTask(std::shared_ptr<AdministrationSession> session, int port, UString user,
                            UString password);
    void execute() override;
    void abort() override { m_aborted.store(true); }
    bool checkForAbort() override { return m_aborted.load(); }

private:
    std::shared_ptr<AdministrationSession> const m_session;
    int const m_port;
    UString const m_user;
    UString const m_password; // plain, for the form only; never logged
    std::atomic<bool> m_aborted{false};
};

// What the relay forwards: the path percent-encoded anew segment by segment and the query values
// anew, so that a decoded byte can never change the forwarded request; none when the path, a
// parameter or a cookie holds CR, LF or NUL.
std::optional<std::string> forwardedTarget(UString const& path, std::map<UString, UString> const& parameters);

// Relays the request to host:port under path (with fixedQuery, a trusted text, in place of the
// request's parameters when it is not empty) and writes the answer to client: the request's method
// (HEAD stays HEAD, with no body read back), body, content type and cookies go; no other header.
// The answer's head goes back without its Content-Length line, followed by one measured from the
// body read until the tool closes (at most sc_maxRelayedBody bytes); a "Location: " line turns the
// answer into a redirect to prefix + the location's path, and path is set to it. A tool that cannot
// be reached gets the browser a 503; a target that cannot be forwarded a 400. Every read waits at
// most sc_readTimeoutMs. True when an answer was written to client.
bool mirrorPage(UString const& host, int port, UString& path, http::HttpRequest const& request, dvrNetwork& client,
                UString const& prefix, std::string const& fixedQuery = std::string());

constexpr std::size_t sc_maxRelayedBody = 16 * 1024 * 1024;
constexpr int sc_relayReadTimeoutMs = 10000;

} // namespace dvr
