// The WS-Discovery message bodies, one class for both discovery versions.
// FIXME: only their element names so far; their content (types, scopes, addresses, metadata version),
// the discovery element base with its version's addressing namespace and the AppSequence header come
// with the discovery service.
#pragma once

#include "xml/ws_body.h"

class WSDiscoveryBody : public WSBody {
public:
    WSDiscoveryBody() : WSElement(nullptr) {}
    ~WSDiscoveryBody() override;
};

class WSHelloBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "Hello"; }
};

class WSByeBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "Bye"; }
};

class WSProbeBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "Probe"; }
};

class WSProbeMatchesBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "ProbeMatches"; }
};

class WSResolveBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "Resolve"; }
};

class WSResolveMatchesBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "ResolveMatches"; }
};
