// The topic-expression dialects: how a topic of a topic set tree is written as an expression, and
// whether an expression designates a topic.
#pragma once

#include "onvif/notification/ws_dialect.h"

#include <memory>
#include <vector>

struct _xmlNode;
class WSTopicSetTopic;

// Matching never resolves namespace prefixes: a step's text up to its first ":" is dropped whatever
// it says, and the topic's namespace is not compared. Names compare byte for byte. A null topic
// matches nothing. Stateless; matching walks the topic's ancestors and the expression's steps
// without recursion, so a long expression costs time in its length only.
class WSTopicExpressionDialect : public WSDialect {
public:
    // A new dialect for exactly one of the three URIs, else null.
    static std::unique_ptr<WSTopicExpressionDialect> topicExpressionDialect(dvr::UString const& dialectUri);

    // The expression naming topic (not null), behind the prefix in scope at node for the topic's
    // namespace, or bare when none is in scope. Declares nothing.
    virtual dvr::UString topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const = 0;
    virtual bool matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const = 0;
};

// The topic's own name; "/" is part of a name, so a path never matches.
class WSSimpleDialect : public WSTopicExpressionDialect {
public:
    static constexpr char dialectUri[] = "http://docs.oasis-open.org/wsn/t-1/TopicExpression/Simple";

    dvr::UString uri() const override { return dialectUri; }
    dvr::UString topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const override;
    bool matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const override;
};

// The path from the root; an expression matches when its steps name the topic and as many of its
// nearest ancestors (a tail of the path does), each step with an optional prefix of its own.
class WSConcreteDialect : public WSTopicExpressionDialect {
public:
    static constexpr char dialectUri[] = "http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete";

    dvr::UString uri() const override { return dialectUri; }
    dvr::UString topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const override;
    bool matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const override;
};

// Alternatives joined by "|", each a path from the root: a path that stops above the topic covers
// every topic below it, a trailing "//." asks for at least one level more, and "/." alone matches
// every topic. Blanks are never trimmed. Written as the Concrete dialect writes.
class ONVIFConcreteSetDialect : public WSTopicExpressionDialect {
public:
    static constexpr char dialectUri[] = "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet";

    dvr::UString uri() const override { return dialectUri; }
    dvr::UString topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const override;
    bool matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const override;
    // Whether one alternative designates path.front(); path runs from the topic up to its root and is
    // consumed from the root end. An empty path matches nothing.
    bool topicPathMatches(std::vector<WSTopicSetTopic const*> path, dvr::UString const& alternative) const;
};
