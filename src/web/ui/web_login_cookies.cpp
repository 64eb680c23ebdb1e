// dvr::WebLoginCookies: the cookies of the login page.
#include "web/ui/web_login_cookies.h"

#include "web/ui/web_login.h"

namespace dvr {

std::vector<std::pair<UString, UString>> WebLoginCookies::cookiesFor(dvrSharedObject<dvrUser> const& user)
{
    return WebLogin::loginCookies(user);
}

} // namespace dvr
