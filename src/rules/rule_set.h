// dvrRuleSet: the process-wide list of rules, filled from "addrule" and "addrulenode" lines.
#pragma once

#include "rules/rule.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class dvrCommand;

// The rules in their order of addition (the order of the create string, of polling and of choice
// lists). Rules are held by counted handles: the getters hand out handles, so a rule removed while
// someone evaluates it lives until that evaluation ends. Every change requests a settings save.
//
// Raises DVR_NOTIFY_RULE_ADDED (no data) after addRule, DVR_NOTIFY_RULE_REMOVED (the rule as data,
// still readable) after removeRuleById took a rule out, DVR_NOTIFY_CHANGED when a rule of the set
// got another name. Any thread: m_lock guards the list and is never held while a rule is called or a
// notification goes out; the naming lock (taken before m_lock) keeps two rules from taking one name.
class dvrRuleSet : public dvrNotifier, public dvrObserver {
public:
    dvrRuleSet() = default;
    ~dvrRuleSet() override;
    dvrRuleSet(dvrRuleSet const&) = delete;
    dvrRuleSet& operator=(dvrRuleSet const&) = delete;

    // Applies "addrule" (a rule with a generated name that then takes parameter 1 as its name when
    // that name is valid and free) or "addrulenode" (rule name, type, operation, integer value,
    // duration, string value; numbers read as atoi reads them; the rule then reports a condition
    // that cannot be true yet, dvrRule::reportConditionsNotYetTrue). False for a node whose rule does not
    // exist, whose string value holds a line break or NUL, or whose action lines the calling login
    // (other than the system login) may not run; nothing changes then. An action node keeps the
    // calling login as its owner. "ruleowner <rule> <login>" gives the node that the command right
    // before added to that rule its owner (dvrRuleNode::setOwner: the settings file's replay only);
    // false, nothing changed, after any other command or a refused node. Other verbs: true, nothing.
    bool Create(dvrCommand const& command);

    unsigned ruleCount() const;
    // Empty handles when nothing matches (an index past the end: the list may have shrunk since the
    // count was read).
    dvrSharedObject<dvrRule> getRule(unsigned index) const;
    dvrSharedObject<dvrRule> getRuleById(int id) const;
    // The first rule of exactly that name (case-sensitive).
    dvrSharedObject<dvrRule> getRuleByName(dvr::UString const& name) const;
    // The name of the rule that holds this node; empty when none.
    dvr::UString getContainingRuleName(dvrRuleNode const* node) const;
    // Every rule's create string in list order.
    dvr::UString getCreateString() const;
    // Each rule's reportConditionsNotYetTrue, for the moment the set is stored.
    void reportConditionsNotYetTrue() const;

    // Adds a rule and returns its id. An empty or invalid name (a blank, a control character) gets
    // the first free generated name ("Rule %d" translated, blanks turned into "_").
    int addRule(dvr::UString const& name);
    // Adopts a rule made elsewhere; refused for an empty handle, an invalid name or a name a rule of
    // the set has.
    bool insertRule(dvrSharedObject<dvrRule> const& rule);
    bool removeRuleById(int id);
    // Refused for an invalid new name, an old name no rule has or a new name a rule has.
    bool renameRule(dvr::UString const& oldName, dvr::UString const& newName);
    void clear();

    using dvrObserver::receiveNotify;
    // A rule of the set was renamed: DVR_NOTIFY_CHANGED.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Held while a rule of the set checks and takes a name (dvrRule::setName).
    std::recursive_mutex& namingLock() { return m_namingLock; }

private:
    bool hasName(dvr::UString const& name) const; // m_lock held
    void adopt(dvrSharedObject<dvrRule> const& rule);

    std::recursive_mutex m_namingLock;
    mutable std::shared_mutex m_lock;
    std::vector<dvrSharedObject<dvrRule>> m_rules; // guarded by m_lock
    std::mutex m_lastCreatedLock;
    std::weak_ptr<dvrRuleNode> m_lastCreated; // the node the last Create added; guarded by m_lastCreatedLock
};

// The process-wide rule set: created and destroyed by the start-up; null outside that window.
extern dvrRuleSet* g_ruleset;
