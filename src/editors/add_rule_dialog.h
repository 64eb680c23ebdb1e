// AddRuleDialog: the dialog in which a user names a new rule before it joins the rule set.
#pragma once

#include "window/window.h"

#include <optional>

class WindowText;
class dvrRuleSet;

// Made by the rules submenu of the settings menu on the page's thread and owned by the page that
// opens it; id "addruledialog". States "c_rules". A submission with a name that no rule has adds an
// empty rule of that name (blanks stored as "_", as the rule editor stores them), shows a positive
// notice and asks to close; an empty name, one with control characters or one that a rule has already
// is refused with a text in the dialog, which stays open. Closing it adds nothing. The rule set is not
// owned and may be null (every name is refused then). Page thread only.
class AddRuleDialog : public Window {
public:
    explicit AddRuleDialog(dvrRuleSet* rules);
    ~AddRuleDialog() override;

    AccessRights rightsRequired() const override;

    // The refusal shown; empty while none.
    dvr::UString errorText() const;
    // The id of the rule the dialog added; none before.
    std::optional<int> addedRuleId() const { return m_added; }

private:
    void onSubmitted(wxEvent& event);
    // Adds the rule of the typed name (stored as the rule editor stores it); the refusal, empty when
    // the rule was added.
    dvr::UString add(dvr::UString const& typed);

    dvrRuleSet* const m_rules;
    WindowText* m_errorText = nullptr;
    std::optional<int> m_added;
};
