// The envelope of every ONVIF request and answer: the operation it carries, the service that operation
// belongs to, and the message body of that operation, made by the envelope's body factory.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"
#include "xml/ws_envelope.h"

#include <cstdint>
#include <memory>

class GetProfilesResponseBody;
class ONVIFFault;
class GetVideoEncoderConfigurationBody;
class GetVideoSourceConfigurationBody;

// Owns its headers, its body and the document of the last parse, like every SOAP envelope; used by the
// one thread that builds, parses, writes and destroys it.
class ONVIFEnvelope : public WSEnvelope {
public:
    // Requests are 1 to 37, the response of request n is n + 37. Never renumber: the front-end and
    // the services dispatch on these values.
    enum Operation : std::int32_t {
        NoOperation = 0,
        GetWsdlUrl = 1,
        GetServices = 2,
        GetNetworkInterfaces = 3,
        GetDeviceServiceCapabilities = 4,
        GetCapabilities = 5,
        GetSystemDateAndTime = 6,
        GetHostname = 7,
        GetDNS = 8,
        GetDeviceInformation = 9,
        GetSystemUris = 10,
        GetSystemLog = 11,
        GetScopes = 12,
        CreatePullPointSubscription = 13,
        GetEventProperties = 14,
        GetEventServiceCapabilities = 15,
        PullMessages = 16,
        SetSynchronizationPoint = 17,
        GetMediaServiceCapabilities = 18,
        GetStreamUri = 19,
        GetVideoSources = 20,
        GetVideoSourceConfiguration = 21,
        GetVideoEncoderConfiguration = 22,
        GetSnapshotUri = 23,
        CreateProfile = 24,
        GetProfile = 25,
        GetProfiles = 26,
        GetPTZServiceCapabilities = 27,
        GetNode = 28,
        GetNodes = 29,
        GetConfigurations = 30,
        GetPresets = 31,
        GotoPreset = 32,
        GetStatus = 33,
        Stop = 34,
        ContinuousMove = 35,
        RelativeMove = 36,
        AbsoluteMove = 37,
        GetWsdlUrlResponse = 38,
        GetServicesResponse = 39,
        GetNetworkInterfacesResponse = 40,
        GetDeviceServiceCapabilitiesResponse = 41,
        GetCapabilitiesResponse = 42,
        GetSystemDateAndTimeResponse = 43,
        GetHostnameResponse = 44,
        GetDNSResponse = 45,
        GetDeviceInformationResponse = 46,
        GetSystemUrisResponse = 47,
        GetSystemLogResponse = 48,
        GetScopesResponse = 49,
        CreatePullPointSubscriptionResponse = 50,
        GetEventPropertiesResponse = 51,
        GetEventServiceCapabilitiesResponse = 52,
        PullMessagesResponse = 53,
        SetSynchronizationPointResponse = 54,
        GetMediaServiceCapabilitiesResponse = 55,
        GetStreamUriResponse = 56,
        GetVideoSourcesResponse = 57,
        GetVideoSourceConfigurationResponse = 58,
        GetVideoEncoderConfigurationResponse = 59,
        GetSnapshotUriResponse = 60,
        CreateProfileResponse = 61,
        GetProfileResponse = 62,
        GetProfilesResponse = 63,
        GetPTZServiceCapabilitiesResponse = 64,
        GetNodeResponse = 65,
        GetNodesResponse = 66,
        GetConfigurationsResponse = 67,
        GetPresetsResponse = 68,
        GotoPresetResponse = 69,
        GetStatusResponse = 70,
        StopResponse = 71,
        ContinuousMoveResponse = 72,
        RelativeMoveResponse = 73,
        AbsoluteMoveResponse = 74,
    };

    enum Category : std::int32_t {
        NoneCategory = 0,
        DeviceCategory = 1,
        EventCategory = 2,
        MediaCategory = 3,
        PTZCategory = 4
    };

