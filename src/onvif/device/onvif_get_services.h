// The device service's GetServices request and answer: the services the device offers, each with its
// namespace, address, version and, when asked for, its capabilities.
#pragma once

#include "onvif/device/onvif_version.h"
#include "onvif/service/onvif_service_capabilities.h"

#include <memory>
#include <vector>

// The GetServices request body. Owned by its envelope.
class GetServicesBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetServices" with "IncludeCapability" ("true" or "false", always), device namespace.
    void addXml(_xmlNode* parent) const override;
    // Each "IncludeCapability" child sets the flag, true only for exactly "true"; without one the
    // flag keeps its value.
    void parse(_xmlNode* element) override;

    bool includeCapability = false;
};

// One entry of the GetServices answer. Owns its capabilities object, if any: a copy owns a clone of
// it, so no two entries ever share one. A plain value; one thread at a time.
class ONVIFService : public ONVIFDeviceManagementServiceBody {
public:
    ONVIFService() = default;
    ONVIFService(dvr::UString nameSpace, dvr::UString xAddr,
                 std::unique_ptr<ONVIFDefaultServiceCapabilities> capabilities, ONVIFVersion const& version);
    ONVIFService(ONVIFService const& other);
    ONVIFService(ONVIFService&& other) noexcept = default;
    ONVIFService& operator=(ONVIFService const& other);
    ~ONVIFService() override;

    // Adds "Service" under parent with "Namespace", "XAddr", then, only with capabilities, a
    // "Capabilities" wrapper holding the service's own Capabilities element, then "Version"; all
    // in the device service namespace except the version's numbers and the capabilities' content.
    void addXml(_xmlNode* parent) const override;
    // Reads "Namespace", "XAddr" and "Version" from one "Service" element. Capabilities are never
    // read: an entry read from a message has none.
    void parse(_xmlNode* element) override;

    dvr::UString nameSpace;
    dvr::UString xAddr;
    std::unique_ptr<ONVIFDefaultServiceCapabilities> capabilities;
    ONVIFVersion version;
};

// The GetServicesResponse body: the services in answer order (written) or document order (read).
// Owned by its envelope.
class GetServicesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetServicesResponse" with one "Service" per entry; an empty list gives an empty element.
    void addXml(_xmlNode* parent) const override;
    // Appends one entry per "Service" child (up to the list bound); the list is not cleared first.
    void parse(_xmlNode* element) override;

    std::vector<ONVIFService> services;
};
