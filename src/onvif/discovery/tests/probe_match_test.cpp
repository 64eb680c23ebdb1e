// The recorder's probe match decides which probes it answers: by type, then by its ONVIF scopes.
#include "onvif/discovery/onvif_discovery_scopes.h"
#include "testing/case_check.h"
#include "xml/ws_discovery_bodies.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

// Builds a probe match with one type and two ONVIF scopes, runs a table of probes against it, and
// then checks a match with plain text scopes and the copy made for a resolve answer. The order
// matters at the end: the source list is emptied before the copy is examined.
SUITE(ProbeMatch)
{
    TEST(ProbesAreAnsweredByTypeAndOnvifScope)
    {
        WSProbeMatch own;
        own.types.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::NetworkVideoTransmitterType));
        // Assigns through the base list, which accepts the ONVIF list's entries; they keep their
        // own class, as the cast at the end confirms.
        static_cast<WSDiscoveryScopes&>(own.scopes) = ONVIFDiscoveryScopes::toScopes(
            {"onvif://www.onvif.org/location/building/headquarter", "onvif://www.onvif.org/type/video_encoder"});
        REQUIRE CHECK_EQUAL(2u, own.scopes.scopes.size());
        using Type = WSDiscoveryType::Type;
        // An empty list of types or scopes sets no condition. Within a list one hit is enough, as
        // with two types of which we have one, but when both lists are filled each must have a
        // hit: the right type with a foreign "ldap" scope is not answered.
        struct Case {
            char const* name;
            std::vector<Type> types;
            std::vector<char const*> scopes;
            bool answered;
        } const cases[] = {
            {"nothing asked", {}, {}, true},
            {"our type", {WSDiscoveryType::DeviceType, WSDiscoveryType::NetworkVideoTransmitterType}, {}, true},
            {"other type", {WSDiscoveryType::DeviceType}, {}, false},
            {"our scope", {}, {"onvif://www.onvif.org/location/building"}, true},
            {"one of two scopes", {}, {"onvif://www.onvif.org/name/x", "onvif://www.onvif.org/type"}, true},
            {"other scope", {}, {"onvif://www.onvif.org/location/floor"}, false},
            {"type and scope", {WSDiscoveryType::NetworkVideoTransmitterType}, {"onvif://www.onvif.org/"}, true},
            {"type but not scope", {WSDiscoveryType::NetworkVideoTransmitterType}, {"ldap:///ou=x"}, false},
        };
        for (Case const& c : cases) {
            WSProbeBody probe;
            for (Type type : c.types)
                probe.types.types.push_back(std::make_unique<WSDiscoveryType>(type));
            for (char const* scope : c.scopes)
                probe.scopes.scopes.push_back(std::make_unique<WSDiscoveryTextScope>(dvr::UString::fromUTF8(scope)));
            CHECK_CASE_EQUAL(c.name, c.answered, own.matches(&probe));
        }

        // Text scopes of our own answer no probe that names a scope.
        WSProbeMatch plain;
        plain.scopes.scopes.push_back(std::make_unique<WSDiscoveryTextScope>("onvif://www.onvif.org/location/x"));
        WSProbeBody asking;
        asking.scopes.scopes.push_back(std::make_unique<WSDiscoveryTextScope>("onvif://www.onvif.org/location/x"));
        CHECK(!plain.matches(&asking));

        // The resolve match is an independent copy that keeps the scope items' class.
        WSResolveMatch resolved = own.toResolveMatch();
        // Emptied before the checks, so that a copy sharing this list would show up with no
        // entries.
        own.scopes.scopes.clear();
        REQUIRE CHECK_EQUAL(2u, resolved.scopes.scopes.size());
        CHECK(dynamic_cast<ONVIFScopeItem*>(resolved.scopes.scopes[0].get()) != nullptr);
    }
}
