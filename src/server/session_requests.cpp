// The session requests: version, features, password login, serial number, clock and live ids.
#include "server/session_requests.h"

#include "objects/object.h"
#include "objects/setting_set.h"
#include "protocol/response_frame.h"
#include "protocol/serial_number.h"
#include "runtime/shared_object.h"
#include "server/device_server.h"
#include "server/server_thread.h"
#include "tools/brand.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/login_throttle.h"
#include "users/passwords.h"
#include "users/user.h"
#include "users/user_log.h"

#include <wx/log.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace {

// The leading decimal number of the word, as strtol reads it; 0 for an empty or non-numeric word. A
// number beyond 32 bits is clamped.
std::int32_t leadingNumber(std::string const& word)
{
    // Unlike a strict parse, this accepts trailing text: "12abc" gives 12 and "abc" gives 0. The
    // checks below matter where long is wider than 32 bits: 3000000000 becomes 2147483647 instead
    // of wrapping in the cast.
    long const value = std::strtol(word.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Each adder pairs a request word with a function that makes the matching request object from the
// connection and the request's text. The lambdas capture nothing, so they depend on no other
// object of this file.
dvr::ServerRequestAdder const versioninfoAdder("versioninfo", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_versioninfo(connection, text);
});
dvr::ServerRequestAdder const featuresAdder("features", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_features(connection, text);
});
dvr::ServerRequestAdder const loginAdder("login", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_login(connection, text);
});
dvr::ServerRequestAdder const serialAdder("getserialnumber", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_getserialnumber(connection, text);
});
dvr::ServerRequestAdder const pingAdder("ping", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_ping(connection, text);
});
dvr::ServerRequestAdder const requestsAdder("getrequests", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_getrequests(connection, text);
});

} // namespace

void dvrServerRequest_versioninfo::process()
{
    resetReply();
    appendReply(std::to_string(protocolVersion) + " " + getProductName().getUTF8() + " Remote\r\n");
    appendReply(std::string_view("", 1));
}

void dvrServerRequest_features::process()
{
    // The parameter string of the keys "keyauth" and "proxy" without values: each key alone.
    static std::string const features = "keyauth proxy";
    resetReply();
    // The length size() + 1 puts the string's terminating NUL into the reply: 13 characters and
    // the NUL make 14 bytes.
    appendReply(std::string_view(features.c_str(), features.size() + 1));
}

// The parameters are read once here, so earliestStart and process work on the same name. A missing
// or non-numeric keyframe rate or quality becomes 0.
dvrServerRequest_login::dvrServerRequest_login(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text),
      m_loginName(getParam(1)),
      m_password(getParam(2)),
      m_keyframeRate(leadingNumber(getParam(3))),
      m_quality(leadingNumber(getParam(4)))
{
}

// Answers the user only when name and password are both non-empty, the user manager accepts them
// and the user holds the "c_remote" right. Every other outcome is the same empty handle, so the
// caller treats a valid password without that right as a failed login too.
dvrSharedObject<dvrUser> dvrServerRequest_login::authenticateUser(std::string const& loginName,
                                                                  std::string const& password)
{
    dvr::UString const name = dvr::UString::fromLegacy(loginName);
    dvr::UString const plain = decryptTraditionalRemoteProtocolPassword(dvr::UString::fromLegacy(password));
    if (name.empty() || plain.empty())
        return {};
    dvrAbstractUserManager* const users = dvr::directory().userManager();
    if (users == nullptr)
        return {};
    dvrAbstractUserManager::ErrorCode code = dvrAbstractUserManager::LOGIN_OK;
    dvrSharedObject<dvrUser> user = users->getUserByLoginName(name, plain, code);
    if (!user || !user->canDo(dvr::US("c_remote")))
        return {};
    return user;
}

namespace {

// The throttle of the connection's server device; null for a connection without one.
dvr::LoginThrottle* throttleOf(dvrServerThread const* link)
{
    // Callers take null to mean that no throttling applies. A non-null result also implies that
    // link is non-null, which earliestStart relies on.
    return link != nullptr && link->getServer() != nullptr ? &link->getServer()->loginThrottle() : nullptr;
}

// Logs a failed password check (never the password) and records it for the account of that name.
void recordFailedLogin(dvr::UString const& loginName, std::string const& address)
{
    wxLogWarning("[SERVER] Failed login of user \"%s\" from %s.", loginName.getWX(), wxString::FromUTF8(address));
    dvrAbstractUserManager* const users = dvr::directory().userManager();
    if (users == nullptr)
        return;
    // This lookup takes no password; it only finds the account to attach the entry to. A name
    // without an account leaves just the warning above.
    if (dvrSharedObject<dvrUser> const account = users->getUserByLoginName(loginName))
        dvr::logUserAction(dvr::ActionLoginFailed, dvr::SourceClient, account);
}

} // namespace

