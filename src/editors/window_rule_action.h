// WindowRuleAction: the editor of one action of a rule's action node, its launch action or its
// release action: the fields of the action's kind, filled from the live system.
#pragma once

#include "rules/rule_action_form.h"
#include "window/window_containers.h"

#include <mutex>

class dvrRule;
class dvrRuleNode;

// Made by addRuleAction (editors/editor_factories.h) into the rule window's content, which owns it.
// The rules engine keeps every value: the editor reads the action's parameter form, each browser edit
// writes one parameter back with setActionSetting (text without CR and LF; the engine refuses "|" and
// lines the login may not run, kinds 4 and 6 included), and the editor then rebuilds every field from
// the form as the engine reads it back. Field ids are the node's id, a suffix and "0" for the launch
// or "1" for the release action. Rebuilt fields are deleted after the page's current message, so the
// camera multi-choice outlives the dispatch of its own toggle.
//
// Threads: built, rebuilt and edited on the page's thread. The node's destruction (flag 0, on the
// thread that drops it) makes the editor forget the node under m_lock, which every handler and
// rebuild holds while it uses it; its result changes (flag 26) are ignored. Rule and node not owned.
class WindowRuleAction : public WindowContent {
public:
    WindowRuleAction(WindowElement* parent, dvr::UString const& id, dvrRule* rule, dvrRuleNode* node, bool release);
    ~WindowRuleAction() override;

    dvr::UString gid(dvr::UString const& suffix) const;
    void refreshRuleAction();
    // Writes one parameter of the edited action and rebuilds; a value the engine refuses (a "|", or
    // lines the login may not run) changes nothing and gets a negative notice on the window.
    void set(dvr::UString const& key, dvr::UString const& value);
    // The fields of "Push camera to camera changer": none in this system.
    void createPushToMonitor(WindowList* list, dvrRuleActionForm const& form);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    void onValueChanged(wxEvent& event);
    void onCheckBoxValueChanged(wxEvent& event);
    void onTypeChanged(wxEvent& event);
    void onOutputChanged(wxEvent& event);
    void onInternalCommandChanged(wxEvent& event);
    void onCounterChanged(wxEvent& event);
    void onDeviceChanged(wxEvent& event);
    void onCameraChanged(wxEvent& event);
    void onTextChanged(wxEvent& event);
    void onNumberChanged(wxEvent& event);
    void onPresetChanged(wxEvent& event);
    void onSettingChanged(wxEvent& event);
    void onChannelChanged(wxEvent& event);
    void onColorChanged(wxEvent& event);
    void onMonitorChanged(wxEvent& event);
    void onRecipientsChanged(wxEvent& event);
    void onSubjectChanged(wxEvent& event);
    void onMessageChanged(wxEvent& event);
    void onSerialPortChanged(wxEvent& event);
    void onSerialTextChanged(wxEvent& event);
    void onSerialEolChanged(wxEvent& event);
    void onEmailCameraChanged(wxEvent& event);

private:
    using Handler = void (WindowRuleAction::*)(wxEvent&);

    void buildFields(WindowList* list, dvrRuleActionForm const& form);
    void buildSettingChange(WindowList* list, dvrRuleActionForm const& form);
    void buildEmail(WindowList* list, dvrRuleActionForm const& form);
    // Appends the select to the list, selects the text and binds its change.
    void place(WindowList* list, WindowSelect* select, dvr::UString const& selected, Handler handler);
    void bindChange(WindowElement* element, Handler handler);
    void setFromEvent(char const* key, wxEvent const& event);

    mutable std::recursive_mutex m_lock;
    dvrRule* const m_rule;         // kept, not read
    dvrRuleNode* m_node = nullptr; // guarded by m_lock; not owned
    int const m_nodeId;
    bool const m_release;
};
