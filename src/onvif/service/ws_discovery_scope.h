// The base of a WS-Discovery scope: one scope URI that a device announces and a probe may ask for.
// FIXME: the matching of a probe's scopes by their matching rules and the validity check come with
// the WS-Discovery messages; so far a scope only copies itself and gives its URI text.
#pragma once

#include "text/ustring.h"

#include <memory>

// A plain value owned by whoever holds it; one thread at a time.
class WSDiscoveryScope {
public:
    WSDiscoveryScope() = default;
    WSDiscoveryScope(WSDiscoveryScope const&) = default;
    WSDiscoveryScope& operator=(WSDiscoveryScope const&) = default;
    virtual ~WSDiscoveryScope() = default;

    // A new copy owned by the caller.
    virtual std::unique_ptr<WSDiscoveryScope> clone() const = 0;
    // The scope URI text.
    virtual dvr::UString toString() const = 0;
};
