// KChangePasswordDialog: the password entries, their checks and the confirmation.
#include "windows/change_password_dialog.h"

#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_request_events.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

namespace {

dvr::UString const firstPasswordId = dvr::US("password1st");
dvr::UString const secondPasswordId = dvr::US("password2nd");

} // namespace

KChangePasswordDialog::KChangePasswordDialog(int minimumLength, Style style)
    : Window(dvr::US("changepassword"), style == Confirm ? usa_(dvr::US("Change password")) : usa_(dvr::US("Password")),
             {420, 230}),
      m_minimumLength(minimumLength)
{
    bool const twice = style == Confirm;
    WindowList* const list = addList(dvr::UString(), -1);
    WindowRow* const fields = list->addRow(dvr::UString());
    WindowList* const captions = fields->addList(dvr::UString(), -1);
    captions->addText(twice ? usa_(dvr::US("New password")) : usa_(dvr::US("Password")), dvr::UString());
    if (twice)
        captions->addText(usa_(dvr::US("Confirm new password")), dvr::UString());
    WindowList* const inputs = fields->addList(dvr::UString(), -1);
    // Enter submits from the last field only.
    inputs->addPassword(firstPasswordId, dvr::UString(), dvr::UString())->setIsSubmit(!twice);
    if (twice)
        inputs->addPassword(secondPasswordId, dvr::UString(), dvr::UString())->setIsSubmit(true);
    m_errorText = list->addErrorText(dvr::US("passerror"), dvr::UString());

    WindowRow* const buttons = addRow(dvr::UString());
    buttons->buttonRow = true;
    if (minimumLength == 0)
        buttons->addButton(dvr::US("clearpasswordbutton"), usa_(dvr::US("Clear password")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KChangePasswordDialog::onClearClicked, this);
    buttons->addButton(dvr::US("changepasswordbutton"), twice ? usa_(dvr::US("Change password")) : usa_(dvr::US("OK")))
        ->setControlType(WindowButton::Submit);
    buttons->addButton(dvr::US("cancelbutton"), usa_(dvr::US("Cancel")))->setControlType(WindowButton::Close);
    content()->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &KChangePasswordDialog::onSubmitted, this);
}

KChangePasswordDialog::~KChangePasswordDialog() = default;

dvr::UString KChangePasswordDialog::errorText() const
{
    return m_errorText->text();
}

void KChangePasswordDialog::onSubmitted(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (submission == nullptr)
        return;
    KWindowElementContainerEvent::Values const& values = submission->values();
    auto const first = values.find(firstPasswordId);
    dvr::UString const password = first != values.end() ? first->second : dvr::UString();
    // Without a second field (the one-field form) there is nothing to match.
    auto const second = values.find(secondPasswordId);
    if (second != values.end() && second->second != password) {
        m_errorText->setText(usa_(dvr::US("Passwords do not match.")));
        return;
    }
    if (m_minimumLength > 0 && password.getUTF8().size() < static_cast<std::size_t>(m_minimumLength)) {
        m_errorText->setText(usa_(dvr::US("Password is too short.")));
        return;
    }
    confirm(password);
}

void KChangePasswordDialog::onClearClicked(wxEvent&)
{
    confirm({});
}

void KChangePasswordDialog::confirm(dvr::UString const& password)
{
    KWindowEvent confirmed(KEVT_CONFIRMED, this);
    confirmed.setFirstText(password);
    ProcessEvent(confirmed);
    requestClose();
}
