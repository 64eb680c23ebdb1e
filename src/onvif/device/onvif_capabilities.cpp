// The categories of the device service's GetCapabilities answer.
#include "onvif/device/onvif_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <wx/debug.h>

namespace {

template <typename Owner> struct Flag {
    char const* name;
    bool Owner::*member;
};

using System = ONVIFDeviceCapabilities::SystemCapabilityBody;
using Security = ONVIFDeviceCapabilities::SecurityCapabilityBody;
using Streaming = ONVIFMediaCapabilities::StreamingCapabilities;

// Each table in written order.
Flag<System> const systemFlags[] = {
    {"DiscoveryResolve", &System::discoveryResolve}, {"DiscoveryBye", &System::discoveryBye},
    {"RemoteDiscovery", &System::remoteDiscovery},   {"SystemBackup", &System::systemBackup},
    {"SystemLogging", &System::systemLogging},       {"FirmwareUpgrade", &System::firmwareUpgrade},
};

Flag<Security> const securityFlags[] = {
    {"TLS1.1", &Security::tls11},
    {"TLS1.2", &Security::tls12},
    {"OnboardKeyGeneration", &Security::onboardKeyGeneration},
    {"AccessPolicyConfig", &Security::accessPolicyConfig},
    {"X.509Token", &Security::x509Token},
    {"SAMLToken", &Security::samlToken},
    {"KerberosToken", &Security::kerberosToken},
    {"RELToken", &Security::relToken},
};

Flag<ONVIFEventCapabilities> const eventFlags[] = {
    {"WSSubscriptionPolicySupport", &ONVIFEventCapabilities::wsSubscriptionPolicySupport},
    {"WSPullPointSupport", &ONVIFEventCapabilities::wsPullPointSupport},
    {"WSPausableSubscriptionManagerInterfaceSupport",
     &ONVIFEventCapabilities::wsPausableSubscriptionManagerInterfaceSupport},
};

Flag<Streaming> const streamingFlags[] = {
    {"RTPMulticast", &Streaming::rtpMulticast},
    {"RTP_TCP", &Streaming::rtpTcp},
    {"RTP_RTSP_TCP", &Streaming::rtpRtspTcp},
};

template <typename Owner, std::size_t N>
void writeFlags(Owner const& owner, Flag<Owner> const (&flags)[N], _xmlNode* element)
{
    for (auto const& flag : flags)
        XMLElement::addBoolChild(element, dvr::UString::fromASCII(flag.name), dvr::onvifns::schema, owner.*flag.member);
}

// Sets the flag that child names, if any; true when it named one.
template <typename Owner, std::size_t N> bool readFlag(Owner& owner, Flag<Owner> const (&flags)[N], _xmlNode* child)
{
    for (auto const& flag : flags) {
        if (XMLElement::isElement(dvr::UString::fromASCII(flag.name), child)) {
            owner.*flag.member = XMLElement::boolNodeValue(child);
            return true;
        }
    }
    return false;
}

template <typename Part> std::unique_ptr<ONVIFDeviceCapabilities::ONVIFDeviceCapability> readPart(_xmlNode* child)
{
    auto part = std::make_unique<Part>();
    part->parse(child);
    return part;
}

} // namespace

dvr::UString ONVIFDefaultCapabilitiesBody::toString(Category category)
{
    switch (category) {
    case All:
        return "All";
    case Analytics:
        return "Analytics";
    case Device:
        return "Device";
    case Events:
        return "Events";
    case Imaging:
        return "Imaging";
    case Media:
        return "Media";
    case PTZ:
        return "PTZ";
    case NoCategory:
        break;
    }
    wxFAIL_MSG("toString: no such capability category");
    return {};
}

ONVIFDefaultCapabilitiesBody::Category ONVIFDefaultCapabilitiesBody::toCategory(dvr::UString const& text)
{
    for (Category const category : {All, Analytics, Device, Events, Imaging, Media, PTZ}) {
        if (text == toString(category))
            return category;
    }
    return NoCategory;
}

std::unique_ptr<ONVIFDefaultCapabilitiesBody> ONVIFDefaultCapabilitiesBody::create(_xmlNode* node)
{
    std::unique_ptr<ONVIFDefaultCapabilitiesBody> body;
    if (XMLElement::isElement("Device", node))
        body = std::make_unique<ONVIFDeviceCapabilities>();
    else if (XMLElement::isElement("Events", node))
        body = std::make_unique<ONVIFEventCapabilities>();
    else if (XMLElement::isElement("Media", node))
        body = std::make_unique<ONVIFMediaCapabilities>();
    else if (XMLElement::isElement("PTZ", node))
        body = std::make_unique<ONVIFPTZCapabilities>();
    if (body)
        body->parse(node);
    return body;
}

void ONVIFDefaultCapabilitiesBody::addXml(_xmlNode* element) const
{
    XMLElement::addChild(element, "XAddr", dvr::onvifns::schema, xAddr);
    onAddXml(element);
}

void ONVIFDefaultCapabilitiesBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("XAddr", child))
            xAddr = XMLElement::nodeValue(child);
        else
            onNode(child);
    }
}

void ONVIFDeviceCapabilities::ONVIFDeviceCapability::addXml(_xmlNode* parent) const
{
    onAddXml(XMLElement::addChild(parent, m_name, dvr::onvifns::schema, dvr::UString()));
}

void ONVIFDeviceCapabilities::ONVIFDeviceCapability::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element))
        onNode(child);
}

