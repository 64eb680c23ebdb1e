// The rule set's list, its console lines and its create text.
#include "rules/rule_set.h"

#include "objects/core_services.h"
#include "tools/command.h"

#include <charconv>
#include <mutex>

dvrRuleSet* g_ruleset = nullptr;

namespace {

std::string withoutLineBreaks(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

} // namespace

bool dvrRuleSet::Create(dvrCommand const& command)
{
    if (command.command == dvr::US("addrule")) {
        if (command.params == 0 || command.param[0].empty())
            return false;
        std::string text;
        for (std::uint32_t p = 0; p < command.params; ++p) {
            if (p > 0)
                text += ' ';
            text += command.param[p].getUTF8();
        }
        addRule(dvrSharedObject<dvrRule>(new dvrRule(dvr::UString::fromUTF8(std::move(text)))));
        return true;
    }
    if (command.command == dvr::US("addrulenode")) {
        dvrSharedObject<dvrRule> const rule = findRule(command.param[0]);
        if (!rule)
            return false;
        dvrRuleNodeLine node;
        for (std::size_t n = 0; n < 4; ++n) {
            std::string const& digits = command.param[n + 1].getUTF8();
            std::from_chars(digits.data(), digits.data() + digits.size(), node.numbers[n]);
        }
        node.text = command.param[5];
        rule->addNode(std::move(node));
        return true;
    }
    return false;
}

std::size_t dvrRuleSet::ruleCount() const
{
    std::shared_lock lock(m_lock);
    return m_rules.size();
}

dvrSharedObject<dvrRule> dvrRuleSet::getRule(std::size_t index) const
{
    std::shared_lock lock(m_lock);
    return index < m_rules.size() ? m_rules[index] : dvrSharedObject<dvrRule>();
}

dvrSharedObject<dvrRule> dvrRuleSet::findRule(dvr::UString const& name) const
{
    std::shared_lock lock(m_lock);
    for (dvrSharedObject<dvrRule> const& rule : m_rules)
        if (rule->getName() == name)
            return rule;
    return dvrSharedObject<dvrRule>();
}

void dvrRuleSet::addRule(dvrSharedObject<dvrRule> const& rule)
{
    if (!rule)
        return;
    {
        std::unique_lock lock(m_lock);
        m_rules.push_back(rule);
    }
    dvr::coreServices().pleaseSaveSettings();
}

bool dvrRuleSet::removeRule(dvrRule const* rule)
{
    dvrSharedObject<dvrRule> removed;
    {
        std::unique_lock lock(m_lock);
        for (auto entry = m_rules.begin(); entry != m_rules.end(); ++entry) {
            if (&**entry == rule) {
                removed = *entry;
                m_rules.erase(entry);
                break;
            }
        }
    }
    if (!removed)
        return false;
    dvr::coreServices().pleaseSaveSettings();
    return true; // the rule itself goes with the last handle, outside the lock
}

void dvrRuleSet::clear()
{
    std::vector<dvrSharedObject<dvrRule>> removed;
    {
        std::unique_lock lock(m_lock);
        removed.swap(m_rules);
    }
    dvr::coreServices().pleaseSaveSettings();
}

dvr::UString dvrRuleSet::getCreateString() const
{
    std::shared_lock lock(m_lock);
    std::string text;
    for (dvrSharedObject<dvrRule> const& rule : m_rules) {
        std::string const name = withoutLineBreaks(rule->getName().getUTF8());
        text += "addrule " + withoutLineBreaks(rule->getCreateText().getUTF8()) + "\n";
        for (dvrRuleNodeLine const& node : rule->getNodes()) {
            text += "addrulenode " + name;
            for (std::int32_t number : node.numbers)
                text += " " + std::to_string(number);
            text += " " + withoutLineBreaks(node.text.getUTF8()) + "\n";
        }
    }
    return dvr::UString::fromUTF8(std::move(text));
}
