// The rule pass of the core: each rule's action runs when its truth value changes.
#include "core/rule_states.h"

#include "rules/rule.h"
#include "rules/rule_set.h"
#include "runtime/observer.h"

void dvrCoreRuleStates::evaluate(dvrRuleSet const& rules, dvrObserver& observer)
{
    std::size_t const count = rules.ruleCount();
    std::lock_guard const lock(ruleStatesMutex);
    for (std::size_t index = 0; index < count; ++index) {
        // The handle keeps the rule alive through its evaluation and actions; a rule removed since the
        // count was read is simply not there any more.
        dvrSharedObject<dvrRule> const rule = rules.getRule(index);
        if (!rule)
            continue;
        bool const value = rule->isTrue(64);
        dvrRule const* const key = &*rule;
        auto state = ruleStates.find(key);
        if (state == ruleStates.end()) {
            state = ruleStates.emplace(key, false).first;
            rule->addObserver(&observer, DVR_NOTIFY_DESTROYED);
        }
        if (state->second != value) {
            state->second = value;
            rule->action(value);
        }
    }
}

void dvrCoreRuleStates::forget(dvrRule const* rule)
{
    std::lock_guard const lock(ruleStatesMutex);
    ruleStates.erase(rule);
}
