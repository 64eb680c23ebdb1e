// dvr::WindowEditorDialogs: the settings editors' dialogs made as the confirmation and password
// dialogs of these windows.
#pragma once

#include "editors/editor_dialogs.h"

namespace dvr {

// Installed by start-up, and by the tests that open an editor's dialogs. No state; any thread may make
// a dialog for the page thread that opens it.
class WindowEditorDialogs : public EditorDialogs {
public:
    Window* confirmDialog(UString const& id, UString const& title, UString const& text) override;
    Window* passwordDialog(int minimumLength, bool confirm) override;
};

} // namespace dvr
