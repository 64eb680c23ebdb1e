// The Types, Scopes and XAddrs lists of the WS-Discovery messages: entries joined by single spaces,
// read by splitting at the space character alone.
#pragma once

#include "xml/ws_discovery_element.h"
#include "xml/ws_discovery_scope.h"

#include <cstdint>
#include <memory>
#include <vector>

// One known service type of a Types list. A polymorphic value.
class WSDiscoveryType {
public:
    enum Type : std::int32_t {
        UnknownType = 0,
        NetworkVideoTransmitterType = 1,
        DeviceType = 2,
        DiscoveryProxyType = 3
    };

    explicit WSDiscoveryType(Type typeValue = UnknownType) : m_type(typeValue) {}
    virtual ~WSDiscoveryType() = default;

    // The type's namespace ("" for none); DiscoveryProxy's follows the version.
    static dvr::UString nameSpace(Type type, WSDiscoveryVersion version);
    // The local name behind the prefix of the nearest declaration of the type's namespace in scope at
    // node, bare when none or a default one is; "" for no type. Declares nothing.
    static dvr::UString toString(Type type, WSDiscoveryVersion version, _xmlNode* node);
    // The type whose qualified form at node (of either version) is exactly the text; UnknownType else.
    static Type toType(dvr::UString const& text, _xmlNode* node);

    virtual bool operator==(WSDiscoveryType const* other) const { return other != nullptr && other->m_type == m_type; }
    virtual std::unique_ptr<WSDiscoveryType> clone() const { return std::make_unique<WSDiscoveryType>(*this); }
    virtual bool isValid() const { return m_type != UnknownType; }
    virtual dvr::UString toString(WSDiscoveryVersion version, _xmlNode* node) const;

    Type type() const { return m_type; }

private:
    Type m_type;
};

// The Types element. Owns its entries; copies clone them. One thread at a time.
class WSDiscoveryTypes : public WSDiscoveryElement {
public:
    WSDiscoveryTypes() = default;
    WSDiscoveryTypes(WSDiscoveryTypes const& other);
    WSDiscoveryTypes& operator=(WSDiscoveryTypes const& other);
    ~WSDiscoveryTypes() override;

    // "Types" in the discovery namespace holding the qualified names at parent, space separated.
    void addXml(_xmlNode* parent) const override;
    // Replaces the list by the known types of the element's text, up to a list's bound; unknown
    // names, empty pieces and pieces holding tabs or line breaks are dropped.
    void parse(_xmlNode* element) override;
    // A new entry for a piece of the text, or null to drop it.
    virtual std::unique_ptr<WSDiscoveryType> toType(dvr::UString const& text, _xmlNode* node) const;

    bool isValid() const { return !types.empty(); }
    bool contains(WSDiscoveryType const* type) const;
    // Whether any entry of other is in this list; false for an empty other.
    bool contains(WSDiscoveryTypes const& other) const;

    std::vector<std::unique_ptr<WSDiscoveryType>> types;
};

// The Scopes element with its MatchBy rule, kept verbatim and never interpreted. Owns its entries;
// copies clone them (the rule is copied too). One thread at a time.
class WSDiscoveryScopes : public WSDiscoveryElement {
public:
    WSDiscoveryScopes() = default;
    WSDiscoveryScopes(WSDiscoveryScopes const& other);
    WSDiscoveryScopes& operator=(WSDiscoveryScopes const& other);
    ~WSDiscoveryScopes() override;

    // "Scopes" holding the entries' texts space separated, with MatchBy always written.
    void addXml(_xmlNode* parent) const override;
    // MatchBy, then one entry per non-empty piece of the text (toScope decides), up to a list's bound.
    void parse(_xmlNode* element) override;
    // A plain text scope; a derived list makes entries with rules of their own, or null to drop a piece.
    virtual std::unique_ptr<WSDiscoveryScope> toScope(dvr::UString const& text) const;

    // Whether an entry of this list matches an entry of other, by this list's entries' rules.
    bool matches(WSDiscoveryScopes const& other) const;
    bool matches(WSDiscoveryScope const* scope) const;

    std::vector<std::unique_ptr<WSDiscoveryScope>> scopes;
    dvr::UString matchByA;
};

// The XAddrs element: transport addresses kept as text, never parsed. A plain value.
class WSDiscoveryXAddrs : public WSDiscoveryElement {
public:
    void addXml(_xmlNode* parent) const override;
    // Every piece of the text split at spaces, empty ones included, up to a list's bound.
    void parse(_xmlNode* element) override;
    // Byte-for-byte equality with an entry.
    bool contains(dvr::UString const& url) const;

    std::vector<dvr::UString> xAddrs;
};
