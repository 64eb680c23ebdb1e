// The WS-Discovery message bodies, one class per message for both discovery versions: Hello, Bye,
// Probe, ProbeMatches, Resolve and ResolveMatches, with the probe and resolve matches they carry.
#pragma once

#include "xml/ws_body.h"
#include "xml/ws_discovery_element.h"
#include "xml/ws_discovery_lists.h"
#include "xml/ws_endpoint_reference.h"

#include <cstdint>
#include <vector>

// The base of the six bodies: a WS body whose parts write in its discovery version's namespaces.
// Reading takes children by local name, any namespace, and skips the rest. Owned by its envelope;
// one thread at a time.
class WSDiscoveryBody : public WSDiscoveryElement, public WSBody {
public:
    WSDiscoveryBody() : WSElement(nullptr) {}
    ~WSDiscoveryBody() override;
};

// What Hello, Bye and the two kinds of match say of a target service: its endpoint, types, scopes,
// transport addresses and metadata version. A plain value; copies clone the lists' entries.
class WSDiscoveryTarget {
public:
    virtual ~WSDiscoveryTarget() = default;

    WSEndpointReference endpointReference;
    WSDiscoveryTypes types;
    WSDiscoveryScopes scopes;
    WSDiscoveryXAddrs xAddrs;
    std::uint32_t metadataVersion = 0;

protected:
    // Into the target's element: EndpointReference (always), Types, Scopes and XAddrs when not empty,
    // and MetadataVersion (always), in that order.
    void addParts(_xmlNode* element, dvr::UString const& discoveryNs, dvr::UString const& addressingNs) const;
    // One child of the target's element; the last of a repeated part counts. MetadataVersion is read
    // as strtol reads it and kept as its 32 bits (-1 gives 4294967295).
    void parsePart(_xmlNode* child);
    // Every child of the element in turn.
    void parseParts(_xmlNode* element);
};

class WSHelloBody : public WSDiscoveryBody, public WSDiscoveryTarget {
public:
    dvr::UString elementName() const override { return "Hello"; }
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;
};

class WSByeBody : public WSDiscoveryBody, public WSDiscoveryTarget {
public:
    dvr::UString elementName() const override { return "Bye"; }
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;
};

// The types and scopes a probe asks for; the last Types and Scopes children count.
class WSProbeBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "Probe"; }
    // Probe with Types and Scopes, each only when not empty.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;

    WSDiscoveryTypes types;
    WSDiscoveryScopes scopes;
};

// The endpoint a Resolve asks for, held verbatim.
class WSResolveBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "Resolve"; }
    // Resolve with its EndpointReference, always.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;

    WSEndpointReference endpointReference;
};

// One ResolveMatch. A plain value, made unbound.
class WSResolveMatch : public WSDiscoveryElement, public WSDiscoveryTarget {
public:
    WSResolveMatch() : WSElement(nullptr) {}
    WSResolveMatch(WSResolveMatch const& other) = default;
    WSResolveMatch& operator=(WSResolveMatch const& other) = default;

    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;
};

class WSProbeBody;

// One ProbeMatch: the recorder's own description when it answers, or a match read from a peer.
class WSProbeMatch : public WSDiscoveryElement, public WSDiscoveryTarget {
public:
    explicit WSProbeMatch(WSEnvelope const* owner = nullptr) : WSElement(owner) {}
    WSProbeMatch(WSProbeMatch const& other) = default;
    WSProbeMatch& operator=(WSProbeMatch const& other) = default;

    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;
    // Whether the probe (not null) is to be answered: one of its types, if it names any, is among
    // ours, and one of our scopes, by its own rule, matches one of its scopes, if it names any.
    bool matches(WSProbeBody const* probe) const;
    // The same description as a resolve match.
    WSResolveMatch toResolveMatch() const;
};

class WSProbeMatchesBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "ProbeMatches"; }
    void addXml(_xmlNode* parent) const override;
    // Replaces the list by the ProbeMatch children, up to a list's bound.
    void parse(_xmlNode* node) override;

    void add(WSProbeMatch const& match) { m_matches.push_back(match); }
    std::vector<WSProbeMatch> probeMatches() const { return m_matches; }

private:
    std::vector<WSProbeMatch> m_matches;
};

class WSResolveMatchesBody : public WSDiscoveryBody {
public:
    dvr::UString elementName() const override { return "ResolveMatches"; }
    void addXml(_xmlNode* parent) const override;
    // Replaces the list by the ResolveMatch children, up to a list's bound.
    void parse(_xmlNode* node) override;

    void add(WSResolveMatch const& match) { m_matches.push_back(match); }
    std::vector<WSResolveMatch> resolveMatches() const { return m_matches; }

private:
    std::vector<WSResolveMatch> m_matches;
};
