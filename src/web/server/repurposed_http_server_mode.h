// dvrRepurposedHTTPServerMode: a use of a private web server instance that takes over every request.
#pragma once

#include "runtime/shared_object.h"

class dvrDevice_httpServer;
class dvrHTTPConnectionTask;

namespace http {
class HttpRequest;
}

// A camera driver's receiver of camera pushes, for example, that makes a server of its own and sets
// itself as the server's mode (dvrDevice_httpServer::repurposeAs). Shared by the driver and the
// server; handleRepurposedRequest runs on the worker threads of the server's connection tasks, many at
// once, and answers through the task's transport.
class dvrRepurposedHTTPServerMode {
public:
    explicit dvrRepurposedHTTPServerMode(dvrSharedObject<dvrDevice_httpServer> const& server);
    virtual ~dvrRepurposedHTTPServerMode();
    dvrRepurposedHTTPServerMode(dvrRepurposedHTTPServerMode const&) = delete;
    dvrRepurposedHTTPServerMode& operator=(dvrRepurposedHTTPServerMode const&) = delete;

    // Answers the request through the task (its dvr::WebNetwork); true when the answer was written. A
    // mode that takes pushes only from its camera checks the task's peer address first.
    virtual bool handleRepurposedRequest(http::HttpRequest const* request, dvrHTTPConnectionTask* task) = 0;

protected:
    dvrSharedObject<dvrDevice_httpServer> const& server() const { return m_server; }

private:
    dvrSharedObject<dvrDevice_httpServer> m_server;
};
