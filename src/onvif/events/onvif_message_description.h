// The tt:MessageDescription of a topic: whether it is a property, and the name and XML type of every
// Source, Key, Data and Extension item of its messages.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <vector>

// One item entry; its type is kept as local name and namespace, so it is written with whatever
// prefix the document in hand declares. A plain value.
class ONVIFItemDescription : public ONVIFDeviceManagementServiceBody {
public:
    // An element named elementName() under parent with Name and Type, the type behind the prefix in
    // scope for its namespace, or bare when none is in scope.
    void addXml(_xmlNode* parent) const override;
    // Name; Type split at its first ":", the prefix resolved against the document's root element
    // only (an undeclared one gives an empty namespace).
    void parse(_xmlNode* node) override;
    dvr::UString elementName() const override = 0;

    dvr::UString name;
    dvr::UString type;
    dvr::UString typeNamespace;
};

class ONVIFSimpleItemDescription : public ONVIFItemDescription {
public:
    dvr::UString elementName() const override { return "SimpleItemDescription"; }
};

class ONVIFElementItemDescription : public ONVIFItemDescription {
public:
    dvr::UString elementName() const override { return "ElementItemDescription"; }
};

// One item list: the simple items, then the element items, whatever order they came in.
class ONVIFItemListDescription : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    // Appends each SimpleItemDescription and ElementItemDescription child, up to the bound of a list.
    void parse(_xmlNode* node) override;
    bool empty() const { return simpleItemDescriptions.empty() && elementItemDescriptions.empty(); }

    std::vector<ONVIFSimpleItemDescription> simpleItemDescriptions;
    std::vector<ONVIFElementItemDescription> elementItemDescriptions;
};

// Owned by the one topic that carries it; never copied. One thread at a time.
class ONVIFMessageDescription : public ONVIFDeviceManagementServiceBody {
public:
    explicit ONVIFMessageDescription(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    ONVIFMessageDescription(ONVIFMessageDescription const&) = delete;
    ONVIFMessageDescription& operator=(ONVIFMessageDescription const&) = delete;
    ~ONVIFMessageDescription() override;

    // Into the MessageDescription element the caller made: IsProperty, then Source, Key, Data and
    // Extension, each only when its list holds an item.
    void addXml(_xmlNode* element) const override;
    // IsProperty true only for exactly "true"; list children by local name, appended to.
    void parse(_xmlNode* element) override;

    ONVIFItemListDescription source;
    ONVIFItemListDescription key;
    ONVIFItemListDescription data;
    ONVIFItemListDescription extension;
    bool isProperty = false;
};
