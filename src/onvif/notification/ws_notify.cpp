// The WS-BaseNotification Notify body.
#include "onvif/notification/ws_notify.h"

#include "onvif/service/onvif_xml.h"
#include "xml/namespace_names.h"
#include "xml/xml_element.h"

// Writes and reads a list of notification messages under one Notify element, leaving each
// message's content to the message itself. Parsing appends, so messages already held stay.
WSNotify::~WSNotify() = default;

void WSNotify::addXml(_xmlNode* parent) const
{
    _xmlNode* notify = XMLElement::addChild(parent, "Notify", dvr::xmlns::baseNotification, dvr::UString());
    for (auto const& message : notificationMessages) {
        if (message != nullptr)
            message->addXml(
                XMLElement::addChild(notify, "NotificationMessage", dvr::xmlns::baseNotification, dvr::UString()));
    }
}

void WSNotify::parse(_xmlNode* node)
{
    for (_xmlNode* child : dvr::onvif::children(node)) {
        // Once the list is full, further messages are dropped without an error, though the walk
        // goes on to the last child.
        if (!XMLElement::isElement("NotificationMessage", child) || !dvr::onvif::hasRoom(notificationMessages))
            continue;
        auto message = std::make_unique<WSNotificationMessage>(envelope);
        message->parse(child);
        notificationMessages.push_back(std::move(message));
    }
}
