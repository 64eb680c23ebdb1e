// The event service's GetServiceCapabilities payload and its response body.
#include "onvif/events/onvif_event_service_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Moves the event service's capabilities between the payload's fields and the attributes of a
// "Capabilities" element. The response body adds or finds the elements and leaves the
// "Capabilities" element to the base class, while onAddXml and onParseStarted here handle its
// attributes. Those two must use the same attribute names, or a value written by one is lost to
// the other.
ONVIFEventServiceCapabilities ONVIFEventServiceCapabilities::recorderCapabilities()
{
    ONVIFEventServiceCapabilities capabilities;
    capabilities.wsPullPointSupport = true;
    // The qualified name is needed: inside this class a plain maxPullPoints means the field, not
    // the constant. Fields not set here keep their defaults of false and 0.
    capabilities.maxPullPoints = dvr::onvif::maxPullPoints;
    return capabilities;
}

// Copies the whole derived object, so a holder that has only a base pointer keeps the event
// attributes too.
std::unique_ptr<ONVIFDefaultServiceCapabilities> ONVIFEventServiceCapabilities::clone() const
{
    return std::make_unique<ONVIFEventServiceCapabilities>(*this);
}

void ONVIFEventServiceCapabilities::onAddXml(_xmlNode* capabilities) const
{
    XMLElement::addBoolAttribute(capabilities, "WSSubscriptionPolicySupport", wsSubscriptionPolicySupport);
    XMLElement::addBoolAttribute(capabilities, "WSPullPointSupport", wsPullPointSupport);
    XMLElement::addBoolAttribute(capabilities, "WSPausableSubscriptionManagerInterfaceSupport",
                                 wsPausableSubscriptionManagerInterfaceSupport);
    XMLElement::addAttribute(capabilities, "MaxNotificationProducers", dvr::onvif::decimal(maxNotificationProducers));
    XMLElement::addAttribute(capabilities, "MaxPullPoints", dvr::onvif::decimal(maxPullPoints));
    XMLElement::addBoolAttribute(capabilities, "PersistentNotificationStorage", persistentNotificationStorage);
}

// Assigns all six fields without testing for presence, so nothing from an earlier parse survives.
void ONVIFEventServiceCapabilities::onParseStarted(_xmlNode* capabilities)
{
    wsSubscriptionPolicySupport = XMLElement::boolAttributeValue(capabilities, "WSSubscriptionPolicySupport");
    wsPullPointSupport = XMLElement::boolAttributeValue(capabilities, "WSPullPointSupport");
    wsPausableSubscriptionManagerInterfaceSupport =
        XMLElement::boolAttributeValue(capabilities, "WSPausableSubscriptionManagerInterfaceSupport");
    maxNotificationProducers = XMLElement::intAttributeValue(capabilities, "MaxNotificationProducers");
    maxPullPoints = XMLElement::intAttributeValue(capabilities, "MaxPullPoints");
    persistentNotificationStorage = XMLElement::boolAttributeValue(capabilities, "PersistentNotificationStorage");
}

void GetEventServiceCapabilitiesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response =
        XMLElement::addChild(parent, "GetServiceCapabilitiesResponse", dvr::onvifns::events, dvr::UString());
    // The qualified call runs the base class's own addXml, with no virtual dispatch; parse below
    // does the same.
    capabilities.ONVIFDefaultServiceCapabilities::addXml(response);
}

void GetEventServiceCapabilitiesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Capabilities", child))
            capabilities.ONVIFDefaultServiceCapabilities::parse(child);
    }
}
