// dvr::WebPageFactory: the service through which the web server has the web user interface make
// the page of an upgraded WebSocket connection.
#pragma once

#include "network/http_request.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "runtime/shared_object.h"

#include <cstdint>
#include <memory>

class dvrDevice_httpServer;
class dvrNetwork;

namespace dvr {

class WebPageSession;

// Implemented by the web user interface and installed by start-up. Without it (programs and tests
// that run the server alone) the stand-in makes a least page that answers the opening handshake,
// reads and ignores what the browser sends, and finishes when the connection closes.
class WebPageFactory {
public:
    static constexpr char serviceName[] = "web page factory";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static WebPageFactory& standIn();

    enum class Kind : std::int32_t {
        // A WebSocket request without a valid login while the server requires one, whatever its path.
        // Its page bounds its socket as one before a login (WebSocket::limitBeforeLogin).
        Login = 0,
        View = 1,          // "/webview"
        Settings = 2,      // "/websettings"
        Notifications = 3, // "/webnotifications"
    };

    // The page of that kind over the connection, not yet started; null when none can be made (the
    // connection is then closed). login: the request's login (the login page gets an empty one);
    // request: the upgrade request, copied by the page; server: the accepting server, which outlives
    // every page it holds. Called on a connection task's worker.
    virtual std::unique_ptr<WebPageSession> createPage(Kind kind, LoginState const& login,
                                                       http::HttpRequest const& request,
                                                       dvrSharedObject<dvrNetwork> connection,
                                                       dvrDevice_httpServer* server) = 0;

protected:
    ~WebPageFactory() = default;
};

inline WebPageFactory& webPageFactory()
{
    return service<WebPageFactory>();
}

} // namespace dvr
