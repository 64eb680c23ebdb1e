// The PTZ node of the ONVIF PTZ service and the GetNode and GetNodes messages.
#include "onvif/ptz/onvif_ptz_node.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

#include <utility>

namespace {

// The type of the URI a space element carries: that of its last "URI" child.
ONVIFPTZSpace::Type spaceTypeOf(_xmlNode* space)
{
    // A space with two "URI" children takes the second, just as ONVIFRange::parse lets a later
    // "URI" overwrite an earlier one. The two must agree, because the type found here decides
    // whether the space has a Y range before the space reads its own URI.
    dvr::UString uri;
    for (_xmlNode* child : dvr::onvif::children(space)) {
        if (XMLElement::isElement("URI", child))
            uri = XMLElement::nodeValue(child);
    }
    return ONVIFPTZSpace::toType(uri);
}

} // namespace

void ONVIFPTZNode::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "PTZNode", dvr::onvifns::ptz, dvr::UString());
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Name", schema, name);
    _xmlNode* spaces = XMLElement::addChild(element, "SupportedPTZSpaces", schema, dvr::UString());
    // A space whose URI names no generic space writes nothing, so this element can hold fewer
    // children than the list has entries.
    for (ONVIFPTZSpace const& space : supportedPTZSpaces)
        space.addXml(spaces);
    XMLElement::addChild(element, "MaximumNumberOfPresets", schema, dvr::onvif::decimal(maximumNumberOfPresets));
    XMLElement::addBoolChild(element, "HomeSupported", schema, homeSupported);
    // Fixed text with no field behind it; parse ignores this element.
    XMLElement::addChild(element, "AuxiliaryCommands", schema, "PTZNotSupported");
}

// Single values are overwritten, but spaces are only appended. Parsing twice into one node, as
// GetNodeResponseBody does for repeated "PTZNode" children, therefore adds the second element's
// spaces to the first's.
void ONVIFPTZNode::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child)) {
            name = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("SupportedPTZSpaces", child)) {
            for (_xmlNode* spaceElement : dvr::onvif::children(child)) {
                // Room is asked for per child and counts the spaces already held from earlier
                // lists or elements. Once the list is full the loop still runs, but keeps nothing
                // more.
                if (XMLElement::name(spaceElement).empty() || !dvr::onvif::hasRoom(supportedPTZSpaces))
                    continue;
                // The type must be known before the space is built, as the constructor fixes from
                // it whether parse will read a "YRange". A zoom velocity URI gives a
                // one-dimensional space, so a "YRange" inside it is ignored and stays 0 to 0.
                ONVIFPTZSpace::Type const type = spaceTypeOf(spaceElement);
                if (type == ONVIFPTZSpace::UnknownSpace)
                    continue;
                // The zeros are what a missing bound keeps: an "XRange" holding only "Max" 4 reads
                // as 0 to 4.
                ONVIFPTZSpace space(type, 0, 0, 0, 0);
                space.parse(spaceElement);
                supportedPTZSpaces.push_back(std::move(space));
            }
        } else if (XMLElement::isElement("MaximumNumberOfPresets", child)) {
            maximumNumberOfPresets = XMLElement::intNodeValue(child);
        } else if (XMLElement::isElement("HomeSupported", child)) {
            homeSupported = XMLElement::boolNodeValue(child);
        }
    }
}

bool ONVIFPTZNode::isSupported(ONVIFPTZSpace::Type type) const
{
    for (ONVIFPTZSpace const& space : supportedPTZSpaces) {
        if (space.type() == type)
            return true;
    }
    return false;
}

void GetNodeBody::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "GetNode", dvr::onvifns::ptz, dvr::UString());
    XMLElement::addChild(element, "NodeToken", dvr::onvifns::ptz, nodeToken);
}

void GetNodeBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("NodeToken", child))
            nodeToken = XMLElement::nodeValue(child);
    }
}

void GetNodeResponseBody::addXml(_xmlNode* parent) const
{
    // The wrapper is made first and becomes the parent under which the node appends its own
    // "PTZNode".
    ptzNode.addXml(XMLElement::addChild(parent, "GetNodeResponse", dvr::onvifns::ptz, dvr::UString()));
}

void GetNodeResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("PTZNode", child))
            ptzNode.parse(child);
    }
}

void GetNodesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "GetNodesResponse", dvr::onvifns::ptz, dvr::UString());
    for (ONVIFPTZNode const& node : ptzNodes)
        node.addXml(element);
}

void GetNodesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // The bound is checked before a node is built, so entries beyond it are not parsed at all.
        if (!XMLElement::isElement("PTZNode", child) || !dvr::onvif::hasRoom(ptzNodes))
            continue;
        // A new node for each child keeps items missing from one element from showing the values
        // of the node before.
        ONVIFPTZNode node;
        node.parse(child);
        ptzNodes.push_back(std::move(node));
    }
}
