// The login cookies' stand-in and the service's row.
#include "windows/login_cookies.h"

#include "users/user.h"

namespace dvr {

namespace {

class LoginCookiesStandIn final : public LoginCookies {
public:
    std::vector<std::pair<UString, UString>> cookiesFor(dvrSharedObject<dvrUser> const&) override { return {}; }
};

LoginCookiesStandIn s_loginCookiesStandIn;
ServiceRegistration const s_loginCookiesRegistration = ServiceRegistration::of<LoginCookies>();

} // namespace

LoginCookies& LoginCookies::standIn()
{
    return s_loginCookiesStandIn;
}

} // namespace dvr
