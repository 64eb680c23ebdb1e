// A node of a WS-Topics topic set tree: one step of a topic path, or a topic itself.
#pragma once

#include "xml/ws_body.h"

#include <vector>

// A node owns its children and deletes them, in list order, when it is deleted; deleting a root frees
// its whole tree, and a node is never taken out of its parent's list. Nodes live on the heap and are
// not copied. Written only (parse does nothing). Belongs to the one thread that built the tree.
class WSTopicSetTopic : public WSBody {
public:
    // Does not append the node to parent's children: follow with parent->add(node). Without an
    // envelope of its own the node takes its parent's.
    WSTopicSetTopic(dvr::UString topicName, bool isPathOnly, WSTopicSetTopic* parentTopic, WSEnvelope const* owner);
    WSTopicSetTopic(WSTopicSetTopic const&) = delete;
    WSTopicSetTopic& operator=(WSTopicSetTopic const&) = delete;
    ~WSTopicSetTopic() override;

    // The example tree RuleEngine/LineDetector/Crossed, the namespace set on RuleEngine alone and
    // Crossed the only topic. The caller owns the returned root.
    static WSTopicSetTopic* exampleTopicSetTopic(dvr::UString const& nameSpaceUri, WSEnvelope const* owner);

    // Takes over child (not null, without another parent) as the last child.
    void add(WSTopicSetTopic* child);
    // The node's own namespace, else that of its nearest ancestor with one, else "".
    dvr::UString nameSpace() const;

    // One element named `name` in the effective namespace (the parent's namespace when the Envelope
    // does not declare it), with wstop:topic="true" on a topic, then onTopicAdded, then the children.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;

    WSTopicSetTopic* parent = nullptr;
    dvr::UString name;
    dvr::UString ownNameSpace;
    bool pathOnly = true;
    std::vector<WSTopicSetTopic*> children;

protected:
    // Called with the node's own element after its "topic" attribute and before its children.
    virtual void onTopicAdded(_xmlNode* element) const;
};
