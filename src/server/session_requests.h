// The requests a client makes around logging in: the protocol version, the optional features, the
// password login, the serial number, the server clock and the ids of the client's live requests.
#pragma once

#include "server/server_request.h"

#include <cstdint>
#include <string>

class dvrUser;
template <typename T> class dvrSharedObject;

// "versioninfo": "<protocol version> <product name> Remote\r\n" and a NUL byte.
class dvrServerRequest_versioninfo : public dvrServerRequest {
public:
    // The protocol generation this server speaks; clients that read a version above 4 ask for
    // "features" before they log in.
    static constexpr std::int32_t protocolVersion = 5;

    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "features": the optional features this server offers as a parameter string ("keyauth proxy") and a
// NUL byte.
class dvrServerRequest_features : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "login <name> <password> <keyframe distance> <quality>": the password login. The password comes in
// the legacy scrambled form of the recorder-to-recorder login, which anyone on the path can reverse,
// so it is taken only over an encrypted connection: in the clear the login fails without the password
// being looked at. Whatever the outcome the connection's user is replaced (a failed login logs a
// logged-in connection out) and its keyframe distance and quality are set from words 3 and 4 (0 when
// missing or not a number). Answers "login successful" or "login failed", each with a NUL byte.
//
// Failed logins slow the next ones from the same address and for the same name (the server device's
// dvr::LoginThrottle): the request's first run waits until the throttle allows an attempt, and an
// attempt that another one has put off meanwhile fails without its password being looked at. Each
// failed check is logged with the name and the peer's address (never the password) and recorded in
// the user action log for the account of that name, when there is one.
class dvrServerRequest_login : public dvrServerRequest {
public:
    dvrServerRequest_login(dvrServerThread* connection, std::string const& text);
    void process() override;
    std::int64_t earliestStart(std::int64_t nowMs) const override;

    // The user with that login name and the password of that legacy form, when it may log in from
    // another host (right "c_remote"); an empty handle otherwise, also without a user manager.
    static dvrSharedObject<dvrUser> authenticateUser(std::string const& loginName, std::string const& password);

private:
    std::string const m_loginName;
    std::string const m_password;
    std::int32_t const m_keyframeRate;
    std::int32_t const m_quality;
};

// "getserialnumber": the recorder's serial number (dvr::protocol::serialNumber, the number its LAN
// discovery answer carries as well) as a signed decimal number and a NUL byte.
class dvrServerRequest_getserialnumber : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "ping": the server's clock, seconds since 1970-01-01 UTC, as a signed decimal number and a NUL byte.
class dvrServerRequest_ping : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "getrequests": the ids the connection still holds (this request among them), ascending, separated
// by single spaces, without a NUL byte; an empty reply when there are none.
class dvrServerRequest_getrequests : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};
