// The envelope of every ONVIF request and answer.
#include "onvif/envelope/onvif_envelope.h"

#include "onvif/device/onvif_device_service_capabilities.h"
#include "onvif/device/onvif_get_capabilities.h"
#include "onvif/device/onvif_get_device_information.h"
#include "onvif/device/onvif_get_dns.h"
#include "onvif/device/onvif_get_network_interfaces.h"
#include "onvif/device/onvif_get_scopes.h"
#include "onvif/device/onvif_get_services.h"
#include "onvif/device/onvif_get_system_date_and_time.h"
#include "onvif/device/onvif_get_system_log.h"
#include "onvif/envelope/onvif_fault.h"
#include "onvif/events/onvif_create_pull_point_subscription.h"
#include "onvif/events/onvif_event_service_capabilities.h"
#include "onvif/events/onvif_get_event_properties.h"
#include "onvif/events/onvif_pull_messages.h"
#include "onvif/media/onvif_get_profile.h"
#include "onvif/media/onvif_get_stream_uri.h"
#include "onvif/media/onvif_get_video_encoder_configuration.h"
#include "onvif/media/onvif_get_video_source_configuration.h"
#include "onvif/media/onvif_get_video_sources.h"
#include "onvif/media/onvif_media_service_capabilities.h"
#include "onvif/ptz/onvif_ptz_configuration.h"
#include "onvif/ptz/onvif_ptz_move.h"
#include "onvif/ptz/onvif_ptz_node.h"
#include "onvif/ptz/onvif_ptz_preset.h"
#include "onvif/ptz/onvif_ptz_service_capabilities.h"
#include "onvif/ptz/onvif_ptz_status.h"
#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

#include <array>
#include <utility>

namespace {

// Ties the number of an ONVIF operation to its element name, service, namespace, body class and,
// for four event answers, Action header. An outgoing envelope takes its body and header from the
// operation when constructed, and without a body class addBodyXml writes an empty element instead.
// An incoming one starts without an operation, and parseBody finds it from the namespace and name
// of the Body's elements before a new body reads the element. The name table, the four ranges and
// the enum must agree, because names, categories and namespaces are all derived from the numbers.
constexpr int requestCount = 37;
// Equal to requestCount, so the responses follow the requests without a gap: GetServices is 2 and
// its response 2 + 37 = 39.
constexpr int responseOffset = 37;

// The element names of the requests 1 to 37; a response's is its request's followed by "Response".
constexpr std::array<char const*, requestCount + 1> requestNames = {
    "",
    // device service, 1 to 12
    "GetWsdlUrl", "GetServices", "GetNetworkInterfaces", "GetServiceCapabilities", "GetCapabilities",
    "GetSystemDateAndTime", "GetHostname", "GetDNS", "GetDeviceInformation", "GetSystemUris", "GetSystemLog",
    "GetScopes",
    // event service, 13 to 17
    "CreatePullPointSubscription", "GetEventProperties", "GetServiceCapabilities", "PullMessages",
    "SetSynchronizationPoint",
    // media service, 18 to 26
    "GetServiceCapabilities", "GetStreamUri", "GetVideoSources", "GetVideoSourceConfiguration",
    "GetVideoEncoderConfiguration", "GetSnapshotUri", "CreateProfile", "GetProfile", "GetProfiles",
    // PTZ service, 27 to 37
    "GetServiceCapabilities", "GetNode", "GetNodes", "GetConfigurations", "GetPresets", "GotoPreset", "GetStatus",
    "Stop", "ContinuousMove", "RelativeMove", "AbsoluteMove"};

// Both ends are inclusive and are request numbers; the matching responses are found by adding
// responseOffset to each end.
struct Range {
    int first;
    int last;
};

// The four ranges adjoin without overlapping and together cover 1 to 37. A gap would leave an
// operation without a category, and then addBodyXml would write nothing for it.
constexpr Range deviceRequests{1, 12};
constexpr Range eventRequests{13, 17};
constexpr Range mediaRequests{18, 26};
constexpr Range ptzRequests{27, 37};

// Compares the text with the name toString gives for each candidate, so reading and writing share
// one table. For the event service, "GetServiceCapabilitiesResponse" fails for 13 to 17 and is
// then found at 15 + 37 = 52. The range is needed because "GetServiceCapabilities" stands in the
// table four times, once per service.
ONVIFEnvelope::Operation findOperation(Range requests, dvr::UString const& text)
{
    for (int offset : {0, responseOffset}) {
        for (int value = requests.first; value <= requests.last; ++value) {
            auto const operation = static_cast<ONVIFEnvelope::Operation>(value + offset);
            if (ONVIFEnvelope::toString(operation) == text)
                return operation;
        }
    }
    return ONVIFEnvelope::NoOperation;
}

// Tests the request range and the same range moved up by 37. For the event service these are 13 to
// 17 and 50 to 54, so 52 belongs to it while 49 is still a device response.
bool within(Range requests, int value)
{
    return (value >= requests.first && value <= requests.last) ||
           (value >= requests.first + responseOffset && value <= requests.last + responseOffset);
}

// NoneCategory, like a value outside the enum, ends in the empty string; addBodyXml returns before
// asking for that case.
dvr::UString serviceNamespace(ONVIFEnvelope::Category category)
{
    switch (category) {
    case ONVIFEnvelope::DeviceCategory:
        return dvr::onvifns::device;
    case ONVIFEnvelope::EventCategory:
        return dvr::onvifns::events;
    case ONVIFEnvelope::MediaCategory:
        return dvr::onvifns::media;
    case ONVIFEnvelope::PTZCategory:
        return dvr::onvifns::ptz;
    case ONVIFEnvelope::NoneCategory:
        break;
    }
    return {};
}

// Converts the new object to the common base pointer, so that the switch in body(Operation) needs
// one line per class. Body must be default-constructible and derive from
// ONVIFDeviceManagementServiceBody.
template <typename Body> std::unique_ptr<ONVIFDeviceManagementServiceBody> make()
{
    return std::make_unique<Body>();
}

} // namespace

