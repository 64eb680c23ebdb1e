// The device service's GetNetworkInterfaces answer.
#include "onvif/device/onvif_get_network_interfaces.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Writes a full description of each network interface but reads back just its token and enabled
// flag. Writing runs down the nested values, from the response to each entry, then to Info and
// IPv4, and on to the configuration and its addresses. Info, IPv4 and the entry take a parent and
// make their own element; the configuration and the prefixed address fill an element their holder
// has made.
void ONVIFNetworkInterfaces::Info::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "Info", dvr::onvifns::schema, dvr::UString());
    XMLElement::addChild(element, "Name", dvr::onvifns::schema, name);
    XMLElement::addChild(element, "HwAddress", dvr::onvifns::schema, hwAddress);
    XMLElement::addChild(element, "MTU", dvr::onvifns::schema, dvr::onvif::decimal(mtu));
}

void ONVIFNetworkInterfaces::IPv4::PrefixedIPv4Address::addXml(_xmlNode* element) const
{
    XMLElement::addChild(element, "Address", dvr::onvifns::schema, address);
    XMLElement::addChild(element, "PrefixLength", dvr::onvifns::schema, dvr::onvif::decimal(prefixLength));
}

void ONVIFNetworkInterfaces::IPv4::IPConfig::addXml(_xmlNode* element) const
{
    // Pairs each element name with a reference to the member, so no address is copied; the table
    // lives only during this call.
    struct Entry {
        char const* name;
        PrefixedIPv4Address const& address;
    } const entries[] = {{"Manual", manual}, {"LinkLocal", linkLocal}, {"FromDHCP", fromDHCP}};
    for (Entry const& entry : entries) {
        // Tested before the element is made, so an unset address leaves no empty element. Only the
        // text counts: a prefix length of 24 with empty text writes nothing. With just fromDHCP
        // set, Config holds FromDHCP and then DHCP.
        if (!entry.address.address.empty())
            entry.address.addXml(XMLElement::addChild(element, dvr::UString::fromASCII(entry.name),
                                                      dvr::onvifns::schema, dvr::UString()));
    }
    // Written from its own flag, whether or not a DHCP address is set.
    XMLElement::addBoolChild(element, "DHCP", dvr::onvifns::schema, dhcp);
}

void ONVIFNetworkInterfaces::IPv4::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "IPv4", dvr::onvifns::schema, dvr::UString());
    XMLElement::addBoolChild(element, "Enabled", dvr::onvifns::schema, enabled);
    config.addXml(XMLElement::addChild(element, "Config", dvr::onvifns::schema, dvr::UString()));
}

void ONVIFNetworkInterfaces::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "NetworkInterfaces", dvr::onvifns::device, dvr::UString());
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addBoolChild(element, "Enabled", dvr::onvifns::schema, enabled);
    info.addXml(element);
    ipv4.addXml(element);
}

// Info and IPv4 children are passed over, so writing a freshly read entry gives an empty Name and
// HwAddress and an MTU of 0.
void ONVIFNetworkInterfaces::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Enabled", child))
            enabled = XMLElement::boolNodeValue(child);
    }
}

void GetNetworkInterfacesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response =
        XMLElement::addChild(parent, "GetNetworkInterfacesResponse", dvr::onvifns::device, dvr::UString());
    for (auto const& entry : networkInterfaces)
        entry.addXml(response);
}

void GetNetworkInterfacesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("NetworkInterfaces", child) || !dvr::onvif::hasRoom(networkInterfaces))
            continue;
        // A new entry for each child keeps one interface's enabled flag from carrying over to the
        // next when Enabled is missing; it then stays at its default of true.
        ONVIFNetworkInterfaces entry;
        entry.parse(child);
        networkInterfaces.push_back(entry);
    }
}
