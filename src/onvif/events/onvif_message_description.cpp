// The tt:MessageDescription of a topic.
#include "onvif/events/onvif_message_description.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Writes and reads the description of a topic's messages. ONVIFMessageDescription handles the
// IsProperty flag and four wrapper elements, each list description fills its wrapper with entries,
// and each entry carries a name and a type. Types are kept apart from their prefix, because a
// prefix has meaning only in the document that declares it.
void ONVIFItemDescription::addXml(_xmlNode* parent) const
{
    _xmlNode* item = XMLElement::addChild(parent, elementName(), dvr::onvifns::schema, dvr::UString());
    XMLElement::addAttribute(item, "Name", name);
    // The item must already be attached to the tree here, since the prefix is looked up from its
    // position.
    XMLElement::addAttribute(item, "Type", XMLElement::setNamespaceForValue(type, typeNamespace, item));
}

void ONVIFItemDescription::parse(_xmlNode* node)
{
    name = XMLElement::attributeValue(node, "Name");
    dvr::UString const qualified = XMLElement::attributeValue(node, "Type");
    typeNamespace = XMLElement::nameSpaceUri(qualified.beforeFirst(':'), node);
    // "xs:string" gives the type "string" with the namespace looked up for "xs"; a Type without a
    // colon is kept whole as the type name.
    type = qualified.find(':') == dvr::UString::npos ? qualified : qualified.afterFirst(':');
}

void ONVIFItemListDescription::addXml(_xmlNode* parent) const
{
    for (ONVIFSimpleItemDescription const& item : simpleItemDescriptions)
        item.addXml(parent);
    for (ONVIFElementItemDescription const& item : elementItemDescriptions)
        item.addXml(parent);
}

namespace {

// Serves both kinds of entry. Room is tested first, so a child past the bound is not even parsed.
template <typename Item> void appendItem(std::vector<Item>& list, _xmlNode* child)
{
    if (!dvr::onvif::hasRoom(list))
        return;
    Item item;
    item.parse(child);
    list.push_back(item);
}

} // namespace

void ONVIFItemListDescription::parse(_xmlNode* node)
{
    for (_xmlNode* child : dvr::onvif::children(node)) {
        if (XMLElement::isElement("SimpleItemDescription", child))
            appendItem(simpleItemDescriptions, child);
        else if (XMLElement::isElement("ElementItemDescription", child))
            appendItem(elementItemDescriptions, child);
    }
}

ONVIFMessageDescription::~ONVIFMessageDescription() = default;

void ONVIFMessageDescription::addXml(_xmlNode* element) const
{
    XMLElement::addBoolAttribute(element, "IsProperty", isProperty);
    struct Wrapped {
        char const* name;
        ONVIFItemListDescription const& list;
    } const lists[] = {{"Source", source}, {"Key", key}, {"Data", data}, {"Extension", extension}};
    for (Wrapped const& wrapped : lists) {
        // The wrapper element is created inside this test, so an empty list leaves no empty
        // element behind.
        if (!wrapped.list.empty())
            wrapped.list.addXml(XMLElement::addChild(element, dvr::UString::fromASCII(wrapped.name),
                                                     dvr::onvifns::schema, dvr::UString()));
    }
}

// IsProperty is overwritten on each call while the four lists are appended to, so parse into a new
// object to get one element's content alone.
void ONVIFMessageDescription::parse(_xmlNode* element)
{
    isProperty = XMLElement::boolAttributeValue(element, "IsProperty");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Source", child))
            source.parse(child);
        else if (XMLElement::isElement("Key", child))
            key.parse(child);
        else if (XMLElement::isElement("Data", child))
            data.parse(child);
        else if (XMLElement::isElement("Extension", child))
            extension.parse(child);
    }
}
