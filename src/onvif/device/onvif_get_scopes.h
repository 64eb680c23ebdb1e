// The device service's GetScopes answer: the discovery scopes of the device, each fixed or
// configurable.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"
#include "onvif/service/onvif_scope_item.h"

#include <cstdint>
#include <vector>

// One scope (the schema's Scope type). A plain value.
class ONVIFScope : public ONVIFDeviceManagementServiceBody {
public:
    enum Definition : std::int32_t { NoneDefinition = 0, Fixed = 1, Configurable = 2 };

    // "Fixed", "Configurable", and "" for any other value.
    static dvr::UString toString(Definition definition);
    // Fixed or Configurable for exactly their texts, NoneDefinition for any other.
    static Definition toDefinition(dvr::UString const& text);

    bool isValid() const { return scopeDef != NoneDefinition; }

    // Writes "ScopeDef" and "ScopeItem" (the scope URI) into the "Scopes" element its holder made,
    // in the ONVIF schema namespace, both always.
    void addXml(_xmlNode* element) const override;
    // Reads one "Scopes" element: each "ScopeDef" sets the definition (an unrecognised text sets
    // NoneDefinition), each "ScopeItem" replaces the whole item; the last of each wins.
    void parse(_xmlNode* element) override;

    ONVIFScopeItem scopeItem;
    Definition scopeDef = NoneDefinition;
};

// The GetScopesResponse body. Owned by its envelope.
class GetScopesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetScopesResponse" with one "Scopes" element per entry, device namespace.
    void addXml(_xmlNode* parent) const override;
    // Appends one entry per "Scopes" child (up to the list bound); the list is not cleared first.
    void parse(_xmlNode* element) override;

    std::vector<ONVIFScope> scopes;
};
