// The "getdaylist" request: the days of a month on which the connection's view has recordings.
#pragma once

#include "server/server_request.h"

#include <string>

// "getdaylist <month> <year>" (month 1 = January; each word read as its leading decimal number, 0
// without one). Answers the count of local calendar days of that month holding recorded seconds of
// the view's cameras (with the view's motion-area filter), then " " and each day ascending, then
// CR LF and a NUL byte: "3 1 15 31\r\n" and NUL, or "0\r\n" and NUL. Without the right "c_rec" no
// day is found; a month whose start or end mktime cannot represent answers an empty reply. Coverage
// is read at hour resolution from the recording index, opened with the rights authorizer under the
// connection's login. Every run computes the answer again.
//
// Threads: made on the connection's receiver thread, run on scheduler workers; no state between runs.
class dvrServerRequest_getdaylist : public dvrServerRequest {
public:
    dvrServerRequest_getdaylist(dvrServerThread* connection, std::string const& text);

    void process() override;

private:
    int m_month = 0;
    int m_year = 0;
};
