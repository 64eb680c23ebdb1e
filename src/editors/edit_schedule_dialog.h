// EditScheduleDialog: the dialog that edits the weekly schedule of one Schedule condition.
#pragma once

#include "window/window.h"

#include <mutex>

class dvrRuleNode;

// Made by the rule condition editor for its condition and handed to the page with requestDialog,
// which owns it. Needs "c_rules". A condition whose text is not 168 bytes long gets the title only.
// OK submits the grid's text: one of 168 bytes is stored in the condition with setValueString, every
// byte other than "A" written as the one inactive character "-", so nothing but the two reaches the
// rule; any other text is dropped. The dialog closes in either case.
//
// Threads: built and submitted on the page's thread. The condition is not owned: the dialog watches
// its destruction (on whatever thread drops the node) and forgets it under m_lock, which the submit
// holds while it writes.
class EditScheduleDialog : public Window {
public:
    static constexpr char inactiveHour = '-';

    explicit EditScheduleDialog(dvrRuleNode* node);
    ~EditScheduleDialog() override;

    AccessRights rightsRequired() const override;
    void onSubmitted(wxEvent& event);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    std::mutex m_lock;
    dvrRuleNode* m_node = nullptr; // guarded by m_lock; not owned
};
