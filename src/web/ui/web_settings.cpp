// The settings page: the menu and its selection, the menu messages, the storage working copy and the
// notifications that change what the menu lists.
#include "web/ui/web_settings.h"

#include "core/core.h"
#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/peripheral_factory.h"
#include "devices/type_registry.h"
#include "devicewindows/camera_settings_windows.h"
#include "devicewindows/device_settings_window.h"
#include "devicewindows/network_camera_settings_window.h"
#include "devicewindows/network_cameras_settings_window.h"
#include "devicewindows/network_connections_settings_window.h"
#include "editors/analytic_settings_window.h"
#include "editors/rule_settings_window.h"
#include "editors/settings_window.h"
#include "link/camera_client.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/group.h"
#include "users/user.h"
#include "web/menu/device_submenus.h"
#include "web/menu/menu_objects.h"
#include "web/menu/web_menu.h"
#include "web/server/device_http_server.h"
#include "web/ui/web_menu_message.h"
#include "window/window_events.h"
#include "windows/menu_section_window.h"
#include "windows/storage_windows.h"
#include "windows/user_windows.h"
#include "xml/xml_element.h"

#include <json/json.h>

namespace {

wxEventTypeTag<wxEvent> settingsEventTag(wxEventType type)
{
    return wxEventTypeTag<wxEvent>(type);
}

// A member of a browser message as text; missing or not a string counts as empty.
dvr::UString member(Json::Value const& message, char const* name)
{
    if (!message.isObject())
        return {};
    Json::Value const& value = message[name];
    return value.isString() ? dvr::UString::fromUTF8(value.asString()) : dvr::UString();
}

dvrSettingSet* globalSettings()
{
    dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>();
    return state == nullptr ? nullptr : state->globalSettings();
}

bool isAnalyticsType(dvrObject const& object)
{
    return analytics::getType(object.getType()) != analytics::Type::None;
}

} // namespace

WebSettings::WebSettings(dvr::LoginState const& login, http::HttpRequest const* request,
                         dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server)
    : WebPage(login, request, std::move(connection), server)
{
    refreshRecordingSpaceContainer();
    dvrWeakSharedObject<dvrUser> const account(user());
    m_menu = dvrSharedObject<WebMenu>(new WebMenu(m_recordingSpaceContainer, account));
    setTimeout(500);
    m_menu->showSystemConfiguration = server != nullptr && !server->webminCookies().empty();
    m_menu->refresh();
    m_menu->Bind(settingsEventTag(KEVT_MENU_OPEN_WINDOW_REQUEST), &WebSettings::onOpenWindowRequest, this);
    m_menu->Bind(settingsEventTag(KEVT_MENU_OPEN_FRAME_REQUEST), &WebSettings::onOpenFrameRequest, this);
}

WebSettings::~WebSettings()
{
    end();
    detachNotifiers();
    // The windows go first: the storage windows use the working copy.
    clearMain();
    for (Window* const dialog : dialogs())
        deleteDialog(dialog->id());
    delete m_recordingSpaceContainer;
    m_recordingSpaceContainer = nullptr;
    m_menu = {};
}

Window::AccessRights WebSettings::requiredAccessRights() const
{
    return {Window::Setup};
}

void WebSettings::onReady()
{
    if (g_core != nullptr)
        g_core->addObserver(this, DVR_NOTIFY_CHANGED);
    if (g_ruleset != nullptr) {
        g_ruleset->addObserver(this, DVR_NOTIFY_CHANGED);
        g_ruleset->addObserver(this, DVR_NOTIFY_RULE_ADDED);
        g_ruleset->addObserver(this, DVR_NOTIFY_RULE_REMOVED);
    }
    for (dvrSharedObject<dvrObject> const& device : dvr::directory().devices())
        if (device)
            device->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    for (dvrSharedObject<dvrUser> const& account : dvr::directory().users())
        if (account)
            account->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    for (std::shared_ptr<dvrGroup> const& group : webmenu::groups())
        if (group)
            group->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && isAnalyticsType(*object))
            object->addObserver(this, DVR_NOTIFY_DESTROYED);
    sendSystemMenu();
    send(WebMenuMessage(WebMenuMessage::Update, dvr::UString(), menuHtml(*m_menu)));
    if (m_recordingSpaceContainer != nullptr && !m_recordingSpaceContainer->problems().empty() &&
        dvr::loginHasRights(dvr::US("c_recspaces")))
        open(new RecordingSpaceContainerSettingsWindow(m_recordingSpaceContainer));
    else
        openGlobalSettings();
    // The recorder's own host before the first account: the page asks for the first user at once, who
    // then logs the browser in.
    if (dvr::directory().users().empty())
        open(new AddUserWindow());
}

