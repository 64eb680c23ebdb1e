// dvr::URLTask: background work that performs one outgoing HTTP request.
#pragma once

#include "network/http_request.h"
#include "network/http_response.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace dvr {

// One HTTP request, in one of two ways chosen by the constructor:
//
// - From a URL (http or https only): a GET, or a POST of the body text when it is not empty, through
//   libcurl, with every authentication scheme libcurl offers (except the old browser-style digest)
//   when a user name is given, and the added header lines after an empty "Expect:" line. Redirects
//   are not followed. The answer's body is read and dropped; only the status code is kept. The
//   transfer ends when libcurl ends it, on abort, or when the time-out has run out (30 s unless set).
// - From a ready HTTP request: the request's text (an HTTP/1.0 request) sent over a plain TCP
//   connection to its host and port, the answer's status, "Location", "Set-Cookie", "Content-Type"
//   and "Content-Length" headers read, and the body read until the server closes the connection.
//   The result is kept as the task's response (status 0 when there was no answer of the right
//   form). Each line read, and each silence in the body, is bounded to 10 s; the body to 16 MiB.
//
// Nothing is logged: URLs and headers may carry credentials.
//
// Pushed to the task scheduler, which shares it through handles; runs once on a worker thread under
// the login state of the thread that built it. abort and checkForAbort may be called from any thread;
// the response code and the response may be read once the finish notification has come.
class URLTask : public Task, public dvrAbortChecker, public Abortable {
public:
    // The libcurl way.
    URLTask(UString url, UString user, UString password, UString body);
    // The own-client way: the request is copied in.
    explicit URLTask(http::HttpRequest const& request);

    // Appends a whole request header line such as "Cache-Control: no-cache" (libcurl way; before the
    // run). A line with nothing after the colon removes libcurl's own header of that name.
    void addHeaderLine(UString const& line);

    // Bound of the libcurl way's whole transfer (before the run).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    void execute() override;

    // From now on checkForAbort answers true; a running transfer ends at its next check.
    void abort() override;
    bool checkForAbort() override;

    // One exchange of the own client: the answer to request, or the default answer (status 0) when
    // the connection failed or the status line did not come or did not have the form
    // "version code reason". Uses this task as the abort checker of every read.
    http::HttpResponse get(http::HttpRequest const& request);

    // The HTTP status of the last run of the libcurl way; 0 before a run and when no answer came.
    long getResponseCode() const { return m_responseCode.load(); }
    // The result of the own-client way; status 0 before the run.
    http::HttpResponse const& getResponse() const { return m_response; }
    UString const& getURL() const { return m_url; }

private:
    void executeWithCurl();

    std::atomic<bool> m_abortRequested{false};
    UString const m_url;
    UString const m_body;
    UString const m_user;
    UString const m_password;
    std::vector<UString> m_headerLines;
    std::optional<http::HttpRequest> const m_request;
    http::HttpResponse m_response;
    std::chrono::milliseconds m_timeout{30000};
    std::atomic<long> m_responseCode{0};
};

} // namespace dvr
