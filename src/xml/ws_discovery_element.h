// The WS-Discovery protocol versions and their namespaces, and the base every part of a discovery
// message derives from.
#pragma once

#include "xml/ws_element.h"

#include <cstdint>

enum WSDiscoveryVersion : std::int32_t {
    WSDiscovery2005 = 1, // April 2005 draft, WS-Addressing 2004/08
    WSDiscovery2009 = 2, // OASIS WS-Discovery 1.1, WS-Addressing 1.0
};

// The WS-Addressing and discovery namespaces of a version; any value but 2009 gives the 2005 ones.
dvr::UString addressingNamespace(WSDiscoveryVersion version);
dvr::UString discoveryNamespace(WSDiscoveryVersion version);

// The discovery to-address of 2009/01 probes, the anonymous reply address and the RFC 3986 scope rule.
namespace dvr::discovery {
inline constexpr char toAddress[] = "urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01";
inline constexpr char toAddress2005[] = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
inline constexpr char anonymousAddress[] = "http://www.w3.org/2005/08/addressing/anonymous";
inline constexpr char anonymousAddress2004[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
inline constexpr char rfc3986Rule[] = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/rfc3986";
} // namespace dvr::discovery

// A part bound to a discovery envelope follows that envelope's version. Every part the system makes
// is unbound (no envelope link, or one to another kind of envelope), so it writes in the 2009/01
// discovery namespace and WS-Addressing 1.0 whatever the version of the message around it.
class WSDiscoveryElement : public virtual WSElement {
public:
    WSDiscoveryElement() : WSElement(nullptr) {}
    WSDiscoveryElement(WSDiscoveryElement const&) = default;
    WSDiscoveryElement& operator=(WSDiscoveryElement const&) = default;
    ~WSDiscoveryElement() override;

    // WSDiscovery2005 when unbound.
    WSDiscoveryVersion version() const;
    // WS-Addressing 1.0 when unbound.
    dvr::UString addressingNamespace() const override;
    // The 2009/01 discovery namespace when unbound.
    dvr::UString discoveryNamespace() const;
};
