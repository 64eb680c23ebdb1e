// The device service's GetServiceCapabilities payload and its response body.
#include "onvif/device/onvif_device_service_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

namespace {

using ServiceSecurity = ONVIFDeviceServiceCapabilities::SecurityCapabilityBody;
using ServiceSystem = ONVIFDeviceServiceCapabilities::SystemCapabilityBody;

// Converts the device service's capability payload to and from XML. Two tables pair attribute
// names with bool members, and the two helper templates walk them, so writing and reading use the
// same names. ONVIFDeviceCapability drives each part through hooks: addXml makes the element and
// passes it to onAddXml, while parse passes the element to onParseStarted and then each child to
// onNode. The payload's own onAddXml and onNode hand the work to its three parts, and the response
// body wraps the payload.
template <typename Part> struct ServiceFlag {
    char const* attribute;
    // A pointer to member names a field without an object; it yields a value only when combined
    // with a part, as in part.*flag.member.
    bool Part::*member;
};

// In the order in which they are written.
ServiceFlag<ServiceSecurity> const serviceSecurityFlags[] = {
    {"TLS1.0", &ServiceSecurity::tls10},
    {"TLS1.1", &ServiceSecurity::tls11},
    {"TLS1.2", &ServiceSecurity::tls12},
    {"OnboardKeyGeneration", &ServiceSecurity::onboardKeyGeneration},
    {"AccessPolicyConfig", &ServiceSecurity::accessPolicyConfig},
    {"DefaultAccessPolicy", &ServiceSecurity::defaultAccessPolicy},
    {"Dot1X", &ServiceSecurity::dot1X},
    {"RemoteUserHandling", &ServiceSecurity::remoteUserHandling},
    {"X.509Token", &ServiceSecurity::x509Token},
    {"SAMLToken", &ServiceSecurity::samlToken},
    {"KerberosToken", &ServiceSecurity::kerberosToken},
    {"UsernameToken", &ServiceSecurity::usernameToken},
    {"HttpDigest", &ServiceSecurity::httpDigest},
    {"RELToken", &ServiceSecurity::relToken},
};

// A flag missing from this table is neither written nor read, so a new member of the part needs a
// row here as well.
ServiceFlag<ServiceSystem> const serviceSystemFlags[] = {
    {"DiscoveryResolve", &ServiceSystem::discoveryResolve},
    {"DiscoveryBye", &ServiceSystem::discoveryBye},
    {"RemoteDiscovery", &ServiceSystem::remoteDiscovery},
    {"SystemBackup", &ServiceSystem::systemBackup},
    {"SystemLogging", &ServiceSystem::systemLogging},
    {"FirmwareUpgrade", &ServiceSystem::firmwareUpgrade},
    {"HttpFirmwareUpgrade", &ServiceSystem::httpFirmwareUpgrade},
    {"HttpSystemBackup", &ServiceSystem::httpSystemBackup},
    {"HttpSystemLogging", &ServiceSystem::httpSystemLogging},
    {"HttpSupportInformation", &ServiceSystem::httpSupportInformation},
};

// N is deduced from the array, so the loop covers the whole table without a separate count. For
// the row {"TLS1.2", &ServiceSecurity::tls12}, part.*flag.member is part.tls12.
template <typename Part, std::size_t N>
void writeServiceFlags(Part const& part, ServiceFlag<Part> const (&flags)[N], _xmlNode* element)
{
    for (auto const& flag : flags)
        XMLElement::addBoolAttribute(element, dvr::UString::fromASCII(flag.attribute), part.*flag.member);
}

template <typename Part, std::size_t N>
void readServiceFlags(Part& part, ServiceFlag<Part> const (&flags)[N], _xmlNode* element)
{
    // The assignment is unconditional, so reading a second element into the same part replaces its
    // flags instead of merging them with the earlier ones.
    for (auto const& flag : flags)
        part.*flag.member = XMLElement::boolAttributeValue(element, dvr::UString::fromASCII(flag.attribute));
}

} // namespace

