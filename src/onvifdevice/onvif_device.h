// ONVIFDevice ("onvifdevice"): the recorder as an ONVIF device for video management software. It
// answers the ONVIF requests that the web server hands it and announces the recorder by
// WS-Discovery while it captures.
#pragma once

#include "devices/device.h"
#include "onvifdevice/onvif_core_recorder.h"
#include "onvifdevice/onvif_discovery.h"
#include "runtime/request_handler.h"
#include "web/server/onvif_requests.h"

#include <atomic>
#include <memory>

class dvrCommand;

namespace dvr {

class ONVIFResponder;

// Owned by the device container. Capture (discovery) is wanted from init to teardown. Requests are
// answered on connection-task threads, several at once (see ONVIFResponder); "requireauth" is read
// at each request and "discoverable" through an atomic flag that the command thread writes.
class ONVIFDevice : public dvrDevice, public ONVIFRequestAnswerer {
public:
    ONVIFDevice();
    ~ONVIFDevice() override;

    UString getType() const override { return US("onvifdevice"); }
    bool isServer() const override { return true; }
    int numCameraInputs() const override { return 0; }
    // Integer settings are stored; "discoverable" takes effect at the next datagram.
    void handleCommand(dvrCommand const& command) override;

    // Off only when "requireauth" is exactly 0: any other value keeps the login required.
    bool isRequireAuthentication() const;
    bool isDiscoverable() const { return m_discoverable; }
    ONVIFAnswer answerONVIFRequest(std::string const& body, ONVIFHttpLogin& login) override;

    // This recorder's endpoint address: a "urn:uuid:" made from the device's own name, the same at
    // every start and for no other recorder.
    UString endpointAddress() const;

protected:
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    ONVIFCoreRecorder m_recorder;
    ONVIFCoreEventCameras m_cameras;
    UString const m_ownAddress;
    std::unique_ptr<ONVIFResponder> m_responder;
    std::atomic<bool> m_discoverable{true}; // "discoverable"; written by the command thread
    ONVIFDiscovery m_discovery{m_discoverable};
    RequestHandle m_captureRequest;
};

} // namespace dvr