std::int64_t dvrServerRequest_login::earliestStart(std::int64_t nowMs) const
{
    dvrServerThread* const link = connection();
    dvr::LoginThrottle* const throttle = throttleOf(link);
    if (throttle == nullptr)
        return 0;
    // Asks with the same converted name and the same peer host that process later passes to admit,
    // so both calls concern the same login. The 0 returned above for a connection without a
    // throttle sets no waiting time.
    return throttle->waitUntil(dvr::UString::fromLegacy(m_loginName), link->peerHost(), nowMs);
}

// Passes the login through up to three stages: encryption, throttle, password check. Only the last
// can set user, and an empty user afterwards means failure, whatever the stage. The client gets
// the same failure reply in each case; only the log tells them apart.
void dvrServerRequest_login::process()
{
    resetReply();
    dvrServerThread* const link = connection();
    dvr::UString const loginName = dvr::UString::fromLegacy(m_loginName);
    std::string const address = link != nullptr ? link->peerHost() : std::string("unknown");
    dvr::LoginThrottle* const throttle = throttleOf(link);
    dvrSharedObject<dvrUser> user;
    // Tested first, so a login over an unencrypted connection reaches neither the throttle nor the
    // password check. A request without a connection skips this test and the throttle.
    if (link != nullptr && !link->isEncrypted()) {
        if (link->connectionSession().firstRefusal(dvrServerThread::Refusal::Login))
            wxLogWarning("[SERVER] Password login of user \"%s\" refused: the connection is not encrypted.",
                         loginName.getWX());
    } else if (throttle != nullptr && !throttle->admit(loginName, address, dvr::serverNowMs())) {
        // Shares the Refusal::Login mark with the unencrypted case above, so a connection logs one
        // warning for both kinds of refusal together.
        if (link->connectionSession().firstRefusal(dvrServerThread::Refusal::Login))
            wxLogWarning("[SERVER] Login of user \"%s\" from %s refused unchecked after failed logins (further "
                         "refusals on this connection are not logged).",
                         loginName.getWX(), wxString::FromUTF8(address));
    } else {
        // Reached only after the throttle, if there is one, has admitted the attempt. A failure is
        // logged and recorded for the account; a success is reported back to the throttle.
        user = authenticateUser(m_loginName, m_password);
        if (!user)
            recordFailedLogin(loginName, address);
        else if (throttle != nullptr)
            throttle->recordSuccess(loginName, address);
    }

    if (user) {
        wxLogMessage("[SERVER] User \"%s\" logged in from a remote host.", loginName.getWX());
        appendReply(dvr::protocol::loginSuccessful);
    } else {
        appendReply(dvr::protocol::loginFailed);
    }
    // The reply is complete at this point, so a request without a connection still has an answer;
    // only the session state below needs the link.
    if (link == nullptr)
        return;
    // The user's log records the log-in, or the log-out of whoever a failed login replaces.
    link->setUser(user);
    // Stored after a failed login as well, just as setUser above is given the empty user: each
    // login request replaces the user, the keyframe rate and the quality together.
    link->connectionSession().keyframeRate.store(m_keyframeRate);
    link->connectionSession().quality.store(m_quality);
}

void dvrServerRequest_getserialnumber::process()
{
    resetReply();
    appendReply(std::to_string(dvr::protocol::serialNumber()));
    appendReply(std::string_view("", 1));
}

void dvrServerRequest_ping::process()
{
    resetReply();
    // The clock is sent as whole seconds in decimal text. The cast fixes the type, since that of
    // time_t differs between platforms.
    appendReply(std::to_string(static_cast<long long>(std::time(nullptr))));
    appendReply(std::string_view("", 1));
}

void dvrServerRequest_getrequests::process()
{
    resetReply();
    // The set makes the reply ascending and free of duplicates, whatever order the connection
    // lists its requests in.
    std::set<unsigned> ids;
    if (connection() != nullptr)
        connection()->listActiveRequestIds(ids);
    std::string text;
    for (unsigned const id : ids) {
        // The separator goes before each id but the first, so ids 3, 7 and 12 give "3 7 12" with
        // no trailing space. Without ids the reply text is empty.
        if (!text.empty())
            text += ' ';
        text += std::to_string(id);
    }
    appendReply(text);
}
