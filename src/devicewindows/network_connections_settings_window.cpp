// The network connections window: the recorder search with its grid and interface choice, the
// addition of found recorders, and the tabs that switch the recorder's own servers on and off.
#include "devicewindows/network_connections_settings_window.h"

#include "core/core.h"
#include "devices/device.h"
#include "devices/peripheral_factory.h"
#include "devices/type_registry.h"
#include "devicewindows/lan_search_sources.h"
#include "editors/editor_factories.h"
#include "network/network_adapter.h"
#include "network/server_search_task.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_select.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

dvr::UString const serverSetupRight = dvr::US("c_setup");
dvr::UString const serverHostSetting = dvr::US("host");
dvr::UString const icon = dvr::US("images/sprite_32[78].png");

// The server services of the recorder, in the order of their tabs, with their switch handlers.
struct ServerSwitch {
    char const* key;
    void (NetworkConnectionsSettingsWindow::*handler)(wxEvent&);
};
ServerSwitch const serverSwitches[] = {
    {"server", &NetworkConnectionsSettingsWindow::onServerEnabledChanged},
    {"httpserver", &NetworkConnectionsSettingsWindow::onHttpEnabledChanged},
    {"smtpserver", &NetworkConnectionsSettingsWindow::onSmtpEnabledChanged},
    {"rtspserver", &NetworkConnectionsSettingsWindow::onRtspEnabledChanged},
};

// Runs the calling thread under the given login for the scope's lifetime, as the page that asked.
class LoginScope {
public:
    explicit LoginScope(dvr::LoginState const& login) : m_saved(dvr::LoginState::current())
    {
        dvr::LoginState::current() = login;
    }
    ~LoginScope() { dvr::LoginState::current() = m_saved; }
    LoginScope(LoginScope const&) = delete;
    LoginScope& operator=(LoginScope const&) = delete;

private:
    dvr::LoginState const m_saved;
};

dvr::UString serverCell(WindowGrid::Row const& row, char const* column)
{
    auto const found = row.values.find(dvr::UString::fromASCII(column));
    return found != row.values.end() ? found->second : dvr::UString();
}

// The core's devices of the registered type; none without a core.
std::vector<dvrSharedObject<dvrDevice>> devicesOf(PeripheralFactory<dvrDevice> const* type)
{
    dvrCore const* const core = g_core;
    return core != nullptr ? core->devices().getDevices(type) : std::vector<dvrSharedObject<dvrDevice>>();
}

} // namespace

NetworkConnectionsSettingsWindow::NetworkConnectionsSettingsWindow()
    : NetworkConnectionsSettingsWindow(LanSearchSources::host())
{
}

NetworkConnectionsSettingsWindow::NetworkConnectionsSettingsWindow(LanSearchSources const& sources)
    : Window(dvr::US("networkConnectionSettings")), m_sources(sources)
{
    WindowContent* const page = addContent(usa_(dvr::US("Connections")), dvr::UString());
    page->setIcon(icon);
    WindowTabArea* const tabs = page->addTabArea(dvr::US("networkConnectionSettings-tabs"));
    WindowTab* const searchTab =
        tabs->addTab(dvr::US("serversearch-tab"), usa_(dvr::US("Server search")), WindowElementContainer::Append);
    WindowContent* const search = searchTab->addContent(dvr::US("serversearch"), dvr::UString());
    search->borderless = true;
    search->setIcon(icon);

    WindowList* const results = search->addList(dvr::UString(), -1);
    m_grid = results->addGrid(dvr::US("foundservers"), true, 200, -1, true);
    m_grid->addColumn(dvr::US("server"), usa_(dvr::US("Server")), 300, false, false, {});
    m_grid->addColumn(dvr::US("ipaddress"), usa_(dvr::US("IP address")), 200, false, false, {});

    WindowList* const controls = search->addList(dvr::UString(), -1);
    WindowRow* const row = controls->addRow(dvr::UString());
    m_refreshButton = row->addButton(dvr::US("refresh"), usa_(dvr::US("Refresh")));
    m_refreshButton->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NetworkConnectionsSettingsWindow::onRefreshClicked,
                          this);
    row->addButton(dvr::US("add"), usa_(dvr::US("Add selected servers")))->setControlType(WindowButton::Submit);
    search->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &NetworkConnectionsSettingsWindow::onAdd, this);
    addInterfaceChoices(*row);

    addServerTabs(*tabs);
    if (dvrCore* const core = g_core)
        core->addObserver(this, DVR_NOTIFY_CHANGED);
    refreshServerSearch();
}

NetworkConnectionsSettingsWindow::~NetworkConnectionsSettingsWindow()
{
    // A search that ends from now on no longer reaches the window; the scheduler still deletes it.
    detachNotifiers();
}

