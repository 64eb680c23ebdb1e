// The device service's GetDeviceInformation answer.
#include "onvif/device/onvif_get_device_information.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Maps five text fields to and from the children of a GetDeviceInformationResponse element.
// Writing follows a fixed order, while reading matches children by name and accepts them in
// another order. The element names are spelled out in both methods, so a change to one must be
// made in the other.
void GetDeviceInformationResponseBody::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::device;
    _xmlNode* response = XMLElement::addChild(parent, "GetDeviceInformationResponse", device, dvr::UString());
    XMLElement::addChild(response, "Manufacturer", device, manufacturer);
    XMLElement::addChild(response, "Model", device, model);
    XMLElement::addChild(response, "FirmwareVersion", device, firmwareVersion);
    XMLElement::addChild(response, "SerialNumber", device, serialNumber);
    XMLElement::addChild(response, "HardwareId", device, hardwareId);
}

// Fields are not cleared first, so reading into a used object keeps old text for children that are
// missing. A present child replaces the text instead of adding to it.
void GetDeviceInformationResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Manufacturer", child))
            manufacturer = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("Model", child))
            model = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("FirmwareVersion", child))
            firmwareVersion = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("SerialNumber", child))
            serialNumber = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("HardwareId", child))
            hardwareId = XMLElement::nodeValue(child);
    }
}