dvr::UString WebSettings::menuHtml(WebMenuItem const& item) const
{
    return menuXmlToString(XMLElement::toDoc(item.toXml()));
}

void WebSettings::sendSubMenus()
{
    m_menu->refresh();
    for (dvrSharedObject<WebMenuItem> const& child : *m_menu->children())
        if (dvrSharedObject<WebSubmenu> const submenu = child.dynamicCast<WebSubmenu>())
            send(WebMenuMessage(WebMenuMessage::Update, submenu->id(), menuHtml(*submenu)));
    updateSelectedMenuItem();
}

void WebSettings::selectMenu(dvr::UString const& menu, std::set<dvr::UString> const& ids)
{
    send(WebMenuMessage(menu, ids));
}

void WebSettings::showMenuApplyButton(dvr::UString const& menu, bool show)
{
    send(WebMenuMessage(WebMenuMessage::ShowApplyButton, menu, show));
}

void WebSettings::updateSelectedMenuItem()
{
    Window* const main = mainWindow();
    dvr::UString submenu;
    std::set<dvr::UString> ids;
    if (main == nullptr) {
        selectMenu({}, {});
        return;
    }
    if (auto const* const settings = dynamic_cast<SettingsWindow const*>(main)) {
        dvr::UString const id = settings->id();
        if (id != "globalsettings" && id != "users" && id != "interface")
            return;
        submenu = id == "globalsettings" ? dvr::US("settings") : id;
    } else if (auto const* const account = dynamic_cast<UserSettingsWindow const*>(main)) {
        submenu = dvr::US("users");
        if (dvrSharedObject<dvrUser> const shown = account->user())
            ids.insert(shown->getName());
    } else if (auto const* const rule = dynamic_cast<RuleSettingsWindow const*>(main)) {
        submenu = dvr::US("rules");
        if (rule->ruleId())
            ids.insert(dvr::UString::fromUTF8(std::to_string(*rule->ruleId())));
    } else if (dynamic_cast<NetworkConnectionsSettingsWindow const*>(main) != nullptr) {
        submenu = dvr::US("networkConnections");
    } else if (auto const* const device = dynamic_cast<DeviceSettingsWindow const*>(main)) {
        if (!device->device())
            return;
        PeripheralFactory<dvrDevice> const* const type = getDeviceType(device->device()->getType());
        submenu = type != nullptr && type->category == dvr::DeviceCategory::Remote ? dvr::US("networkConnections")
                                                                                   : dvr::US("devices");
        ids.insert(device->device()->getName());
    } else if (dynamic_cast<NetworkCamerasSettingsWindow const*>(main) != nullptr) {
        submenu = dvr::US("networkCameras");
    } else if (auto const* const camera = dynamic_cast<NetworkCameraSettingsWindow const*>(main)) {
        dvrSharedObject<dvrCamera> const shown = camera->camera();
        submenu = shown && dynamic_cast<dvrCamera_client const*>(&*shown) != nullptr ? dvr::US("networkConnections")
                                                                                     : dvr::US("networkCameras");
        if (shown)
            ids.insert(shown->getName());
    } else if (dynamic_cast<RecordingSpaceContainerSettingsWindow const*>(main) != nullptr) {
        submenu = dvr::US("recordingSpaces");
    } else if (auto const* const space = dynamic_cast<RecordingSpaceSettingsWindow const*>(main)) {
        submenu = dvr::US("recordingSpaces");
        if (space->space())
            ids.insert(space->space()->id());
    } else if (auto const* const analyzer = dynamic_cast<AnalyticSettingsWindow const*>(main)) {
        submenu = dvr::US("networkCameras");
        if (dvrSharedObject<analytics::BaseObject> const shown = analyzer->object())
            ids.insert(shown->getName());
    } else if (auto const* const cameras = dynamic_cast<MultiCameraWindow const*>(main)) {
        submenu = dvr::US("networkCameras");
        ids = cameras->cameraNames();
    } else if (auto const* const section = dynamic_cast<MenuSectionWindow const*>(main)) {
        submenu = section->menuId();
    } else if (auto const* const group = dynamic_cast<GroupSettingsWindow const*>(main)) {
        submenu = dvr::US("groups");
        if (group->group())
            ids.insert(group->group()->getName());
    } else {
        selectMenu({}, {});
        return;
    }
    if (dvrSharedObject<WebSubmenu> const found = m_menu->submenu(submenu))
        selectMenu(found->id(), ids);
}

