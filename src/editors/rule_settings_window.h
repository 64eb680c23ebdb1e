// RuleSettingsWindow: the editor of one rule.
//
// FIXME: least form: the window carries its id, title and right with one line saying what it is for;
// the rule editors give it the rule's conditions and actions.
#pragma once

#include "window/window.h"

#include <optional>

class dvrRule;

// Made by the settings menu on the page's thread (while the rule set's rule is held) and owned by the
// page that opens it; the rule may be none. States "c_rules". It keeps the rule's id, not the rule:
// a rule the set drops later is no longer found by it.
class RuleSettingsWindow : public Window {
public:
    explicit RuleSettingsWindow(dvrRule* rule);
    ~RuleSettingsWindow() override;

    AccessRights rightsRequired() const override;

    // The id of the rule shown; none when the window has no rule.
    std::optional<int> ruleId() const { return m_ruleId; }

private:
    std::optional<int> const m_ruleId;
};
