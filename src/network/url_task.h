// dvr::URLTask: background work that performs one outgoing HTTP request.
#pragma once

#include "runtime/task.h"
#include "text/ustring.h"

#include <atomic>

namespace dvr {

// One HTTP request to the URL: a GET, or a POST of the body text when it is not empty, with basic
// authentication when a user name is given. The answer's body is read and dropped; redirects are
// followed (at most 5) and the whole request is bounded to 30 s. Failures are logged at debug
// level: whoever fires the request does not wait for or look at its result.
//
// Pushed to the task scheduler, which owns and deletes it. Runs on a worker thread; the response
// code may be read from any thread after the run.
class URLTask : public Task {
public:
    URLTask(UString url, UString user, UString password, UString body);

    void execute() override;

    // The HTTP status of the last run; 0 before a run and when no answer came.
    long getResponseCode() const { return m_responseCode.load(); }
    UString const& getURL() const { return m_url; }

private:
    UString const m_url;
    UString const m_user;
    UString const m_password;
    UString const m_body;
    std::atomic<long> m_responseCode{0};
};

} // namespace dvr