// GetEventPropertiesResponse gets a body and a header, PullMessagesResponse a body alone, and
// GetHostname neither. NoOperation also gets neither, which is the state parse starts from.
ONVIFEnvelope::ONVIFEnvelope(Operation operation) : m_operation(operation)
{
    m_body = body(operation);
    // Pushed only when there is one, so no null entry is added to the headers.
    if (std::unique_ptr<WSActionHeader> action = header(operation))
        m_headers.push_back(std::move(action));
}

// The operation keeps its initial NoOperation, so category, isRequest and isResponse report none.
// The conversion to the base pointer needs the full ONVIFFault class, which the header merely
// declares.
ONVIFEnvelope::ONVIFEnvelope(std::unique_ptr<ONVIFFault> fault)
    : WSEnvelope(std::unique_ptr<SOAPFault>(std::move(fault)))
{
}

// The event service's capabilities answer maps to an action whose name lacks "Event". The other
// services' capabilities answers share its element name but not its number, so they fall to the
// default, as PullMessagesResponse does.
WSActionHeader::Action ONVIFEnvelope::toAction(Operation operation)
{
    switch (operation) {
    case CreatePullPointSubscriptionResponse:
        return WSActionHeader::CreatePullPointSubscriptionResponse;
    case GetEventPropertiesResponse:
        return WSActionHeader::GetEventPropertiesResponse;
    case GetEventServiceCapabilitiesResponse:
        return WSActionHeader::GetServiceCapabilitiesResponse;
    case SetSynchronizationPointResponse:
        return WSActionHeader::SetSynchronizationPointResponse;
    default:
        return WSActionHeader::NoAction;
    }
}

std::unique_ptr<WSActionHeader> ONVIFEnvelope::header(Operation operation)
{
    WSActionHeader::Action const action = toAction(operation);
    if (action == WSActionHeader::NoAction)
        return nullptr;
    return std::make_unique<WSActionHeader>(action);
}

std::unique_ptr<SOAPFault> ONVIFEnvelope::createFault() const
{
    return std::make_unique<ONVIFFault>();
}

