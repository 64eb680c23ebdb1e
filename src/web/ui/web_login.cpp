// The login page: the login window, the cookies and the redirect.
#include "web/ui/web_login.h"

#include "network/http_request.h"
#include "network/network.h"
#include "tools/steady_clock.h"
#include "tools/time.h"
#include "users/user.h"
#include "users/user_log.h"
#include "web/server/device_http_server.h"
#include "web/server/web_authentication.h"
#include "web/server/web_sessions.h"
#include "web/ui/web_cookie_command_message.h"
#include "web/ui/web_view_commands.h"
#include "window/web_reply.h"
#include "window/web_window_reply.h"
#include "window/window_events.h"
#include "windows/login_window.h"

#include <map>
#include <memory>

namespace {

// A path on this server, without control characters or blanks that a browser might strip or
// reinterpret.
bool isLocalPath(std::string const& path)
{
    // The length test comes first so that path[1] can be read. "/live" passes and "/" is too
    // short; "//host" and "/\host" are refused because browsers take them for the address of
    // another server.
    if (path.size() < 2 || path[0] != '/' || path[1] == '/' || path[1] == '\\')
        return false;
    // The bytes are compared unsigned: those of multi-byte UTF-8 characters are 0x80 and above,
    // and as negative signed values they would wrongly count as control characters.
    for (unsigned char const c : path)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

WebLogin::WebLogin(http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                   dvrDevice_httpServer* server)
    : WebPage(dvr::LoginState(), request, connection, server)
{
    // The bounds are set before anything from the request is used.
    limitBeforeLogin();
    if (connection)
        m_peerAddress = connection->getRemoteAddress().getHost().getUTF8();
    // Without a request or a readable cookie the target stays empty, which redirectTarget()
    // refuses for its length and replaces with "/live" or "/".
    if (request == nullptr)
        return;
    auto const cookie = request->cookies.find(dvr::US("redirectUrl"));
    if (cookie == request->cookies.end())
        return;
    // This step only decodes. Whether the target is acceptable is decided by redirectTarget() at
    // login.
    if (boost::optional<dvr::UString> const decoded = dvr::UString::tryFromURL(cookie->second.getUTF8()))
        m_redirectUrl = *decoded;
}

WebLogin::~WebLogin()
{
    end();
}

void WebLogin::onReady()
{
    auto* const window = new LoginWindow();
    // The handler is bound to the window itself, before open() shows it, and does not pass through
    // the page's request relay. onMessage() depends on this: it reads m_loggedIn as soon as the
    // submission has been handled.
    window->Bind(wxEventTypeTag<wxEvent>(KEVT_LOGIN_SUCCESSFUL), &WebLogin::onLoginSuccessful, this);
    open(window);
}

void WebLogin::onLoginSuccessful(wxEvent& event)
{
    // An event without a user changes nothing, so m_loggedIn stays false and onMessage() logs the
    // submission as failed.
    auto const* const login = dynamic_cast<LoginWindowEvent const*>(&event);
    if (login == nullptr || !login->user())
        return;
    dvrSharedObject<dvrUser> const user = login->user();
    m_loggedIn = true;
    if (dvrDevice_httpServer* const host = server())
        host->loginThrottle().recordSuccess(user->getLoginName(), m_peerAddress);
    // The cookies must go out before the redirect below, because the request the browser then
    // makes has to carry them. An empty list sends none, yet the redirect still follows.
    for (auto const& [name, value] : loginCookies(user))
        send(WebCookieCommandMessage(name, value));
    dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceWeb, user);
    redirect(redirectTarget(m_redirectUrl, user));
}

void WebLogin::onMessage(Json::Value const& message)
{
    std::unique_ptr<WebReply> const reply(WebReply::webReply(message));
    auto const* const submission = dynamic_cast<WebWindowReply const*>(reply.get());
    // Clicks, changes and closed windows are no password attempts, so they skip the throttle and
    // the failure log.
    if (submission == nullptr || submission->controlType != WebWindowReply::Submit) {
        WebPage::onMessage(message);
        return;
    }
    std::map<dvr::UString, dvr::UString> const values = submission->valueMap();
    auto const field = values.find(dvr::US("loginname"));
    // A submission without the field is treated as one with an empty name, so it still passes
    // through the throttle under the peer's address.
    dvr::UString const name = field == values.end() ? dvr::UString() : field->second;
    dvrDevice_httpServer* const host = server();
    // Returning here keeps the password from being checked at all, and the refused attempt is not
    // logged as a failed login.
    if (host != nullptr && !host->loginThrottle().admit(name, m_peerAddress, dvrSteadyClock::nowMs())) {
        negativeNotice(dvr::translatedWebText("Too many failed logins. Please try again later."));
        return;
    }
    // Cleared for each submission, so that an earlier success cannot hide a later failure. The
    // base class then passes the submission to the window, where a success sets it again.
    m_loggedIn = false;
    WebPage::onMessage(message);
    if (!m_loggedIn)
        dvr::logFailedWebLogin(name, m_peerAddress);
}

std::vector<std::pair<dvr::UString, dvr::UString>> WebLogin::loginCookies(dvrSharedObject<dvrUser> const& user)
{
    if (!user)
        return {};
    // Each call opens a further session, so call this once per login and not merely to look at the
    // cookies.
    std::string const token = dvr::WebSessions::instance().open(user, dvrTime::now().secs());
    if (token.empty())
        return {};
    return {{dvr::US("hash"), dvr::UString::fromASCII(token)}, {dvr::US("user"), user->getName()}};
}

dvr::UString WebLogin::redirectTarget(dvr::UString const& asked, dvrSharedObject<dvrUser> const& user)
{
    if (isLocalPath(asked.getUTF8()))
        return asked;
    if (user && user->canDo(dvr::US("c_live")))
        return dvr::US("/live");
    return dvr::US("/");
}
