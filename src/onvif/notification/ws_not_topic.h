// The Topic of a notification message: the topic path written in a topic-expression dialect.
#pragma once

#include "xml/ws_base_notification_body.h"

#include <memory>

class WSTopicSetTopic;
class WSTopicExpressionDialect;

// Points at a topic set node it does not own (the node must outlive it) and owns its dialect, the
// Concrete one when made. One thread at a time.
class WSNotTopic : public WSBaseNotificationBody {
public:
    WSNotTopic(WSTopicSetTopic const* node, WSEnvelope const* owner);
    WSNotTopic(WSNotTopic const&) = delete;
    WSNotTopic& operator=(WSNotTopic const&) = delete;
    ~WSNotTopic() override;

    // Into the Topic element: the node's expression in the dialect (the read text when there is no
    // node), then the Dialect attribute, left out when the dialect read was unknown.
    void addXml(_xmlNode* element) const override;
    // The whole text untrimmed and the dialect of the Dialect attribute (none when unknown).
    void parse(_xmlNode* element) override;

    WSTopicSetTopic const* topic = nullptr;
    dvr::UString expression;
    std::unique_ptr<WSTopicExpressionDialect> dialect;
};
