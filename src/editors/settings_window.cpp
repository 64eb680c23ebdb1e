// The settings pages over a setting set: the generic page, the system page with the settings file's
// export and import, and the users page.
#include "editors/settings_window.h"

#include "editors/editor_factories.h"
#include "editors/import_settings_dialog.h"
#include "editors/settings_transfer.h"
#include "objects/core_services.h"
#include "tools/brand.h"
#include "users/global_state.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"

namespace {

// Builds the settings pages on one shared class. SettingsWindow puts the editor of a setting group
// into a single content, and the system and users pages hand it the global settings with their own
// group, title and id, then set an icon. globalSettings gives null without an installed global
// state, and the page then opens without settings. On the system page, export turns the settings
// file text into a download and import opens a dialog.
dvrSettingSet* globalSettings()
{
    dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>();
    return state == nullptr ? nullptr : state->globalSettings();
}

} // namespace

SettingsWindow::SettingsWindow(dvrSettingSet* set, dvr::UString const& group, dvr::UString const& title,
                               dvr::UString const& id)
    : Window(id)
{
    WindowContent* const content = addContent(title, dvr::UString());
    if (set != nullptr)
        addSettingSet(*content, set, group);
}

SettingsWindow::~SettingsWindow() = default;

Window::AccessRights SettingsWindow::rightsRequired() const
{
    return {Window::Setup};
}

GeneralSettingsWindow::GeneralSettingsWindow(bool showTransfer)
    : SettingsWindow(globalSettings(), dvr::US("grp_system"), usa_(dvr::US("System")), dvr::US("globalsettings"))
{
    WindowContent* const area = content();
    if (area == nullptr)
        return;
    area->setIcon(dvr::US("images/sprite_32[75].png"));
    if (!showTransfer)
        return;
    // Does not depend on the global settings being there, since neither button uses the set.
    WindowRow* const row = area->addList(dvr::UString(), -1)->addRow(dvr::UString());
    row->addButton(dvr::US("exportsettings"), usa_(dvr::US("Export settings...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &GeneralSettingsWindow::onExportClicked, this);
    row->addButton(dvr::US("importsettings"), usa_(dvr::US("Import settings...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &GeneralSettingsWindow::onImportClicked, this);
}

GeneralSettingsWindow::~GeneralSettingsWindow() = default;

dvr::UString GeneralSettingsWindow::exportFileName(std::time_t now)
{
    std::tm local{};
    // Fills the caller's own structure, unlike localtime, whose shared result another thread could
    // overwrite.
    localtime_r(&now, &local);
    char stamp[32] = {};
    // A four-digit year gives 16 characters, well within the 32 bytes. The stamp stops at minutes,
    // so two exports in the same minute get the same name.
    std::strftime(stamp, sizeof stamp, "-%Y-%m-%d_%H%M", &local);
    return getProductName() + dvr::UString::fromUTF8(stamp) + dvr::US(".conf");
}

void GeneralSettingsWindow::onExportClicked(wxEvent&)
{
    // The page checked "c_setup" when it opened the window; the login's rights may have changed since.
    if (!dvr::loginHasRights(dvr::US("c_setup")))
        return;
    dvr::UString text;
    if (!dvr::settingsTransfer().createSettings(text))
        return;
    requestSaveAs(text, exportFileName(std::time(nullptr)));
}

void GeneralSettingsWindow::onImportClicked(wxEvent& event)
{
    // No question comes first: the click goes straight on to the import dialog.
    onImportConfirmed(event);
}

void GeneralSettingsWindow::onImportConfirmed(wxEvent&)
{
    requestDialog(new ImportSettingsDialog());
}

UsersSettingsWindow::UsersSettingsWindow()
    : SettingsWindow(globalSettings(), dvr::US("grp_user"), usa_(dvr::US("Users")), dvr::US("users"))
{
    if (WindowContent* const area = content())
        area->setIcon(dvr::US("images/sprite_32[76].png"));
}

UsersSettingsWindow::~UsersSettingsWindow() = default;
