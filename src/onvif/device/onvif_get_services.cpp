// The device service's GetServices request and answer.
#include "onvif/device/onvif_get_services.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Writes the GetServices request and answer as XML and reads them back. The response body walks
// its list in order and lets each ONVIFService write its own Service element; the entry in turn
// makes wrapper elements in which its version and its capabilities object write themselves.
// Reading takes the same path down but passes over capabilities, so an entry loses them when it is
// written and read again. Copying an entry clones its capabilities, because a unique_ptr cannot be
// shared.
void GetServicesBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "GetServices", dvr::onvifns::device, dvr::UString());
    XMLElement::addBoolChild(request, "IncludeCapability", dvr::onvifns::device, includeCapability);
}

void GetServicesBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("IncludeCapability", child))
            includeCapability = XMLElement::boolNodeValue(child);
    }
}

ONVIFService::ONVIFService(dvr::UString serviceNamespace, dvr::UString address,
                           std::unique_ptr<ONVIFDefaultServiceCapabilities> serviceCapabilities,
                           ONVIFVersion const& serviceVersion)
    : nameSpace(std::move(serviceNamespace)), xAddr(std::move(address)), capabilities(std::move(serviceCapabilities)),
      version(serviceVersion)
{
}

// WSElement and WSBody can be named here only because they are virtual bases: the most derived
// class initialises them, and left out they would be default-constructed instead of copied.
ONVIFService::ONVIFService(ONVIFService const& other)
    : WSElement(other), WSBody(other), ONVIFDeviceManagementServiceBody(other), nameSpace(other.nameSpace),
      xAddr(other.xAddr), capabilities(other.capabilities ? other.capabilities->clone() : nullptr),
      version(other.version)
{
}

ONVIFService& ONVIFService::operator=(ONVIFService const& other)
{
    if (this == &other)
        return *this;
    ONVIFDeviceManagementServiceBody::operator=(other);
    nameSpace = other.nameSpace;
    xAddr = other.xAddr;
    // The clone is made before the unique_ptr releases the old object; a source without
    // capabilities clears this one's.
    capabilities = other.capabilities ? other.capabilities->clone() : nullptr;
    version = other.version;
    return *this;
}

ONVIFService::~ONVIFService() = default;

void ONVIFService::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::device;
    _xmlNode* service = XMLElement::addChild(parent, "Service", device, dvr::UString());
    XMLElement::addChild(service, "Namespace", device, nameSpace);
    XMLElement::addChild(service, "XAddr", device, xAddr);
    // The wrapper is made inside the condition, so an entry without capabilities gets no empty
    // "Capabilities" element.
    if (capabilities)
        capabilities->addXml(XMLElement::addChild(service, "Capabilities", device, dvr::UString()));
    version.addXml(XMLElement::addChild(service, "Version", device, dvr::UString()));
}

void ONVIFService::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Namespace", child))
            nameSpace = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("XAddr", child))
            xAddr = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("Version", child))
            version.parse(child);
    }
}

void GetServicesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetServicesResponse", dvr::onvifns::device, dvr::UString());
    for (auto const& service : services)
        service.addXml(response);
}

void GetServicesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // A full list does not end the loop; further "Service" children are just passed over.
        if (!XMLElement::isElement("Service", child) || !dvr::onvif::hasRoom(services))
            continue;
        // A fresh entry for each element, so a missing child reads as the default and not as the
        // previous service's value.
        ONVIFService entry;
        entry.parse(child);
        services.push_back(std::move(entry));
    }
}
