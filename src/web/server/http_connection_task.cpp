// The connection task's serving loop, the WebSocket hand-over and the camera helpers.
#include "web/server/http_connection_task.h"

#include "devices/camera.h"
#include "image/image.h"
#include "network/http_response.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "runtime/login_state.h"
#include "text/file_reading.h"
#include "tools/path.h"
#include "tools/steady_clock.h"
#include "tools/time.h"
#include "users/directory.h"
#include "users/user.h"
#include "web/server/device_http_server.h"
#include "web/server/request_router.h"
#include "web/server/web_authentication.h"
#include "web/server/web_gate.h"
#include "web/server/web_page_factory.h"
#include "web/server/web_page_session.h"
#include "web/server/web_server_services.h"
#include "web/websocket_limits.h"

#include <wx/log.h>

#include <cstdlib>
#include <string>

namespace {

// The refusal of a view page beyond the login's bound, before the WebSocket opens.
http::HttpResponse tooManyViewPages()
{
    std::string const text = "Too many live view pages are open for this login (at most " +
                             std::to_string(dvr::WebSocketLimits::maxViewPagesPerLogin) +
                             "). Close one of them and open this page again.";
    http::HttpResponse response(http::ServiceUnavailable, std::string(), http::TextHtmlUtf8,
                                http::UnknownContentDisposition);
    response.setContent(text, http::TextHtmlUtf8, text.size());
    return response;
}

} // namespace

// The task passes itself to WebNetwork, a base that is built before m_aborted is set up, so
// WebNetwork's constructor may keep the pointer but must not ask it for the abort state.
dvrHTTPConnectionTask::dvrHTTPConnectionTask(dvrDevice_httpServer* server, dvrSharedObject<dvrNetwork> connection,
                                             std::optional<std::int64_t> acceptedMs)
    : dvr::Task(0), dvr::WebNetwork(std::move(connection), this, acceptedMs), m_server(server)
{
}

dvrHTTPConnectionTask::~dvrHTTPConnectionTask() = default;

bool dvrHTTPConnectionTask::checkForAbort()
{
    return m_aborted.load();
}

void dvrHTTPConnectionTask::execute()
{
    try {
        while (!m_aborted.load() && isValid()) {
            if (!receiveRequest(sc_maxHeadBytes))
                return;
            // This test comes before routing because the upgrade may move the connection into a
            // page session. The loop must not read from it afterwards, whatever became of the
            // upgrade.
            if (request.upgrade == http::WebSocketUpgrade) {
                upgradeToWebSocket();
                return;
            }
            // A failed write is not acted on here: the loop goes round, and isValid() or the next
            // receiveRequest() decides whether the connection still serves.
            static_cast<void>(handleRequest());
            if (bodyTooLarge())
                return;
        }
    } catch (std::exception const& failure) {
        wxLogError("[HTTP] A web connection failed: %s", wxString::FromUTF8(failure.what()));
    }
}

bool dvrHTTPConnectionTask::handleRequest()
{
    return dvr::RequestRouter(*this).route();
}

dvr::WebProof dvrHTTPConnectionTask::authenticate()
{
    std::string const address = connection() ? connection()->getRemoteAddress().getHost().getUTF8() : std::string();
    // Two clocks go into the check. The steady one times the password attempts, so that setting
    // the system time does not shift them; the proof itself is checked against calendar seconds.
    dvr::PasswordAttempts const attempts{&m_server->loginThrottle(), address, dvrSteadyClock::nowMs()};
    dvr::WebProof const proof =
        dvr::checkWebProof(request, dvrTime::now().secs(), dvr::webServerServices().secrets(), attempts);
    if (proof.failedName)
        dvr::logFailedWebLogin(*proof.failedName, address);
    // Attempts refused unchecked are not logged: they cost nothing, and a client that keeps trying
    // would fill the log.
    return proof;
}

