// The answers of the ONVIF device service.
#include "onvifdevice/onvif_device_answers.h"

#include "onvif/device/onvif_capabilities.h"
#include "onvif/device/onvif_device_service_capabilities.h"
#include "onvif/device/onvif_get_capabilities.h"
#include "onvif/device/onvif_get_device_information.h"
#include "onvif/device/onvif_get_network_interfaces.h"
#include "onvif/device/onvif_get_scopes.h"
#include "onvif/device/onvif_get_services.h"
#include "onvif/device/onvif_get_system_date_and_time.h"
#include "onvif/device/onvif_get_system_log.h"
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/events/onvif_event_service_capabilities.h"
#include "onvif/media/onvif_media_service_capabilities.h"
#include "onvif/ptz/onvif_ptz_service_capabilities.h"
#include "onvif/service/onvif_namespaces.h"
#include "onvifdevice/onvif_addresses.h"
#include "onvifdevice/onvif_answer_envelope.h"
#include "onvifdevice/onvif_recorder.h"
#include "tools/time.h"

#include <wx/datetime.h>

namespace dvr {

namespace {

std::unique_ptr<ONVIFMediaServiceCapabilities> mediaCapabilities()
{
    auto media = std::make_unique<ONVIFMediaServiceCapabilities>();
    media->snapshotUri = true;
    media->streamingCapabilities.rtpRtspTcp = true;
    return media;
}

} // namespace

std::unique_ptr<ONVIFDeviceServiceCapabilities> ONVIFDeviceAnswers::deviceServiceCapabilities()
{
    auto capabilities = std::make_unique<ONVIFDeviceServiceCapabilities>();
    capabilities->security.usernameToken = true;
    capabilities->security.httpDigest = true;
    capabilities->security.maxUsers = 10;
    capabilities->system.discoveryResolve = true;
    capabilities->system.discoveryBye = true;
    return capabilities;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::response(ONVIFEnvelope const& request)
{
    switch (request.operation()) {
    case ONVIFEnvelope::GetServices:
        return services(request);
    case ONVIFEnvelope::GetNetworkInterfaces:
        return networkInterfaces();
    case ONVIFEnvelope::GetDeviceServiceCapabilities: {
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetDeviceServiceCapabilitiesResponseBody>(*answer))
            body->capabilities = *deviceServiceCapabilities();
        return answer;
    }
    case ONVIFEnvelope::GetCapabilities:
        return capabilities(request);
    case ONVIFEnvelope::GetSystemDateAndTime:
        return systemDateAndTime();
    case ONVIFEnvelope::GetDeviceInformation:
        return deviceInformation();
    case ONVIFEnvelope::GetSystemLog:
        return systemLog(request);
    case ONVIFEnvelope::GetScopes:
        return scopes();
    default:
        // GetWsdlUrl, GetHostname, GetDNS and GetSystemUris are refused.
        return nullptr;
    }
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::services(ONVIFEnvelope const& request)
{
    ONVIFRecorderInfo const info = m_recorder.info();
    if (!info.httpServer)
        return nullptr;
    auto const* asked = onvifBodyOf<GetServicesBody>(request);
    bool const include = asked != nullptr && asked->includeCapability;
    auto answer = onvifAnswerTo(request);
    auto* body = onvifBodyOf<GetServicesResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    auto payload = [include](std::unique_ptr<ONVIFDefaultServiceCapabilities> made) {
        return include ? std::move(made) : nullptr;
    };
    auto events =
        std::make_unique<ONVIFEventServiceCapabilities>(ONVIFEventServiceCapabilities::recorderCapabilities());
    UString const& host = m_ownAddress;
    int const port = info.httpPort;
    body->services.emplace_back(UString(onvifns::device), onvifServiceAddress(ONVIFService::Device, host, port),
                                payload(deviceServiceCapabilities()), ONVIFVersion(2, 41));
    body->services.emplace_back(UString(onvifns::events), onvifServiceAddress(ONVIFService::Event, host, port),
                                payload(std::move(events)), ONVIFVersion(2, 41));
    body->services.emplace_back(UString(onvifns::media), onvifServiceAddress(ONVIFService::Media, host, port),
                                payload(mediaCapabilities()), ONVIFVersion(2, 4));
    body->services.emplace_back(UString(onvifns::ptz), onvifServiceAddress(ONVIFService::PTZ, host, port),
                                payload(std::make_unique<ONVIFPTZServiceCapabilities>()), ONVIFVersion(2, 41));
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::networkInterfaces()
{
    auto answer = std::make_unique<ONVIFEnvelope>(ONVIFEnvelope::GetNetworkInterfacesResponse);
    auto* body = onvifBodyOf<GetNetworkInterfacesResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    ONVIFNetworkInterfaces interface;
    interface.tokenA = US("eth0");
    interface.enabled = true;
    interface.info.name = US("eth0");
    interface.info.hwAddress = m_recorder.hardwareAddress();
    interface.info.mtu = 1500;
    interface.ipv4.enabled = true;
    interface.ipv4.config.manual.address = m_ownAddress;
    interface.ipv4.config.manual.prefixLength = 16;
    interface.ipv4.config.dhcp = false;
    body->networkInterfaces.push_back(interface);
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::capabilities(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<GetCapabilitiesBody>(request);
    if (asked != nullptr && asked->hasInvalidCategories())
        return nullptr;
    ONVIFRecorderInfo const info = m_recorder.info();
    if (!info.httpServer)
        return nullptr;
    auto wanted = [asked](ONVIFDefaultCapabilitiesBody::Category category) {
        return asked == nullptr || asked->isRequested(category);
    };
    auto answer = onvifAnswerTo(request);
    auto* body = onvifBodyOf<GetCapabilitiesResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    UString const& host = m_ownAddress;
    int const port = info.httpPort;
    if (wanted(ONVIFDefaultCapabilitiesBody::Device)) {
        auto device = std::make_unique<ONVIFDeviceCapabilities>();
        device->xAddr = onvifServiceAddress(ONVIFService::Device, host, port);
        device->parts.push_back(std::make_unique<ONVIFDeviceCapabilities::NetworkCapabilityBody>());
        auto system = std::make_unique<ONVIFDeviceCapabilities::SystemCapabilityBody>();
        system->discoveryResolve = true;
        system->discoveryBye = true;
        system->supportedVersions.emplace_back(2, 41);
        device->parts.push_back(std::move(system));
        device->parts.push_back(std::make_unique<ONVIFDeviceCapabilities::IOCapabilityBody>());
        device->parts.push_back(std::make_unique<ONVIFDeviceCapabilities::SecurityCapabilityBody>());
        body->capabilities.push_back(std::move(device));
    }
    if (wanted(ONVIFDefaultCapabilitiesBody::Events)) {
        auto events = std::make_unique<ONVIFEventCapabilities>();
        events->xAddr = onvifServiceAddress(ONVIFService::Event, host, port);
        events->wsPullPointSupport = true;
        body->capabilities.push_back(std::move(events));
    }
    if (wanted(ONVIFDefaultCapabilitiesBody::Media)) {
        auto media = std::make_unique<ONVIFMediaCapabilities>();
        media->xAddr = onvifServiceAddress(ONVIFService::Media, host, port);
        media->streamingCapabilities.rtpRtspTcp = true;
        body->capabilities.push_back(std::move(media));
    }
    if (wanted(ONVIFDefaultCapabilitiesBody::PTZ)) {
        auto ptz = std::make_unique<ONVIFPTZCapabilities>();
        ptz->xAddr = onvifServiceAddress(ONVIFService::PTZ, host, port);
        body->capabilities.push_back(std::move(ptz));
    }
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::systemDateAndTime()
{
    auto answer = std::make_unique<ONVIFEnvelope>(ONVIFEnvelope::GetSystemDateAndTimeResponse);
    auto* body = onvifBodyOf<GetSystemDateAndTimeResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    // One reading of the replaceable clock, to the second; the body writes it once in UTC fields and
    // once in the local zone's.
    wxDateTime const now(static_cast<time_t>(dvrTime::now().secs()));
    body->systemDateAndTime.dateTimeType = ONVIFSystemDateAndTime::Manual;
    body->systemDateAndTime.daylightSavings = true;
    body->systemDateAndTime.utcDateTime.dateTime = now;
    body->systemDateAndTime.localDateTime.dateTime = now;
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::deviceInformation()
{
    auto answer = std::make_unique<ONVIFEnvelope>(ONVIFEnvelope::GetDeviceInformationResponse);
    auto* body = onvifBodyOf<GetDeviceInformationResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    ONVIFRecorderInfo const info = m_recorder.info();
    body->manufacturer = info.manufacturer;
    body->model = info.model;
    body->firmwareVersion = info.firmwareVersion;
    body->serialNumber = UString::fromUTF8(std::to_string(info.serialNumber));
    body->hardwareId = m_recorder.hardwareAddress();
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::systemLog(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<GetSystemLogBody>(request);
    if (asked == nullptr || asked->type != GetSystemLogBody::System)
        return nullptr;
    // The log tells much of the recorder and its users: administrators only.
    if (!m_recorder.isAdministrator())
        return nullptr;
    auto answer = std::make_unique<ONVIFEnvelope>(ONVIFEnvelope::GetSystemLogResponse);
    auto* body = onvifBodyOf<GetSystemLogResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    body->log = UString::fromLegacy(m_recorder.systemLog(sc_maxLogBytes));
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFDeviceAnswers::scopes()
{
    auto answer = std::make_unique<ONVIFEnvelope>(ONVIFEnvelope::GetScopesResponse);
    auto* body = onvifBodyOf<GetScopesResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    ONVIFRecorderInfo const info = m_recorder.info();
    for (ONVIFScopeItem const& item : onvifScopes(info.model, info.recorderName)) {
        ONVIFScope scope;
        scope.scopeItem = item;
        scope.scopeDef = ONVIFScope::Fixed;
        body->scopes.push_back(scope);
    }
    return answer;
}

} // namespace dvr