// The envelope is made without an operation, body or header, so whatever it holds afterwards comes
// from the text. On failure the half-filled envelope is destroyed here.
std::unique_ptr<ONVIFEnvelope> ONVIFEnvelope::parse(dvr::UString const& text)
{
    auto envelope = std::make_unique<ONVIFEnvelope>(NoOperation);
    if (!envelope->startParse(text))
        return nullptr;
    return envelope;
}

// The empty entry at index 0 makes a request's number its index in the table. A response goes back
// to its request first: 52 - 37 = 15 gives "GetServiceCapabilities" plus "Response". Negative
// values pass neither test and give an empty string as well.
dvr::UString ONVIFEnvelope::toString(Operation operation)
{
    int const value = operation;
    if (value >= 1 && value <= requestCount)
        return dvr::UString::fromASCII(requestNames[static_cast<std::size_t>(value)]);
    if (value > requestCount && value <= requestCount + responseOffset)
        return dvr::UString::fromASCII(std::string(requestNames[static_cast<std::size_t>(value - responseOffset)]) +
                                       "Response");
    return {};
}

// The caller must pick the lookup by namespace, since the name alone can be ambiguous:
// "GetServiceCapabilities" is 4 here, 15 for events, 18 for media and 27 for PTZ.
ONVIFEnvelope::Operation ONVIFEnvelope::toDeviceOperation(dvr::UString const& text)
{
    return findOperation(deviceRequests, text);
}

ONVIFEnvelope::Operation ONVIFEnvelope::toEventOperation(dvr::UString const& text)
{
    return findOperation(eventRequests, text);
}

ONVIFEnvelope::Operation ONVIFEnvelope::toMediaOperation(dvr::UString const& text)
{
    return findOperation(mediaRequests, text);
}

ONVIFEnvelope::Operation ONVIFEnvelope::toPTZOperation(dvr::UString const& text)
{
    return findOperation(ptzRequests, text);
}

// The ranges do not overlap, so the order of these tests does not affect the result.
ONVIFEnvelope::Category ONVIFEnvelope::category(Operation operation)
{
    if (within(deviceRequests, operation))
        return DeviceCategory;
    if (within(eventRequests, operation))
        return EventCategory;
    if (within(mediaRequests, operation))
        return MediaCategory;
    if (within(ptzRequests, operation))
        return PTZCategory;
    return NoneCategory;
}

