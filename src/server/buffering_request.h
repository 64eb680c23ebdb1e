// dvrBufferingServerRequest: a request that collects its answer over several runs and can be told to
// drop what it collected.
#pragma once

#include "server/server_request.h"

// A request whose answer depends on the playback view (the cameras it shows, the motion areas it
// searches): when the view changes, the connection calls resetbuffer so that the request starts its
// answer afresh. Called on the receiver thread while the request may be running on a worker; the
// implementation guards its buffer.
class dvrBufferingServerRequest : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;

    // Drops the output collected so far.
    virtual void resetbuffer() = 0;
};
