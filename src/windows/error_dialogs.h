// The error dialogs of the web pages: ErrorDialog (a titled error message), NoRightsDialog (what a
// page opens in place of a window whose rights the user lacks) and UnauthorizedAccessDialog.
#pragma once

#include "window/window.h"

// A 400 x 300 dialog "errorDialog": a content area "errorcontent" without title holding the error
// text "errorText" with the message. The texts given are shown as they are. Made and used on the
// page's thread; the page that opens it owns it.
//
// All three dialogs here share the window id "errorDialog", so a page shows at most one of them at a
// time (it drops a dialog whose id is open already).
class ErrorDialog : public Window {
public:
    ErrorDialog(dvr::UString const& message, dvr::UString const& title);
    ~ErrorDialog() override;
};

// The error dialog for missing rights, titled with the translated "Unauthorized access". Its message
// is the translated "You are not authorized to view recordings." when the rights hold c_live, else
// the title's text; the rights are asked only that, never stored. Below the message a button row with
// "back" ("Go back to previous page") and "logout" ("Logout"), which ask the page to send the browser
// the command "back" or "logout"; neither closes the dialog.
class NoRightsDialog : public ErrorDialog {
public:
    explicit NoRightsDialog(Window::AccessRights const& rights);
    ~NoRightsDialog() override;

private:
    void onBackButtonClicked(wxEvent& event);
    void onLogoutButtonClicked(wxEvent& event);
};

// A 400 x 350 dialog "errorDialog" titled with the translated "Unauthorized access": the message as
// the error text "errorText", then a plain row "row" with the buttons "back" and "logout", which, as
// in NoRightsDialog, ask the page to send the browser "back" or "logout". Nothing opens it at present.
class UnauthorizedAccessDialog : public Window {
public:
    explicit UnauthorizedAccessDialog(dvr::UString const& message);
    ~UnauthorizedAccessDialog() override;

private:
    void onBackButtonClicked(wxEvent& event);
    void onLogoutButtonClicked(wxEvent& event);
};
