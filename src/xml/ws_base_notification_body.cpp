// The common base of every WS-BaseNotification and WS-Topics message part.
#include "xml/ws_base_notification_body.h"

#include "xml/namespace_names.h"
#include "xml/xml_element.h"

WSBaseNotificationBody::~WSBaseNotificationBody() = default;

void WSBaseNotificationBody::addNamespaces(_xmlNode* envelope) const
{
    XMLElement::addNamespace(envelope, dvr::xmlns::topics, "wstop", false);
    XMLElement::addNamespace(envelope, dvr::xmlns::baseNotification, "wsnt", false);
}
