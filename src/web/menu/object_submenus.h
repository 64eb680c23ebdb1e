// The settings menu's submenus of the configurable objects: push buttons, counters and rules, each
// entry written as a submenu without children.
#pragma once

#include "web/menu/web_submenu.h"

#include <optional>

// Every class is made by the root's rebuild on the page thread and lives until the next one (see
// WebMenu). Their titles are translated when they are made.

// "buttons": the push buttons of the core's object list; heading: what buttons are for; entry: the
// button's window; add: a new button in the object list (no window opens).
class ButtonsSubmenu : public WebSubmenu {
public:
    explicit ButtonsSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// "counters": as the buttons, for counters.
class CountersSubmenu : public WebSubmenu {
public:
    explicit CountersSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// "rules": the rules of the rule set by their id in decimal, titled with "_" shown as blanks;
// heading: what rules are for; entry: the rule whose id the text reads as (strtol, base 10: no digits
// read 0); add: the dialog that asks for the new rule's name.
class RulesSubmenu : public WebSubmenu {
public:
    explicit RulesSubmenu(dvrSharedObject<WebMenuItem> const& parent);

    // The rule id the entry id names, read as strtol reads base 10; none when the number is outside
    // the range of an id.
    static std::optional<int> ruleNumber(dvr::UString const& id);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};
