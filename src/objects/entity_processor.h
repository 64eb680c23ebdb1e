// dvrEntityProcessor: the visitor that a walk of the entity tree calls once for each node it visits.
#pragma once

class dvrEntityNode;

// Driven over a subtree by dvrEntityNode::for_each, which calls process once per visited node in the
// fixed order of the walk: an entity, then its properties in id order, then each of its groups in id
// order, each group followed by the whole subtrees of its visible, initialised entities. The walk
// runs on the calling thread and under its login; process may change the tree (groups walk
// snapshots of their elements).
class dvrEntityProcessor {
public:
    virtual ~dvrEntityProcessor() = default;

    virtual void process(dvrEntityNode const& node) = 0;
};
