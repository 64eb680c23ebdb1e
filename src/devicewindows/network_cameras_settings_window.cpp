// The camera search window: its grid and interface choice, the search on the task scheduler and the
// addition of the submitted cameras.
#include "devicewindows/network_cameras_settings_window.h"

#include "camerasearch/camera_search_task.h"
#include "camerasearch/camera_searcher.h"
#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "devicewindows/lan_search_sources.h"
#include "editors/editor_texts.h"
#include "network/ip_address.h"
#include "network/network_adapter.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/mutex.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_select.h"

#include <string>
#include <utility>

namespace {

dvr::UString const addCamerasRight = dvr::US("c_camsetup");
dvr::UString const cameraHostSetting = dvr::US("host");
// Both searchers: UPnP (SSDP) and ONVIF WS-Discovery.
int const searchProtocols = CameraSearchTask::Upnp | CameraSearchTask::Onvif;

dvr::UString cameraCell(WindowGrid::Row const& row, char const* column)
{
    auto const found = row.values.find(dvr::UString::fromASCII(column));
    return found != row.values.end() ? found->second : dvr::UString();
}

// A camera is reached by its numeric address only: a name, a port or anything with other
// characters in it is no address the search could have found.
bool isNumericAddress(dvr::UString const& text)
{
    return dvrIPAddress::isNumericV4(text) || dvrIPAddress::isNumericV6(text);
}

} // namespace

NetworkCamerasSettingsWindow::NetworkCamerasSettingsWindow() : NetworkCamerasSettingsWindow(LanSearchSources::host())
{
}

NetworkCamerasSettingsWindow::NetworkCamerasSettingsWindow(LanSearchSources const& sources)
    : Window(dvr::US("networkcamerassettings")), m_sources(sources)
{
    WindowContent* const area = addContent(usa_(dvr::US("Camera search")), dvr::US("camerasearch"));
    area->setIcon(dvr::US("/images/camera.png"));

    std::vector<dvr::UString> typeNames;
    for (PeripheralFactory<dvrDevice> const& type : getSupportedDevices())
        if (type.isCamera) {
            typeNames.push_back(dvr::UString::fromWX(type.getName()));
            m_cameraTypes.push_back(type.typeKey);
        }

    WindowList* const results = area->addList(dvr::UString(), -1);
    m_grid = results->addGrid(dvr::US("foundcameras"), true, 200, -1, true);
    m_grid->addColumn(dvr::US("camera"), usa_(dvr::US("Camera")), 150, false, false, {});
    m_grid->addColumn(dvr::US("model"), usa_(dvr::US("Model")), 150, false, false, {});
    m_grid->addColumn(dvr::US("ipaddress"), usa_(dvr::US("IP address")), 150, false, false, {});
    m_grid->addColumn(dvr::US("type"), usa_(dvr::US("Type")), 150, true, true, typeNames);

    WindowList* const controls = area->addList(dvr::UString(), -1);
    WindowRow* const row = controls->addRow(dvr::UString());
    m_refreshButton = row->addButton(dvr::US("refresh"), usa_(dvr::US("Refresh")));
    m_refreshButton->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NetworkCamerasSettingsWindow::onRefreshClicked, this);
    row->addButton(dvr::US("add"), usa_(dvr::US("Add")))->setControlType(WindowButton::Submit);
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &NetworkCamerasSettingsWindow::onAdd, this);
    addInterfaceChoices(*row);

    refreshSearch();
}

NetworkCamerasSettingsWindow::~NetworkCamerasSettingsWindow()
{
    // A search that ends from now on no longer reaches the window; it is not aborted.
    detachNotifiers();
}

void NetworkCamerasSettingsWindow::addInterfaceChoices(WindowElementContainer& row)
{
    WindowSelect* const select = row.addSelect(dvr::US("networkinterface"));
    std::vector<dvrNetworkAdapter> const adapters = m_sources.networkAdapters();
    for (dvrNetworkAdapter const& adapter : adapters) {
        select->addChoice(adapter.addr, adapter.description + dvr::US(" (") + adapter.addr + dvr::US(")"), false,
                          false);
        m_offeredInterfaces.insert(adapter.addr);
    }
    if (!adapters.empty()) {
        m_interfaceAddress = getNiceNetworkAdapter(adapters).addr;
        select->setSelected(m_interfaceAddress);
    }
    select->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), &NetworkCamerasSettingsWindow::onNetworkInterfaceChanged, this);
}

