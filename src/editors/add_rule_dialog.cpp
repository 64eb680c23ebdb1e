// AddRuleDialog: the name field, the checks of the name and the addition of the rule.
#include "editors/add_rule_dialog.h"

#include "editors/rule_settings_window.h"
#include "rules/rule.h"
#include "rules/rule_set.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <mutex>
#include <string>

namespace {

// The typed text without the blanks around it.
dvr::UString trimmed(dvr::UString const& typed)
{
    std::string const& text = typed.getUTF8();
    std::size_t const first = text.find_first_not_of(" \t");
    // Text of blanks alone has no first character; npos as a start would make substr throw.
    if (first == std::string::npos)
        return {};
    return dvr::UString::fromUTF8(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

} // namespace

AddRuleDialog::AddRuleDialog(dvrRuleSet* rules)
    : Window(dvr::US("addruledialog"), usa_(dvr::US("Add rule")), {400, 200}), m_rules(rules)
{
    WindowContent* const content = addContent({}, dvr::US("addrule"));
    addTextInput(dvr::US("rulename"), usa_(dvr::US("Name")), false, false, 30, {})->setIsSubmit(true);
    addLineBreak();
    m_errorText = addErrorText(dvr::US("errorText"), {});
    addOkCancelRow();
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddRuleDialog::onSubmitted, this);
}

AddRuleDialog::~AddRuleDialog() = default;

Window::AccessRights AddRuleDialog::rightsRequired() const
{
    return {Window::Rules};
}

dvr::UString AddRuleDialog::errorText() const
{
    return m_errorText->text();
}

void AddRuleDialog::onSubmitted(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    // Once a rule was added, later submissions are dropped, so submitting twice before the page
    // has closed the dialog cannot add a second rule.
    if (submission == nullptr || m_added)
        return;
    auto const field = submission->values().find(dvr::US("rulename"));
    // A submission without the field counts as an empty name, which add refuses.
    dvr::UString const typed = trimmed(field == submission->values().end() ? dvr::UString() : field->second);
    dvr::UString const refusal = add(typed);
    // Set before the result is looked at, so that a success also clears the text of an earlier
    // refusal.
    m_errorText->setText(refusal);
    if (!refusal.empty())
        return;
    requestPositiveNotice(dvr::UString::format(usa_(dvr::US("Rule %s added.")), typed));
    requestClose();
}

dvr::UString AddRuleDialog::add(dvr::UString const& typed)
{
    // All checks use the stored form, since that is what the set holds: "Front door" clashes with
    // an existing "Front_door". Messages show the name as typed.
    dvr::UString const name = RuleSettingsWindow::storedName(typed);
    if (name.empty())
        return usa_(dvr::US("Please enter a name for the rule."));
    if (!dvrRule::isValidName(name))
        return usa_(dvr::US("A rule's name cannot hold control characters."));
    // Has to come before the lock, which is taken from the set itself.
    if (m_rules == nullptr)
        return usa_(dvr::US("Rules cannot be added now."));
    // The set's naming lock keeps another rule from taking the name between the check and the
    // addition; addRule takes it again.
    std::lock_guard const naming(m_rules->namingLock());
    if (m_rules->getRuleByName(name))
        return dvr::UString::format(usa_(dvr::US("A rule named \"%s\" exists already.")), typed);
    // Filling m_added also marks the dialog as done for onSubmitted.
    m_added = m_rules->addRule(name);
    return {};
}
