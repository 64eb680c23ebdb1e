// The event service's GetEventProperties answer.
#include "onvif/events/onvif_get_event_properties.h"

#include "onvif/notification/ws_topic_set_topic.h"
#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Writes and reads the GetEventProperties answer, and deletes the root topics, which topicSet
// holds as raw pointers. The topic namespace locations are used twice: addNamespaces declares them
// on the envelope and addXml lists them as elements. When an answer is built, the dialect and
// schema lists hold additions only, since addXml writes the fixed entries itself and one listed
// again would appear twice. parse fills the same lists from a received answer.
GetEventPropertiesResponseBody::~GetEventPropertiesResponseBody()
{
    for (WSTopicSetTopic* root : topicSet.roots)
        delete root;
}

void GetEventPropertiesResponseBody::addNamespaces(_xmlNode* envelope) const
{
    // The base class declares its prefixes first; the empty prefix passed below asks for a
    // generated one for each location.
    ONVIFEventServiceBody::addNamespaces(envelope);
    for (dvr::UString const& location : topicNamespaceLocations)
        XMLElement::addNamespace(envelope, location, dvr::UString(), false);
}

void GetEventPropertiesResponseBody::addXml(_xmlNode* parent) const
{
    dvr::UString const tev = dvr::onvifns::events;
    dvr::UString const wsnt = dvr::xmlns::baseNotification;
    // The children follow the sequence of the ONVIF event schema, so the order of the statements
    // below matters. Their namespaces differ: FixedTopicSet and TopicExpressionDialect belong to
    // WS-BaseNotification, TopicSet to WS-Topics and the others to the event service.
    _xmlNode* response = XMLElement::addChild(parent, "GetEventPropertiesResponse", tev, dvr::UString());
    for (dvr::UString const& location : topicNamespaceLocations)
        XMLElement::addChild(response, "TopicNamespaceLocation", tev, location);
    XMLElement::addBoolChild(response, "FixedTopicSet", wsnt, fixedTopicSet);
    _xmlNode* set = XMLElement::addChild(response, "TopicSet", dvr::xmlns::topics, dvr::UString());
    // Undeclares the default namespace inside the set, as clients of other devices see it there.
    XMLElement::addAttribute(set, "xmlns", dvr::UString());
    topicSet.addXml(set);
    // These dialect objects are temporaries, made just to supply their URIs.
    XMLElement::addChild(response, "TopicExpressionDialect", wsnt, WSConcreteDialect().uri());
    XMLElement::addChild(response, "TopicExpressionDialect", wsnt, ONVIFConcreteSetDialect().uri());
    for (auto const& dialect : topicExpressionDialects)
        XMLElement::addChild(response, "TopicExpressionDialect", wsnt, dialect->uri());
    XMLElement::addChild(response, "MessageContentFilterDialect", tev, ONVIFMessageContentItemDialect().uri());
    for (auto const& dialect : messageContentFilterDialects)
        XMLElement::addChild(response, "MessageContentFilterDialect", tev, dialect->uri());
    for (dvr::UString const& dialect : producerPropertiesFilterDialects)
        XMLElement::addChild(response, "ProducerPropertiesFilterDialect", tev, dialect);
    XMLElement::addChild(response, "MessageContentSchemaLocation", tev, schemaLocation);
    for (dvr::UString const& location : messageContentSchemaLocations)
        XMLElement::addChild(response, "MessageContentSchemaLocation", tev, location);
}

namespace {

// Drops the value without notice once the list is full. It is taken by value and moved, which lets
// the same template serve strings and unique_ptr; a dialect that finds no room is destroyed with
// the parameter.
template <typename List, typename Value> void append(List& list, Value value)
{
    if (dvr::onvif::hasRoom(list))
        list.push_back(std::move(value));
}

} // namespace

// Lists grow with each matching child and are not cleared first, while a repeated FixedTopicSet
// replaces the earlier value.
void GetEventPropertiesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("TopicNamespaceLocation", child)) {
            append(topicNamespaceLocations, XMLElement::nodeValue(child));
        } else if (XMLElement::isElement("FixedTopicSet", child)) {
            fixedTopicSet = XMLElement::boolNodeValue(child);
        } else if (XMLElement::isElement("TopicExpressionDialect", child)) {
            // An unknown URI yields null and must not reach the list, because addXml calls uri()
            // on each entry without a test. The content dialects below follow the same rule.
            if (auto dialect = WSTopicExpressionDialect::topicExpressionDialect(XMLElement::nodeValue(child)))
                append(topicExpressionDialects, std::move(dialect));
        } else if (XMLElement::isElement("MessageContentFilterDialect", child)) {
            if (auto dialect = WSMessageContentDialect::messageContentDialect(XMLElement::nodeValue(child)))
                append(messageContentFilterDialects, std::move(dialect));
        } else if (XMLElement::isElement("ProducerPropertiesFilterDialect", child)) {
            append(producerPropertiesFilterDialects, XMLElement::nodeValue(child));
        } else if (XMLElement::isElement("MessageContentSchemaLocation", child)) {
            append(messageContentSchemaLocations, XMLElement::nodeValue(child));
        }
    }
}
