// SettingsWindow: a full page that edits one group of a setting set; GeneralSettingsWindow (the
// system settings with the export and import of the settings file) and UsersSettingsWindow (the
// two-person authorisation settings) built on it over the global settings.
#pragma once

#include "window/window.h"

#include <ctime>

class dvrSettingSet;

// Made by the settings page (or its menu) on the page's thread and owned by the page that opens it.
// States "c_setup". Everything it shows lives in its element tree; the set is not owned.
class SettingsWindow : public Window {
public:
    // A page with the id id whose single content, titled title, holds the editor of the group of set
    // (the whole set for an empty group; nothing for a null set).
    SettingsWindow(dvrSettingSet* set, dvr::UString const& group, dvr::UString const& title, dvr::UString const& id);
    ~SettingsWindow() override;

    AccessRights rightsRequired() const override;
};

// The global "grp_system" settings: window id "globalsettings". With showTransfer a row of
// "Export settings..." and "Import settings..." follows the settings.
class GeneralSettingsWindow : public SettingsWindow {
public:
    explicit GeneralSettingsWindow(bool showTransfer);
    ~GeneralSettingsWindow() override;

    // The download name of an export made at that moment: the product name, the local time as
    // "-%Y-%m-%d_%H%M" and ".conf".
    static dvr::UString exportFileName(std::time_t now);

    // Asks the page to download the settings file text; nothing when the login may not have it.
    void onExportClicked(wxEvent& event);
    void onImportClicked(wxEvent& event);
    // Opens a new import dialog as a dialog of the page.
    void onImportConfirmed(wxEvent& event);
};

// The global "grp_user" settings: window id "users".
class UsersSettingsWindow : public SettingsWindow {
public:
    UsersSettingsWindow();
    ~UsersSettingsWindow() override;
};
