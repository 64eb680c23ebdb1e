// dvr::RuleFiller: the choices of a setting that names a rule.
#pragma once

#include "objects/setting.h"

#include <memory>

class wxString;

namespace dvr {

// Lists first the "no rule" choice (the label translated when filled, empty value), then one choice
// per rule of g_ruleset in its order (the rule's name as label and value). Keeps the untranslated
// label. Any thread; reads the rule set under its read lock.
class RuleFiller : public OptionFiller {
public:
    explicit RuleFiller(wxString const& noRuleLabel);
    ~RuleFiller() override;

    void fill(ChoiceList& list) const override;

private:
    std::unique_ptr<wxString> m_noRuleLabel;
};

} // namespace dvr
