// SettingsWindow: a window that edits one setting set; GeneralSettingsWindow and UsersSettingsWindow,
// the global system settings and the users list built on it.
//
// FIXME: least forms: each window carries its id, its title and the rights it states, with one line
// saying what it is for; the settings editors give them their tabs and rows of settings.
#pragma once

#include "window/window.h"

class dvrSettingSet;

// Made by the settings page (or its menu) on the page's thread and owned by the page that opens it.
// States "c_setup". The setting set is not owned and may be null.
class SettingsWindow : public Window {
public:
    // A window with the id windowId whose single content, titled title, edits set under the element
    // id editorId.
    SettingsWindow(dvrSettingSet* set, dvr::UString const& editorId, dvr::UString const& title,
                   dvr::UString const& windowId);
    ~SettingsWindow() override;

    AccessRights rightsRequired() const override;

    dvrSettingSet* settingSet() const { return m_set; }
    dvr::UString const& editorId() const { return m_editorId; }

private:
    dvrSettingSet* const m_set;
    dvr::UString const m_editorId;
};

// The global system settings: window id "globalsettings". An administrator's view also offers the
// export and the import of the settings.
class GeneralSettingsWindow : public SettingsWindow {
public:
    explicit GeneralSettingsWindow(bool admin);
    ~GeneralSettingsWindow() override;

    bool offersExportAndImport() const { return m_admin; }

private:
    bool const m_admin;
};

// The list of users with the users settings group: window id "users".
class UsersSettingsWindow : public SettingsWindow {
public:
    UsersSettingsWindow();
    ~UsersSettingsWindow() override;
};
