// ImportSettingsDialog: the dialog in which an administrator uploads a settings file and chooses the
// categories of it (everything, or any of users and storages) that replace the current settings at
// the next shut-down.
#pragma once

#include "editors/settings_transfer.h"
#include "window/window.h"

#include <chrono>
#include <set>

class WindowCheckBox;
class WindowMultiChoice;
class WindowText;

// Made by the system settings page and handed to its page, which owns it. States "c_setup",
// "c_users" and "c_groups" and checks them again at the submission. It changes no setting itself:
// a good upload is handed to the core (dvr::SettingsTransfer) with the mask of the chosen
// categories and the dialog closes. Page thread only; a submission holds that thread for the wait (500 ms).
class ImportSettingsDialog : public Window {
public:
    // wait: how long a submission shows the page busy before it looks at the upload.
    explicit ImportSettingsDialog(std::chrono::milliseconds wait = std::chrono::milliseconds(500));
    ~ImportSettingsDialog() override;

    AccessRights rightsRequired() const override;

    // "everything", "users", "storages"; the empty text for any other value.
    static dvr::UString id(dvr::SettingCategory category);
    // "users" and "storages" give their categories; any other text everything.
    static dvr::SettingCategory settingCategory(dvr::UString const& id);

    // The chosen categories as the core's mask (0 when none).
    std::uint16_t mask() const;

    void onImportEverythingChanged(wxEvent& event);
    void onSelectedCategoriesChanged(wxEvent& event);
    void onSubmit(wxEvent& event);

private:
    WindowMultiChoice* m_choices = nullptr; // owned by the element tree
    WindowText* m_error = nullptr;          // owned by the element tree
    std::set<dvr::SettingCategory> m_categories{dvr::SettingCategory::Everything};
    std::chrono::milliseconds const m_wait;
};
