// The session requests: version, features, password login, serial number, clock and live ids.
#include "server/session_requests.h"

#include "objects/object.h"
#include "objects/setting_set.h"
#include "runtime/shared_object.h"
#include "server/server_thread.h"
#include "tools/brand.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/passwords.h"
#include "users/user.h"

#include <wx/log.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace {

// The leading decimal number of the word, as strtol reads it; 0 for an empty or non-numeric word. A
// number beyond 32 bits is clamped.
std::int32_t leadingNumber(std::string const& word)
{
    long const value = std::strtol(word.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// 32-bit FNV-1a: a fixed spread of a text over 32 bits that every build computes alike.
std::uint32_t fnv1a(std::string const& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char const byte : bytes) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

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
    appendReply(std::string_view(features.c_str(), features.size() + 1));
}

dvrServerRequest_login::dvrServerRequest_login(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text),
      m_loginName(getParam(1)),
      m_password(getParam(2)),
      m_keyframeRate(leadingNumber(getParam(3))),
      m_quality(leadingNumber(getParam(4)))
{
}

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

void dvrServerRequest_login::process()
{
    resetReply();
    dvrServerThread* const link = connection();
    wxString const name = wxString::FromUTF8(m_loginName);
    dvrSharedObject<dvrUser> user;
    if (link != nullptr && !link->isEncrypted())
        wxLogWarning("[SERVER] Password login of user \"%s\" refused: the connection is not encrypted.", name);
    else
        user = authenticateUser(m_loginName, m_password);

    if (user) {
        wxLogMessage("[SERVER] User \"%s\" logged in from a remote host.", name);
        appendReply(std::string_view("login successful", 17));
    } else {
        wxLogMessage("[SERVER] User \"%s\" failed to log in from a remote host.", name);
        appendReply(std::string_view("login failed", 13));
    }
    if (link == nullptr)
        return;
    // The user's log records the log-in, or the log-out of whoever a failed login replaces.
    link->setUser(user);
    link->setKeyframeRate(m_keyframeRate);
    link->setQuality(m_quality);
}

std::int32_t dvrServerRequest_getserialnumber::serialNumber()
{
    dvrSharedObject<dvrObject> const server = dvr::directory().deviceByType(dvr::US("server"));
    if (!server)
        return 0;
    return static_cast<std::int32_t>(fnv1a(server->getSettingSet()->getS(dvr::US("uuid")).getUTF8()));
}

void dvrServerRequest_getserialnumber::process()
{
    resetReply();
    appendReply(std::to_string(serialNumber()));
    appendReply(std::string_view("", 1));
}

void dvrServerRequest_ping::process()
{
    resetReply();
    appendReply(std::to_string(static_cast<long long>(std::time(nullptr))));
    appendReply(std::string_view("", 1));
}

void dvrServerRequest_getrequests::process()
{
    resetReply();
    std::set<unsigned> ids;
    if (connection() != nullptr)
        connection()->listActiveRequestIds(ids);
    std::string text;
    for (unsigned const id : ids) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(id);
    }
    appendReply(text);
}
