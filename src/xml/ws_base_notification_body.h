// The common base of every WS-BaseNotification and WS-Topics message part.
#pragma once

#include "xml/ws_body.h"

// Declares the prefixes "wstop" (topics) and "wsnt" (base notification) on the Envelope element of
// every message whose body derives from it; holds no data. Used by the one thread that writes the
// message.
class WSBaseNotificationBody : public virtual WSBody {
public:
    WSBaseNotificationBody() = default;
    WSBaseNotificationBody(WSBaseNotificationBody const&) = default;
    WSBaseNotificationBody& operator=(WSBaseNotificationBody const&) = default;
    ~WSBaseNotificationBody() override;

    // "wstop" first, then "wsnt"; a prefix already taken on the element gets a generated one instead.
    // A body that overrides this calls it first.
    void addNamespaces(_xmlNode* envelope) const override;
};
