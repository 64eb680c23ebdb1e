// dvrRule: one rule of the rule set: conditions folded into a truth, and the actions that run when
// the truth changes.
#pragma once

#include "rules/rule_node.h"
#include "runtime/notifier.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class dvrRuleSet;

// The data of DVR_NOTIFY_RULE_RENAMED.
class dvrRuleNameNotifyData : public dvrNotifyData {
public:
    dvrRuleNameNotifyData(dvr::UString oldName, dvr::UString newName)
        : oldName(std::move(oldName)), newName(std::move(newName))
    {
    }
    dvr::UString const oldName;
    dvr::UString const newName;
};

// A named, ordered list of nodes: the conditions up to the first action node, then the actions. Held
// by the rule set through counted handles, so an evaluation in progress keeps alive a rule that
// another thread removes. Raises DVR_NOTIFY_DESTROYED at the start of its destructor while it is
// still a dvrRule, so observers can tell rules apart by a checked downcast.
//
// Any thread. The node list is published whole: every change builds a new list under m_lock and
// replaces the old one, and readers (evaluation, actions, the create string) walk the list they took,
// holding no lock, with shared handles that keep its nodes alive. So an evaluation never waits for a
// writer, a node cut during an evaluation (the budget cut of a rule that names itself) lives until
// the evaluations using it return, and a removed node is never used after it is freed.
class dvrRule : public dvrNotifier, public dvrNotifyData {
public:
    using NodeHandle = std::shared_ptr<dvrRuleNode>;

    // A free-standing rule when rules is null. The name is taken as it is.
    explicit dvrRule(dvr::UString name, dvrRuleSet* rules = nullptr);
    // The other rule's name with "'" appended, a new id, the same rule set (not added to it) and
    // copies of its nodes, each with its owner: the copy does what the original does.
    dvrRule(dvrRule const& other);
    dvrRule& operator=(dvrRule const&) = delete;
    ~dvrRule() override;

    // Whether a rule may be called so: not empty, no blank and no control character.
    static bool isValidName(dvr::UString const& name);

    void setRuleSet(dvrRuleSet* rules);
    int getId() const { return m_id; }
    dvr::UString getName() const;
    // Renames; refused (false, nothing sent) for an invalid name and, in a set, for a name a rule of
    // the set has (this one included). Raises DVR_NOTIFY_RULE_RENAMED and requests a save.
    bool setName(dvr::UString const& name);

    unsigned getNodeCount() const;
    // Null when the index is past the end or no node has the id.
    NodeHandle getNode(unsigned index) const;
    NodeHandle getNodeById(int id) const;
    // Builds a node (dvrRuleNode's constructor) and appends it, or inserts it before the index (at
    // the end when the index is past it); requests a save; returns the node's id.
    int addNode(dvrRuleType type, int startValue, dvrRuleNode::BooleanOperation operation, int duration);
    int insertNode(unsigned index, dvrRuleType type, int startValue, dvrRuleNode::BooleanOperation operation,
                   int duration);
    // A condition of type DVR_RULE_ERROR at the end of the conditions (before the first action).
    int createEmptyCondition(dvrRuleNode::BooleanOperation operation);
    // Takes the node out and requests a save; nothing for an index past the end, false for an id no
    // node has.
    void removeNode(unsigned index);
    bool removeNodeById(int id);

    // Folds the conditions left to right by each node's operation (no precedence, every condition
    // evaluated). No condition: false. Raises DVR_NOTIFY_RULE_STATE when the truth differs from the
    // last one. Budget 0 (a circle of rules, or a chain deeper than the budget): a warning, the first
    // node naming another rule from index 1 on (node 0 when there is none) is cut, false.
    virtual bool isTrue(unsigned depth = 64);
    // Runs every action node's launch (true) or release line, in list order.
    virtual void action(bool launch) const;
    // Whether a rule named name may refer to this rule without closing a circle.
    bool canDependFrom(dvr::UString const& name, unsigned depth) const;

    // Logs, at most once in the rule's life for each question, that a condition of the rule cannot
    // be true yet because the running system does not answer what it asks (dvrRuleNode::probeAsked,
    // dvr::RuleServices::answers). For the moments the rule is loaded or stored; evaluation never
    // logs. Any thread.
    void reportConditionsNotYetTrue() const;

    // "addrule %s\n" with the name, then "addrulenode %s %d %d %d %d %s\n" per node: the rule's
    // name, type, operation, integer value, duration and string value; an action node that a login
    // owns is followed by "ruleowner %s %s\n", the rule's name and the owner (dvrRuleSet::Create).
    dvr::UString getCreateString() const;

private:
    using NodeList = std::vector<NodeHandle>;

    std::shared_ptr<NodeList const> nodes() const;
    // Publishes the list the change makes of the current one; requests a save.
    template <typename Change> void changeNodes(Change const& change);
    void cutAfterBudget(NodeList const& nodes);

    int const m_id;
    std::atomic<int> m_lastTruth{-1};
    mutable std::atomic<std::uint32_t> m_reportedProbes{0}; // a bit per RuleServices::Probe logged
    mutable std::mutex m_lock;
    dvr::UString m_name;                         // guarded by m_lock
    dvrRuleSet* m_ruleSet = nullptr;             // guarded by m_lock
    std::shared_ptr<NodeList const> m_nodes;     // guarded by m_lock; never null
};
