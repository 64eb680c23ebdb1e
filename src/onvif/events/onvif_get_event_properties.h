// The event service's GetEventProperties answer: the topic namespaces, the topic set with its message
// descriptions, and the filter dialects and schema that subscriptions may use.
#pragma once

#include "onvif/events/onvif_event_service_body.h"
#include "onvif/notification/ws_message_content.h"
#include "onvif/notification/ws_topic_expression_dialect.h"
#include "onvif/notification/ws_topic_set.h"

#include <memory>
#include <vector>

// Owns its dialect objects and the root topics appended to `topicSet` (and so their trees). The
// Concrete and ConcreteSet topic dialects, the ItemFilter content dialect and the ONVIF schema are
// always written, ahead of the listed ones. Owned by its envelope; one thread.
class GetEventPropertiesResponseBody : public ONVIFEventServiceBody {
public:
    static constexpr char schemaLocation[] = "http://www.onvif.org/onvif/ver10/schema/onvif.xsd";

    explicit GetEventPropertiesResponseBody(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    GetEventPropertiesResponseBody(GetEventPropertiesResponseBody const&) = delete;
    GetEventPropertiesResponseBody& operator=(GetEventPropertiesResponseBody const&) = delete;
    ~GetEventPropertiesResponseBody() override;

    // wstop and wsnt, then each topic namespace location under a generated prefix (ns1, ns2...).
    void addNamespaces(_xmlNode* envelope) const override;
    void addXml(_xmlNode* parent) const override;
    // Every child by local name, lists appended to up to a list's bound; the topic set is not read
    // and dialects of unknown URIs are skipped.
    void parse(_xmlNode* element) override;

    std::vector<dvr::UString> topicNamespaceLocations;
    bool fixedTopicSet = true;
    WSTopicSet topicSet;
    std::vector<std::unique_ptr<WSTopicExpressionDialect>> topicExpressionDialects;
    std::vector<std::unique_ptr<WSMessageContentDialect>> messageContentFilterDialects;
    std::vector<dvr::UString> producerPropertiesFilterDialects;
    std::vector<dvr::UString> messageContentSchemaLocations;
};
