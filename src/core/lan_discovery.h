// The search for other recorders on the local network, with the ports, pause and serial number it
// uses made replaceable, so that it can run against a peer on loopback; it times its quiet period on
// the replaceable steady clock.
#pragma once

#include "runtime/shared_object.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class dvrAbortChecker;
class dvrDevice;

namespace dvr {

// What a search uses besides its arguments. The defaults are the system's.
struct LanSearchOptions {
    // The UDP port the query goes to and the local port the answers arrive on.
    int queryPort = 9191;
    int answerPort = 9192;
    // The serial number whose answers (heard back from ourselves) are ignored; none
    // means the recorder's serial number (dvr::protocol::serialNumber).
    std::optional<std::uint32_t> ownSerial;
    // Waits the given number of ms between empty polls; empty means sleeping.
    std::function<void(int milliseconds)> sleep;
};

// How long the search listens after the query and after each accepted answer, in ms, and how long it
// waits between two polls that found nothing.
inline constexpr std::int64_t lanSearchQuietPeriodMs = 1000;
inline constexpr int lanSearchPollPauseMs = 50;

// dvrDeviceContainer::findServers with the given options:
// 1. Nothing when result is null. Otherwise two random challenge numbers make the query, the shared
//    broadcaster of the port pair is set up with it (nothing more happens when it cannot be) and the
//    query is sent once.
// 2. Until the quiet period has passed since the query or the last accepted answer, or the abort
//    checker reports an abort, waiting datagrams are read one at a time. The deadline is tested before
//    every datagram, so a stream of foreign datagrams cannot keep the search alive.
// 3. A datagram that is no answer is logged at debug level "Received invalid server UDP reply: %s",
//    unless it is a query (starts with "DVRSEARCH"); an answer with this recorder's own serial number
//    is ignored silently; an answer that does not echo this query's challenge or lacks its proof
//    under the installation's search key is logged "Received an unauthorized server UDP reply: %s".
// 4. Every other answer gives a new link device (dvrDevice_client, ordinary mode, made for g_core)
//    with "name" (the unescaped name, empty when it is not valid UTF-8), "sernr" (the serial's 32 bits
//    as a signed number), "host" (the sender's address) and "port", a new random UUID, initialised,
//    appended to result; the quiet period starts again.
void searchLan(std::deque<dvrSharedObject<dvrDevice>>* result, dvrAbortChecker* abortChecker,
               std::string const& broadcastAddress, LanSearchOptions const& options);

} // namespace dvr
