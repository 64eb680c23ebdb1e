// KChangePasswordDialog: the two password entries, their check and the confirmation.
#include "windows/change_password_dialog.h"

#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_request_events.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

namespace {

dvr::UString valueOf(KWindowElementContainerEvent::Values const& values, char const* id)
{
    auto const found = values.find(dvr::UString::fromUTF8(id));
    return found != values.end() ? found->second : dvr::UString();
}

} // namespace

KChangePasswordDialog::KChangePasswordDialog(int minimumLength, Style style)
    : Window(dvr::US("changepassworddialog"),
             style == Change ? usa_(dvr::US("Change password")) : usa_(dvr::US("Password")), {400, 250}),
      m_minimumLength(minimumLength)
{
    WindowContent* const content = addContent({}, dvr::US("changepassword"));
    addPassword(dvr::US("newpassword"), usa_(dvr::US("New password")), {});
    addPassword(dvr::US("confirmpassword"), usa_(dvr::US("Confirm password")), {});
    m_errorText = addErrorText(dvr::US("errorText"), {});
    WindowRow* const row = addRow({});
    row->buttonRow = true;
    WindowButton* const ok = row->addButton(dvr::US("ok"), usa_(dvr::US("OK")));
    ok->setControlType(WindowButton::Submit);
    if (minimumLength == 0) {
        WindowButton* const clear = row->addButton(dvr::US("clearpassword"), usa_(dvr::US("Clear password")));
        clear->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KChangePasswordDialog::onClearClicked, this);
    }
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &KChangePasswordDialog::onSubmitted, this);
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
    dvr::UString const first = valueOf(submission->values(), "newpassword");
    if (first != valueOf(submission->values(), "confirmpassword")) {
        m_errorText->setText(usa_(dvr::US("Passwords do not match.")));
        return;
    }
    if (m_minimumLength >= 1 && first.getUTF8().size() < static_cast<std::size_t>(m_minimumLength)) {
        m_errorText->setText(usa_(dvr::US("Password is too short.")));
        return;
    }
    confirm(first);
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
