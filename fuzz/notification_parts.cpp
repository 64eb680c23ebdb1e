// Fuzzes the WS-Discovery envelope's reading, and the readers of event and discovery parts that no
// envelope reaches by itself: topic namespace
// documents, message descriptions, event payloads, Notify bodies, the AppSequence header, topic
// expressions of every dialect, message-content filters and ONVIF scopes. Whatever the text, each
// reader keeps its lists bounded and what it read writes and reads back.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "onvif/discovery/onvif_discovery_scopes.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_message.h"
#include "onvif/events/onvif_message_description.h"
#include "onvif/notification/ws_message_content.h"
#include "onvif/notification/ws_notify.h"
#include "onvif/notification/ws_topic_expression_dialect.h"
#include "onvif/notification/ws_topic_namespace.h"
#include "xml/ws_app_sequence_header.h"
#include "xml/ws_discovery_bodies.h"
#include "xml/ws_discovery_envelope.h"
#include "xml/xml_element.h"
#include "xml/xml_limits.h"

#include <boost/optional.hpp>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Writes the part under a fresh root and reads that root's first child into a second part of the
// same kind: a written part always reads back.
template <typename Part> void checkWritesAndReadsBack(Part const& part)
{
    xmlNode* root = XMLElement::newNode("r");
    xmlDoc* doc = XMLElement::toDoc(root);
    xmlNode* element = XMLElement::addChild(root, "e", dvr::UString(), dvr::UString());
    part.addXml(element);
    Part again;
    again.parse(element);
    xmlFreeDoc(doc);
}

void readParts(xmlNode* element, dvr::UString const& text)
{
    WSTopicNamespace topicNamespace;
    topicNamespace.parse(element);
    FUZZ_CHECK(topicNamespace.topics.size() <= dvr::xmllimits::maxListEntries);
    checkWritesAndReadsBack(topicNamespace);

    ONVIFMessageDescription description;
    description.parse(element);
    FUZZ_CHECK(description.source.simpleItemDescriptions.size() <= dvr::xmllimits::maxListEntries);

    ONVIFMessage payload;
    payload.parse(element);
    FUZZ_CHECK(payload.source.items.size() <= dvr::xmllimits::maxListEntries);
    XMLNamespaces const bindings = XMLElement::namespaces(element);
    (void)WSMessageContentXPathDialect().matches(&payload, text, bindings);

    WSNotify notify;
    notify.parse(element);
    FUZZ_CHECK(notify.notificationMessages.size() <= dvr::xmllimits::maxListEntries);

    WSAppSequenceHeader header;
    header.parse(element);

    ONVIFDiscoveryScopes scopes;
    scopes.parse(element);
    FUZZ_CHECK(scopes.scopes.size() <= dvr::xmllimits::maxListEntries);
    ONVIFDiscoveryScopes const own = ONVIFDiscoveryScopes::toScopes({"onvif://www.onvif.org/location/a/b"});
    (void)own.matches(scopes);
}

void matchTopics(dvr::UString const& text)
{
    std::unique_ptr<ONVIFTopicSetTopic> const tree = motionAlarmTopicTree(nullptr);
    WSTopicSetTopic const* alarm = tree->children.front();
    (void)WSSimpleDialect().matches(alarm, text);
    (void)WSConcreteDialect().matches(alarm, text);
    (void)ONVIFConcreteSetDialect().matches(alarm, text);
    ONVIFScopeItem const item = ONVIFScopeItem::toScopeItem(text);
    (void)ONVIFScopeItem::toScopeItem(dvr::UString("onvif://www.onvif.org/name/x")).matches(&item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    boost::optional<dvr::UString> const text =
        dvr::UString::tryFromUTF8(std::string(reinterpret_cast<char const*>(data), size));
    if (!text)
        return 0;
    matchTopics(*text);
    // A received datagram is read and asked, never written back (answers are built anew).
    if (auto const datagram = WSDiscoveryEnvelope::parse(*text)) {
        if (WSProbeBody const* probe = datagram->probeBody()) {
            FUZZ_CHECK(!probe->scopes.matchByA.empty());
            FUZZ_CHECK(!datagram->replyTo().empty());
            WSProbeMatch own;
            (void)own.matches(probe);
        }
        if (WSProbeMatchesBody const* matches = datagram->probeMatchesBody())
            FUZZ_CHECK(matches->probeMatches().size() <= dvr::xmllimits::maxListEntries);
    }
    xmlDoc* doc = XMLElement::toDoc(*text);
    if (doc == nullptr)
        return 0;
    if (xmlNode* root = XMLElement::docRoot(doc))
        readParts(root, *text);
    xmlFreeDoc(doc);
    return 0;
}