void NetworkConnectionsSettingsWindow::addInterfaceChoices(WindowElementContainer& row)
{
    WindowSelect* const select = row.addSelect(dvr::US("networkinterface"));
    std::vector<dvrNetworkAdapter> const adapters = m_sources.networkAdapters();
    for (dvrNetworkAdapter const& adapter : adapters) {
        select->addChoice(adapter.broadcast, adapter.description + dvr::US(" (") + adapter.addr + dvr::US(")"), false,
                          false);
        m_offeredInterfaces.insert(adapter.broadcast);
    }
    if (!adapters.empty()) {
        m_selectedInterface = getNiceNetworkAdapter(adapters).broadcast;
        select->setSelected(m_selectedInterface);
    }
    select->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), &NetworkConnectionsSettingsWindow::onNetworkInterfaceChanged,
                 this);
}

void NetworkConnectionsSettingsWindow::addServerTabs(WindowTabArea& tabs)
{
    for (ServerSwitch const& server : serverSwitches) {
        dvr::UString const key = dvr::UString::fromASCII(server.key);
        PeripheralFactory<dvrDevice> const* const type = getDeviceType(key);
        if (type == nullptr)
            continue;
        WindowTab* const tab =
            tabs.addTab(key + dvr::US("-tab"), dvr::UString::fromWX(type->getName()), WindowElementContainer::Append);
        WindowContent* const content = tab->addContent(key, dvr::UString());
        content->borderless = true;
        m_serverTabs[key] = content;
        refreshServer(key);
    }
}

bool NetworkConnectionsSettingsWindow::isSearching()
{
    std::lock_guard const lock(m_lock);
    return m_runningSearch != nullptr;
}

void NetworkConnectionsSettingsWindow::refreshServerSearch()
{
    // Only this thread starts searches, so none can start between the test and the push.
    if (isSearching())
        return;
    m_grid->setRows({});
    auto* const task = new dvrServerSearchTask(m_selectedInterface.getLegacy());
    bool taken = false;
    {
        std::lock_guard const lock(m_lock);
        // Observed before it is pushed: nothing runs it yet, and its end waits for this lock.
        m_runningSearch = task;
        task->addObserver(this, DVR_NOTIFY_TASK_DONE);
        dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
        taken = scheduler != nullptr && scheduler->pushTask(static_cast<dvr::Task*>(task));
        if (!taken)
            m_runningSearch = nullptr;
    }
    if (!taken) {
        delete task;
        return;
    }
    // The end of the search is posted to this thread, so it comes after these.
    m_grid->setBusy(true);
    m_refreshButton->setDisabled(true);
}

void NetworkConnectionsSettingsWindow::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    if (flag == DVR_NOTIFY_CHANGED) {
        call([this] { refreshDeletedServers(); });
        return;
    }
    if (flag != DVR_NOTIFY_TASK_DONE)
        return;
    {
        std::lock_guard const lock(m_lock);
        if (m_runningSearch == nullptr || notifier != static_cast<dvrNotifier*>(m_runningSearch))
            return;
        FoundServers found;
        for (dvrSharedObject<dvrObject> const& object : m_runningSearch->getFoundDevices())
            if (dvrSharedObject<dvrDevice> const device = object.dynamicCast<dvrDevice>())
                found.push_back({device, m_runningSearch->isConfigured(object.operator->())});
        m_finishedSearch = std::move(found);
        m_runningSearch = nullptr;
    }
    // The page's thread may be reading the servers of the last search: they are replaced there.
    call([this] { showFinishedSearch(); });
}

void NetworkConnectionsSettingsWindow::onReady()
{
    showFinishedSearch();
}

void NetworkConnectionsSettingsWindow::showFinishedSearch()
{
    {
        std::lock_guard const lock(m_lock);
        if (!m_finishedSearch)
            return;
        m_foundServers = std::move(*m_finishedSearch);
        m_finishedSearch.reset();
        if (m_runningSearch != nullptr)
            return;
    }
    std::vector<WindowGrid::Row> rows;
    for (FoundServer const& server : m_foundServers) {
        WindowGrid::Row row;
        row.values[dvr::US("server")] = server.device->getLabel();
        row.values[dvr::US("ipaddress")] = server.device->getSettingSet()->getS(serverHostSetting);
        row.disabled = server.configured;
        rows.push_back(std::move(row));
    }
    m_grid->setRows(rows);
    m_grid->setBusy(false);
    m_refreshButton->setDisabled(false);
}

void NetworkConnectionsSettingsWindow::onRefreshClicked(wxEvent&)
{
    refreshServerSearch();
}

void NetworkConnectionsSettingsWindow::onNetworkInterfaceChanged(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowElementEvent const*>(&event);
    if (change == nullptr || m_offeredInterfaces.count(change->value()) == 0)
        return;
    m_selectedInterface = change->value();
    refreshServerSearch();
}

