// The error dialogs: their element trees and the page commands of their buttons.
#include "windows/error_dialogs.h"

#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text.h"

namespace {

dvr::UString const errorDialogId = dvr::US("errorDialog");

dvr::UString unauthorizedTitle()
{
    return WindowElement::usa_(dvr::US("Unauthorized access"));
}

dvr::UString noRightsMessage(Window::AccessRights const& rights)
{
    return rights & Window::Live ? WindowElement::usa_(dvr::US("You are not authorized to view recordings."))
                                 : unauthorizedTitle();
}

} // namespace

ErrorDialog::ErrorDialog(dvr::UString const& message, dvr::UString const& title)
    : Window(errorDialogId, title, {400, 300})
{
    addContent(dvr::UString(), dvr::US("errorcontent"));
    addErrorText(dvr::US("errorText"), message);
}

ErrorDialog::~ErrorDialog() = default;

NoRightsDialog::NoRightsDialog(Window::AccessRights const& rights)
    : ErrorDialog(noRightsMessage(rights), unauthorizedTitle())
{
    WindowRow* const row = addRow(dvr::US("row"));
    row->buttonRow = true;
    row->addButton(dvr::US("back"), usa_(dvr::US("Go back to previous page")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NoRightsDialog::onBackButtonClicked, this);
    row->addButton(dvr::US("logout"), usa_(dvr::US("Logout")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NoRightsDialog::onLogoutButtonClicked, this);
}

NoRightsDialog::~NoRightsDialog() = default;

void NoRightsDialog::onBackButtonClicked(wxEvent&)
{
    requestCommand(WebCommandMessage::Back);
}

void NoRightsDialog::onLogoutButtonClicked(wxEvent&)
{
    requestCommand(WebCommandMessage::Logout);
}

UnauthorizedAccessDialog::UnauthorizedAccessDialog(dvr::UString const& message)
    : Window(errorDialogId, unauthorizedTitle(), {400, 350})
{
    addErrorText(dvr::US("errorText"), message);
    WindowRow* const row = addRow(dvr::US("row"));
    row->addButton(dvr::US("back"), usa_(dvr::US("Go back to previous page")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &UnauthorizedAccessDialog::onBackButtonClicked, this);
    row->addButton(dvr::US("logout"), usa_(dvr::US("Logout")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &UnauthorizedAccessDialog::onLogoutButtonClicked, this);
}

UnauthorizedAccessDialog::~UnauthorizedAccessDialog() = default;

void UnauthorizedAccessDialog::onBackButtonClicked(wxEvent&)
{
    requestCommand(WebCommandMessage::Back);
}

void UnauthorizedAccessDialog::onLogoutButtonClicked(wxEvent&)
{
    requestCommand(WebCommandMessage::Logout);
}
