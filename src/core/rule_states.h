// dvrCoreRuleStates: the truth value the core last saw of each rule, and the rule pass that acts on
// its changes.
#pragma once

#include <map>
#include <mutex>

class dvrObserver;
class dvrRule;
class dvrRuleSet;

// The rule states of the core (dvrCore), which owns them. The main thread evaluates the rules; the
// thread that destroys a rule (any thread, also the main thread within a rule's own action) makes
// them forget it. ruleStatesMutex guards the map and is held across the whole pass, the rules'
// actions included, which may take any lock of the areas they act on; it is re-entrant because an
// action may destroy a rule, which then reaches forget on the same thread.
class dvrCoreRuleStates {
public:
    // Evaluates every rule of the set and runs its action when its truth value changed since the
    // last pass (a rule seen for the first time counts as false before, and gets observer as an
    // observer of its destruction). Rules removed meanwhile are skipped. Main thread.
    void evaluate(dvrRuleSet const& rules, dvrObserver& observer);
    // Forgets the rule's state: the rule is being destroyed. Any thread.
    void forget(dvrRule const* rule);

private:
    std::recursive_mutex ruleStatesMutex;
    std::map<dvrRule const*, bool> ruleStates; // last truth value seen per rule; guarded by ruleStatesMutex
};
