// dvrRule: one rule of the rule set, a condition whose changes of truth value run actions.
#pragma once

#include "runtime/notifier.h"
#include "text/ustring.h"

#include <cstdint>
#include <mutex>
#include <vector>

class dvrCommand;

// One rule node as the settings file writes it: "addrulenode" with the rule's name, four numbers
// (the node's kind, place and options) and the node's own text.
struct dvrRuleNodeLine {
    std::int32_t numbers[4] = {0, 0, 0, 0};
    dvr::UString text;
};

// A rule: its create text (what follows "addrule " in the settings file; its first word is the
// rule's name) and its nodes. Owned by the rule set through dvrSharedObject handles, so an evaluation
// in progress keeps a rule alive that another thread removes meanwhile. Raises DVR_NOTIFY_DESTROYED
// at the start of its destructor while it is still a dvrRule, so observers can tell rules apart by
// a checked downcast. Any thread; the node list has its own lock.
//
// FIXME: the rules engine replaces the least behaviour here: conditions built from the nodes, and
// action nodes that run their command lines through the console. Until then a rule is never true
// and its action does nothing; derived classes (tests, the engine) override both.
class dvrRule : public dvrNotifier {
public:
    explicit dvrRule(dvr::UString createText);
    ~dvrRule() override;
    dvrRule(dvrRule const&) = delete;
    dvrRule& operator=(dvrRule const&) = delete;

    // Evaluates the rule; depth is the nesting budget of rules that refer to other rules (0: no
    // further nesting).
    virtual bool isTrue(int depth) const;
    // Hands a new truth value to the rule's action nodes.
    virtual void action(bool value);

    dvr::UString getName() const;
    dvr::UString getCreateText() const;
    void addNode(dvrRuleNodeLine node);
    std::vector<dvrRuleNodeLine> getNodes() const;

private:
    mutable std::mutex m_lock;
    dvr::UString const m_createText;
    std::vector<dvrRuleNodeLine> m_nodes; // guarded by m_lock
};
