// A WS-Discovery Scopes list whose entries are ONVIF scope items, so that the recorder's scopes
// match a probe's by the ONVIF rule.
#pragma once

#include "onvif/service/onvif_scope_item.h"
#include "xml/ws_discovery_lists.h"

#include <vector>

// Owns its items; copies clone them. One thread at a time.
class ONVIFDiscoveryScopes : public WSDiscoveryScopes {
public:
    // The valid items of the texts, in order; invalid ones are passed over. The envelope is not kept.
    static ONVIFDiscoveryScopes toScopes(std::vector<dvr::UString> const& texts, WSEnvelope const* owner = nullptr);

    // An item for every piece, valid or not.
    std::unique_ptr<WSDiscoveryScope> toScope(dvr::UString const& text) const override;

    using WSDiscoveryScopes::matches;
    bool matches(ONVIFScopeItem const& item) const;
    // Whether an entry matches one of other's ONVIF items (other entries are passed over).
    bool matches(ONVIFDiscoveryScopes const& other) const;
};
