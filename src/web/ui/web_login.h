// WebLogin: the page that takes over a browser's WebSocket when the server requires a login the
// request does not carry: it shows the login window and, once the user logged in, hands the browser
// the login cookies and sends it on.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "web/ui/web_page.h"

#include <string>
#include <utility>
#include <vector>

class dvrUser;

// Made by the page factory for any WebSocket path; its own login stays empty (a successful login
// changes what the browser sends next, not this page). Its socket has the bounds of a connection that
// has not logged in (WebSocket::limitBeforeLogin), and the server bounds how many login pages are open
// and for how long (dvrDevice_httpServer::adoptLoginPage). Page thread, as every page.
class WebLogin : public WebPage {
public:
    // The redirect target comes from the request's "redirectUrl" cookie, percent-decoded (ignored
    // when it does not decode).
    WebLogin(http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server);
    ~WebLogin() override;

    // The login cookies of a new login session of the user, in the order they are sent: "hash" (the
    // session's token, dvr::WebSessions) and "user" (the object name: the UUID, not the login name).
    // None for no user, or when no session could be opened.
    static std::vector<std::pair<dvr::UString, dvr::UString>> loginCookies(dvrSharedObject<dvrUser> const& user);

    // Where a user goes after logging in: the asked-for address when it is a path on this server
    // other than "/" (one "/" not followed by "/" or "\", no control character or blank), else the
    // live view "/live" for a user who may watch live video, else the settings page "/".
    static dvr::UString redirectTarget(dvr::UString const& asked, dvrSharedObject<dvrUser> const& user);

    dvr::UString const& redirectUrl() const { return m_redirectUrl; }

protected:
    void onReady() override;
    // A submission of the login window is a password attempt: refused unchecked while failures
    // before it from the peer's address or for its name make it wait (the server's throttle);
    // otherwise checked by the window, and a failure is logged and written to the user action log.
    void onMessage(Json::Value const& message) override;

private:
    void onLoginSuccessful(wxEvent& event);

    dvr::UString m_redirectUrl;
    std::string m_peerAddress;
    // Set by the success of the submission being handled. Page thread.
    bool m_loggedIn = false;
};
