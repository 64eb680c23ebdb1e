// dvr::webGate: who passes the web server's login gate, decided alike for plain requests and for
// WebSocket upgrades.
#pragma once

#include "text/ustring.h"

namespace dvr {

// What a request or an upgrade asks for, as the gate sees it.
enum class WebRoad {
    // Pages and pictures that only show (live, playback, multiplexer, the main page, notifications).
    Viewing,
    // The settings page, the dumps and the administration tool: they always need a proven user.
    Settings,
};

enum class GateAnswer {
    // Goes on under the proven user's own login.
    AsUser,
    // Goes on under the system flag: no accounts yet (own host only), or viewing without a required
    // login.
    AsSystem,
    // Gets the login (page, or redirect to it).
    Login,
    // Refused: a peer of another host while the recorder has no account.
    Refuse,
};

// Whether a peer address text is the loopback host.
bool isLoopbackHost(UString const& host);

// The gate's answer for a peer at peerHost (its address text, empty when unknown).
//
// - Without any account nobody can log in: until the first one exists, only peers on the
//   recorder's own host pass (as the system, so that they can add it); all others are refused,
//   whatever the road.
// - Viewing without a required login passes as the system.
// - Otherwise a proven user passes as itself, and anyone else gets the login.
GateAnswer webGate(bool hasAccounts, UString const& peerHost, bool loginRequired, WebRoad road, bool proven);

} // namespace dvr
