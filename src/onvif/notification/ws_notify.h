// The WS-BaseNotification Notify body: notification messages pushed to a subscriber.
#pragma once

#include "onvif/notification/ws_notification_message.h"

#include <memory>
#include <vector>

// Owns its messages. Owned by its envelope; one thread at a time.
class WSNotify : public WSBaseNotificationBody {
public:
    explicit WSNotify(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    ~WSNotify() override;

    // Notify with one NotificationMessage per message, in order; null entries are skipped.
    void addXml(_xmlNode* parent) const override;
    // Appends a message (its references only) per NotificationMessage child, up to a list's bound.
    void parse(_xmlNode* node) override;

    std::vector<std::unique_ptr<WSNotificationMessage>> notificationMessages;
};
