// The settings editors' dialogs: the stand-in and the service's row.
#include "editors/editor_dialogs.h"

namespace dvr {

namespace {

class EditorDialogsStandIn final : public EditorDialogs {
public:
    Window* confirmDialog(UString const&, UString const&, UString const&) override { return nullptr; }
    Window* passwordDialog(int, bool) override { return nullptr; }
};

EditorDialogsStandIn s_editorDialogsStandIn;
ServiceRegistration const s_editorDialogsRegistration = ServiceRegistration::of<EditorDialogs>();

} // namespace

EditorDialogs& EditorDialogs::standIn()
{
    return s_editorDialogsStandIn;
}

} // namespace dvr
