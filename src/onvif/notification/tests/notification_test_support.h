// Helpers shared by the notification tests: texts from literals, written documents, and a payload of
// simple items as event messages carry them.
#pragma once

#include "onvif/notification/ws_notification_message.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

namespace notificationtest {

inline constexpr char schemaNs[] = "http://www.onvif.org/ver10/schema";

inline dvr::UString u(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

// The document without its declaration line.
inline std::string written(xmltest::Document const& document)
{
    return xmltest::afterDeclaration(XMLElement::toString(document.get(), false));
}

// The first element child of the document's root.
inline _xmlNode* firstChild(xmltest::Document const& document)
{
    _xmlNode* child = XMLElement::docRoot(document.get())->children;
    while (child != nullptr && child->type != XML_ELEMENT_NODE)
        child = child->next;
    return child;
}

// Message/Source/SimpleItem... in the ONVIF schema namespace.
struct ItemPayload : WSNotificationMessage::Message {
    std::vector<std::pair<std::string, std::string>> items;

    void addXml(_xmlNode* parent) const override
    {
        _xmlNode* message = XMLElement::addChild(parent, "Message", schemaNs, dvr::UString());
        _xmlNode* source = XMLElement::addChild(message, "Source", schemaNs, dvr::UString());
        for (auto const& [name, value] : items) {
            _xmlNode* item = XMLElement::addChild(source, "SimpleItem", schemaNs, dvr::UString());
            XMLElement::addAttribute(item, "Name", dvr::UString::fromUTF8(name));
            XMLElement::addAttribute(item, "Value", dvr::UString::fromUTF8(value));
        }
    }
    void parse(_xmlNode*) override {}
    XMLNamespaceURIs namespaces() const override { return {schemaNs}; }
};

} // namespace notificationtest