void ONVIFDeviceServiceCapabilities::ONVIFDeviceCapability::addXml(_xmlNode* parent) const
{
    onAddXml(XMLElement::addChild(parent, m_name, dvr::onvifns::device, dvr::UString()));
}

// Attributes are handled before children. The three parts here leave onNode at its empty default,
// so their child nodes have no effect, and Network, which also keeps the default onParseStarted,
// takes nothing from its element.
void ONVIFDeviceServiceCapabilities::ONVIFDeviceCapability::parse(_xmlNode* element)
{
    onParseStarted(element);
    for (_xmlNode* child : dvr::onvif::children(element))
        onNode(child);
}

// The base is abstract and its copy constructor is protected, so code holding just a base
// reference duplicates a part through clone. The caller owns the result.
std::unique_ptr<ONVIFDeviceServiceCapabilities::ONVIFDeviceCapability>
ONVIFDeviceServiceCapabilities::NetworkCapabilityBody::clone() const
{
    return std::make_unique<NetworkCapabilityBody>(*this);
}

std::unique_ptr<ONVIFDeviceServiceCapabilities::ONVIFDeviceCapability>
ONVIFDeviceServiceCapabilities::SecurityCapabilityBody::clone() const
{
    return std::make_unique<SecurityCapabilityBody>(*this);
}

void ONVIFDeviceServiceCapabilities::SecurityCapabilityBody::onAddXml(_xmlNode* element) const
{
    writeServiceFlags(*this, serviceSecurityFlags, element);
    // The user limit is a number, so it stays outside the bool table and is written after the
    // flags.
    XMLElement::addAttribute(element, "MaxUsers", dvr::onvif::decimal(maxUsers));
}

void ONVIFDeviceServiceCapabilities::SecurityCapabilityBody::onParseStarted(_xmlNode* element)
{
    readServiceFlags(*this, serviceSecurityFlags, element);
    // Must use the same attribute name as onAddXml, since no table ties the two together.
    maxUsers = XMLElement::intAttributeValue(element, "MaxUsers");
}

std::unique_ptr<ONVIFDeviceServiceCapabilities::ONVIFDeviceCapability>
ONVIFDeviceServiceCapabilities::SystemCapabilityBody::clone() const
{
    return std::make_unique<SystemCapabilityBody>(*this);
}

void ONVIFDeviceServiceCapabilities::SystemCapabilityBody::onAddXml(_xmlNode* element) const
{
    writeServiceFlags(*this, serviceSystemFlags, element);
}

void ONVIFDeviceServiceCapabilities::SystemCapabilityBody::onParseStarted(_xmlNode* element)
{
    readServiceFlags(*this, serviceSystemFlags, element);
}

// The parts are direct members, so the copy gets its own three parts, and changing one payload's
// flags leaves the other's alone.
std::unique_ptr<ONVIFDefaultServiceCapabilities> ONVIFDeviceServiceCapabilities::clone() const
{
    return std::make_unique<ONVIFDeviceServiceCapabilities>(*this);
}

// The order of these calls sets the order of the elements in the message.
void ONVIFDeviceServiceCapabilities::onAddXml(_xmlNode* capabilities) const
{
    network.addXml(capabilities);
    security.addXml(capabilities);
    system.addXml(capabilities);
}

void ONVIFDeviceServiceCapabilities::onNode(_xmlNode* child)
{
    // Dispatch is by element name, so the parts may arrive in another order than they are written.
    // A part with no element here is not touched and keeps its values.
    if (XMLElement::isElement("Network", child))
        network.parse(child);
    else if (XMLElement::isElement("Security", child))
        security.parse(child);
    else if (XMLElement::isElement("System", child))
        system.parse(child);
}

void GetDeviceServiceCapabilitiesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response =
        XMLElement::addChild(parent, "GetServiceCapabilitiesResponse", dvr::onvifns::device, dvr::UString());
    // The qualified name selects the base's addXml without virtual dispatch; virtual hooks called
    // from there still reach the payload's overrides.
    capabilities.ONVIFDefaultServiceCapabilities::addXml(response);
}

void GetDeviceServiceCapabilitiesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Capabilities", child))
            capabilities.ONVIFDefaultServiceCapabilities::parse(child);
    }
}
