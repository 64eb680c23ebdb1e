// The topic-expression dialects.
#include "onvif/notification/ws_topic_expression_dialect.h"

#include "onvif/notification/ws_topic_set_topic.h"
#include "xml/xml_element.h"

#include <string>

namespace {

// A step with whatever stands up to its first ":" dropped.
std::string withoutPrefix(std::string const& step)
{
    // "tns1:RuleEngine/LineDetector" loses only "tns1:", so callers that want each step stripped
    // must split the path first.
    std::size_t const colon = step.find(':');
    return colon == std::string::npos ? step : step.substr(colon + 1);
}

// Puts each ancestor's name in front: "Crossed", then "LineDetector/Crossed", then
// "RuleEngine/LineDetector/Crossed". The topic must not be null.
dvr::UString concretePath(WSTopicSetTopic const* topic)
{
    std::string path = topic->name.getUTF8();
    for (WSTopicSetTopic const* node = topic->parent; node != nullptr; node = node->parent)
        path = node->name.getUTF8() + "/" + path;
    return dvr::UString::fromUTF8(path);
}

} // namespace

WSDialect::~WSDialect() = default;

std::unique_ptr<WSTopicExpressionDialect>
WSTopicExpressionDialect::topicExpressionDialect(dvr::UString const& dialectUri)
{
    if (dialectUri == WSSimpleDialect::dialectUri)
        return std::make_unique<WSSimpleDialect>();
    if (dialectUri == WSConcreteDialect::dialectUri)
        return std::make_unique<WSConcreteDialect>();
    if (dialectUri == ONVIFConcreteSetDialect::dialectUri)
        return std::make_unique<ONVIFConcreteSetDialect>();
    return nullptr;
}

dvr::UString WSSimpleDialect::topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const
{
    return XMLElement::setNamespaceForValue(topic->name, topic->nameSpace(), node);
}

bool WSSimpleDialect::matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const
{
    // The expression is not split at slashes, so a path such as "LineDetector/Crossed" fails
    // against the name "Crossed".
    return topic != nullptr && withoutPrefix(expression.getUTF8()) == topic->name.getUTF8();
}

dvr::UString WSConcreteDialect::topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const
{
    // One prefix, for the topic's own effective namespace, is asked for the whole path, not one
    // per step.
    return XMLElement::setNamespaceForValue(concretePath(topic), topic->nameSpace(), node);
}

bool WSConcreteDialect::matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const
{
    // From the last step and the topic upwards: each step names the next ancestor.
    std::string rest = expression.getUTF8();
    // With "LineDetector/Crossed" on Crossed, "Crossed" matches the topic and "LineDetector" its
    // parent; no slash is left, so the match holds although RuleEngine was not named.
    for (WSTopicSetTopic const* node = topic; node != nullptr; node = node->parent) {
        std::size_t const slash = rest.rfind('/');
        std::string const step = slash == std::string::npos ? rest : rest.substr(slash + 1);
        if (withoutPrefix(step) != node->name.getUTF8())
            return false;
        if (slash == std::string::npos)
            return true;
        rest.resize(slash);
    }
    // Reached with a null topic or when steps remain above the root, as in "Top/RuleEngine"
    // against RuleEngine.
    return false;
}

dvr::UString ONVIFConcreteSetDialect::topicExpression(WSTopicSetTopic const* topic, _xmlNode* node) const
{
    return WSConcreteDialect().topicExpression(topic, node);
}

bool ONVIFConcreteSetDialect::matches(WSTopicSetTopic const* topic, dvr::UString const& expression) const
{
    if (topic == nullptr)
        return false;
    // Collected from the topic upwards, so the root ends at the back, where topicPathMatches takes
    // it off first.
    std::vector<WSTopicSetTopic const*> path;
    for (WSTopicSetTopic const* node = topic; node != nullptr; node = node->parent)
        path.push_back(node);
    std::string const text = expression.getUTF8();
    std::size_t start = 0;
    while (true) {
        std::size_t const bar = text.find('|', start);
        // A trailing bar gives a last, empty alternative: "Other|" is tried as "Other" and then as
        // "".
        std::string const alternative = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (topicPathMatches(path, dvr::UString::fromUTF8(alternative)))
            return true;
        if (bar == std::string::npos)
            return false;
        start = bar + 1;
    }
}

// The path is taken by value because matching uses it up and each alternative needs a full one.
bool ONVIFConcreteSetDialect::topicPathMatches(std::vector<WSTopicSetTopic const*> path,
                                               dvr::UString const& alternative) const
{
    // From the first step and the root downwards.
    std::string rest = alternative.getUTF8();
    while (!path.empty()) {
        // This is what is left of "RuleEngine//." once "RuleEngine/" is removed. It is tested only
        // while a node remains, so it accepts descendants of RuleEngine but not RuleEngine itself.
        if (rest == "/.")
            return true;
        std::size_t const slash = rest.find('/');
        std::string const step = slash == std::string::npos ? rest : rest.substr(0, slash);
        WSTopicSetTopic const* outermost = path.back();
        path.pop_back();
        if (withoutPrefix(step) != outermost->name.getUTF8())
            return false;
        // The named steps are used up; nodes still in path lie below the last one named, so
        // "RuleEngine" accepts Crossed too.
        if (slash == std::string::npos)
            return true;
        rest.erase(0, slash + 1);
    }
    return false;
}
