// The Types, Scopes and XAddrs lists of the WS-Discovery messages.
#include "xml/ws_discovery_lists.h"

#include "xml/namespace_names.h"
#include "xml/xml_element.h"
#include "xml/xml_limits.h"

#include <string>

namespace {

// The pieces of the element's text between single spaces, empty ones included.
std::vector<std::string> pieces(_xmlNode* element)
{
    std::string const text = XMLElement::nodeValue(element).getUTF8();
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        std::size_t const space = text.find(' ', start);
        result.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            return result;
        start = space + 1;
    }
}

_xmlNode* addList(_xmlNode* parent, char const* name, dvr::UString const& nameSpace,
                  std::vector<dvr::UString> const& texts)
{
    std::string joined;
    for (dvr::UString const& text : texts)
        joined += text.getUTF8() + " ";
    return XMLElement::addChild(parent, dvr::UString::fromASCII(name), nameSpace,
                                dvr::UString::fromUTF8(joined).trim());
}

} // namespace

dvr::UString WSDiscoveryType::nameSpace(Type type, WSDiscoveryVersion version)
{
    switch (type) {
    case NetworkVideoTransmitterType:
        return "http://www.onvif.org/ver10/network/wsdl";
    case DeviceType:
        return "http://www.onvif.org/ver10/device/wsdl";
    case DiscoveryProxyType:
        return discoveryNamespace(version);
    case UnknownType:
        break;
    }
    return {};
}

dvr::UString WSDiscoveryType::toString(Type type, WSDiscoveryVersion version, _xmlNode* node)
{
    dvr::UString name;
    switch (type) {
    case NetworkVideoTransmitterType:
        name = "NetworkVideoTransmitter";
        break;
    case DeviceType:
        name = "Device";
        break;
    case DiscoveryProxyType:
        name = "DiscoveryProxy";
        break;
    case UnknownType:
        return {};
    }
    if (name.empty())
        return {};
    return XMLElement::setNamespaceForValue(name, nameSpace(type, version), node);
}

WSDiscoveryType::Type WSDiscoveryType::toType(dvr::UString const& text, _xmlNode* node)
{
    for (WSDiscoveryVersion const version : {WSDiscovery2009, WSDiscovery2005}) {
        for (Type const type : {NetworkVideoTransmitterType, DeviceType, DiscoveryProxyType}) {
            if (text == toString(type, version, node))
                return type;
        }
    }
    return UnknownType;
}

dvr::UString WSDiscoveryType::toString(WSDiscoveryVersion version, _xmlNode* node) const
{
    return toString(m_type, version, node);
}

WSDiscoveryTypes::WSDiscoveryTypes(WSDiscoveryTypes const& other) : WSElement(other), WSDiscoveryElement(other)
{
    for (auto const& type : other.types)
        types.push_back(type->clone());
}

WSDiscoveryTypes& WSDiscoveryTypes::operator=(WSDiscoveryTypes const& other)
{
    if (this != &other) {
        types.clear();
        for (auto const& type : other.types)
            types.push_back(type->clone());
    }
    return *this;
}

WSDiscoveryTypes::~WSDiscoveryTypes() = default;

void WSDiscoveryTypes::addXml(_xmlNode* parent) const
{
    std::vector<dvr::UString> names;
    for (auto const& type : types)
        names.push_back(type->toString(version(), parent));
    addList(parent, "Types", discoveryNamespace(), names);
}

void WSDiscoveryTypes::parse(_xmlNode* element)
{
    types.clear();
    for (std::string const& piece : pieces(element)) {
        if (!dvr::xmllimits::hasRoom(types))
            break;
        if (auto type = toType(dvr::UString::fromUTF8(piece), element))
            types.push_back(std::move(type));
    }
}

std::unique_ptr<WSDiscoveryType> WSDiscoveryTypes::toType(dvr::UString const& text, _xmlNode* node) const
{
    WSDiscoveryType::Type const type = WSDiscoveryType::toType(text, node);
    return type == WSDiscoveryType::UnknownType ? nullptr : std::make_unique<WSDiscoveryType>(type);
}

bool WSDiscoveryTypes::contains(WSDiscoveryType const* type) const
{
    for (auto const& own : types) {
        if (*own == type)
            return true;
    }
    return false;
}

bool WSDiscoveryTypes::contains(WSDiscoveryTypes const& other) const
{
    for (auto const& type : other.types) {
        if (contains(type.get()))
            return true;
    }
    return false;
}

WSDiscoveryScopes::WSDiscoveryScopes(WSDiscoveryScopes const& other)
    : WSElement(other), WSDiscoveryElement(other), matchByA(other.matchByA)
{
    for (auto const& scope : other.scopes)
        scopes.push_back(scope->clone());
}

WSDiscoveryScopes& WSDiscoveryScopes::operator=(WSDiscoveryScopes const& other)
{
    if (this != &other) {
        scopes.clear();
        for (auto const& scope : other.scopes)
            scopes.push_back(scope->clone());
        matchByA = other.matchByA;
    }
    return *this;
}

WSDiscoveryScopes::~WSDiscoveryScopes() = default;

void WSDiscoveryScopes::addXml(_xmlNode* parent) const
{
    std::vector<dvr::UString> texts;
    for (auto const& scope : scopes)
        texts.push_back(scope->toString());
    XMLElement::addAttribute(addList(parent, "Scopes", discoveryNamespace(), texts), "MatchBy", matchByA);
}

void WSDiscoveryScopes::parse(_xmlNode* element)
{
    matchByA = XMLElement::attributeValue(element, "MatchBy");
    scopes.clear();
    for (std::string const& piece : pieces(element)) {
        if (!dvr::xmllimits::hasRoom(scopes))
            break;
        if (piece.empty())
            continue;
        if (auto scope = toScope(dvr::UString::fromUTF8(piece)))
            scopes.push_back(std::move(scope));
    }
}

std::unique_ptr<WSDiscoveryScope> WSDiscoveryScopes::toScope(dvr::UString const& text) const
{
    return std::make_unique<WSDiscoveryTextScope>(text);
}

bool WSDiscoveryScopes::matches(WSDiscoveryScopes const& other) const
{
    for (auto const& scope : other.scopes) {
        if (matches(scope.get()))
            return true;
    }
    return false;
}

bool WSDiscoveryScopes::matches(WSDiscoveryScope const* scope) const
{
    for (auto const& own : scopes) {
        if (own->matches(scope))
            return true;
    }
    return false;
}

void WSDiscoveryXAddrs::addXml(_xmlNode* parent) const
{
    addList(parent, "XAddrs", discoveryNamespace(), xAddrs);
}

void WSDiscoveryXAddrs::parse(_xmlNode* element)
{
    xAddrs.clear();
    for (std::string const& piece : pieces(element)) {
        if (!dvr::xmllimits::hasRoom(xAddrs))
            break;
        xAddrs.push_back(dvr::UString::fromUTF8(piece));
    }
}

bool WSDiscoveryXAddrs::contains(dvr::UString const& url) const
{
    for (dvr::UString const& address : xAddrs) {
        if (address == url)
            return true;
    }
    return false;
}