    // An outgoing envelope of the operation, with the default body of that operation (if any) and the
    // Action header its answer needs (if any).
    explicit ONVIFEnvelope(Operation operation = NoOperation);
    // A fault answer of no operation, without headers; the envelope owns the fault.
    explicit ONVIFEnvelope(std::unique_ptr<ONVIFFault> fault);

    // A new envelope parsed from text, or null when the text is not a SOAP envelope. Inside an
    // accepted envelope nothing fails: the operation is that of the last Body element in an ONVIF
    // service namespace, and the body that of the first element whose operation has a body class.
    static std::unique_ptr<ONVIFEnvelope> parse(dvr::UString const& text);

    // The element name of an operation ("GetServiceCapabilities" for the four services alike); "" for
    // 0 and for values above 74.
    static dvr::UString toString(Operation operation);
    // The operation of a service whose element name equals text byte for byte, its requests searched
    // first; NoOperation when none does.
    static Operation toDeviceOperation(dvr::UString const& text);
    static Operation toEventOperation(dvr::UString const& text);
    static Operation toMediaOperation(dvr::UString const& text);
    static Operation toPTZOperation(dvr::UString const& text);
    static Category category(Operation operation);
    // A new default body of the operation's body class, or null for an operation without one.
    static std::unique_ptr<ONVIFDeviceManagementServiceBody> body(Operation operation);
    // The WS-Addressing action of the event service's answers that carry one (CreatePullPointSubscription,
    // GetEventProperties, GetServiceCapabilities and SetSynchronizationPoint responses); NoAction else.
    static WSActionHeader::Action toAction(Operation operation);
    // A new Action header of toAction(operation), or null when that is NoAction.
    static std::unique_ptr<WSActionHeader> header(Operation operation);

    Operation operation() const { return m_operation; }
    Category category() const { return category(m_operation); }
    bool isRequest() const { return m_operation >= GetWsdlUrl && m_operation <= AbsoluteMove; }
    bool isResponse() const { return m_operation >= GetWsdlUrlResponse && m_operation <= AbsoluteMoveResponse; }
    // The operations answered without authentication: GetWsdlUrl, GetServices, the device service's
    // GetServiceCapabilities, GetCapabilities and GetSystemDateAndTime.
    bool isPreAuth() const;

    // The body as an ONVIF message body; null when there is none or it is of another kind.
    ONVIFDeviceManagementServiceBody* body() const;
    // The body as that class; null when there is none or it is of another class.
    GetProfilesResponseBody* getProfilesResponseBody() const;
    GetVideoSourceConfigurationBody* getVideoSourceConfigurationBody() const;
    GetVideoEncoderConfigurationBody* getVideoEncoderConfigurationBody() const;

protected:
    // Every parsed fault is an ONVIF fault.
    std::unique_ptr<SOAPFault> createFault() const override;
    // The WS envelope's declarations, then "tds", "trt", "tt", "tptz", "tev" and "ter".
    void addEnvelopeNamespaces(_xmlNode* envelope) const override;
    // Without a body: one empty element named after the operation in its service's namespace. An
    // envelope of no operation (as one whose Body named none is read) writes an empty Body.
    void addBodyXml(_xmlNode* bodyElement) const override;
    // The WS-Addressing route first (discovery and subscription-manager bodies); otherwise the ONVIF
    // route described at parse, and last the subscription-manager requests sent without an Action.
    std::unique_ptr<SOAPBody> parseBody(_xmlNode* bodyElement) override;

private:
    // The subscription-manager request (Unsubscribe, Renew, PauseSubscription, ResumeSubscription) of
    // an envelope that names no Action, recognised by its element in the base notification namespace:
    // some clients send these without the Action header. The body carries its action; null when the
    // Body holds none of them.
    std::unique_ptr<SOAPBody> subscriptionManagerBody(_xmlNode* bodyElement);

    Operation m_operation = NoOperation;
};
