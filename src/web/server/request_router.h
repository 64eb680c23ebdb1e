// dvr::RequestRouter: the answer of the web server to one plain request, chosen by its path.
#pragma once

#include "network/http_response.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "users/user.h"
#include "web/server/device_http_server.h"
#include "web/server/web_authentication.h"
#include "web/server/web_gate.h"

#include <optional>
#include <string>

class dvrHTTPConnectionTask;

namespace dvr {

// An answer with an empty body and the type "text/html; charset=utf-8".
http::HttpResponse emptyResponse(http::HttpStatusCode status);
// The location a visitor without a login is sent to: "/?redirectUrl=" and the percent-encoded path
// with its query text ("/live?a=1&b=" gives "/?redirectUrl=%2flive%3fa%3d1%26b").
UString loginRedirectLocation(UString const& path, std::map<UString, UString> const& parameters);

// Whether a visitor without a login gets the Digest challenge rather than the login page: a client
// that sent credentials of its own, or one that does not take a page (a browser's page requests
// name "text/html" in Accept; tools such as curl send "*/*"). A request without Accept gets the page.
bool wantsChallenge(http::HttpRequest const& request);
// The "401" answer with a Digest challenge: a fresh nonce of the server's key, its realm and opaque
// value; stale when the client answered an expired nonce of ours.
http::HttpResponse digestChallenge(bool stale);

// Made for one request on the connection task's worker and used once. The routes, in order (the first
// whose test holds answers; tests look at the path only, never at the method):
//   repurposed server: the mode; "/favicon.ico"; "/Licences.pdf", "/EULA.pdf"; "/onvif/" (the ONVIF
//   server device's answer, which authenticates the request itself; 400 without such a device); "/images/", "/buttons/"
//   (built-in pictures); "/js/", "/css/",
//   "/xsl/", "/settings/css/", "/settings/js/" (web files and the script bundles);
//   then the login gate, then "/webvideoclip/", "/gallery/", the administration tool ("/webmin",
//   "/unauthenticated", its Referer, ".cgi"), "/cameranum", "/info/", "/camera/", "/hash/", "/qr/",
//   "/settingdump", "/filesystemdump", "/live", "/multiplexer", "/settings", "/settings/", "/",
//   "/custommessage", "/statistics" and 404 for anything else.
//
// The gate (webGate, the same for WebSocket upgrades): while the server requires a login, a request
// without a proof gets the main page (path "/" or empty), a redirect to the login, or, for a client
// that wants one (wantsChallenge), the Digest challenge; a proven user is the thread's user for the
// rest of the request. Without users (god mode) only loopback clients pass. Without a required login the routes
// run with the system flag, except the settings and partition dumps and the administration tool,
// which always need a proven user with the right "c_setup" (in god mode: a loopback client). The
// thread's login state is put back when the request ends, whichever way. "/custommessage" takes posts
// only (405 otherwise), refused when another site's page sent them (comesFromOwnPages).
//
// A POST announcing 1,000,000 bytes or more gets 413 and the connection closes.
class RequestRouter {
public:
    explicit RequestRouter(dvrHTTPConnectionTask& task) : m_task(task) {}

    // True when the answer was written.
    bool route();

private:
    class ONVIFLogin;

    bool answerONVIF();
    bool routeBeforeGate(std::string const& path, bool& answered);
    bool routeAfterGate(std::string const& path);
    bool sendEmpty(http::HttpStatusCode status);
    bool sendBuiltinPicture(std::string const& path);
    bool sendWebFile(std::string path);
    bool sendBundle(bool mainBundle);
    bool sendPage(char const* name);
    bool administrationTool();
    bool customMessage();
    // An exported clip, for its maker or an administrator with the live or the recordings right and
    // the right to see every camera in it; 404 for anyone else, as for a name that does not exist.
    bool cachedClip();
    bool mayDownload(dvrDevice_httpServer::ClipOwnership const& clip, dvrSharedObject<dvrUser> const& user);
    // The login gate; true when the request may go on. visitorAnswered tells when it answered.
    bool passGate(bool& visitorAnswered, bool& answerResult);
    // Whether the dumps and the administration tool are open to this request.
    bool maySeeSettings();
    // What the request proves, checked once per request (a password attempt counts once).
    WebProof const& proof();

    dvrHTTPConnectionTask& m_task;
    bool m_godMode = false;
    bool m_loopback = false;
    dvrSharedObject<dvrUser> m_user;
    std::optional<WebProof> m_proof;
};

} // namespace dvr
