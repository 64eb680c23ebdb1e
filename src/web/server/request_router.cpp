// The web server's routes by path, the login gate and the web files with their script bundles.
#include "web/server/request_router.h"

#include "basics/url_encoding.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "resources/resources.h"
#include "runtime/login_state.h"
#include "text/digest.h"
#include "text/file_reading.h"
#include "tools/path.h"
#include "tools/time.h"
#include "users/directory.h"
#include "users/thread_user_setter.h"
#include "users/user.h"
#include "web/same_origin.h"
#include "web/server/administration_relay.h"
#include "web/server/device_http_server.h"
#include "web/server/diagnostic_routes.h"
#include "web/server/http_connection_task.h"
#include "web/server/onvif_requests.h"
#include "web/server/web_authentication.h"
#include "web/server/web_gate.h"
#include "web/server/web_server_services.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace dvr {

namespace {

// Answers one web request by its path. The control runs from the size and takeover checks through
// the paths open to everybody and the login gate to the paths behind it, and the first route that
// matches sends the answer. The gate step records the user, whether the system has no users at all
// and whether the peer is this machine; the later routes read these, so they must not run before
// it. Proof of the login is worked out on first demand and shared by the gate, the challenge and
// the rights checks. While a route behind the gate runs, its login is set on the thread.
constexpr std::array<char const*, 10> sc_mainBundleScripts = {
    "window.js",      "components/menu.js", "webconnection.js", "menu.js",        "systemmenu.js",
    "websettings.js", "notifications.js",   "timeline.js",      "camerapanel.js", "liveview.js"};
// The scripts are joined in the order listed and the browser runs them from top to bottom, so a
// script that needs another one while loading must stand after it.
constexpr std::array<char const*, 9> sc_liveBundleScripts = {
    "window.js",   "components/menu.js", "webconnection.js", "webviewconnection.js", "notifications.js",
    "timeline.js", "camerapanel.js",     "liveview.js",      "systemmenu.js"};

// The pictures of the administration tool's own pages, relayed while the server is logged in there.
bool isAdministrationPicture(std::string const& name)
{
    static std::set<std::string> const names = {
        "1x1.gif",       "audio.gif",       "back.gif",        "bar-blue.gif", "bar-grey.gif",     "bar-purple.gif",
        "bar-red.gif",   "bar-white.gif",   "binary.gif",      "closed.gif",   "critical.gif",     "dir.gif",
        "down.gif",      "first.gif",       "first-grey.gif",  "gap.gif",      "image.gif",        "last.gif",
        "last-grey.gif", "lc1.gif",         "lc2.gif",         "left.gif",     "left-grey.gif",    "major.gif",
        "minor.gif",     "movedown.gif",    "movegap.gif",     "moveup.gif",   "newlogo.gif",      "nosort.gif",
        "ok.gif",        "open.gif",        "rc1.gif",         "rc2.gif",      "right.gif",        "right-grey.gif",
        "smalllogo.gif", "sortasc.gif",     "sortascgrey.gif", "sortdesc.gif", "sortdescgrey.gif", "sort.gif",
        "text.gif",      "unknown.gif",     "up.gif",          "usermin.gif",  "webmin-blue.png",  "webmin-blue.svg",
        "webmin.gif",    "webmin-mini.xpm", "webmin.xpm"};
    return names.count(name) != 0;
}

bool startsWith(std::string const& text, char const* prefix)
{
    // A reverse search from position 0 can match only at the start, so the rest of the text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

bool endsWith(std::string const& text, std::string const& suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether the path holds a ".." segment (the parser has decoded percent escapes already).
bool hasParentSegment(std::string const& path)
{
    // Walks the segments between slashes: "/js/../x" gives an empty one, "js", then ".." at
    // position 4, which ends the search with true. A name that merely contains two dots, such as
    // "a..b", does not count. When no slash is left, the minimum turns npos into the path's size,
    // so the last segment is compared too and the loop then ends.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t const end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The thread's login for the rest of a request: the user (empty: nobody) and the system flag. Puts
// the state it found back when it goes.
class RequestLogin {
public:
    // The setter member is built before the body runs, so the flag is written after the thread's
    // user has been switched.
    RequestLogin(dvrSharedObject<dvrUser> const& user, bool systemFlag) : m_setter(user)
    {
        LoginState::current().forceAdminMode = systemFlag;
    }

private:
    dvrThreadUserSetter m_setter;
};

constexpr auto sc_methodNotAllowed = http::MethodNotAllowed;
constexpr char const* sc_customMessageParameter = dvrDevice_httpServer::sc_customMessageParameter;

// The value of a field of a form body ("application/x-www-form-urlencoded": "+" for a blank); none
// when the body has no such field or is not text.
std::optional<UString> formParameter(http::HttpRequest const& request, char const* name)
{
    std::string body = request.content;
    if (body.empty() ||
        std::any_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    // Done before the fields are parsed, so that a real plus sign, which a form sends as %2B, is
    // not turned into a blank.
    std::replace(body.begin(), body.end(), '+', ' ');
    UString path;
    // The leading question mark makes the body look like the query of a request target, so the
    // same parser serves both; the path it splits off is not used.
    http::ParameterMap const fields = http::parseParameters(UString::fromUTF8("?" + body), path);
    auto const found = fields.find(UString::fromUTF8(name));
    if (found == fields.end())
        return std::nullopt;
    return found->second;
}

} // namespace

http::HttpResponse emptyResponse(http::HttpStatusCode status)
{
    // Built without a body, an answer other than 200 carries its status's standard page; a 304 never
    // carries one, since the client reads the next answer right after its head.
    http::HttpResponse response(status, std::string(), http::TextHtmlUtf8, http::UnknownContentDisposition);
    if (status == http::NotModified)
        response.setContent(std::string(), http::TextHtmlUtf8, 0);
    return response;
}

UString loginRedirectLocation(UString const& path, std::map<UString, UString> const& parameters)
{
    // The wanted path and its parameters are encoded as one piece, so that the "?" and "&" of a
    // target like "/live?a=1&b=2" stay inside the single redirectUrl value and do not become
    // parameters of the login page.
    std::string const target = path.getUTF8() + http::HttpRequest::toGETparametersString(parameters).getUTF8();
    return UString::fromUTF8("/?redirectUrl=" + urlEncode(target.c_str()));
}

WebProof const& RequestRouter::proof()
{
    // The result is kept for the rest of the request, so the gate, the challenge and the later
    // rights checks agree, and a route that never asks causes no authentication.
    if (!m_proof)
        m_proof = m_task.authenticate();
    return *m_proof;
}

bool wantsChallenge(http::HttpRequest const& request)
{
    if (request.authorization.scheme == http::HttpAuthorization::Basic ||
        request.authorization.scheme == http::HttpAuthorization::Digest)
        return true;
    std::string const accept = request.accept.getUTF8();
    return !accept.empty() && accept.find("text/html") == std::string::npos;
}

http::HttpResponse digestChallenge(bool stale)
{
    http::HttpResponse response = emptyResponse(http::Unauthorized);
    // Read once, so that the nonce and the opaque value are made from the same second.
    std::int64_t const now = dvrTime::now().secs();
    response.wwwAuthenticate.scheme = http::HttpAuthorization::Digest;
    response.wwwAuthenticate.realm = webServerRealm();
    response.wwwAuthenticate.nonce = calculateNonce(now, webServerServices().secrets().digestKey);
    response.wwwAuthenticate.opaque = challengeOpaque(now);
    // In HTTP Digest a stale mark tells the client to repeat the request with the new nonce,
    // without asking its user for the password again.
    response.wwwAuthenticate.stale = stale;
    return response;
}

bool RequestRouter::sendEmpty(http::HttpStatusCode status)
{
    return m_task.sendResponse(emptyResponse(status));
}

bool RequestRouter::route()
{
    http::HttpRequest const& request = m_task.request;
    // Comes before everything else, so that no route works on a body that was refused. The
    // connection is closed with the answer, so no further request has to be found behind that
    // body.
    if (m_task.bodyTooLarge()) {
        http::HttpResponse response = emptyResponse(http::PayloadTooLarge);
        response.connection = http::CloseConnection;
        return m_task.sendResponse(response);
    }
    dvrDevice_httpServer& server = *m_task.server();
    // Taken ahead of the public paths and the gate: on a repurposed server neither applies, and
    // the mode decides by itself whom it answers.
    if (server.isRepurposed())
        return server.handleRepurposedRequest(&request, &m_task);
    std::string const path = request.path.getUTF8();
    bool answered = false;
    bool const result = routeBeforeGate(path, answered);
    if (answered)
        return result;
    bool visitorAnswered = false;
    bool visitorResult = false;
    // A false from the gate has two meanings. Either the visitor has already been sent a
    // challenge, the login page or a redirect, and the result of that send is returned, or nothing
    // was sent and the refusal goes out here.
    if (!passGate(visitorAnswered, visitorResult))
        return visitorAnswered ? visitorResult : sendEmpty(http::Forbidden);
    bool const required = server.requireAuthentication();
    // Must stay a named local: it holds the thread's login until the route has returned. The
    // system flag is on just when the server requires no login, and the user is then empty.
    RequestLogin const login(m_user, !required);
    return routeAfterGate(path);
}

bool RequestRouter::routeBeforeGate(std::string const& path, bool& answered)
{
    // Set first so that each branch can simply return the result of its send. That result cannot
    // say whether a route matched, since a failed send is false too.
    answered = true;
    if (path == "/favicon.ico") {
        resources::File const* const icon = resources::File::find(US("dvr.ico"));
        if (icon == nullptr)
            return sendEmpty(http::NotFound);
        return m_task.sendFile(*icon, http::ImageIcon);
    }
    // Compared whole and not by prefix, so only these two names reach the file lookup; the slash
    // in path completes the folder, as in "universal/EULA.pdf".
    if (path == "/Licences.pdf" || path == "/EULA.pdf") {
        UString const file = getPathWithParams(dvrPathWithParams::HelpPage, 1, UString::fromUTF8("universal" + path),
                                               UString(), UString());
        return m_task.sendFile(file, http::ApplicationPdf);
    }
    // Stands before the gate because an ONVIF request can prove its user by a token of its own;
    // the device decides and asks for the HTTP login only when it needs it.
    if (startsWith(path, "/onvif/"))
        return answerONVIF();
    if (startsWith(path, "/images/") || startsWith(path, "/buttons/"))
        return sendBuiltinPicture(path);
    // The page shown to visitors who have not logged in needs its scripts and styles, so these go
    // out without a login.
    if (startsWith(path, "/js/") || startsWith(path, "/css/") || startsWith(path, "/xsl/") ||
        startsWith(path, "/settings/css/") || startsWith(path, "/settings/js/"))
        return sendWebFile(path);
    answered = false;
    return false;
}

// The router's answers to what the ONVIF device asks of the request's own login.
class RequestRouter::ONVIFLogin final : public ONVIFHttpLogin {
public:
    explicit ONVIFLogin(RequestRouter& router) : m_router(router) {}
    dvrSharedObject<dvrUser> httpUser() override { return m_router.proof().user; }
    bool hasAuthorization() override
    {
        return m_router.m_task.request.authorization.scheme != http::HttpAuthorization::UnknownScheme;
    }
    std::string peer() override
    {
        auto const connection = m_router.m_task.connection();
        return connection ? connection->getRemoteAddress().getHost().getUTF8() : std::string();
    }
    // The task's address serves as the identity. It may be used again once the task is gone, so it
    // must not be kept as a key beyond that.
    void const* connection() override { return &m_router.m_task; }

private:
    RequestRouter& m_router;
};

bool RequestRouter::answerONVIF()
{
    // This handle keeps the device alive during the call. A missing device and one that does not
    // implement the interface end alike, in a 400.
    dvrSharedObject<dvrObject> const device = directory().deviceByType(US("onvifdevice"));
    auto* const answerer = device ? dynamic_cast<ONVIFRequestAnswerer*>(&*device) : nullptr;
    if (answerer == nullptr)
        return sendEmpty(http::BadRequest);
    ONVIFLogin login(*this);
    ONVIFAnswer answer = answerer->answerONVIFRequest(m_task.request.content, login);
    switch (answer.kind) {
    case ONVIFAnswer::Envelope:
        return m_task.sendResponse(
            http::HttpResponse(http::Ok, std::move(answer.text), http::SoapXml, http::UnknownContentDisposition));
    // The device may have decided without asking for the HTTP login; the proof is then made here,
    // to learn whether the client's nonce was stale.
    case ONVIFAnswer::Challenge:
        return m_task.sendResponse(digestChallenge(proof().staleNonce));
    case ONVIFAnswer::NotImplemented:
        return sendEmpty(http::NotImplemented);
    case ONVIFAnswer::BadRequest:
        break;
    }
    return sendEmpty(http::BadRequest);
}

bool RequestRouter::passGate(bool& visitorAnswered, bool& answerResult)
{
    dvrDevice_httpServer& server = *m_task.server();
    http::HttpRequest const& request = m_task.request;
    // With no users set up nobody can log in, so the gate is told that there are none and the
    // later checks go by whether the request comes from this machine.
    m_godMode = directory().users().empty();
    UString const peer = m_task.connection() ? m_task.connection()->getRemoteAddress().getHost() : UString();
    m_loopback = isLoopbackHost(peer);
    bool const required = server.requireAuthentication();
    // Without the requirement the proof is not made and m_user stays empty even if the request
    // carries a valid login. Routes that need a user all the same therefore fall back on proof().
    if (required)
        m_user = proof().user;
    switch (webGate(!m_godMode, peer, required, WebRoad::Viewing, static_cast<bool>(m_user))) {
    case GateAnswer::AsUser:
    case GateAnswer::AsSystem:
        return true;
    // Leaves visitorAnswered false, which makes route send the 403.
    case GateAnswer::Refuse:
        return false;
    case GateAnswer::Login:
        break;
    }
    visitorAnswered = true;
    if (wantsChallenge(request)) {
        answerResult = m_task.sendResponse(digestChallenge(proof().staleNonce));
        return false;
    }
    // An empty path or "/" gets the login page itself. Any other path is redirected to "/" with
    // its target as redirectUrl; that second request arrives here and hands the target on in a
    // cookie. Redirecting "/" as well would loop.
    if (request.path.getUTF8().size() < 2) {
        http::HttpResponse response(http::Ok, createPage(US("main.html")), http::TextHtmlUtf8,
                                    http::UnknownContentDisposition);
        // The target the login page goes on to: "/" as it stands without one, else percent-encoded.
        auto const wanted = request.getParameters.find(US("redirectUrl"));
        bool const none = wanted == request.getParameters.end() || wanted->second.empty();
        response.cookies[US("redirectUrl")] =
            none ? US("/") : UString::fromUTF8(urlEncode(wanted->second.getUTF8().c_str()));
        answerResult = m_task.sendResponse(response);
    } else {
        answerResult = m_task.sendResponse(
            http::HttpResponse::redirectResponse(loginRedirectLocation(request.path, request.getParameters)));
    }
    return false;
}

bool RequestRouter::maySeeSettings()
{
    // Without users the settings open only to a request from this machine. Otherwise a proven user
    // with the c_setup right is needed, even on a server that lets everybody view without a login.
    if (m_godMode)
        return m_loopback;
    dvrSharedObject<dvrUser> const user = m_user ? m_user : proof().user;
    return user && user->canDo(US("c_setup"));
}

bool RequestRouter::routeAfterGate(std::string const& path)
{
    dvrDevice_httpServer& server = *m_task.server();
    http::HttpRequest const& request = m_task.request;
    // The tests run in order and the first match wins, so "/gallery/x.cgi" is a gallery file
    // although the administration test below accepts any path ending in .cgi.
    if (startsWith(path, "/webvideoclip/"))
        return cachedClip();
    if (startsWith(path, "/gallery/"))
        return sendGalleryFile(m_task);
    // The tool's pages can request paths without the /webmin prefix, which are recognised by their
    // referer or suffix. The referer comes from the client and only selects the route; the rights
    // are checked in administrationTool.
    if (startsWith(path, "/webmin") || startsWith(path, "/unauthenticated") ||
        startsWith(request.referer.getUTF8(), "http://localhost:8080/webmin/") || endsWith(path, ".cgi"))
        return administrationTool();
    if (startsWith(path, "/cameranum"))
        return sendCameraCount(m_task);
    if (startsWith(path, "/info/"))
        return sendCameraLabel(m_task);
    if (startsWith(path, "/camera/"))
        return sendCameraPicture(m_task);
    if (startsWith(path, "/hash/"))
        return sendHashPicture(m_task);
    if (startsWith(path, "/qr/"))
        return sendQrCode(m_task);
    if (startsWith(path, "/settingdump") || startsWith(path, "/filesystemdump")) {
        // Past this test there is either a proven user with the setup right or a system without
        // users asked from this machine. The second is the one case in which the dump runs with
        // the system flag on. The inner login ends with this block and the outer one applies
        // again.
        if (!maySeeSettings())
            return sendSettingsDenied(m_task);
        // The dump is made under the proven user's own rights, never under the system flag.
        RequestLogin const login(m_user ? m_user : proof().user, m_godMode && m_loopback);
        return startsWith(path, "/settingdump") ? sendSettingsDump(m_task) : sendFileSystemDump(m_task);
    }
    if (startsWith(path, "/live")) {
        return m_task.sendResponse(http::HttpResponse(http::Ok, createPage(US("live.html")), http::TextHtmlUtf8,
                                                      http::UnknownContentDisposition));
    }
    if (startsWith(path, "/multiplexer"))
        return sendWebFile("/index.html");
    if (path == "/settings")
        return m_task.sendResponse(http::HttpResponse::redirectResponse(US("/")));
    if (path == "/settings/" || path == "/")
        return sendPage("main.html");
    if (startsWith(path, dvrDevice_httpServer::sc_customMessagePath))
        return customMessage();
    if (path == "/statistics")
        return sendStatistics(m_task);
    static_cast<void>(server);
    return sendEmpty(http::NotFound);
}

bool RequestRouter::sendPage(char const* name)
{
    return m_task.sendResponse(http::HttpResponse(http::Ok, createPage(UString::fromUTF8(name)), http::TextHtmlUtf8,
                                                  http::UnknownContentDisposition));
}

bool RequestRouter::sendBuiltinPicture(std::string const& path)
{
    // Only the last part of the path counts, so "/images/close.png" and "/buttons/close.png" give
    // the same picture, and folders in the request have no effect.
    UString const name = baseName(UString::fromUTF8(path));
    if (resources::File const* const picture = resources::File::find(name)) {
        // Through the text send, so that browsers keep the pictures of the pages cached.
        std::vector<std::uint8_t> const& bytes = picture->getContents();
        http::ContentType const type = endsWith(name.getUTF8(), ".jpg") ? http::ImageJpeg : http::ImagePng;
        return m_task.send(std::string(bytes.begin(), bytes.end()), type, UString(), -1);
    }
    // This route runs before the login gate, so just the names on the fixed list are relayed to
    // the tool, and only while the server holds cookies for it.
    if (!m_task.server()->webminCookies().empty() && isAdministrationPicture(name.getUTF8()) && m_task.connection()) {
        UString relayed = US("/images/") + name;
        return mirrorPage(US("127.0.0.1"), m_task.server()->administrationToolPort(), relayed, m_task.request,
                          *m_task.connection(), UString());
    }
    return sendEmpty(http::NotFound);
}

bool RequestRouter::sendWebFile(std::string path)
{
    // Checked before the path is rewritten; none of the changes below can add a parent segment.
    if (hasParentSegment(path))
        return sendEmpty(http::NotFound);
    if (endsWith(path, "jquery.js")) {
        std::string rewritten;
        // Replaces each occurrence, so pages can name the library without its version:
        // "/js/jquery.js" becomes "/js/jquery-1.10.2.min.js". After the last one, found is npos
        // and the substr copies whatever remains.
        for (std::size_t at = 0;;) {
            std::size_t const found = path.find("jquery.js", at);
            rewritten += path.substr(at, found - at);
            if (found == std::string::npos)
                break;
            rewritten += "jquery-1.10.2.min.js";
            at = found + 9;
        }
        path = rewritten;
    } else if (endsWith(path, "dvrlive.js")) {
        // This name and dvr.js below stand for several scripts joined on request. They are matched
        // by their ending, so the folder in the path does not matter.
        return sendBundle(false);
    } else if (endsWith(path, "dvr.js")) {
        return sendBundle(true);
    }
    // Cuts nine of the prefix's ten characters and so keeps its last slash: "/settings/css/a.css"
    // becomes "/css/a.css", the form the lookups below expect.
    if (startsWith(path, "/settings/"))
        path = path.substr(9);
    // The bare name only decides the content type. The lookup keeps the folders but not the
    // leading slash: "/css/a.css" is searched as "css/a.css" in the web folder, and "/xsl/a.xsl"
    // as "a.xsl" in the stylesheet folder.
    UString const name = baseName(UString::fromUTF8(path));
    // The stylesheets are installed in a folder of their own, beside the web folder and not in it.
    UString const file =
        startsWith(path, "/xsl/")
            ? getPathWithParams(dvrPathWithParams::StyleSheet, 1, UString::fromUTF8(path.substr(5)), UString(),
                                UString())
            : getPathWithParams(dvrPathWithParams::WebPage, 1, UString::fromUTF8(path.substr(1)), UString(), UString());
    return m_task.sendFile(file, http::filenameToContentType(name));
}

bool RequestRouter::sendBundle(bool mainBundle)
{
    std::string bundle;
    auto append = [&bundle](char const* script) {
        UString const file = getPathWithParams(dvrPathWithParams::WebPage, 1,
                                               UString::fromUTF8(std::string("js/") + script), UString(), UString());
        bundle += readFile(file, 0, -1);
        // Without a line break, a script ending in a line comment would swallow the first line of
        // the next one.
        bundle += "\r\n";
    };
    // The live bundle goes out whole each time; only the main one below is compared with the
    // browser's copy.
    if (!mainBundle) {
        for (char const* script : sc_liveBundleScripts)
            append(script);
        return m_task.send(bundle, http::TextJavascript, UString(), -1);
    }
    for (char const* script : sc_mainBundleScripts)
        append(script);
    // The tag is made from the joined text, so a change in any of the scripts changes it. The
    // files are read for each request, and a match saves the transfer but not the reading.
    std::string const tag = MD5(bundle.c_str());
    std::string match = m_task.request.ifNoneMatch.getUTF8();
    // Browsers send the tag back in quotes. A weak tag (W/ in front) or a list of several does not
    // match after this and simply gets the full bundle.
    std::erase(match, '"');
    if (!match.empty() && match == tag) {
        http::HttpResponse response = emptyResponse(http::NotModified);
        response.cacheControl.kind = 0;
        // One day in seconds, the same as for the full bundle, so a confirmed copy lasts as long
        // as a fresh one.
        response.cacheControl.maxAge = 86400;
        response.cacheControl.etag = UString::fromUTF8(tag);
        return m_task.sendResponse(response);
    }
    return m_task.send(bundle, http::TextJavascript, UString::fromUTF8(tag), 86400);
}

bool RequestRouter::administrationTool()
{
    if (!maySeeSettings())
        return sendEmpty(http::Forbidden);
    // The tool changes the system through its forms: only its own pages, relayed here, may post them.
    if (m_task.request.method == http::POST && !comesFromOwnPages(m_task.request))
        return sendEmpty(http::Forbidden);
    // One copy serves both the test and the relay. No cookies means that the server is not logged
    // in to the tool, which is answered as unavailable.
    std::map<UString, UString> const cookies = m_task.server()->webminCookies();
    if (cookies.empty() || !m_task.connection())
        return sendEmpty(http::ServiceUnavailable);
    std::string const path = m_task.request.path.getUTF8();
    // The tool gets the server's own login cookies in place of the browser's, so the browser never
    // needs a login there and its cookies for this server are not passed on.
    http::HttpRequest copy = m_task.request;
    copy.cookies = cookies;
    UString forwarded = m_task.request.path;
    if (startsWith(path, "/webmin")) {
        // "/webmin/" has eight characters, so "/webmin" and "/webmin/" lead to the start page,
        // while "/webmin/a.cgi" is forwarded as "/a.cgi". A path without the prefix is forwarded
        // as it came.
        if (path.size() > 8) {
            forwarded = UString::fromUTF8(path.substr(7));
        } else {
            // The tool's start page, as an absolute target.
            forwarded = US("/right.cgi");
            return mirrorPage(US("127.0.0.1"), m_task.server()->administrationToolPort(), forwarded, copy,
                              *m_task.connection(), US("/webmin"), "open=system&open=status");
        }
    }
    return mirrorPage(US("127.0.0.1"), m_task.server()->administrationToolPort(), forwarded, copy, *m_task.connection(),
                      US("/webmin"));
}

bool RequestRouter::cachedClip()
{
    std::optional<dvrDevice_httpServer::ClipOwnership> const clip =
        m_task.server()->clipOwnership(baseName(m_task.request.path));
    dvrSharedObject<dvrUser> const user = m_user ? m_user : proof().user;
    // A clip the login may not have is answered as if there were none.
    if (!clip || !mayDownload(*clip, user))
        return sendEmpty(http::NotFound);
    return sendCachedClip(m_task);
}

// A user must be the clip's maker or an administrator, must hold the live or the recording right,
// and must have rights to each camera in the clip. One missing camera refuses the whole clip.
bool RequestRouter::mayDownload(dvrDevice_httpServer::ClipOwnership const& clip, dvrSharedObject<dvrUser> const& user)
{
    if (!user) {
        // A clip of a page without a user, to a request the gate let through as the system.
        bool const open = m_godMode ? m_loopback : !m_task.server()->requireAuthentication();
        // A clip that has a maker is never given to a request without a user, even when the server
        // asks for no login.
        return clip.maker.empty() && open;
    }
    if (user->getName() != clip.maker && !user->isAdmin())
        return false;
    if (!user->canDo(US("c_live")) && !user->canDo(US("c_rec")))
        return false;
    // loginHasCamRights judges the thread's login, so the user is set here with the system flag
    // off, whatever flag the route runs under. A clip that lists no cameras passes this test.
    RequestLogin const login(user, false);
    return std::all_of(clip.cameras.begin(), clip.cameras.end(),
                       [](UString const& camera) { return loginHasCamRights(camera); });
}

bool RequestRouter::customMessage()
{
    http::HttpRequest const& request = m_task.request;
    // A message can set rules off: a link or a picture on another site's page must not send one.
    if (request.method != http::POST)
        return sendEmpty(sc_methodNotAllowed);
    if (!comesFromOwnPages(request))
        return sendEmpty(http::Forbidden);
    // The form body is asked first and the query only when the body has no such field, so the body
    // wins when both carry one.
    std::optional<UString> text = formParameter(request, sc_customMessageParameter);
    if (!text) {
        auto const inQuery = request.getParameters.find(US(dvrDevice_httpServer::sc_customMessageParameter));
        if (inQuery != request.getParameters.end())
            text = inQuery->second;
    }
    if (!text)
        return sendEmpty(http::BadRequest);
    // A message that the server does not accept is answered with 403, unlike a missing one, which
    // is a 400.
    return sendEmpty(m_task.server()->receiveMessage(*text) ? http::Ok : http::Forbidden);
}

} // namespace dvr