bool NetworkCamerasSettingsWindow::isSearching()
{
    std::lock_guard const lock(m_lock);
    return m_runningSearch != nullptr;
}

void NetworkCamerasSettingsWindow::refreshSearch()
{
    // Only this thread starts searches, so none can start between the test and the push.
    if (isSearching())
        return;
    m_grid->setRows({});
    CameraSearchTask* const task = m_sources.cameraSearch(searchProtocols, m_interfaceAddress);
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

void NetworkCamerasSettingsWindow::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    if (flag != DVR_NOTIFY_TASK_DONE)
        return;
    {
        std::lock_guard const lock(m_lock);
        if (m_runningSearch == nullptr || notifier != static_cast<dvrNotifier*>(m_runningSearch))
            return;
        // The worker that ran the search delivers this: its results are whole and no longer written.
        m_results = m_runningSearch->results;
        m_runningSearch = nullptr;
    }
    call([this] { showFinishedSearch(); });
}

void NetworkCamerasSettingsWindow::onReady()
{
    showFinishedSearch();
}

void NetworkCamerasSettingsWindow::showFinishedSearch()
{
    if (isSearching())
        return;
    updateFoundCameras();
    m_grid->setBusy(false);
    m_refreshButton->setDisabled(false);
}

void NetworkCamerasSettingsWindow::updateFoundCameras()
{
    std::vector<dvrCameraSearchResult> results;
    {
        std::lock_guard const lock(m_lock);
        results = m_results;
    }
    dvrCore const* const core = g_core;
    std::vector<WindowGrid::Row> rows;
    for (dvrCameraSearchResult const& result : results) {
        WindowGrid::Row row;
        row.values[dvr::US("camera")] = result.manufacturer;
        row.values[dvr::US("model")] = result.model;
        row.values[dvr::US("ipaddress")] = result.address;
        for (std::size_t i = 0; i < m_cameraTypes.size(); ++i)
            if (m_cameraTypes[i] == result.cameraType) {
                row.values[dvr::US("type")] = dvr::UString::fromASCII(std::to_string(i));
                break;
            }
        row.disabled = core != nullptr && static_cast<bool>(core->devices().getCameraByIp(result.address));
        rows.push_back(std::move(row));
    }
    m_grid->setRows(rows);
}

void NetworkCamerasSettingsWindow::onRefreshClicked(wxEvent&)
{
    refreshSearch();
}

void NetworkCamerasSettingsWindow::onNetworkInterfaceChanged(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowElementEvent const*>(&event);
    if (change == nullptr || m_offeredInterfaces.count(change->value()) == 0)
        return;
    m_interfaceAddress = change->value();
    refreshSearch();
}

void NetworkCamerasSettingsWindow::onAdd(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    dvrCore* const core = g_core;
    if (submission == nullptr || core == nullptr || !dvr::loginHasRights(addCamerasRight))
        return;
    int added = 0;
    bool failed = false;
    for (WindowGrid::Row const& row : submission->rows()) {
        dvr::UString const address = cameraCell(row, "ipaddress");
        int const index = atoi(cameraCell(row, "type"));
        if (!isNumericAddress(address) || index < 0 || static_cast<std::size_t>(index) >= m_cameraTypes.size())
            continue;
        {
            // The test and the addition in one step, so that two pages cannot both add the address.
            dvrMutexLocker const lock(*core->getDeviceAlterationMutex());
            if (core->devices().getCameraByIp(address))
                continue;
            dvrSharedObject<dvrCamera> const camera =
                core->addDevice(m_cameraTypes[static_cast<std::size_t>(index)], dvr::UString())
                    .dynamicCast<dvrCamera>();
            failed = !camera;
            if (camera) {
                camera->getSettingSet()->setS(cameraHostSetting, address);
                ++added;
            }
        }
        if (failed)
            break;
    }
    if (failed)
        requestNegativeNotice(usa_(dvr::US("Failed to add camera.")));
    if (added == 0)
        return;
    dvr::UString const text = editors::plural("%i camera added successfully.", "%i cameras added successfully.",
                                              static_cast<unsigned long>(added));
    requestPositiveNotice(dvr::UString::format(text, added));
    if (!isSearching()) {
        m_grid->setRows({});
        updateFoundCameras();
    }
}
