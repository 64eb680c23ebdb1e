// dvr::ONVIFDeviceAnswers: the answers of the ONVIF device service, which describe the recorder
// itself: its services, one network interface, its capabilities, its clock, product and scopes.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <memory>

class ONVIFDeviceServiceCapabilities;
class ONVIFEnvelope;

namespace dvr {

class ONVIFRecorder;

// Keeps no state between requests; any thread, several at once. The text log is sent only to an
// administrator, at most sc_maxLogBytes of its start.
class ONVIFDeviceAnswers {
public:
    static constexpr std::size_t sc_maxLogBytes = 1000000;

    ONVIFDeviceAnswers(ONVIFRecorder& recorder, UString ownAddress)
        : m_recorder(recorder), m_ownAddress(std::move(ownAddress))
    {
    }

    // A new answer envelope, or null for what the recorder refuses (GetWsdlUrl, GetHostname, GetDNS,
    // GetSystemUris, a GetSystemLog that is not of the System log or not from an administrator, a
    // GetServices or GetCapabilities without web server, a GetCapabilities with an unknown category,
    // any operation of another service).
    std::unique_ptr<ONVIFEnvelope> response(ONVIFEnvelope const& request);

    // UsernameToken, HttpDigest and MaxUsers 10; DiscoveryResolve and DiscoveryBye.
    static std::unique_ptr<ONVIFDeviceServiceCapabilities> deviceServiceCapabilities();

private:
    std::unique_ptr<ONVIFEnvelope> services(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> networkInterfaces();
    std::unique_ptr<ONVIFEnvelope> capabilities(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> systemDateAndTime();
    std::unique_ptr<ONVIFEnvelope> deviceInformation();
    std::unique_ptr<ONVIFEnvelope> systemLog(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> scopes();

    ONVIFRecorder& m_recorder;
    UString const m_ownAddress;
};

} // namespace dvr
