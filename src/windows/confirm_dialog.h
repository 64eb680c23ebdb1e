// ConfirmDialog: a yes-or-no question; "Yes" raises KEVT_CONFIRMED on the dialog and closes it.
#pragma once

#include "window/window.h"

// Made by the window that asks and handed to its page, which owns it. 400 wide, 110 high (200 with
// a text); content "confirmdialogcontent". The asking window binds KEVT_CONFIRMED on the dialog.
// Page thread only. States no right of its own.
class ConfirmDialog : public Window {
public:
    // The text is left out when empty.
    ConfirmDialog(dvr::UString const& id, dvr::UString const& title, dvr::UString const& text);
    ~ConfirmDialog() override;

private:
    void onYes(wxEvent& event);
};
