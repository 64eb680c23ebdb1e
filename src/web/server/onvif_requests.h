// dvr::ONVIFRequestAnswerer: what the web server asks of the ONVIF server device above it for a
// request under "/onvif/", and dvr::ONVIFHttpLogin, what the device asks back of the request.
#pragma once

#include "runtime/shared_object.h"

#include <string>

class dvrUser;

namespace dvr {

// The web server's own view of the request's login, asked only when the request's own token proves
// nobody. Made by the router for one request, on its connection task's thread.
class ONVIFHttpLogin {
public:
    // The user that the request's cookies or HTTP Digest prove; empty when they prove nobody.
    virtual dvrSharedObject<dvrUser> httpUser() = 0;
    // Whether the request carries an Authorization header.
    virtual bool hasAuthorization() = 0;
    // The peer's address, and what tells the request's connection from others while it is open.
    virtual std::string peer() = 0;
    virtual void const* connection() = 0;

protected:
    ~ONVIFHttpLogin() = default;
};

// What the router sends for one ONVIF request.
struct ONVIFAnswer {
    enum Kind {
        Envelope,       // 200 with the SOAP text in `text`
        BadRequest,     // 400, empty body
        Challenge,      // 401 with the web server's Digest challenge
        NotImplemented, // 501, empty body
    };
    Kind kind = BadRequest;
    std::string text;
};

// Implemented by the device of type "onvifdevice"; the router finds it in the device list and reaches
// it by this interface. Called on connection-task threads, several at once.
class ONVIFRequestAnswerer {
public:
    // The answer to the request body (its raw bytes); the thread's login is what the request proves
    // for the duration of the call and is put back afterwards.
    virtual ONVIFAnswer answerONVIFRequest(std::string const& body, ONVIFHttpLogin& login) = 0;

protected:
    ~ONVIFRequestAnswerer() = default;
};

} // namespace dvr