// An operation whose message has content needs a case here as well as its number and name. Without
// one, an outgoing envelope has no body and writes an empty element, and parseBody leaves the
// incoming element's content unread.
std::unique_ptr<ONVIFDeviceManagementServiceBody> ONVIFEnvelope::body(Operation operation)
{
    switch (operation) {
    case GetServices:
        return make<GetServicesBody>();
    case GetCapabilities:
        return make<GetCapabilitiesBody>();
    case GetSystemLog:
        return make<GetSystemLogBody>();
    case GetStreamUri:
        return make<GetStreamUriBody>();
    case GetVideoSourceConfiguration:
        return make<GetVideoSourceConfigurationBody>();
    case GetVideoEncoderConfiguration:
        return make<GetVideoEncoderConfigurationBody>();
    case GetSnapshotUri:
        return make<GetSnapshotUriBody>();
    case GetProfile:
        return make<GetProfileBody>();
    case GetNode:
        return make<GetNodeBody>();
    case GetPresets:
        return make<GetPresetsBody>();
    case GotoPreset:
        return make<GotoPresetBody>();
    case GetStatus:
        return make<PTZGetStatusBody>();
    case Stop:
        return make<ONVIFPTZStopBody>();
    case ContinuousMove:
        return make<ONVIFContinuousMoveBody>();
    case RelativeMove:
        return make<ONVIFRelativeMoveBody>();
    case AbsoluteMove:
        return make<ONVIFAbsoluteMoveBody>();
    case GetServicesResponse:
        return make<GetServicesResponseBody>();
    case GetNetworkInterfacesResponse:
        return make<GetNetworkInterfacesResponseBody>();
    case GetDeviceServiceCapabilitiesResponse:
        return make<GetDeviceServiceCapabilitiesResponseBody>();
    case GetCapabilitiesResponse:
        return make<GetCapabilitiesResponseBody>();
    case GetSystemDateAndTimeResponse:
        return make<GetSystemDateAndTimeResponseBody>();
    case GetDNSResponse:
        return make<GetDNSResponseBody>();
    case GetDeviceInformationResponse:
        return make<GetDeviceInformationResponseBody>();
    case GetSystemLogResponse:
        return make<GetSystemLogResponseBody>();
    case GetScopesResponse:
        return make<GetScopesResponseBody>();
    case CreatePullPointSubscription:
        return make<CreatePullPointSubscriptionBody>();
    case PullMessages:
        return make<PullMessagesBody>();
    case CreatePullPointSubscriptionResponse:
        return make<CreatePullPointSubscriptionResponseBody>();
    case PullMessagesResponse:
        return make<PullMessagesResponseBody>();
    case GetEventPropertiesResponse:
        return make<GetEventPropertiesResponseBody>();
    case GetEventServiceCapabilitiesResponse:
        return make<GetEventServiceCapabilitiesResponseBody>();
    case GetMediaServiceCapabilitiesResponse:
        return make<GetMediaServiceCapabilitiesResponseBody>();
    case GetStreamUriResponse:
        return make<GetStreamUriResponseBody>();
    case GetVideoSourcesResponse:
        return make<GetVideoSourcesResponseBody>();
    case GetVideoSourceConfigurationResponse:
        return make<GetVideoSourceConfigurationResponseBody>();
    case GetVideoEncoderConfigurationResponse:
        return make<GetVideoEncoderConfigurationResponseBody>();
    case GetSnapshotUriResponse:
        return make<GetSnapshotUriResponseBody>();
    case GetProfileResponse:
        return make<GetProfileResponseBody>();
    case GetProfilesResponse:
        return make<GetProfilesResponseBody>();
    case GetPTZServiceCapabilitiesResponse:
        return make<GetPTZServiceCapabilitiesResponseBody>();
    case GetNodeResponse:
        return make<GetNodeResponseBody>();
    case GetNodesResponse:
        return make<GetNodesResponseBody>();
    case GetConfigurationsResponse:
        return make<GetConfigurationsResponseBody>();
    case GetPresetsResponse:
        return make<GetPresetsResponseBody>();
    case GetStatusResponse:
        return make<PTZGetStatusResponseBody>();
    // Reached by NoOperation and by operations without a body class, such as GetHostname, GetNodes
    // and StopResponse. Null is a normal result that callers must expect.
    default:
        return nullptr;
    }
}

// Goes by the operation number, so "GetServiceCapabilities" counts for the device service but not
// for the other three. The default makes a new operation need authentication until it is listed;
// responses and NoOperation also give false.
bool ONVIFEnvelope::isPreAuth() const
{
    switch (m_operation) {
    case GetWsdlUrl:
    case GetServices:
    case GetDeviceServiceCapabilities:
    case GetCapabilities:
    case GetSystemDateAndTime:
        return true;
    default:
        return false;
    }
}

// The cast turns a null body into null, so no separate test is needed. The envelope keeps
// ownership, and the pointer must not be used after the body is replaced or destroyed.
ONVIFDeviceManagementServiceBody* ONVIFEnvelope::body() const
{
    return dynamic_cast<ONVIFDeviceManagementServiceBody*>(m_body.get());
}

GetProfilesResponseBody* ONVIFEnvelope::getProfilesResponseBody() const
{
    return dynamic_cast<GetProfilesResponseBody*>(m_body.get());
}

GetVideoSourceConfigurationBody* ONVIFEnvelope::getVideoSourceConfigurationBody() const
{
    return dynamic_cast<GetVideoSourceConfigurationBody*>(m_body.get());
}

GetVideoEncoderConfigurationBody* ONVIFEnvelope::getVideoEncoderConfigurationBody() const
{
    return dynamic_cast<GetVideoEncoderConfigurationBody*>(m_body.get());
}

void ONVIFEnvelope::addEnvelopeNamespaces(_xmlNode* envelope) const
{
    WSEnvelope::addEnvelopeNamespaces(envelope);
    XMLElement::addNamespace(envelope, dvr::onvifns::device, "tds", true);
    XMLElement::addNamespace(envelope, dvr::onvifns::media, "trt", true);
    XMLElement::addNamespace(envelope, dvr::onvifns::schema, "tt", true);
    XMLElement::addNamespace(envelope, dvr::onvifns::ptz, "tptz", true);
    XMLElement::addNamespace(envelope, dvr::onvifns::events, "tev", true);
    XMLElement::addNamespace(envelope, dvr::onvifns::error, "ter", true);
}

