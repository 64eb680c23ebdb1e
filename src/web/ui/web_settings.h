// WebSettings: the settings page behind "/websettings": the settings menu beside one main settings
// window and its dialogs, the selection that follows the main window, the menu's clicks, and the
// working copy of the storage configuration with its apply button, confirmation and notices.
#pragma once

#include "runtime/shared_object.h"
#include "web/ui/web_page.h"

#include <set>

class RecordingSpaceContainer;
class WebMenu;
class WebMenuItem;
class dvrObject;

// Made by the page factory for an upgraded "/websettings" request with the request's login; listed
// by the server as a settings page. Only logins with "c_setup" use it (others get the no-rights
// dialog). The menu, the working copy and the windows live on the page thread; notifications from
// other threads only observe newly added objects there and hand the rest to the page thread. The
// tick (500 ms) refreshes the main window and the dialogs.
class WebSettings : public WebPage {
public:
    WebSettings(dvr::LoginState const& login, http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                dvrDevice_httpServer* server);
    // Ends the page thread, stops observing, deletes the working copy and the menu.
    ~WebSettings() override;

    bool isSettingsPage() const override { return true; }

    // Rebuilds the menu and sends every top-level submenu ("update" with its HTML), then the
    // selection. Page thread.
    void sendSubMenus();
    // Sends the submenu and entries that belong to the main window ("select"). Page thread.
    void updateSelectedMenuItem();
    void selectMenu(dvr::UString const& menu, std::set<dvr::UString> const& ids);
    void showMenuApplyButton(dvr::UString const& menu, bool show);
    // The general settings as main window, in the administrator's view for a system login or an
    // administrator.
    void openGlobalSettings();

    using WebPage::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    WebMenu& menu() const { return *m_menu; }
    RecordingSpaceContainer* recordingSpaceContainer() const { return m_recordingSpaceContainer; }

protected:
    void onReady() override;
    void onMainChanged() override;
    void onMenuUpdateRequested(wxEvent& event) override;
    Window::AccessRights requiredAccessRights() const override;
    bool processMessage(Json::Value const& message) override;
    void onMainClosed(Window* window) override;
    void onTimeout() override;
    MenuButton systemMenuButton() const override { return MenuButton::Settings; }

private:
    void processMenuMessage(Json::Value const& message);
    void openStorageConfirmation();
    void onOpenWindowRequest(wxEvent& event);
    void onOpenFrameRequest(wxEvent& event);
    void onRecordingSpaceContainerSettingsUndone(wxEvent& event);
    // Discards the working copy and makes it anew from the settings (the menu then follows it).
    void refreshRecordingSpaceContainer();
    void onStorageChanged(dvrNotifyFlag flag);
    // Observes a new object's settings, its disabling and enabling and, for an analytics object, its
    // end (any thread).
    void observeAdded(dvrObject* object);
    // The HTML of the menu or of one of its submenus.
    dvr::UString menuHtml(WebMenuItem const& item) const;

    RecordingSpaceContainer* m_recordingSpaceContainer = nullptr; // owned
    dvrSharedObject<WebMenu> m_menu;
};