void WebSettings::onMainChanged()
{
    updateSelectedMenuItem();
}

void WebSettings::onMenuUpdateRequested(wxEvent&)
{
    updateSelectedMenuItem();
}

bool WebSettings::processMessage(Json::Value const& message)
{
    if (member(message, "messagetype") != "menu")
        return false;
    processMenuMessage(message);
    return true;
}

void WebSettings::openStorageConfirmation()
{
    auto* const dialog = new RecordingSpaceContainerConfirmDialog(m_recordingSpaceContainer);
    dialog->Bind(settingsEventTag(KEVT_UNDO_CLICKED), &WebSettings::onRecordingSpaceContainerSettingsUndone, this);
    open(dialog);
}

void WebSettings::processMenuMessage(Json::Value const& message)
{
    dvr::UString const command = member(message, "command");
    if (command == "ok") {
        openStorageConfirmation();
    } else if (command == "go") {
        dvr::UString const submenu = member(message, "submenu");
        Window* const main = mainWindow();
        bool const onStorage = dynamic_cast<RecordingSpaceSettingsWindow*>(main) != nullptr ||
                               dynamic_cast<RecordingSpaceContainerSettingsWindow*>(main) != nullptr;
        if (m_recordingSpaceContainer != nullptr && m_recordingSpaceContainer->isModified() && onStorage &&
            submenu != "recordingSpaces")
            openStorageConfirmation();
        if (dvrSharedObject<WebSubmenu> const found = m_menu->submenu(submenu))
            found->click(member(message, "id"));
    } else if (command == "add") {
        if (dvrSharedObject<WebSubmenu> const found = m_menu->submenu(member(message, "id")))
            found->clickAdd();
    } else if (command == "select") {
        dvrSharedObject<WebSubmenu> const found = m_menu->submenu(member(message, "submenu"));
        if (!found || !found.dynamicCast<NetworkCamerasSubmenu>())
            return;
        Window* const main = mainWindow();
        auto* cameras = dynamic_cast<MultiCameraWindow*>(main);
        if (auto const* const single = dynamic_cast<NetworkCameraSettingsWindow*>(main)) {
            cameras = new MultiCameraWindow();
            cameras->toggle(single->camera());
            open(cameras);
            if (mainWindow() != cameras)
                return;
        }
        if (cameras == nullptr)
            return;
        cameras->toggle(webmenu::camera(member(message, "id")));
        updateSelectedMenuItem();
    }
}

void WebSettings::onOpenWindowRequest(wxEvent& event)
{
    open(static_cast<KMenuEvent&>(event).window);
}

void WebSettings::onOpenFrameRequest(wxEvent& event)
{
    openFrame(static_cast<KMenuEvent&>(event).url);
}

void WebSettings::openGlobalSettings()
{
    dvrSharedObject<dvrUser> const account = user();
    bool const admin = login().forceAdminMode || (account && account->isAdmin());
    open(new GeneralSettingsWindow(admin));
}

