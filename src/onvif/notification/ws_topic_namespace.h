// A WS-Topics topic namespace document: the namespace's name and URI and its tree of topics, each
// with its name and message types.
#pragma once

#include "xml/soap_element.h"

#include <vector>

// One Topic element and the topics nested in it. A plain value: copies are deep. One thread at a time.
class WSTopTopic : public SOAPBody {
public:
    // The deepest nesting read; Topic elements below it are skipped, so a hostile document cannot
    // make reading recurse without end.
    static constexpr int maxDepth = 32;

    // Into the Topic element it is given: name and messageTypes, both always, then each child topic
    // in a Topic element of the WS-Topics namespace.
    void addXml(_xmlNode* topicElement) const override;
    // name and messageTypes replaced (empty when absent); Topic children appended, up to a list's bound.
    void parse(_xmlNode* topicElement) override;

    dvr::UString name;
    std::vector<WSTopTopic> topics;
    dvr::UString messageTypes;

private:
    friend class WSTopicNamespace;
    void parse(_xmlNode* topicElement, int depth);
};

// The content of a TopicNamespace element. A plain value; one thread at a time.
class WSTopicNamespace : public SOAPBody {
public:
    // Into the element it is given: name and targetNamespace, both always, then one Topic per topic.
    void addXml(_xmlNode* element) const override;
    // The two attributes replaced, Topic children appended.
    void parse(_xmlNode* element) override;

    dvr::UString name;
    dvr::UString targetNamespace;
    std::vector<WSTopTopic> topics;
};
