// WebLogin: the page that takes over a browser's WebSocket when the server requires a login the
// request does not carry: it shows the login window and, once the user logged in, hands the browser
// the login cookies and sends it on.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "web/ui/web_page.h"

#include <utility>
#include <vector>

class dvrUser;

// Made by the page factory for any WebSocket path; its own login stays empty (a successful login
// changes what the browser sends next, not this page). Page thread, as every page.
class WebLogin : public WebPage {
public:
    // The redirect target comes from the request's "redirectUrl" cookie, percent-decoded (ignored
    // when it does not decode).
    WebLogin(http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server);
    ~WebLogin() override;

    // The login cookies of the user, in the order they are sent: "hash" (the lower-case hexadecimal
    // MD5 of the user's object name, the installation's cookie salt and the stored password) and
    // "user" (the object name: the UUID, not the login name).
    static std::vector<std::pair<dvr::UString, dvr::UString>> loginCookies(dvrSharedObject<dvrUser> const& user);

    // Where a user goes after logging in: the asked-for address when it is a path on this server
    // other than "/" (one "/" not followed by "/" or "\", no control character or blank), else "/"
    // for a user who may set the system up, else "/multiplexer".
    static dvr::UString redirectTarget(dvr::UString const& asked, dvrSharedObject<dvrUser> const& user);

    dvr::UString const& redirectUrl() const { return m_redirectUrl; }

protected:
    void onReady() override;

private:
    void onLoginSuccessful(wxEvent& event);

    dvr::UString m_redirectUrl;
};
