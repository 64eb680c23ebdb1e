// dvr::LoginCookies: how a window logs the browser in as a user it has just made: the cookies of a
// new login session, which the web pages above this area make.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <utility>
#include <vector>

class dvrUser;

namespace dvr {

// Implemented by the web pages and installed by start-up. A program without web pages may lack it:
// the stand-in gives no cookies, and no browser is logged in. Any thread.
class LoginCookies {
public:
    static constexpr char serviceName[] = "login cookies of the web pages";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static LoginCookies& standIn();

    // The cookies (name, value) that log a browser in as the user, in the order they are set; none for
    // no user or when no session could be opened.
    virtual std::vector<std::pair<UString, UString>> cookiesFor(dvrSharedObject<dvrUser> const& user) = 0;

protected:
    ~LoginCookies() = default;
};

} // namespace dvr
