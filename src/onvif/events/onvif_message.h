// The tt:Message payload of every event notification: its time and its Source, Key and Data items.
#pragma once

#include "onvif/notification/ws_notification_message.h"
#include "onvif/service/onvif_device_management_service_body.h"
#include "xml/xml_time.h"

#include <vector>

// One name and value, written as a "SimpleItem" element. A plain value.
class ONVIFSimpleItem : public ONVIFDeviceManagementServiceBody {
public:
    ONVIFSimpleItem() = default;
    ONVIFSimpleItem(dvr::UString itemName, dvr::UString itemValue)
        : name(std::move(itemName)), value(std::move(itemValue))
    {
    }

    // A "SimpleItem" under parent with Name and Value, both written even when empty.
    void addXml(_xmlNode* parent) const override;
    // Name and Value of the element; an absent attribute reads as "".
    void parse(_xmlNode* node) override;

    dvr::UString name;
    dvr::UString value;
};

// The items of one list; the message writes the wrapper element. A plain value.
class ONVIFItemList : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    // Appends one item per "SimpleItem" child, up to the bound on a message's lists.
    void parse(_xmlNode* node) override;

    std::vector<ONVIFSimpleItem> items;
};

// The payload: owned by the notification message it is handed to, never copied. `utcTime` holds
// the moment itself; the time writer prints it in UTC with a "Z". One thread at a time.
class ONVIFMessage : public ONVIFDeviceManagementServiceBody, public WSNotificationMessage::Message {
public:
    // Empty lists and the current time of the recorder's clock in whole seconds. The envelope is not used.
    explicit ONVIFMessage(WSEnvelope const* owner = nullptr);
    ~ONVIFMessage() override;

    // "Message" in the ONVIF schema namespace with "UtcTime", then Source, Key and Data in that order,
    // each only when it holds items. A time that is not set writes no UtcTime.
    void addXml(_xmlNode* parent) const override;
    // From the Message element itself: UtcTime (not set when absent or unreadable), then the items of
    // every Source, Key and Data child appended to their lists.
    void parse(_xmlNode* node) override;
    // The ONVIF schema namespace alone.
    XMLNamespaceURIs namespaces() const override;

    ONVIFItemList source;
    ONVIFItemList key;
    ONVIFItemList data;
    XMLAbsoluteTimeAttribute utcTime{"UtcTime"};
};
