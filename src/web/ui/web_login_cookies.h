// dvr::WebLoginCookies: the login cookies of the web pages for the windows that log a browser in.
#pragma once

#include "windows/login_cookies.h"

namespace dvr {

// WebLogin::loginCookies: a new login session of the user. Stateless; any thread.
class WebLoginCookies : public LoginCookies {
public:
    std::vector<std::pair<UString, UString>> cookiesFor(dvrSharedObject<dvrUser> const& user) override;
};

} // namespace dvr
