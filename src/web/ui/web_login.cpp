// The login page: the login window, the cookies and the redirect.
#include "web/ui/web_login.h"

#include "network/http_request.h"
#include "network/network.h"
#include "users/user.h"
#include "users/user_log.h"
#include "web/server/web_authentication.h"
#include "web/server/web_server_services.h"
#include "web/ui/web_cookie_command_message.h"
#include "window/window_events.h"
#include "windows/login_window.h"

namespace {

// A path on this server, without control characters or blanks that a browser might strip or
// reinterpret.
bool isLocalPath(std::string const& path)
{
    if (path.size() < 2 || path[0] != '/' || path[1] == '/' || path[1] == '\\')
        return false;
    for (unsigned char const c : path)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

WebLogin::WebLogin(http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                   dvrDevice_httpServer* server)
    : WebPage(dvr::LoginState(), request, std::move(connection), server)
{
    if (request == nullptr)
        return;
    auto const cookie = request->cookies.find(dvr::US("redirectUrl"));
    if (cookie == request->cookies.end())
        return;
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
    window->Bind(wxEventTypeTag<wxEvent>(KEVT_LOGIN_SUCCESSFUL), &WebLogin::onLoginSuccessful, this);
    open(window);
}

void WebLogin::onLoginSuccessful(wxEvent& event)
{
    auto const* const login = dynamic_cast<LoginWindowEvent const*>(&event);
    if (login == nullptr || !login->user())
        return;
    dvrSharedObject<dvrUser> const user = login->user();
    for (auto const& [name, value] : loginCookies(user))
        send(WebCookieCommandMessage(name, value));
    dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceWeb, user);
    redirect(redirectTarget(m_redirectUrl, user));
}

std::vector<std::pair<dvr::UString, dvr::UString>> WebLogin::loginCookies(dvrSharedObject<dvrUser> const& user)
{
    if (!user)
        return {};
    dvr::UString const name = user->getName();
    std::string const hash =
        dvr::loginCookieHash(name, dvr::webServerServices().secrets().cookieSalt, user->getPassword());
    return {{dvr::US("hash"), dvr::UString::fromASCII(hash)}, {dvr::US("user"), name}};
}

dvr::UString WebLogin::redirectTarget(dvr::UString const& asked, dvrSharedObject<dvrUser> const& user)
{
    if (isLocalPath(asked.getUTF8()))
        return asked;
    if (user && user->canDo(dvr::US("c_setup")))
        return dvr::US("/");
    return dvr::US("/multiplexer");
}
