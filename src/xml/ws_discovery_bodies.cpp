// The WS-Discovery message bodies.
#include "xml/ws_discovery_bodies.h"

#include "xml/xml_element.h"
#include "xml/xml_limits.h"

#include <libxml/tree.h>

#include <string>

namespace {

// Turns the discovery messages into XML and back, and decides whether a probe concerns a target.
// Writing starts at a body's addXml(), which makes the body's own element and fills it; Hello, Bye
// and both kinds of match share WSDiscoveryTarget::addParts() for that. Reading walks the children
// and picks them by local name, so unknown elements and whitespace nodes fall through. Apart from
// the two match lists, which are cleared first, reading does not reset anything: a part missing
// from the XML keeps its former value.
template <typename Visit> void forEachChild(_xmlNode* node, Visit visit)
{
    // A null element reads as one without children: a target keeps its values, while a match list
    // ends up empty because it was cleared before this call.
    if (node == nullptr)
        return;
    for (_xmlNode* child = node->children; child != nullptr; child = child->next)
        visit(child);
}

// A body's own element under the SOAP Body, in the discovery namespace.
_xmlNode* bodyElement(_xmlNode* parent, WSDiscoveryBody const& body)
{
    // elementName() is virtual, so this one helper gives each body its own element, from "Hello"
    // to "ResolveMatches".
    return XMLElement::addChild(parent, body.elementName(), body.discoveryNamespace(), dvr::UString());
}

} // namespace

WSDiscoveryBody::~WSDiscoveryBody() = default;

// The namespaces come in as arguments because a target is no WSDiscoveryElement and has no
// envelope to ask; the deriving body or match passes its own.
void WSDiscoveryTarget::addParts(_xmlNode* element, dvr::UString const& discoveryNs,
                                 dvr::UString const& addressingNs) const
{
    // The wrapper is made here because it belongs to the addressing namespace, while
    // MetadataVersion below takes the discovery one.
    endpointReference.addXml(XMLElement::addChild(element, "EndpointReference", addressingNs, dvr::UString()));
    if (!types.types.empty())
        types.addXml(element);
    if (!scopes.scopes.empty())
        scopes.addXml(element);
    if (!xAddrs.xAddrs.empty())
        xAddrs.addXml(element);
    // Written even when 0, and as an unsigned number: a version read as -1 goes out again as
    // 4294967295.
    XMLElement::addChild(element, "MetadataVersion", discoveryNs,
                         dvr::UString::fromASCII(std::to_string(metadataVersion)));
}

// Only the local name is compared, so the same code reads both discovery versions, whose
// namespaces differ.
void WSDiscoveryTarget::parsePart(_xmlNode* child)
{
    if (XMLElement::isElement("EndpointReference", child))
        endpointReference.parse(child);
    else if (XMLElement::isElement("MetadataVersion", child))
        metadataVersion = static_cast<std::uint32_t>(XMLElement::intNodeValue(child));
    else if (XMLElement::isElement("Types", child))
        types.parse(child);
    else if (XMLElement::isElement("Scopes", child))
        scopes.parse(child);
    else if (XMLElement::isElement("XAddrs", child))
        xAddrs.parse(child);
}

void WSDiscoveryTarget::parseParts(_xmlNode* element)
{
    forEachChild(element, [this](_xmlNode* child) { parsePart(child); });
}

void WSHelloBody::addXml(_xmlNode* parent) const
{
    addParts(bodyElement(parent, *this), discoveryNamespace(), addressingNamespace());
}

void WSHelloBody::parse(_xmlNode* node)
{
    parseParts(node);
}

// A Bye is written with the full description, exactly like a Hello, not with the endpoint alone.
void WSByeBody::addXml(_xmlNode* parent) const
{
    addParts(bodyElement(parent, *this), discoveryNamespace(), addressingNamespace());
}

void WSByeBody::parse(_xmlNode* node)
{
    parseParts(node);
}

void WSProbeBody::addXml(_xmlNode* parent) const
{
    _xmlNode* probe = bodyElement(parent, *this);
    // An absent Types or Scopes means no restriction, as matches() reads it, so an empty list is
    // left out rather than written as an empty element.
    if (!types.types.empty())
        types.addXml(probe);
    if (!scopes.scopes.empty())
        scopes.addXml(probe);
}

