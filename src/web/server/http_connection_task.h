// dvrHTTPConnectionTask: the task that serves one accepted web server connection, and the helpers its
// router uses.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "web/server/web_authentication.h"
#include "web/server/web_page_factory.h"
#include "web/web_network.h"

#include <atomic>
#include <optional>
#include <string>

class dvrCamera;
class dvrDevice_httpServer;
class dvrImage;
class dvrNetwork;
class dvrUser;

// Made by an accepter for each connection and owned by the task scheduler from the push on. Runs on
// one worker: reads requests one after another (each head at most sc_maxHeadBytes) and answers each
// plain one through the router, until the connection ends, a read fails or times out, or abort is
// called (from the accepter's thread). A WebSocket upgrade ends the serving: after the login gate the
// connection goes to the page session of its path.
class dvrHTTPConnectionTask : public dvr::Task, public dvr::WebNetwork, public dvr::Abortable, public dvrAbortChecker {
public:
    static constexpr unsigned sc_maxHeadBytes = 8000;

    // acceptedMs: when the connection was accepted (dvrSteadyClock ms; none: now).
    dvrHTTPConnectionTask(dvrDevice_httpServer* server, dvrSharedObject<dvrNetwork> connection,
                          std::optional<std::int64_t> acceptedMs = std::nullopt);
    ~dvrHTTPConnectionTask() override;

    void execute() override;
    void abort() override { m_aborted.store(true); }
    bool checkForAbort() override;

    // Answers the request last read (see request_router.h); true when the answer was written.
    bool handleRequest();
    // What the request last read proves now. Password attempts count in the server's throttle under
    // the peer's address; each failed one is logged (user and address) and written to the user
    // action log. Call it once per request.
    dvr::WebProof authenticate();

    // The n-th (from 0) enabled camera that the thread's login may see; empty for a negative n or one
    // past the end.
    dvrSharedObject<dvrCamera> getNthCamera(int n) const;
    // The current picture of the camera named id: false, image untouched, without the right "c_live",
    // without such a camera, when the login may not see it, or when it has no picture yet.
    bool getCameraImage(dvr::UString const& id, dvrImage& image) const;
    bool getNthCameraImage(int n, dvrImage& image) const;

    dvrDevice_httpServer* server() const { return m_server; }

private:
    void upgradeToWebSocket();
    // Has the installed factory make the page of that kind over the taken connection, starts it and
    // hands it to the server.
    // counted: the login a view page counts against (see dvrDevice_httpServer::viewPagesOf).
    void startPage(dvr::WebPageFactory::Kind kind, dvr::LoginState const& login,
                   std::string const& counted = std::string());

    dvrDevice_httpServer* const m_server;
    std::atomic<bool> m_aborted{false};
};

// The whole file name of the web folder ("#/html/%s"); empty when it is missing, unreadable or the
// name holds a ".." part.
std::string createPage(dvr::UString const& name);
// The text after the last "/" of path up to the first "?" after it; empty without any "/".
dvr::UString baseName(dvr::UString const& path);
