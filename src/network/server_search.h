// dvr::ServerSearch: what the LAN search task asks of the core above it: the search for other
// recorders, which belongs to the core's device container, and the configured devices the search
// brings up to date.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"

#include <deque>
#include <string>

class dvrAbortChecker;
class dvrObject;

namespace dvr {

// Implemented by the core (core/lan_discovery.h) and installed by start-up; tests install a fake.
// Called on the scheduler's workers.
class ServerSearch {
public:
    static constexpr char serviceName[] = "LAN search for recorders";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Finds nothing.
    static ServerSearch& standIn();

    using FoundList = std::deque<dvrSharedObject<dvrObject>>;

    // Appends one remote-recorder link device per answering recorder to found (never null), in order
    // of arrival; polls abortChecker (never null) and ends early when it answers true; sends the query
    // to broadcastAddress (dotted IPv4 text; empty for 255.255.255.255).
    virtual void search(FoundList* found, dvrAbortChecker* abortChecker, std::string const& broadcastAddress) = 0;

    // The core's current list of all devices, in the core's order.
    virtual FoundList configuredDevices() = 0;

protected:
    ~ServerSearch() = default;
};

} // namespace dvr
