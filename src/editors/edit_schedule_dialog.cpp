// EditScheduleDialog: the schedule grid of one condition, its OK button and the write of the text.
#include "editors/edit_schedule_dialog.h"

#include "editors/window_schedule_editor.h"
#include "rules/rule_node.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"

namespace {

// Names the grid when it is made and finds its text among the submitted values; with two different
// ids the lookup in onSubmitted would find nothing and the edit would be dropped.
dvr::UString const gridId = dvr::US("rulescheduleedit");

} // namespace

EditScheduleDialog::EditScheduleDialog(dvrRuleNode* node)
    : Window(dvr::US("editscheduledialog"), usa_(dvr::US("Weekly schedule")), {870, 350}), m_node(node)
{
    node->addObserver(this, DVR_NOTIFY_DESTROYED);
    dvr::UString const schedule = node->getValueString();
    // Leaving here means no grid, no OK button and no submit handler, so a text of another length
    // cannot be overwritten from this dialog.
    if (schedule.getUTF8().size() != WindowScheduleEditor::scheduleLength)
        return;
    WindowContent* const content = addContent({}, dvr::US("editschedule"));
    addChild(new WindowScheduleEditor(this, gridId, schedule), Append);
    WindowRow* const row = addRow({});
    row->buttonRow = true;
    row->addButton(dvr::US("ok"), usa_(dvr::US("OK")))->setControlType(WindowButton::Submit);
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &EditScheduleDialog::onSubmitted, this);
}

EditScheduleDialog::~EditScheduleDialog()
{
    // Ends the notices before m_lock and m_node are destroyed, since receiveNotify touches both.
    detachNotifiers();
}

Window::AccessRights EditScheduleDialog::rightsRequired() const
{
    return {Rules};
}

void EditScheduleDialog::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    std::lock_guard const lock(m_lock);
    if (flag == DVR_NOTIFY_DESTROYED && notifier == static_cast<dvrNotifier*>(m_node))
        m_node = nullptr;
}

void EditScheduleDialog::onSubmitted(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (submission != nullptr) {
        auto const found = submission->values().find(gridId);
        // A missing entry becomes the empty text, which the length test below rejects like any
        // other wrong length.
        std::string text = found != submission->values().end() ? found->second.getUTF8() : std::string();
        if (text.size() == WindowScheduleEditor::scheduleLength) {
            // Replaces in place, so the length stays the same and the stored text passes the
            // constructor's test when the dialog is next opened. "AxA-" within the text becomes
            // "A-A-".
            for (char& hour : text)
                if (hour != 'A')
                    hour = inactiveHour;
            // Covers the null test and the write together, and is released at the end of this
            // block, before the dialog asks to close.
            std::lock_guard const lock(m_lock);
            if (m_node != nullptr)
                m_node->setValueString(dvr::UString::fromASCII(text));
        }
    }
    requestClose();
}