void WebSettings::onMainClosed(Window* window)
{
    if (window != nullptr && window->id() == "usersettings")
        open(new UsersSettingsWindow());
    else
        openGlobalSettings();
}

void WebSettings::refreshRecordingSpaceContainer()
{
    delete m_recordingSpaceContainer;
    m_recordingSpaceContainer = nullptr;
    if (dvrSettingSet* const settings = globalSettings()) {
        m_recordingSpaceContainer = RecordingSpaceContainer::fromSettings(*settings);
        for (dvrNotifyFlag const flag :
             {DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHANGED, DVR_NOTIFY_MASTER_CHANGED})
            m_recordingSpaceContainer->addObserver(this, flag);
    }
    if (m_menu) {
        m_menu->setRecordingSpaceContainer(m_recordingSpaceContainer);
        sendSubMenus();
    }
    showMenuApplyButton(dvr::US("recordingSpaces"),
                        m_recordingSpaceContainer != nullptr && m_recordingSpaceContainer->isModified());
}

void WebSettings::onRecordingSpaceContainerSettingsUndone(wxEvent&)
{
    openGlobalSettings();
    refreshRecordingSpaceContainer();
    positiveNotice(webmenu::translated("Modifications to storage were cancelled."));
}

void WebSettings::onStorageChanged(dvrNotifyFlag flag)
{
    if (flag == DVR_NOTIFY_CHILD_ADDED) {
        sendSubMenus();
        positiveNotice(webmenu::translated("Storage unit added successfully."));
    } else if (flag == DVR_NOTIFY_CHILD_REMOVED) {
        sendSubMenus();
        positiveNotice(webmenu::translated("Storage unit removed successfully."));
        open(new RecordingSpaceContainerSettingsWindow(m_recordingSpaceContainer));
    } else if (flag == DVR_NOTIFY_MASTER_CHANGED) {
        sendSubMenus();
        positiveNotice(webmenu::translated("Storage unit updated successfully."));
    }
    showMenuApplyButton(dvr::US("recordingSpaces"),
                        m_recordingSpaceContainer != nullptr && m_recordingSpaceContainer->isModified());
}

void WebSettings::observeAdded(dvrObject* object)
{
    if (object == nullptr)
        return;
    object->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    object->addObserver(this, DVR_NOTIFY_CAMERA_DISABLED);
    object->addObserver(this, DVR_NOTIFY_CAMERA_ENABLED);
    if (isAnalyticsType(*object))
        object->addObserver(this, DVR_NOTIFY_DESTROYED);
}

void WebSettings::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    WebPage::receiveNotify(notifier, flag, data);
    if (notifier == nullptr)
        return;
    auto resend = [this] { call(this, [this] { sendSubMenus(); }); };
    if (flag == DVR_NOTIFY_CAMERA_DISABLED || flag == DVR_NOTIFY_CAMERA_ENABLED || flag == DVR_NOTIFY_DESTROYED) {
        resend();
        return;
    }
    if ((g_core != nullptr && notifier == static_cast<dvrNotifier*>(g_core)) ||
        (g_ruleset != nullptr && notifier == static_cast<dvrNotifier*>(g_ruleset))) {
        resend();
        if (auto const* const added = dynamic_cast<dvrObjectAdded const*>(data))
            observeAdded(added->object);
        return;
    }
    if (m_recordingSpaceContainer != nullptr && notifier == static_cast<dvrNotifier*>(m_recordingSpaceContainer)) {
        call(this, [this, flag] { onStorageChanged(flag); });
        return;
    }
    if (flag == DVR_NOTIFY_SETTING_CHANGE) {
        auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
        if (changed != nullptr && changed->getName() == "name")
            resend();
    }
}

void WebSettings::onTimeout()
{
    WebPage::onTimeout();
    if (Window* const main = mainWindow())
        main->refresh();
    for (Window* const dialog : dialogs())
        dialog->refresh();
}
