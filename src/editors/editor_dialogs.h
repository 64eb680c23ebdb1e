// dvr::EditorDialogs: the dialogs that the settings editors open but do not own: the yes-or-no
// question before a removal and the dialog that asks for a new password.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

class Window;

namespace dvr {

// Implemented by the user and system windows above this area and installed by start-up; tests install
// those windows' implementation. Each call makes a new dialog that the caller binds KEVT_CONFIRMED on
// and hands to its page with Window::requestDialog; the stand-in makes none (null), and the caller
// then opens nothing. Page thread.
class EditorDialogs {
public:
    static constexpr char serviceName[] = "dialogs of the settings editors";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    static EditorDialogs& standIn();

    // The question (translated, filled in) as the title, the optional text below it; the dialog's id is
    // the confirmation's id. "Yes" raises KEVT_CONFIRMED on the dialog.
    virtual Window* confirmDialog(UString const& id, UString const& title, UString const& text) = 0;
    // A new password of at least minimumLength bytes (0: any, and it may be cleared; below 0: any),
    // typed twice when confirm is set. Its KEVT_CONFIRMED carries the password as its first text.
    virtual Window* passwordDialog(int minimumLength, bool confirm) = 0;

protected:
    ~EditorDialogs() = default;
};

inline EditorDialogs& editorDialogs()
{
    return service<EditorDialogs>();
}

} // namespace dvr