void ONVIFEnvelope::addBodyXml(_xmlNode* bodyElement) const
{
    Category const service = category();
    // Without a category both the name and the namespace would be empty, so no element can be
    // written.
    if (service == NoneCategory)
        return;
    // For GetHostname this adds an element of that name in the device namespace, with empty text.
    XMLElement::addChild(bodyElement, toString(m_operation), serviceNamespace(service), dvr::UString());
}

std::unique_ptr<SOAPBody> ONVIFEnvelope::parseBody(_xmlNode* bodyElement)
{
    // An addressed body returns before m_operation is touched, so an envelope made by parse still
    // reports NoOperation.
    if (std::unique_ptr<SOAPBody> addressed = WSEnvelope::parseBody(bodyElement))
        return addressed;
    // Drops an operation given at construction, which would otherwise survive a Body that names
    // none.
    m_operation = NoOperation;
    for (_xmlNode* child : dvr::onvif::children(bodyElement)) {
        dvr::UString const name = XMLElement::name(child);
        if (name.empty())
            continue;
        dvr::UString const ns = XMLElement::nameSpace(child);
        // The assignment replaces what an earlier element without a body class set: GetHostname
        // followed by GetNodes ends as GetNodes. A name the service does not know sets NoOperation
        // again, even after a known one.
        if (ns == dvr::onvifns::device)
            m_operation = toDeviceOperation(name);
        else if (ns == dvr::onvifns::events)
            m_operation = toEventOperation(name);
        else if (ns == dvr::onvifns::media)
            m_operation = toMediaOperation(name);
        else if (ns == dvr::onvifns::ptz)
            m_operation = toPTZOperation(name);
        else
            continue;
        // Returning at the first body keeps the operation and the body in step, as both come from
        // this child. The body is given the operation's own element, not the Body around it.
        if (std::unique_ptr<ONVIFDeviceManagementServiceBody> parsed = body(m_operation)) {
            parsed->parse(child);
            return parsed;
        }
    }
    // A known operation with no body class, such as GetSystemDateAndTime, must not enter the
    // fallback; it goes on to return null with m_operation set.
    if (m_operation == NoOperation)
        return subscriptionManagerBody(bodyElement);
    return nullptr;
}

// Leaves m_operation at NoOperation, so a request found here is recognised by the action in its
// body and not by operation().
std::unique_ptr<SOAPBody> ONVIFEnvelope::subscriptionManagerBody(_xmlNode* bodyElement)
{
    static constexpr std::pair<char const*, WSActionHeader::Action> requests[] = {
        {"Unsubscribe", WSActionHeader::UnsubscribeRequest},
        {"Renew", WSActionHeader::RenewRequest},
        {"PauseSubscription", WSActionHeader::PauseSubscriptionRequest},
        {"ResumeSubscription", WSActionHeader::ResumeSubscriptionRequest},
    };
    for (_xmlNode* child : dvr::onvif::children(bodyElement)) {
        // The namespace is tested before the name, so an element called "Renew" from elsewhere is
        // passed over.
        if (XMLElement::nameSpace(child) != dvr::UString(dvr::xmlns::baseNotification))
            continue;
        for (auto const& [element, action] : requests) {
            if (XMLElement::name(child) != dvr::UString::fromASCII(element))
                continue;
            // A temporary header of the recognised action takes the place of the absent one, so
            // the body is created by the same class that handles actions.
            std::unique_ptr<SOAPBody> made = WSActionHeader(action).createBody(this);
            // No body for a recognised element ends the search at once; later children are not
            // tried.
            if (made == nullptr)
                return nullptr;
            // The body classes leave their virtual base's action unset; the answer goes by it.
            if (auto* body = dynamic_cast<WSBody*>(made.get()))
                body->action = action;
            made->parse(child);
            return made;
        }
    }
    return nullptr;
}
