// The common base of the per-service capabilities payloads: the Capabilities element of a
// GetServiceCapabilities answer, and of a GetServices entry when capabilities are asked for.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>
#include <memory>

// Owns the Capabilities element: its name, its namespace by service, and the order in which a
// concrete payload is asked to write and read it. A plain value held by its response body or owned by
// a service entry; one thread at a time.
class ONVIFDefaultServiceCapabilities : public ONVIFDeviceManagementServiceBody {
public:
    enum Service : std::int32_t { DeviceService = 1, EventService = 2, MediaService = 3, PTZService = 4 };

    // The WSDL namespace of a service; any other value is a broken expectation and gives "".
    static dvr::UString serviceNamespace(Service service);

    // Adds "Capabilities" under parent in the service's namespace and has onAddXml fill it.
    void addXml(_xmlNode* parent) const override;
    // Given the Capabilities element itself: onParseStarted with it (attributes), then onNode with
    // each of its child nodes in document order (text and comments too). Never fails.
    void parse(_xmlNode* element) override;

    // A new object of the same concrete class with the same content, owned by the caller.
    virtual std::unique_ptr<ONVIFDefaultServiceCapabilities> clone() const = 0;

    Service service() const { return m_service; }

protected:
    explicit ONVIFDefaultServiceCapabilities(Service service) : m_service(service) {}
    ONVIFDefaultServiceCapabilities(ONVIFDefaultServiceCapabilities const&) = default;
    ONVIFDefaultServiceCapabilities& operator=(ONVIFDefaultServiceCapabilities const&) = default;

    virtual void onAddXml(_xmlNode* capabilities) const = 0;
    virtual void onParseStarted(_xmlNode*) {}
    virtual void onNode(_xmlNode*) {}

private:
    Service m_service;
};
