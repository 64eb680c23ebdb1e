// EditMotionDetectionAreaDialog: the dialog in which the user paints the motion area of an Area
// motion detection condition on the live picture of its camera.
#pragma once

#include "window/window.h"

#include <mutex>

class WindowCameraPanel;
class dvrRule;
class dvrRuleNode;

// Made by the rule condition editor for its condition (value "camera|stored area") and handed to the
// page with requestDialog, which owns it. Needs "c_rules". It shows the camera named before "|" in
// the brush mode with the stored area as its custom mask, but only a camera the login may see with
// "c_live"; otherwise, and for a camera that does not exist, only its title. Each painted mask is
// written into the condition at once (the camera part kept); there is no OK, only "Close".
//
// Threads: built and painted on the page's thread. The condition is not owned: the dialog watches
// its destruction and forgets it under m_lock, which a write holds.
class EditMotionDetectionAreaDialog : public Window {
public:
    explicit EditMotionDetectionAreaDialog(dvrRuleNode* node);
    ~EditMotionDetectionAreaDialog() override;

    AccessRights rightsRequired() const override;
    void onMotionDetectionAreaChanged(wxEvent& event);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The panel; null when no camera is shown.
    WindowCameraPanel* panel() const { return m_panel; }

private:
    std::mutex m_lock;
    dvrRuleNode* m_node = nullptr; // guarded by m_lock; not owned
    WindowCameraPanel* m_panel = nullptr;
};

// A dialog "setrulenodemotionarea" with an OK and Cancel row that nothing opens and that changes
// nothing; it needs no right. The rule and node are not owned and not used.
class SetRuleNodeMotionAreaDialog : public Window {
public:
    SetRuleNodeMotionAreaDialog(dvrRule* rule, dvrRuleNode* node);
    ~SetRuleNodeMotionAreaDialog() override;

private:
    dvrRule* const m_rule;
    dvrRuleNode* const m_node;
};
