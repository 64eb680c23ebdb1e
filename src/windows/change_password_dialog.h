// KChangePasswordDialog: the dialog that asks for a new password twice and hands it to whoever opened
// it.
#pragma once

#include "window/window.h"

class WindowText;

// Made by the window that edits a password (a setting row) and handed to the page with requestDialog,
// which owns it. A submit with both entries equal and long enough raises KEVT_CONFIRMED on the dialog
// (a KWindowEvent whose first text is the new password) and asks to close; otherwise it shows
// "Passwords do not match." or "Password is too short.". With a minimum of 0 it also offers "Clear
// password", which confirms the empty password. Page thread only; the password is kept nowhere.
class KChangePasswordDialog : public Window {
public:
    enum Style : std::int32_t { Plain = 0, Change = 1 };

    // A minimum below 1 accepts any length.
    KChangePasswordDialog(int minimumLength, Style style);
    ~KChangePasswordDialog() override;

    dvr::UString errorText() const;

private:
    void onSubmitted(wxEvent& event);
    void onClearClicked(wxEvent& event);
    void confirm(dvr::UString const& password);

    int const m_minimumLength;
    WindowText* m_errorText = nullptr;
};