void dvrHTTPConnectionTask::upgradeToWebSocket()
{
    dvr::UString const& path = request.path;
    // Any path but "/websettings" takes the Viewing road, unknown ones too: those pass the gate
    // first and get their 404 only at the end.
    dvr::WebRoad const road = path == dvr::US("/websettings") ? dvr::WebRoad::Settings : dvr::WebRoad::Viewing;
    bool const hasAccounts = !dvr::directory().users().empty();
    bool const required = m_server->requireAuthentication();
    dvrSharedObject<dvrUser> user;
    // Without accounts, or on the Viewing road while no login is required, the request's proof is
    // not looked at. user then stays empty even if the request carries a login, and the gate
    // decides on that.
    if (hasAccounts && (required || road == dvr::WebRoad::Settings))
        user = authenticate().user;
    dvr::UString const peer = connection() ? connection()->getRemoteAddress().getHost() : dvr::UString();
    dvr::LoginState state;
    // Refuse and Login end the upgrade here. The other two answers fill state, which this worker
    // and the new page then take over as their login.
    switch (dvr::webGate(hasAccounts, peer, required, road, static_cast<bool>(user))) {
    case dvr::GateAnswer::Refuse:
        sendResponse(dvr::emptyResponse(http::Forbidden));
        return;
    case dvr::GateAnswer::Login:
        // Whatever the path: the login page, under a login of nobody.
        startPage(dvr::WebPageFactory::Kind::Login, dvr::LoginState());
        return;
    case dvr::GateAnswer::AsSystem:
        state.forceAdminMode = true;
        break;
    case dvr::GateAnswer::AsUser:
        state.user.setVal(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
        break;
    }
    // The page's thread works under this login; the worker's own goes back when the task ends.
    dvr::LoginState::current() = state;
    if (path == dvr::US("/webnotifications")) {
        startPage(dvr::WebPageFactory::Kind::Notifications, state);
    } else if (path == dvr::US("/webview")) {
        // A login's view pages are bounded: each builds a view of its cameras. The question and the
        // adoption of the new page hold the page lock, so that no two pages take the last place.
        std::string const login = user ? std::string("user:") + user->getName().getUTF8() : "address:" + peer.getUTF8();
        // The prefixes in the key keep an account whose name reads like a peer's address from
        // sharing that peer's bound. Without a user, all view pages from one address count
        // together.
        auto lock = m_server->lockPages();
        if (!m_server->roomForViewPage(login)) {
            sendResponse(tooManyViewPages());
            return;
        }
        startPage(dvr::WebPageFactory::Kind::View, state, login);
    } else if (path == dvr::US("/websettings")) {
        startPage(dvr::WebPageFactory::Kind::Settings, state);
    } else if (path == dvr::US("/webviewimages")) {
        auto const found = request.getParameters.find(dvr::US("webview"));
        // Both a missing parameter and a text without leading digits give 0, which the test below
        // rejects together with negative numbers; "7x" still reads as 7.
        int const id = found == request.getParameters.end() ? 0 : std::atoi(found->second.getUTF8().c_str());
        // getWebView gives a bare pointer, so the page lock is held from the look-up until
        // listenImages has returned.
        auto lock = m_server->lockPages();
        // A picture connection that names no view page is closed unanswered.
        if (dvr::WebPageSession* const view = id > 0 ? m_server->getWebView(id) : nullptr)
            view->listenImages(request, takeConnection());
    } else {
        sendResponse(dvr::emptyResponse(http::NotFound));
    }
}

void dvrHTTPConnectionTask::startPage(dvr::WebPageFactory::Kind kind, dvr::LoginState const& login,
                                      std::string const& counted)
{
    // The address is read before takeConnection() below, because after that call the connection
    // belongs to the page and this task can no longer ask it for its peer.
    std::string const host = connection() ? connection()->getRemoteAddress().getHost().getUTF8() : std::string();
    std::unique_ptr<dvr::WebPageSession> page =
        dvr::webPageFactory().createPage(kind, login, request, takeConnection(), m_server);
    // A page that did not start is never listed, so nothing can find it after it went; deleting it
    // closes its connection.
    if (!page || !page->start())
        return;
    // Login pages are handed over with the peer's address, the others with the key they count
    // under; that key is empty for all but view pages.
    if (kind == dvr::WebPageFactory::Kind::Login)
        m_server->adoptLoginPage(std::move(page), host);
    else
        m_server->adoptPage(std::move(page), counted);
}

dvrSharedObject<dvrCamera> dvrHTTPConnectionTask::getNthCamera(int n) const
{
    std::vector<dvrSharedObject<dvrObject>> const cameras = dvr::directory().cameras();
    // This bound counts disabled and hidden cameras too, so it is only a quick way out. An n that
    // passes it can still find nothing in the loop.
    if (n < 0 || static_cast<std::size_t>(n) >= cameras.size())
        return {};
    for (dvrSharedObject<dvrObject> const& object : cameras) {
        dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
        if (!camera || !camera->enabled() || !dvr::loginHasCamRights(camera->getName()))
            continue;
        // n counts down over the visible cameras only. With cameras A, B (disabled) and C and n =
        // 1, A lowers n to 0, B is skipped and C is returned.
        if (n-- == 0)
            return camera;
    }
    return {};
}

namespace {

bool cameraImage(dvrSharedObject<dvrCamera> const& camera, dvrImage& image)
{
    // getCameraImage finds its camera by name alone, so the camera's own right has to be checked
    // here, although getNthCamera has already done so for the other caller.
    if (!camera || !dvr::loginHasCamRights(camera->getName()))
        return false;
    dvrImage picture = camera->getImage();
    if (!picture.isOk())
        return false;
    // The caller's image is assigned only after the last check, which is what leaves it untouched
    // on every false.
    image = picture;
    return true;
}

} // namespace

bool dvrHTTPConnectionTask::getCameraImage(dvr::UString const& id, dvrImage& image) const
{
    if (id.empty() || !dvr::loginHasRights(dvr::US("c_live")))
        return false;
    // The first object with the name decides. If it is not a dvrCamera, the cast gives an empty
    // pointer, cameraImage answers false and the search does not go on.
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras())
        if (object && object->getName() == id)
            return cameraImage(object.dynamicCast<dvrCamera>(), image);
    return false;
}

bool dvrHTTPConnectionTask::getNthCameraImage(int n, dvrImage& image) const
{
    if (!dvr::loginHasRights(dvr::US("c_live")))
        return false;
    return cameraImage(getNthCamera(n), image);
}

std::string createPage(dvr::UString const& name)
{
    boost::optional<dvr::UString> const path = tryGetPathWithParams(dvrPathWithParams::WebPage, 1, name);
    if (!path)
        return std::string();
    return dvr::readFile(*path, 0, -1);
}

dvr::UString baseName(dvr::UString const& path)
{
    std::string const& text = path.getUTF8();
    std::size_t const slash = text.rfind('/');
    if (slash == std::string::npos)
        return dvr::UString();
    // For "/img/a.png?x=1" this leaves "a.png?x=1", and the cut at "?" makes it "a.png". Without a
    // "?" find gives npos and the whole name stays; a path ending in "/" gives an empty name.
    std::string name = text.substr(slash + 1);
    name = name.substr(0, name.find('?'));
    return dvr::UString::fromUTF8(name);
}
