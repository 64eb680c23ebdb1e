// The rule set: its list, its console lines and its create string.
#include "rules/rule_set.h"

#include "objects/core_services.h"
#include "tools/command.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

using dvr::UString;

// Keeps the rules in order and changes them on console lines, direct calls and renames reported by
// the rules themselves. Create reads a line, goes through the same addRule and lookup methods as
// other callers, and remembers a new node for a ruleowner line right behind it. Changes to the
// list share one pattern: m_namingLock first where a name is claimed, then m_lock, the edit of
// m_rules, the release, and only then observers, notifications and the settings save. Readers take
// m_lock shared and hand out counted handles.
dvrRuleSet* g_ruleset = nullptr;

namespace {

// As C atoi reads a number, without its overflow: leading blanks and a sign accepted, reading stops
// at the first non-digit, no digits give 0; values beyond int are clamped.
int atoiOf(UString const& text)
{
    // strtol itself stops at the limits of long, so the clamp sees a defined value: "99999999999"
    // gives 2147483647, "12x" gives 12.
    long const value = std::strtol(text.getUTF8().c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool breaksTheLine(UString const& text)
{
    // The explicit length 3 keeps the NUL in the searched set; without it the string would end
    // before that character.
    return text.getUTF8().find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

dvrRuleSet::~dvrRuleSet()
{
    // Both steps run in this body because the list and its locks are destroyed before the base
    // class destructors run, and a late rename would still reach receiveNotify.
    detachNotifiers();
    clear();
}

bool dvrRuleSet::Create(dvrCommand const& command)
{
    if (command.command == dvr::US("ruleowner")) {
        // Only the node the line right before made: a refused node line leaves its owner line idle.
        dvrRule::NodeHandle node;
        {
            std::lock_guard const lock(m_lastCreatedLock);
            // The exchange uses the node up, so a second ruleowner line finds none. lock() gives
            // null when the node has been removed meanwhile.
            node = std::exchange(m_lastCreated, {}).lock();
        }
        dvrSharedObject<dvrRule> const rule = getRuleByName(command.param[0]);
        if (!node || !rule || !rule->getNodeById(node->getId()))
            return false;
        return node->setOwner(command.param[1]);
    }
    {
        // Forgotten before the verb is looked at, so any other line, a refused addrulenode
        // included, ends the chance of a ruleowner.
        std::lock_guard const lock(m_lastCreatedLock);
        m_lastCreated.reset();
    }
    if (command.command == dvr::US("addrule")) {
        // With no other rules and an untranslated text, "addrule Door" first adds "Rule_1" and
        // then renames it to "Door".
        dvrSharedObject<dvrRule> const rule = getRuleById(addRule(UString()));
        if (!rule)
            return false;
        rule->setName(command.param[0]); // a refused name leaves the generated one
        return true;
    }
    if (command.command != dvr::US("addrulenode"))
        return true;
    dvrSharedObject<dvrRule> const rule = getRuleByName(command.param[0]);
    if (!rule)
        return false;
    auto const type = static_cast<dvrRuleType>(atoiOf(command.param[1]));
    UString const& text = command.param[5];
    // Checked before the node is added, so this refusal has nothing to undo.
    if (breaksTheLine(text))
        return false;
    int const id = rule->addNode(type, 0, ruleIntToBool(atoiOf(command.param[2])), atoiOf(command.param[4]));
    dvrRule::NodeHandle const node = rule->getNodeById(id);
    if (!node)
        return false;
    // The node was added with the value 0; number and text are set together here, and a refusal
    // takes the whole node out again.
    if (!node->setValues(atoiOf(command.param[3]), text)) {
        rule->removeNodeById(id);
        return false;
    }
    rule->reportConditionsNotYetTrue();
    std::lock_guard const lock(m_lastCreatedLock);
    m_lastCreated = node;
    return true;
}

unsigned dvrRuleSet::ruleCount() const
{
    std::shared_lock lock(m_lock);
    return static_cast<unsigned>(m_rules.size());
}

dvrSharedObject<dvrRule> dvrRuleSet::getRule(unsigned index) const
{
    std::shared_lock lock(m_lock);
    // Bound check and read share one lock, so the list cannot shrink between them.
    return index < m_rules.size() ? m_rules[index] : dvrSharedObject<dvrRule>();
}

dvrSharedObject<dvrRule> dvrRuleSet::getRuleById(int id) const
{
    std::shared_lock lock(m_lock);
    for (dvrSharedObject<dvrRule> const& rule : m_rules)
        if (rule->getId() == id)
            return rule;
    return dvrSharedObject<dvrRule>();
}

dvrSharedObject<dvrRule> dvrRuleSet::getRuleByName(UString const& name) const
{
    std::shared_lock lock(m_lock);
    // getName runs under the shared m_lock here, so it must not ask the set for that lock again:
    // std::shared_mutex is not recursive.
    for (dvrSharedObject<dvrRule> const& rule : m_rules)
        if (rule->getName() == name)
            return rule;
    return dvrSharedObject<dvrRule>();
}

UString dvrRuleSet::getContainingRuleName(dvrRuleNode const* node) const
{
    std::shared_lock lock(m_lock);
    for (dvrSharedObject<dvrRule> const& rule : m_rules)
        for (unsigned index = 0, count = rule->getNodeCount(); index < count; ++index)
            if (rule->getNode(index).get() == node)
                return rule->getName();
    return UString();
}

UString dvrRuleSet::getCreateString() const
{
    std::shared_lock lock(m_lock);
    std::string text;
    for (dvrSharedObject<dvrRule> const& rule : m_rules)
        text += rule->getCreateString().getUTF8();
    return UString::fromUTF8(std::move(text));
}

void dvrRuleSet::reportConditionsNotYetTrue() const
{
    std::vector<dvrSharedObject<dvrRule>> rules;
    {
        std::shared_lock lock(m_lock);
        // The copied handles keep the rules alive after the lock is released, even if one is
        // removed during the loop.
        rules = m_rules;
    }
    for (dvrSharedObject<dvrRule> const& rule : rules)
        rule->reportConditionsNotYetTrue();
}

bool dvrRuleSet::hasName(UString const& name) const
{
    // Takes no lock itself, as both callers already hold m_lock exclusively and locking it twice
    // on a thread is undefined.
    return std::any_of(m_rules.begin(), m_rules.end(),
                       [&name](dvrSharedObject<dvrRule> const& rule) { return rule->getName() == name; });
}

void dvrRuleSet::adopt(dvrSharedObject<dvrRule> const& rule)
{
    rule->setRuleSet(this);
    m_rules.push_back(rule);
}

int dvrRuleSet::addRule(UString const& name)
{
    dvrSharedObject<dvrRule> rule;
    {
        // The naming lock comes first here as in insertRule; taking the two in opposite orders on
        // two threads could deadlock.
        std::lock_guard const naming(m_namingLock);
        std::unique_lock lock(m_lock);
        UString chosen = name;
        if (!dvrRule::isValidName(chosen)) {
            // Gaps are filled: with "Rule_1" and "Rule_3" present the new rule becomes "Rule_2".
            for (int n = 1; n < INT_MAX; ++n) {
                std::string candidate = UString::format(UString::fromWX(wxGetTranslation("Rule %d")), n).getUTF8();
                std::replace(candidate.begin(), candidate.end(), ' ', '_');
                chosen = UString::fromUTF8(candidate);
                if (!hasName(chosen))
                    break;
            }
        }
        rule = dvrSharedObject<dvrRule>(new dvrRule(chosen, this));
        adopt(rule);
    }
    // From here m_lock is free, so a receiver of the notification may read the list, the new rule
    // included.
    rule->addObserver(this, DVR_NOTIFY_RULE_RENAMED);
    notify(DVR_NOTIFY_RULE_ADDED);
    dvr::coreServices().pleaseSaveSettings();
    return rule->getId();
}

bool dvrRuleSet::insertRule(dvrSharedObject<dvrRule> const& rule)
{
    if (!rule)
        return false;
    {
        std::lock_guard const naming(m_namingLock);
        std::unique_lock lock(m_lock);
        // Check and adoption share one locked section, so two threads cannot both insert the same
        // name. Unlike addRule, no DVR_NOTIFY_RULE_ADDED follows.
        if (!dvrRule::isValidName(rule->getName()) || hasName(rule->getName()))
            return false;
        adopt(rule);
    }
    rule->addObserver(this, DVR_NOTIFY_RULE_RENAMED);
    dvr::coreServices().pleaseSaveSettings();
    return true;
}

bool dvrRuleSet::removeRuleById(int id)
{
    dvrSharedObject<dvrRule> removed;
    {
        std::unique_lock lock(m_lock);
        auto const found = std::find_if(m_rules.begin(), m_rules.end(),
                                        [id](dvrSharedObject<dvrRule> const& rule) { return rule->getId() == id; });
        if (found == m_rules.end())
            return false;
        // Copied before the erase, which drops the list's own handle; otherwise the rule could be
        // destroyed before it is announced.
        removed = *found;
        m_rules.erase(found);
    }
    removed->removeObserver(this, DVR_NOTIFY_RULE_RENAMED);
    // Receivers get a plain pointer that the local handle keeps valid; the link to the set is cut
    // only afterwards.
    notify(DVR_NOTIFY_RULE_REMOVED, &*removed);
    removed->setRuleSet(nullptr);
    removed = dvrSharedObject<dvrRule>(); // the rule goes with its last handle
    dvr::coreServices().pleaseSaveSettings();
    return true;
}

bool dvrRuleSet::renameRule(UString const& oldName, UString const& newName)
{
    dvrSharedObject<dvrRule> const rule = getRuleByName(oldName);
    if (!rule || !rule->setName(newName))
        return false;
    notify(DVR_NOTIFY_CHANGED);
    dvr::coreServices().pleaseSaveSettings();
    return true;
}

void dvrRuleSet::clear()
{
    std::vector<dvrSharedObject<dvrRule>> removed;
    {
        std::unique_lock lock(m_lock);
        // The swap empties the list in one step, so the rules are released without m_lock held.
        removed.swap(m_rules);
    }
    for (dvrSharedObject<dvrRule> const& rule : removed) {
        rule->removeObserver(this, DVR_NOTIFY_RULE_RENAMED);
        // A handle given out earlier may keep the rule alive longer than the set, so its pointer
        // back must not stay.
        rule->setRuleSet(nullptr);
    }
    removed.clear();
    dvr::coreServices().pleaseSaveSettings();
}

void dvrRuleSet::receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData*)
{
    // The arguments can be ignored because this class registers with its rules for
    // DVR_NOTIFY_RULE_RENAMED only.
    notify(DVR_NOTIFY_CHANGED);
}
