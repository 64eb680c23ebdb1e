// The WS-Discovery versions, their namespaces and the discovery element base.
#include "xml/ws_discovery_element.h"

#include "xml/namespace_names.h"
#include "xml/ws_discovery_envelope.h"

// Maps a discovery version to its namespaces and lets each message part find its version through
// the envelope it is bound to. The free functions hold the mapping; the methods look up the
// envelope and pass its version on.
dvr::UString addressingNamespace(WSDiscoveryVersion version)
{
    return version == WSDiscovery2009 ? dvr::UString(dvr::xmlns::addressing) : dvr::UString(dvr::xmlns::addressing2004);
}

dvr::UString discoveryNamespace(WSDiscoveryVersion version)
{
    return version == WSDiscovery2009 ? dvr::UString(dvr::xmlns::discovery) : dvr::UString(dvr::xmlns::discovery2005);
}

WSDiscoveryElement::~WSDiscoveryElement() = default;

namespace {

// Null for a missing envelope as well as for one of another kind, so callers treat both as
// unbound.
WSDiscoveryEnvelope const* boundEnvelope(WSEnvelope const* envelope)
{
    return dynamic_cast<WSDiscoveryEnvelope const*>(envelope);
}

} // namespace

WSDiscoveryVersion WSDiscoveryElement::version() const
{
    WSDiscoveryEnvelope const* bound = boundEnvelope(envelope);
    return bound != nullptr ? bound->version() : WSDiscovery2005;
}

dvr::UString WSDiscoveryElement::addressingNamespace() const
{
    WSDiscoveryEnvelope const* bound = boundEnvelope(envelope);
    // The leading :: is needed: inside the class the method of the same name hides the free
    // function.
    return ::addressingNamespace(bound != nullptr ? bound->version() : WSDiscovery2009);
}

dvr::UString WSDiscoveryElement::discoveryNamespace() const
{
    WSDiscoveryEnvelope const* bound = boundEnvelope(envelope);
    return ::discoveryNamespace(bound != nullptr ? bound->version() : WSDiscovery2009);
}
