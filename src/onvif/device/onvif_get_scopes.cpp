// The device service's GetScopes answer.
#include "onvif/device/onvif_get_scopes.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Converts the scope list of a GetScopes answer to and from XML. Each scope pairs a definition,
// mapped to text by toString and back by toDefinition, with an item that has its own text
// conversion. The response makes a Scopes element per entry for the scope to fill, and on reading
// appends one scope per such element while there is room.
dvr::UString ONVIFScope::toString(Definition definition)
{
    switch (definition) {
    case Fixed:
        return "Fixed";
    case Configurable:
        return "Configurable";
    case NoneDefinition:
        break;
    }
    return {};
}

// Compares against toString's results, so the two texts are spelled in one place. Other text
// becomes NoneDefinition, which is written back as an empty ScopeDef rather than as the text
// received.
ONVIFScope::Definition ONVIFScope::toDefinition(dvr::UString const& text)
{
    if (text == toString(Fixed))
        return Fixed;
    if (text == toString(Configurable))
        return Configurable;
    return NoneDefinition;
}

void ONVIFScope::addXml(_xmlNode* element) const
{
    XMLElement::addChild(element, "ScopeDef", dvr::onvifns::schema, toString(scopeDef));
    XMLElement::addChild(element, "ScopeItem", dvr::onvifns::schema, scopeItem.toString());
}

// Each child sets its field on its own, so a missing ScopeDef or ScopeItem leaves that field as it
// was.
void ONVIFScope::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("ScopeDef", child))
            scopeDef = toDefinition(XMLElement::nodeValue(child));
        else if (XMLElement::isElement("ScopeItem", child))
            scopeItem = ONVIFScopeItem::toScopeItem(XMLElement::nodeValue(child));
    }
}

void GetScopesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetScopesResponse", dvr::onvifns::device, dvr::UString());
    for (auto const& scope : scopes)
        scope.addXml(XMLElement::addChild(response, "Scopes", dvr::onvifns::device, dvr::UString()));
}

void GetScopesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("Scopes", child) || !dvr::onvif::hasRoom(scopes))
            continue;
        // Made anew for each element, so a value missing from one scope is not taken from the one
        // before.
        ONVIFScope scope;
        scope.parse(child);
        scopes.push_back(scope);
    }
}
