// Subscription filter expressions: one TopicExpression or MessageContent element of a Filter, with
// its dialect, its text and the namespace bindings in force where it stood; and a filter's list.
#pragma once

#include "onvif/notification/ws_dialect.h"
#include "xml/ws_base_notification_body.h"

#include <memory>
#include <vector>

class WSTopicExpressionDialect;
class WSMessageContent;

// The expression owns its dialect object. Its element is made and named by whoever writes the filter.
// One thread at a time.
class WSExpression : public WSBaseNotificationBody {
public:
    WSExpression() : WSElement(nullptr), WSBody(nullptr) {}
    WSExpression(WSExpression const&) = delete;
    WSExpression& operator=(WSExpression const&) = delete;
    ~WSExpression() override;

    // The Dialect attribute as the dialect's URI, left out when there is no dialect; then the text,
    // escaped. Declares nothing: prefixes in the text must be bound by the document around it.
    void addXml(_xmlNode* element) const override;
    // The dialect from the Dialect attribute (none when absent or unknown), the whole text untrimmed
    // and the bindings in scope at the element, each replacing what was held. Validates nothing.
    void parse(_xmlNode* element) override;

    // A new dialect of this expression's family for the URI, or null.
    virtual std::unique_ptr<WSDialect> toDialect(dvr::UString const& dialectUri) const = 0;

    std::unique_ptr<WSDialect> dialectA;
    dvr::UString value;
    XMLNamespaces namespaceBindings;
};

// A wsnt:TopicExpression: its dialects are the topic-expression dialects.
class WSTopicExpression : public WSExpression {
public:
    ~WSTopicExpression() override;

    std::unique_ptr<WSDialect> toDialect(dvr::UString const& dialectUri) const override;
    // The dialect as a topic-expression dialect, or null; the expression keeps it.
    WSTopicExpressionDialect* dialect() const;
};

// The expressions of one filter in element order. The holder owns them; the selections point into
// the list and are valid while it lives. Null entries are skipped.
class WSExpressions : public std::vector<std::unique_ptr<WSExpression>> {
public:
    std::vector<WSTopicExpression*> topicExpressions() const;
    std::vector<WSMessageContent*> messageFilters() const;
};