std::unique_ptr<ONVIFDeviceCapabilities::ONVIFDeviceCapability>
ONVIFDeviceCapabilities::NetworkCapabilityBody::clone() const
{
    return std::make_unique<NetworkCapabilityBody>(*this);
}

std::unique_ptr<ONVIFDeviceCapabilities::ONVIFDeviceCapability>
ONVIFDeviceCapabilities::SystemCapabilityBody::clone() const
{
    return std::make_unique<SystemCapabilityBody>(*this);
}

void ONVIFDeviceCapabilities::SystemCapabilityBody::onAddXml(_xmlNode* element) const
{
    writeFlags(*this, systemFlags, element);
    for (auto const& version : supportedVersions)
        version.addXml(XMLElement::addChild(element, "SupportedVersions", dvr::onvifns::schema, dvr::UString()));
}

void ONVIFDeviceCapabilities::SystemCapabilityBody::onNode(_xmlNode* child)
{
    if (readFlag(*this, systemFlags, child))
        return;
    if (XMLElement::isElement("SupportedVersions", child) && dvr::onvif::hasRoom(supportedVersions)) {
        ONVIFVersion version(0, 0);
        version.parse(child);
        supportedVersions.push_back(version);
    }
}

std::unique_ptr<ONVIFDeviceCapabilities::ONVIFDeviceCapability> ONVIFDeviceCapabilities::IOCapabilityBody::clone() const
{
    return std::make_unique<IOCapabilityBody>(*this);
}

std::unique_ptr<ONVIFDeviceCapabilities::ONVIFDeviceCapability>
ONVIFDeviceCapabilities::SecurityCapabilityBody::clone() const
{
    return std::make_unique<SecurityCapabilityBody>(*this);
}

void ONVIFDeviceCapabilities::SecurityCapabilityBody::onAddXml(_xmlNode* element) const
{
    writeFlags(*this, securityFlags, element);
}

void ONVIFDeviceCapabilities::SecurityCapabilityBody::onNode(_xmlNode* child)
{
    readFlag(*this, securityFlags, child);
}

ONVIFDeviceCapabilities::ONVIFDeviceCapabilities(ONVIFDeviceCapabilities const& other)
    : WSElement(other), WSBody(other), ONVIFDefaultCapabilitiesBody(other)
{
    for (auto const& part : other.parts)
        parts.push_back(part->clone());
}

ONVIFDeviceCapabilities& ONVIFDeviceCapabilities::operator=(ONVIFDeviceCapabilities const& other)
{
    if (this == &other)
        return *this;
    ONVIFDefaultCapabilitiesBody::operator=(other);
    std::vector<std::unique_ptr<ONVIFDeviceCapability>> copies;
    for (auto const& part : other.parts)
        copies.push_back(part->clone());
    parts = std::move(copies);
    return *this;
}

ONVIFDeviceCapabilities::~ONVIFDeviceCapabilities() = default;

std::unique_ptr<ONVIFDefaultCapabilitiesBody> ONVIFDeviceCapabilities::clone() const
{
    return std::make_unique<ONVIFDeviceCapabilities>(*this);
}

void ONVIFDeviceCapabilities::onAddXml(_xmlNode* element) const
{
    for (auto const& part : parts)
        part->addXml(element);
}

void ONVIFDeviceCapabilities::onNode(_xmlNode* child)
{
    if (!dvr::onvif::hasRoom(parts))
        return;
    if (XMLElement::isElement("Network", child))
        parts.push_back(readPart<NetworkCapabilityBody>(child));
    else if (XMLElement::isElement("System", child))
        parts.push_back(readPart<SystemCapabilityBody>(child));
    else if (XMLElement::isElement("IO", child))
        parts.push_back(readPart<IOCapabilityBody>(child));
    else if (XMLElement::isElement("Security", child))
        parts.push_back(readPart<SecurityCapabilityBody>(child));
}

std::unique_ptr<ONVIFDefaultCapabilitiesBody> ONVIFEventCapabilities::clone() const
{
    return std::make_unique<ONVIFEventCapabilities>(*this);
}

void ONVIFEventCapabilities::onAddXml(_xmlNode* element) const
{
    writeFlags(*this, eventFlags, element);
}

void ONVIFEventCapabilities::onNode(_xmlNode* child)
{
    readFlag(*this, eventFlags, child);
}

void ONVIFMediaCapabilities::StreamingCapabilities::addXml(_xmlNode* parent) const
{
    writeFlags(*this, streamingFlags,
               XMLElement::addChild(parent, "StreamingCapabilities", dvr::onvifns::schema, dvr::UString()));
}

void ONVIFMediaCapabilities::StreamingCapabilities::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element))
        readFlag(*this, streamingFlags, child);
}

std::unique_ptr<ONVIFDefaultCapabilitiesBody> ONVIFMediaCapabilities::clone() const
{
    return std::make_unique<ONVIFMediaCapabilities>(*this);
}

void ONVIFMediaCapabilities::onAddXml(_xmlNode* element) const
{
    streamingCapabilities.addXml(element);
}

void ONVIFMediaCapabilities::onNode(_xmlNode* child)
{
    if (XMLElement::isElement("StreamingCapabilities", child))
        streamingCapabilities.parse(child);
}

std::unique_ptr<ONVIFDefaultCapabilitiesBody> ONVIFPTZCapabilities::clone() const
{
    return std::make_unique<ONVIFPTZCapabilities>(*this);
}
