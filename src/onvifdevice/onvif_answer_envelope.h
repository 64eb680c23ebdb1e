// The two steps every ONVIF answer starts with: the response envelope of a request, and a body of
// the class an operation carries.
#pragma once

#include "onvif/envelope/onvif_envelope.h"

#include <memory>

namespace dvr {

// A new envelope of the request's response operation (request + 37) with that operation's body.
inline std::unique_ptr<ONVIFEnvelope> onvifAnswerTo(ONVIFEnvelope const& request)
{
    return std::make_unique<ONVIFEnvelope>(static_cast<ONVIFEnvelope::Operation>(request.operation() + 37));
}

// The envelope's body as that class; null when it has none or one of another class.
template <typename Body> Body* onvifBodyOf(SOAPEnvelope const& envelope)
{
    return dynamic_cast<Body*>(envelope.SOAPEnvelope::body());
}

} // namespace dvr
