// dvr::WindowEditorDialogs: ConfirmDialog and KChangePasswordDialog for the settings editors.
#include "windows/editor_dialog_makers.h"

#include "windows/change_password_dialog.h"
#include "windows/confirm_dialog.h"

namespace dvr {

Window* WindowEditorDialogs::confirmDialog(UString const& id, UString const& title, UString const& text)
{
    return new ConfirmDialog(id, title, text);
}

Window* WindowEditorDialogs::passwordDialog(int minimumLength, bool confirm)
{
    return new KChangePasswordDialog(minimumLength,
                                     confirm ? KChangePasswordDialog::Confirm : KChangePasswordDialog::Simple);
}

} // namespace dvr
