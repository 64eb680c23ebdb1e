// The least settings windows.
#include "editors/settings_window.h"

#include "objects/setting_set.h"
#include "users/global_state.h"

namespace {

dvrSettingSet* globalSettings()
{
    dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>();
    return state == nullptr ? nullptr : state->globalSettings();
}

} // namespace

SettingsWindow::SettingsWindow(dvrSettingSet* set, dvr::UString const& editorId, dvr::UString const& title,
                               dvr::UString const& windowId)
    : Window(windowId), m_set(set), m_editorId(editorId)
{
    addContent(title, editorId);
    addText(usa_(dvr::US("These settings cannot be edited here yet.")), dvr::UString());
}

SettingsWindow::~SettingsWindow() = default;

Window::AccessRights SettingsWindow::rightsRequired() const
{
    return {Window::Setup};
}

GeneralSettingsWindow::GeneralSettingsWindow(bool admin)
    : SettingsWindow(globalSettings(), dvr::US("globalsettings"), usa_(dvr::US("System")), dvr::US("globalsettings")),
      m_admin(admin)
{
    if (admin) {
        addButton(dvr::US("exportsettings"), usa_(dvr::US("Export settings...")));
        addButton(dvr::US("importsettings"), usa_(dvr::US("Import settings...")));
    }
}

GeneralSettingsWindow::~GeneralSettingsWindow() = default;

UsersSettingsWindow::UsersSettingsWindow()
    : SettingsWindow(globalSettings(), dvr::US("users"), usa_(dvr::US("Users")), dvr::US("users"))
{
}

UsersSettingsWindow::~UsersSettingsWindow() = default;
