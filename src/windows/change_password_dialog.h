// KChangePasswordDialog: the dialog that asks for a new password, once or twice, and hands it to
// whoever opened it.
#pragma once

#include "window/window.h"

class WindowText;

// Made by the window that edits a password (a setting row) and handed to the page with requestDialog,
// which owns it. Window id "changepassword", 420 x 230. A submit whose entries agree and that is long
// enough raises KEVT_CONFIRMED on the dialog (a KWindowEvent whose first text is the new password) and
// asks to close; otherwise it shows "Passwords do not match." (tested first) or "Password is too
// short." in "passerror". With a minimum of exactly 0 it also offers "Clear password", which confirms
// the empty password. Lengths are bytes of the UTF-8 form. Page thread only; the password is kept
// nowhere.
class KChangePasswordDialog : public Window {
public:
    // Simple: one field ("Password"); Confirm: the new password typed twice ("Change password").
    enum Style : std::int32_t { Simple = 0, Confirm = 1 };

    // A minimum of 0 or below accepts any length.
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
