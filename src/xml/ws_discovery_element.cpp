// The WS-Discovery versions, their namespaces and the discovery element base.
#include "xml/ws_discovery_element.h"

#include "xml/namespace_names.h"

dvr::UString addressingNamespace(WSDiscoveryVersion version)
{
    return version == WSDiscovery2009 ? dvr::UString(dvr::xmlns::addressing) : dvr::UString(dvr::xmlns::addressing2004);
}

dvr::UString discoveryNamespace(WSDiscoveryVersion version)
{
    return version == WSDiscovery2009 ? dvr::UString(dvr::xmlns::discovery) : dvr::UString(dvr::xmlns::discovery2005);
}

WSDiscoveryElement::~WSDiscoveryElement() = default;

dvr::UString WSDiscoveryElement::addressingNamespace() const
{
    return ::addressingNamespace(WSDiscovery2009);
}

dvr::UString WSDiscoveryElement::discoveryNamespace() const
{
    return ::discoveryNamespace(WSDiscovery2009);
}
