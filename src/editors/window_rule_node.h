// WindowRuleNode: the editor of one condition of a rule: the rows its kind asks for (choices of
// cameras, devices, rules, sources and settings, time sentences with a number), a status icon that
// follows the condition's last result, and "Remove condition".
#pragma once

#include "editors/rule_setting_choices.h"
#include "window/window_containers.h"
#include "window/window_select.h"

#include <mutex>
#include <vector>

class WindowNumber;
class dvrRule;
class dvrRuleNode;

// Made by addRuleNode (editors/editor_factories.h) into the rule window's content, which owns it; id
// "rulenode-" + the node's id, inputs the node's id followed by a suffix. It keeps no values: every
// browser edit goes into the node at once through the rules engine's setters (the string value with
// setValueString, which refuses line breaks; the integer value and the duration with their setters
// under the node's lock, each asking for a save), and most edits rebuild the rows from the node.
// Rebuilt rows are deleted after the page's current message, so a handler may rebuild the editor of
// its own element.
//
// Threads: built, rebuilt and edited on the page's thread. The node's result change (flag 26) arrives
// on the evaluating thread and only posts the icon update; its destruction (flag 0) arrives on the
// thread that drops the node and forgets the rule and node under m_lock, which every handler and
// rebuild holds while it uses them. The rule and node are not owned.
class WindowRuleNode : public WindowContent {
public:
    // id is not used: the element's id comes from the node, which must exist.
    WindowRuleNode(WindowElement* parent, dvr::UString const& id, dvrRule* rule, dvrRuleNode* node);
    ~WindowRuleNode() override;

    void refreshRule();
    // A number input for seconds (0 to 1000000) with the id gid("duration"); the caller appends it.
    WindowNumber* createDuration(WindowElement* parent, int value) const;
    dvr::UString gid(dvr::UString const& suffix) const;
    void updateIcon();

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    void onRemoveClicked(wxEvent& event);
    void onEditScheduleClicked(wxEvent& event);
    void onSetMotionDetectionAreaClicked(wxEvent& event);
    void onDurationChanged(wxEvent& event);
    void onIntValueChanged(wxEvent& event);
    void onStringValueChanged(wxEvent& event);
    void onStringLastPartChanged(wxEvent& event);
    void onSettingOwnerChanged(wxEvent& event);
    void onSettingNameChanged(wxEvent& event);
    void onRulePlateRecCameraChanged(wxEvent& event);
    void onPlateRecGateChanged(wxEvent& event);
    void onMessageNodeChanged(wxEvent& event);

private:
    using Handler = void (WindowRuleNode::*)(wxEvent&);

    void buildRows(WindowList* list);
    // Appends the select to row, selects the text and binds its change to the handler.
    void place(WindowRow* row, WindowSelect* select, dvr::UString const& selected, Handler handler);
    // A row of the sentence's chunks around a duration input; returns the input.
    WindowNumber* timeRow(WindowList* list, char const* singular, char const* plural, int seconds);
    void bindChange(WindowElement* element, Handler handler);
    // Writes the new string value (the integer stays) and rebuilds when asked; m_lock held.
    void storeValue(dvr::UString const& value, bool rebuild);
    void openDialog(Window* dialog);

    mutable std::recursive_mutex m_lock;
    dvrRule* m_rule = nullptr;     // guarded by m_lock; not owned
    dvrRuleNode* m_node = nullptr; // guarded by m_lock; not owned
    int const m_nodeId;
};