void NetworkConnectionsSettingsWindow::onAdd(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    dvrCore* const core = g_core;
    if (submission == nullptr || core == nullptr || !dvr::loginHasRights(serverSetupRight))
        return;
    int added = 0;
    for (WindowGrid::Row const& row : submission->rows()) {
        dvr::UString const address = serverCell(row, "ipaddress");
        auto const server = std::find_if(m_foundServers.begin(), m_foundServers.end(), [&](FoundServer const& found) {
            return found.device->getSettingSet()->getS(serverHostSetting) == address;
        });
        if (address.empty() || server == m_foundServers.end() || server->configured)
            continue;
        // A server added before (a second row of its address, or a second submission) is in the
        // core already and would be listed twice.
        if (core->devices().getDevice(server->device->getName()) == server->device)
            continue;
        if (core->add(dvrSharedObject<dvrObject>(server->device)))
            ++added;
    }
    if (added > 0)
        refreshServerSearch();
}

void NetworkConnectionsSettingsWindow::refreshServer(dvr::UString const& key)
{
    auto const tab = m_serverTabs.find(key);
    if (tab == m_serverTabs.end())
        return;
    WindowContent& content = *tab->second;
    // The switch whose handler may be running now is among the elements replaced: they go after the
    // page's message has been handled.
    content.clearLater();
    PeripheralFactory<dvrDevice> const* const type = getDeviceType(key);
    if (type != nullptr) {
        std::vector<dvrSharedObject<dvrDevice>> const devices = devicesOf(type);
        bool const single = devices.size() == 1;
        WindowList* const list = content.addList(dvr::UString(), -1);
        WindowCheckBox* const box = list->addCheckBox(dvr::US("serverenabled") + key, usa_(dvr::US("Enabled")), single);
        for (ServerSwitch const& server : serverSwitches)
            if (key == server.key)
                box->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), server.handler, this);
        if (single)
            addSettingSet(content, devices.front()->getSettingSet(), dvr::UString());
    }
    // The whole tab is sent again.
    content.setStyle(content.style());
}

void NetworkConnectionsSettingsWindow::enableServer(dvr::UString const& key)
{
    dvrCore* const core = g_core;
    if (core == nullptr || !dvr::loginHasRights(serverSetupRight))
        return;
    PeripheralFactory<dvrDevice> const* const type = getDeviceType(key);
    if (type == nullptr || !devicesOf(type).empty())
        return;
    dvrCommand command(dvr::US("adddevice"));
    command << key;
    core->addDevice(command);
    refreshServer(key);
}

void NetworkConnectionsSettingsWindow::disableServer(dvr::UString const& key)
{
    dvrCore* const core = g_core;
    if (core == nullptr || !dvr::loginHasRights(serverSetupRight))
        return;
    PeripheralFactory<dvrDevice> const* const type = getDeviceType(key);
    if (type == nullptr)
        return;
    std::vector<dvrSharedObject<dvrDevice>> const devices = devicesOf(type);
    if (devices.empty())
        return;
    dvr::UString const name = devices.front()->getName();
    m_pendingDeletions[key] = name;
    core->callOnMainThread([core, name, login = dvr::LoginState::current().createDetachedCopy()] {
        LoginScope const scope(login);
        if (!dvr::loginHasRights(serverSetupRight))
            return;
        dvrCommand command(dvr::US("deldevice"));
        command << name;
        core->delDevice(command);
    });
}

void NetworkConnectionsSettingsWindow::refreshDeletedServers()
{
    dvrCore const* const core = g_core;
    for (auto pending = m_pendingDeletions.begin(); pending != m_pendingDeletions.end();) {
        if (core != nullptr && core->devices().getDevice(pending->second)) {
            ++pending;
            continue;
        }
        dvr::UString const key = pending->first;
        pending = m_pendingDeletions.erase(pending);
        refreshServer(key);
    }
}

void NetworkConnectionsSettingsWindow::switchServer(wxEvent const& event, char const* key)
{
    auto const* const change = dynamic_cast<KWindowElementEvent const*>(&event);
    if (change == nullptr)
        return;
    if (change->value() == "true")
        enableServer(dvr::UString::fromASCII(key));
    else
        disableServer(dvr::UString::fromASCII(key));
}

void NetworkConnectionsSettingsWindow::onServerEnabledChanged(wxEvent& event)
{
    switchServer(event, "server");
}

void NetworkConnectionsSettingsWindow::onHttpEnabledChanged(wxEvent& event)
{
    switchServer(event, "httpserver");
}

void NetworkConnectionsSettingsWindow::onSmtpEnabledChanged(wxEvent& event)
{
    switchServer(event, "smtpserver");
}

void NetworkConnectionsSettingsWindow::onRtspEnabledChanged(wxEvent& event)
{
    switchServer(event, "rtspserver");
}
