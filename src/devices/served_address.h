// dvr::ServedAddress: one socket a server device listens on, as the start banner names it.
#pragma once

#include "text/ustring.h"

namespace dvr {

// Made by the server devices (web, RTSP, recorder protocol) for whoever started the daemon.
struct ServedAddress {
    // What is served there: "web", "HTTPS", "RTSP", "recorder protocol".
    UString service;
    // How a client on this host reaches it: "http://127.0.0.1:8080/", "127.0.0.1:5000".
    UString address;
    // The socket listens on every address of the host, not only on the one given.
    bool everyAddress = false;
};

} // namespace dvr
