// A WS-Addressing endpoint reference: the address that names a service, with its reference
// parameters and metadata.
#pragma once

#include "xml/ws_discovery_element.h"

// Fills an element its owner made and named (EndpointReference, SubscriptionReference...). Only the
// address is ever written, in the discovery part's addressing namespace (WS-Addressing 1.0 unbound). A plain value,
// copied member-wise; one owner and one thread at a time.
class WSEndpointReference : public WSDiscoveryElement {
public:
    WSEndpointReference() : WSElement(nullptr) {}
    WSEndpointReference(WSEndpointReference const&) = default;
    WSEndpointReference& operator=(WSEndpointReference const&) = default;
    ~WSEndpointReference() override;

    // Appends "Address" in addressingNamespace() holding the address (empty or not), nothing else.
    void addXml(_xmlNode* parent) const override;
    // Address, ReferenceParameters and Metadata children by local name, each the text below it; the
    // last of a repeated child counts and a missing child leaves its field as it was.
    void parse(_xmlNode* node) override;

    dvr::UString address;
    dvr::UString referenceParameters;
    dvr::UString metadata;
};
