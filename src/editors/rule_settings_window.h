// RuleSettingsWindow: the page on which a user edits one rule of the rule set: its name, its
// conditions and how they combine, its actions with their release actions, and its removal.
#pragma once

#include "window/window.h"

#include <mutex>
#include <optional>

class WindowContent;
class WindowTextInput;
class dvrRule;

// Made by the settings menu on the page's thread (it never takes the rule set's lock) and owned by
// the page that opens it; id "rulesettings". States "c_rules". Every change goes into the rule at once
// through the rules engine's operations, which ask for a save; the window then rebuilds the
// conditions or the actions from the rule. Rebuilt elements are deleted after the page's current
// message, so a handler may rebuild the list that holds its own element.
//
// Threads: built and changed on the page's thread. The rule's and its nodes' notifications arrive on
// whatever thread raised them and only post work to the page's thread, taking no lock; the rule's
// destruction (flag 0) forgets the rule under m_lock, which every handler and posted function holds
// while it uses the rule. The rule is not owned; its nodes are reached through the rule's counted handles.
class RuleSettingsWindow : public Window {
public:
    // A null rule gives an empty window.
    explicit RuleSettingsWindow(dvrRule* rule);
    ~RuleSettingsWindow() override;

    AccessRights rightsRequired() const override;

    // A name typed in the browser as a rule stores it: blanks become "_", line breaks go.
    static dvr::UString storedName(dvr::UString const& typed);
    // The id of the rule shown; none without a rule (none given, removed here or destroyed elsewhere).
    std::optional<int> ruleId() const;

    // The offered kinds: every condition type but "Key pressed" (53), every action type but "Push
    // camera to camera changer" (10); type 11 is never offered either.
    bool isVisibleCondition(int type) const;
    bool isVisibleAction(int type) const;

    void refreshConditions();
    void refreshActions();
    // The first content's icon follows the rule's truth, evaluated here.
    void updateIcon();

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    void onNameChanged(wxEvent& event);
    void onRemoveClicked(wxEvent& event);
    void onRemoveConfirmed(wxEvent& event);
    void onAddConditionSubmitted(wxEvent& event);
    void onAllConditionsMetChecked(wxEvent& event);
    void onSomeConditionsMetChecked(wxEvent& event);
    void onActionChanged(wxEvent& event);
    void onUseReleaseActionChanged(wxEvent& event);
    void onActionRemoveClicked(wxEvent& event);
    void onActionAddClicked(wxEvent& event);

private:
    // Sets the operation on every node, then rebuilds the conditions.
    void combineAll(int operation);
    // The rule's name with every "_" shown as " ".
    dvr::UString shownName() const;

    mutable std::recursive_mutex m_lock;
    dvrRule* m_rule = nullptr;               // guarded by m_lock; not owned
    dvrNotifier const* const m_ruleNotifier; // the rule given, only compared with notifiers
    WindowTextInput* m_name = nullptr;       // owned by the element tree
    WindowContent* m_conditions = nullptr;   // owned by the element tree
    WindowContent* m_actions = nullptr;      // owned by the element tree
};
