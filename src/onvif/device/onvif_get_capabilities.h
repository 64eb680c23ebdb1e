// The device service's GetCapabilities request (the categories a client wants) and answer (one
// category body per answered category).
#pragma once

#include "onvif/device/onvif_capabilities.h"

#include <memory>
#include <vector>

// The GetCapabilities request body. Owned by its envelope.
class GetCapabilitiesBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetCapabilities" (device namespace) with one "Category" per entry; a category that a
    // received text named none of (NoCategory) is written as an empty "Category".
    void addXml(_xmlNode* parent) const override;
    // Appends the category of each "Category" child's whole text (NoCategory for an unknown text;
    // duplicates kept; up to the list bound).
    void parse(_xmlNode* element) override;

    // An empty list, or one holding All, asks for every category; otherwise exactly those listed.
    bool isRequested(ONVIFDefaultCapabilitiesBody::Category category) const;
    // Whether a received Category named no category.
    bool hasInvalidCategories() const;

    std::vector<ONVIFDefaultCapabilitiesBody::Category> categories;
};

// The GetCapabilitiesResponse body. Owns its category bodies. Owned by its envelope.
class GetCapabilitiesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetCapabilitiesResponse" and "Capabilities" (device namespace), and under the latter one
    // element per body named after its category (ONVIF schema namespace), which the body fills.
    void addXml(_xmlNode* parent) const override;
    // For each "Capabilities" child, appends a body for each Device, Events, Media or PTZ element in
    // it (up to the list bound); other elements and nodes are skipped.
    void parse(_xmlNode* element) override;

    std::vector<std::unique_ptr<ONVIFDefaultCapabilitiesBody>> capabilities;
};
