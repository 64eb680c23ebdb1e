// The WS-BaseNotification stand-ins that the WS envelope needs.
#include "xml/ws_notification.h"

#include "xml/namespace_names.h"

void WSSubscriptionManagerBody::addNamespaces(_xmlNode* envelope) const
{
    XMLElement::addNamespace(envelope, dvr::xmlns::baseNotification, "wsnt", true);
}
