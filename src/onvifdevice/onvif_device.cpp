// The ONVIF server device: its settings, its own address, the requests it answers and its discovery.
#include "onvifdevice/onvif_device.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "onvif/discovery/onvif_discovery_scopes.h"
#include "onvifdevice/onvif_addresses.h"
#include "onvifdevice/onvif_responder.h"
#include "rtsp/environment.h"
#include "rtsp/scheduler.h"
#include "tools/brand.h"
#include "tools/command.h"
#include "xml/ws_discovery_lists.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <wx/intl.h>

#include <cstdlib>

namespace dvr {

namespace {

dvrDevice* createONVIFDevice(char const*, void*)
{
    return new ONVIFDevice();
}

DeviceAdder const s_onvifDeviceAdder(PeripheralFactory<dvrDevice>(0, "onvifdevice", "ONVIF server", &createONVIFDevice,
                                                                  nullptr, nullptr, Cameraness::NotCamera,
                                                                  DeviceCategory::Service));

UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// The host's first IPv4 address that is not a loopback one, else the loopback address.
UString ownAddress()
{
    rtsp::Scheduler scheduler(10000);
    rtsp::Environment environment(scheduler);
    return UString::fromUTF8(environment.ourIPAddress());
}

} // namespace

ONVIFDevice::ONVIFDevice()
    : dvrObject(deviceServices().core()), dvrDevice(deviceServices().core()), m_ownAddress(ownAddress()),
      m_responder(std::make_unique<ONVIFResponder>(m_recorder, m_cameras, m_ownAddress))
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(US("discoverable"), tr("Discoverable"),
                 tr("Allow this server to be discoverable using the ONVIF protocol."), {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(US("requireauth"), tr("Require authentication"),
                 tr("When this setting is enabled, a valid login and password is needed to access the ONVIF server. "
                    "At least one user account should exist."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.setIn(US("discoverable"), 1);
    settings.setIn(US("requireauth"), 1);
}

ONVIFDevice::~ONVIFDevice()
{
    deinit();
    m_discovery.stop();
    notify(DVR_NOTIFY_DESTROYED);
    m_captureRequest = RequestHandle();
    m_responder.reset();
}

bool ONVIFDevice::isRequireAuthentication() const
{
    return getSettingSet()->getI(US("requireauth")) != 0;
}

void ONVIFDevice::handleCommand(dvrCommand const& command)
{
    if (command.isType(US("int"))) {
        int const value = std::atoi(command.param[4].getUTF8().c_str());
        getSettingSet()->setIn(command.param[2], value);
        if (command.isIdent(US("discoverable")))
            m_discoverable = value != 0;
    }
    dvrDevice::handleCommand(command);
}

ONVIFAnswer ONVIFDevice::answerONVIFRequest(std::string const& body, ONVIFHttpLogin& login)
{
    return m_responder->answer(body, login, isRequireAuthentication());
}

UString ONVIFDevice::endpointAddress() const
{
    // A name-based UUID: stable across starts, different for every recorder's device.
    boost::uuids::name_generator_sha1 const generator(boost::uuids::ns::url());
    boost::uuids::uuid const id = generator("onvifdevice:" + getName().getUTF8());
    return UString::fromASCII("urn:uuid:" + boost::uuids::to_string(id));
}

bool ONVIFDevice::doInit()
{
    m_captureRequest = requestCapture();
    return dvrDevice::doInit();
}

bool ONVIFDevice::startCapture()
{
    ONVIFRecorderInfo const info = m_recorder.info();
    if (!info.httpServer || m_ownAddress.empty())
        return false;
    if (!dvrDevice::startCapture())
        return false;
    if (m_discovery.running())
        return true;
    WSProbeMatch description;
    description.endpointReference.address = endpointAddress();
    description.types.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::NetworkVideoTransmitterType));
    for (ONVIFScopeItem const& item : onvifScopes(info.model, info.recorderName))
        description.scopes.scopes.push_back(item.clone());
    description.xAddrs.xAddrs.push_back(onvifServiceAddress(ONVIFService::Device, m_ownAddress, info.httpPort));
    description.metadataVersion = ONVIFDiscovery::nextMetadataVersion();
    m_discovery.start(description, ONVIFDiscovery::place());
    return true;
}

void ONVIFDevice::stopCapture()
{
    m_discovery.stop();
    dvrDevice::stopCapture();
}

} // namespace dvr
