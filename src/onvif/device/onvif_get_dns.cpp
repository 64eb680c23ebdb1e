// The device service's GetDNS answer.
#include "onvif/device/onvif_get_dns.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

namespace {

// Moves DNS settings between XML and a value holding a DHCP flag, a search domain and two server
// lists. The response body wraps the DNSInformation element, whose parse sends each server element
// through appendAddress. That helper checks for room before parsing and starts from an IPv4
// address with empty text, which stays wherever the element's own parse sets nothing.
void appendAddress(std::vector<ONVIFIPAddress>& list, _xmlNode* element)
{
    if (!dvr::onvif::hasRoom(list))
        return;
    ONVIFIPAddress address(ONVIFIPAddress::IPv4, dvr::UString());
    address.parse(element);
    list.push_back(address);
}

} // namespace

void ONVIFDNSInformation::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "DNSInformation", dvr::onvifns::device, dvr::UString());
    XMLElement::addBoolChild(element, "FromDHCP", schema, fromDHCP);
    XMLElement::addChild(element, "SearchDomain", schema, searchDomain);
    // Both lists hold the same address type, so the element name alone tells a DHCP server from a
    // manual one. The element is made here and the address fills it.
    for (auto const& address : dnsFromDHCP)
        address.addXml(XMLElement::addChild(element, "DNSFromDHCP", schema, dvr::UString()));
    for (auto const& address : dnsManual)
        address.addXml(XMLElement::addChild(element, "DNSManual", schema, dvr::UString()));
}

void ONVIFDNSInformation::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("FromDHCP", child))
            fromDHCP = XMLElement::boolNodeValue(child);
        else if (XMLElement::isElement("SearchDomain", child))
            searchDomain = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("DNSManual", child))
            appendAddress(dnsManual, child);
        else if (XMLElement::isElement("DNSFromDHCP", child))
            appendAddress(dnsFromDHCP, child);
    }
}

void GetDNSResponseBody::addXml(_xmlNode* parent) const
{
    info.addXml(XMLElement::addChild(parent, "GetDNSResponse", dvr::onvifns::device, dvr::UString()));
}

void GetDNSResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // The loop does not stop at the first match: two DNSInformation elements with one
        // DNSManual each leave two entries in dnsManual, while the flag comes from the last
        // FromDHCP read.
        if (XMLElement::isElement("DNSInformation", child))
            info.parse(child);
    }
}
