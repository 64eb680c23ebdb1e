// The recorder's WS-Discovery scope list.
#include "onvif/discovery/onvif_discovery_scopes.h"

// Builds scope lists by parsing texts into ONVIF scope items and storing clones, and compares such
// a list with one item or with another list.
ONVIFDiscoveryScopes ONVIFDiscoveryScopes::toScopes(std::vector<dvr::UString> const& texts, WSEnvelope const*)
{
    ONVIFDiscoveryScopes list;
    for (dvr::UString const& text : texts) {
        ONVIFScopeItem const item = ONVIFScopeItem::toScopeItem(text);
        if (item.isValid())
            list.scopes.push_back(item.clone());
    }
    return list;
}

std::unique_ptr<WSDiscoveryScope> ONVIFDiscoveryScopes::toScope(dvr::UString const& text) const
{
    return ONVIFScopeItem::toScopeItem(text).clone();
}

bool ONVIFDiscoveryScopes::matches(ONVIFScopeItem const& item) const
{
    return WSDiscoveryScopes::matches(&item);
}

bool ONVIFDiscoveryScopes::matches(ONVIFDiscoveryScopes const& other) const
{
    // The first hit ends the search, so an empty other list gives false whatever this list holds.
    for (auto const& scope : other.scopes) {
        if (auto const* item = dynamic_cast<ONVIFScopeItem const*>(scope.get()); item != nullptr && matches(*item))
            return true;
    }
    return false;
}
