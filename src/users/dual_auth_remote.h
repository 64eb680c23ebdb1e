// dvrDualAuthRemote: what two-person authorisation uses of the device that stands for a linked
// remote recorder.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>

class dvrResponseHandler;
class dvrSettingSet;

// Implemented by the client device of a linked remote recorder (an object of the core's device list),
// so that two-person authorisation can read the remote recorder's rules and ask it to grant or end
// authorisation. Any thread may call it.
class dvrDualAuthRemote {
public:
    virtual ~dvrDualAuthRemote() = default;

    // The remote recorder's global settings as it last reported them over the link.
    virtual dvrSettingSet const& getServerSettingSet() const = 0;
    // Whether the remote recorder last reported this link as dual-authorised.
    virtual bool isDualAuthorized() const = 0;
    // Whether the device has a link and the link is in its connected state.
    virtual bool isLinkConnected() const = 0;
    // Queues a request for the remote recorder; a negative interval: answered once. Answers the
    // request id, or 0 when the device refuses the request. The handler may be empty.
    virtual std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler,
                                         dvr::UString const& request, std::int32_t interval, bool sendNow) = 0;
    // Removes the request with that id and tells the remote recorder to drop it; true when it was
    // still entered.
    virtual bool deleteRequests(std::uint32_t id) = 0;

protected:
    dvrDualAuthRemote() = default;
};
