// The choices of rules.
#include "rules/rule_filler.h"

#include "rules/rule_set.h"

#include <wx/intl.h>
#include <wx/string.h>

namespace dvr {

// Offers the rule names as choices, ending after the "no rule" entry when no rule set exists.
RuleFiller::RuleFiller(wxString const& noRuleLabel) : m_noRuleLabel(std::make_unique<wxString>(noRuleLabel))
{
}

// Defined here because the header only forward-declares wxString, whose destructor the unique_ptr
// needs.
RuleFiller::~RuleFiller() = default;

void RuleFiller::fill(ChoiceList& list) const
{
    list.emplace_back(UString::fromWX(wxGetTranslation(*m_noRuleLabel)), UString());
    dvrRuleSet const* const rules = g_ruleset;
    if (rules == nullptr)
        return;
    for (std::size_t index = 0, count = rules->ruleCount(); index < count; ++index) {
        // The count is read once beforehand, so each handle is tested in case the set shrinks.
        dvrSharedObject<dvrRule> const rule = rules->getRule(index);
        if (rule)
            list.emplace_back(rule->getName(), rule->getName());
    }
}

} // namespace dvr
