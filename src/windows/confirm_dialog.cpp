// ConfirmDialog: its question and the confirmation.
#include "windows/confirm_dialog.h"

#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_request_events.h"

ConfirmDialog::ConfirmDialog(dvr::UString const& id, dvr::UString const& title, dvr::UString const& text)
    : Window(id, title, {400, text.empty() ? 110 : 200})
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("confirmdialogcontent"));
    if (!text.empty())
        addText(text, dvr::UString());
    addYesNoRow();
    // "Yes" submits the content; "No" closes the dialog in the browser.
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &ConfirmDialog::onYes, this);
}

ConfirmDialog::~ConfirmDialog() = default;

void ConfirmDialog::onYes(wxEvent&)
{
    KWindowEvent confirmed(KEVT_CONFIRMED, this);
    ProcessEvent(confirmed);
    requestClose();
}
