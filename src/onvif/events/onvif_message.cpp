// The tt:Message payload of every event notification.
#include "onvif/events/onvif_message.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "tools/time.h"

// Turns a notification's payload into a "Message" element and back. ONVIFMessage writes the
// wrapper elements and the time, each ONVIFItemList fills the wrapper it is given, and each
// ONVIFSimpleItem handles one name and value. Parsing goes down the same levels and appends to the
// lists, so a message parsed twice holds its items twice.
void ONVIFSimpleItem::addXml(_xmlNode* parent) const
{
    _xmlNode* item = XMLElement::addChild(parent, "SimpleItem", dvr::onvifns::schema, dvr::UString());
    XMLElement::addAttribute(item, "Name", name);
    XMLElement::addAttribute(item, "Value", value);
}

void ONVIFSimpleItem::parse(_xmlNode* node)
{
    name = XMLElement::attributeValue(node, "Name");
    value = XMLElement::attributeValue(node, "Value");
}

void ONVIFItemList::addXml(_xmlNode* parent) const
{
    for (ONVIFSimpleItem const& item : items)
        item.addXml(parent);
}

void ONVIFItemList::parse(_xmlNode* node)
{
    for (_xmlNode* child : dvr::onvif::children(node)) {
        // The room test runs for each child, so items past the bound are skipped without an error
        // and those already read stay.
        if (!XMLElement::isElement("SimpleItem", child) || !dvr::onvif::hasRoom(items))
            continue;
        ONVIFSimpleItem item;
        item.parse(child);
        items.push_back(item);
    }
}

ONVIFMessage::ONVIFMessage(WSEnvelope const*)
{
    // The time_t constructor has no fraction of a second; a caller that needs milliseconds sets
    // utcTime afterwards, as imagingMessage does.
    utcTime.time = wxDateTime(static_cast<time_t>(dvrTime::now().secs()));
}

ONVIFMessage::~ONVIFMessage() = default;

void ONVIFMessage::addXml(_xmlNode* parent) const
{
    _xmlNode* message = XMLElement::addChild(parent, "Message", dvr::onvifns::schema, dvr::UString());
    // Holds references, so no list is copied, and the order of the array is the order of the
    // elements written.
    struct Wrapped {
        char const* element;
        ONVIFItemList const& list;
    } const lists[] = {{"Source", source}, {"Key", key}, {"Data", data}};
    for (Wrapped const& wrapped : lists) {
        if (!wrapped.list.items.empty())
            wrapped.list.addXml(XMLElement::addChild(message, dvr::UString::fromASCII(wrapped.element),
                                                     dvr::onvifns::schema, dvr::UString()));
    }
    if (utcTime.time.IsValid())
        utcTime.addXml(message);
}

void ONVIFMessage::parse(_xmlNode* node)
{
    // The time is an attribute of the Message node itself, so it is read from node and not from a
    // child.
    utcTime.parse(node);
    for (_xmlNode* child : dvr::onvif::children(node)) {
        if (XMLElement::isElement("Source", child))
            source.parse(child);
        else if (XMLElement::isElement("Key", child))
            key.parse(child);
        else if (XMLElement::isElement("Data", child))
            data.parse(child);
    }
}

XMLNamespaceURIs ONVIFMessage::namespaces() const
{
    return {dvr::onvifns::schema};
}