void WSProbeBody::parse(_xmlNode* node)
{
    forEachChild(node, [this](_xmlNode* child) {
        if (XMLElement::isElement("Types", child))
            types.parse(child);
        else if (XMLElement::isElement("Scopes", child))
            scopes.parse(child);
    });
}

void WSResolveBody::addXml(_xmlNode* parent) const
{
    _xmlNode* resolve = bodyElement(parent, *this);
    // The wrapper is written even for an empty reference; the envelope's aboutToGenerateXml() is
    // what turns down a Resolve without an address.
    endpointReference.addXml(XMLElement::addChild(resolve, "EndpointReference", addressingNamespace(), dvr::UString()));
}

void WSResolveBody::parse(_xmlNode* node)
{
    forEachChild(node, [this](_xmlNode* child) {
        if (XMLElement::isElement("EndpointReference", child))
            endpointReference.parse(child);
    });
}

// The parent is the ResolveMatches element, not the SOAP Body; this adds one entry to it.
void WSResolveMatch::addXml(_xmlNode* parent) const
{
    addParts(XMLElement::addChild(parent, "ResolveMatch", discoveryNamespace(), dvr::UString()), discoveryNamespace(),
             addressingNamespace());
}

void WSResolveMatch::parse(_xmlNode* node)
{
    parseParts(node);
}

void WSProbeMatch::addXml(_xmlNode* parent) const
{
    addParts(XMLElement::addChild(parent, "ProbeMatch", discoveryNamespace(), dvr::UString()), discoveryNamespace(),
             addressingNamespace());
}

void WSProbeMatch::parse(_xmlNode* node)
{
    parseParts(node);
}

bool WSProbeMatch::matches(WSProbeBody const* probe) const
{
    if (probe == nullptr)
        return false;
    // Types and scopes must both pass, and a criterion the probe leaves empty passes by itself. A
    // probe for types A and B without scopes matches a target that has only B; a probe with
    // neither matches every target.
    if (!probe->types.types.empty() && !types.contains(probe->types))
        return false;
    return probe->scopes.scopes.empty() || scopes.matches(probe->scopes);
}

// Copied part by part because the two match classes share only the target base. The result is not
// bound to an envelope, whatever this match is bound to, so it writes in the 2009/01 namespaces.
WSResolveMatch WSProbeMatch::toResolveMatch() const
{
    WSResolveMatch match;
    match.endpointReference = endpointReference;
    match.types = types;
    match.scopes = scopes;
    match.xAddrs = xAddrs;
    match.metadataVersion = metadataVersion;
    return match;
}

void WSProbeMatchesBody::addXml(_xmlNode* parent) const
{
    _xmlNode* element = bodyElement(parent, *this);
    for (WSProbeMatch const& match : m_matches)
        match.addXml(element);
}

void WSProbeMatchesBody::parse(_xmlNode* node)
{
    // Cleared first so that reading a second time replaces the matches instead of adding to them.
    m_matches.clear();
    forEachChild(node, [this](_xmlNode* child) {
        // The room is checked before the match is parsed, so entries beyond the bound cost no
        // parsing. The return leaves only the lambda: the walk goes on and skips the rest one by
        // one.
        if (!XMLElement::isElement("ProbeMatch", child) || !dvr::xmllimits::hasRoom(m_matches))
            return;
        WSProbeMatch match;
        match.parse(child);
        m_matches.push_back(match);
    });
}

void WSResolveMatchesBody::addXml(_xmlNode* parent) const
{
    // An empty list still gives a ResolveMatches element, just without children.
    _xmlNode* element = bodyElement(parent, *this);
    for (WSResolveMatch const& match : m_matches)
        match.addXml(element);
}

void WSResolveMatchesBody::parse(_xmlNode* node)
{
    m_matches.clear();
    forEachChild(node, [this](_xmlNode* child) {
        // The same bound as for probe matches: surplus entries are dropped and those already read
        // are kept.
        if (!XMLElement::isElement("ResolveMatch", child) || !dvr::xmllimits::hasRoom(m_matches))
            return;
        WSResolveMatch match;
        match.parse(child);
        m_matches.push_back(match);
    });
}
