// dvrRuleSet: the process-wide list of rules, filled from "addrule" and "addrulenode" lines.
#pragma once

#include "rules/rule.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <shared_mutex>
#include <vector>

class dvrCommand;

// The rules in their order. Rules are held by counted handles: getRule hands out a handle, so a rule
// removed while someone evaluates it lives until that evaluation ends. Every edit asks for a settings
// save. Any thread: one read/write lock guards the list; rules are never called under it.
class dvrRuleSet {
public:
    dvrRuleSet() = default;
    dvrRuleSet(dvrRuleSet const&) = delete;
    dvrRuleSet& operator=(dvrRuleSet const&) = delete;

    // Reads an "addrule" line (its parameters joined by blanks become a new rule's create text) or an
    // "addrulenode" line (rule name, four numbers, node text) into the set. False for another verb, an
    // "addrule" without parameters or a node whose rule does not exist.
    bool Create(dvrCommand const& command);

    std::size_t ruleCount() const;
    // The rule at index; an empty handle when the index is past the end (the list may have shrunk
    // since the count was read).
    dvrSharedObject<dvrRule> getRule(std::size_t index) const;
    // The first rule of that name, or an empty handle.
    dvrSharedObject<dvrRule> findRule(dvr::UString const& name) const;
    void addRule(dvrSharedObject<dvrRule> const& rule);
    // False when the rule is not in the set.
    bool removeRule(dvrRule const* rule);
    void clear();

    // The console lines that recreate every rule and node, in rule order: "addrule %s\n" per rule and
    // "addrulenode %s %d %d %d %d %s\n" per node, under the read lock. Carriage returns, line feeds
    // and NUL bytes inside the texts are dropped, so no text can start a line of its own.
    dvr::UString getCreateString() const;

private:
    mutable std::shared_mutex m_lock;
    std::vector<dvrSharedObject<dvrRule>> m_rules; // guarded by m_lock
};

// The process-wide rule set: created and destroyed by the start-up; null outside that window.
extern dvrRuleSet* g_ruleset;
