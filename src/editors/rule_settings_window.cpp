// The least rule editor window.
#include "editors/rule_settings_window.h"

#include "rules/rule.h"

RuleSettingsWindow::RuleSettingsWindow(dvrRule* rule)
    : Window(dvr::US("rulesettings")), m_ruleId(rule == nullptr ? std::nullopt : std::optional<int>(rule->getId()))
{
    addContent(rule != nullptr ? rule->getName() : usa_(dvr::US("Rules")), dvr::US("rulesettings"));
    addText(usa_(dvr::US("This rule cannot be edited here yet.")), dvr::UString());
}

RuleSettingsWindow::~RuleSettingsWindow() = default;

Window::AccessRights RuleSettingsWindow::rightsRequired() const
{
    return {Window::Rules};
}
