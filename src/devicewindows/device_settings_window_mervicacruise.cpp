// The fire-alarm panel's settings page: the grid of panel devices, its refresh and its two handlers.
#include "devicewindows/device_settings_window_mervicacruise.h"

#include "devicewindows/mervica_device_registers_dialog.h"
#include "fieldio/device_mervicacruise.h"
#include "objects/core_services.h"
#include "tools/string_conversion.h"
#include "window/device_settings_window_creators.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_text.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

namespace {

dvr::UString const linkCameraRight = dvr::US("c_devadjust");
dvr::UString const cameraColumn = dvr::US("cameralink");

DeviceSettingsWindowSubtypeAdder const s_mervicacruiseAdder(&creator_DeviceSettingsWindow_mervicacruise);

// An address in decimal; the empty text for one the configuration does not give (negative).
dvr::UString addressText(std::int32_t address)
{
    return address < 0 ? dvr::UString() : dvr::UString::format(dvr::US("%d"), address);
}

// The index of the linked camera among the camera choices, 0 ("-") when the panel device has no link
// or its camera is not among them (removed, or added after the page was built).
std::size_t linkedCameraIndex(std::map<std::pair<int, int>, dvr::UString> const& links, MervicaData const& first,
                              std::vector<dvr::UString> const& cameraNames)
{
    auto const link = links.find({first.zone_address, first.device_address});
    if (link == links.end())
        return 0;
    for (std::size_t i = 1; i < cameraNames.size(); ++i)
        if (cameraNames[i] == link->second)
            return i;
    return 0;
}

} // namespace

DeviceSettingsWindow* creator_DeviceSettingsWindow_mervicacruise(dvrSharedObject<dvrDevice> const& device)
{
    if (!device.dynamicCast<dvrDevice_mervicacruise>())
        return nullptr;
    return new DeviceSettingsWindow_mervicacruise(device);
}

DeviceSettingsWindow_mervicacruise::DeviceSettingsWindow_mervicacruise(dvrSharedObject<dvrDevice> const& device)
    : DeviceSettingsWindow(device)
{
    WindowContent* const section = addContent(usa_(dvr::US("Devices")), dvr::US("mervicacruisedevices"));
    section->setIcon(dvr::US("/images/device.png"));
    WindowList* const list = section->addList(dvr::UString(), -1);
    list->addText(usa_(dvr::US("Double click on row to open a register dialog.")), dvr::UString());
    m_grid = list->addGrid(dvr::US("mervicacruisedevicegrid"), false, 300, -1, true);
    m_grid->addColumn(dvr::US("zoneaddress"), usa_(dvr::US("Zone address")), 150, false, false, {});
    m_grid->addColumn(dvr::US("deviceaddress"), usa_(dvr::US("Device address")), 150, false, false, {});
    m_grid->addColumn(dvr::US("info"), usa_(dvr::US("Info")), 150, false, false, {});
    m_grid->addColumn(cameraColumn, usa_(dvr::US("Camera")), 150, true, true, m_cameraLabels);
    m_grid->addButtonColumn(dvr::US("showregisters"), usa_(dvr::US("Registers")), 60);

    if (dvrSharedObject<dvrDevice_mervicacruise> const observed = panel())
        observed->addObserver(this, DVR_NOTIFY_CHANGED);
    m_grid->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &DeviceSettingsWindow_mervicacruise::onMervicaDeviceSelected,
                 this);
    m_grid->Bind(wxEventTypeTag<wxEvent>(KEVT_GRID_CHANGED), &DeviceSettingsWindow_mervicacruise::onCellChanged, this);
}

DeviceSettingsWindow_mervicacruise::~DeviceSettingsWindow_mervicacruise()
{
    // Before the rows go: no notification of the panel may run on this page while it is destroyed.
    detachNotifiers();
}

void DeviceSettingsWindow_mervicacruise::onReady()
{
    refreshMervicaDevicesGrid();
}

void DeviceSettingsWindow_mervicacruise::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    DeviceSettingsWindow::receiveNotify(notifier, flag, data);
    if (flag == DVR_NOTIFY_CHANGED)
        call([this] { refreshMervicaDevicesGrid(); });
}

void DeviceSettingsWindow_mervicacruise::refreshMervicaDevicesGrid()
{
    dvrSharedObject<dvrDevice_mervicacruise> const shown = panel();
    if (!shown || m_grid == nullptr)
        return;
    m_rowDeviceIds.clear();
    std::vector<MervicaDevice> const devices = shown->getAllDevices();
    std::map<std::pair<int, int>, dvr::UString> const links = shown->getCameraLinks();
    dvr::UString const show = usa_(dvr::US("Show"));
    std::vector<WindowGrid::Row> rows;
    for (MervicaDevice const& device : devices) {
        if (device.m_data.empty())
            continue;
        MervicaData const& first = device.m_data.front();
        WindowGrid::Row row;
        row.values[dvr::US("zoneaddress")] = addressText(first.zone_address);
        row.values[dvr::US("deviceaddress")] = addressText(first.device_address);
        row.values[dvr::US("info")] = dvr::UString::format(dvr::US("%s %s"), first.info_text, first.info_detail);
        row.values[cameraColumn] =
            dvr::UString::format(dvr::US("%u"), static_cast<unsigned>(linkedCameraIndex(links, first, m_cameraNames)));
        row.values[dvr::US("showregisters")] = show;
        rows.push_back(row);
        m_rowDeviceIds.push_back(first.device_id);
    }
    m_grid->setRows(rows);
}

void DeviceSettingsWindow_mervicacruise::onMervicaDeviceSelected(wxEvent& event)
{
    auto const* const click = dynamic_cast<KWindowElementEvent const*>(&event);
    if (click == nullptr)
        return;
    long const row = std::strtol(click->value().getUTF8().c_str(), nullptr, 10);
    if (row < 0 || static_cast<unsigned long>(row) >= m_rowDeviceIds.size())
        return;
    requestDialog(new MervicaDeviceRegistersDialog(panel(), m_rowDeviceIds[static_cast<std::size_t>(row)]));
}

void DeviceSettingsWindow_mervicacruise::onCellChanged(wxEvent& event)
{
    auto const* const edit = dynamic_cast<KWindowGridEvent const*>(&event);
    if (edit == nullptr || edit->column != cameraColumn)
        return;
    // The choice is applied now: the right is asked of the login at this moment.
    if (!dvr::loginHasRights(linkCameraRight))
        return;
    boost::optional<int> const chosen = dvr::tryFromString<int>(edit->value);
    if (edit->row < 0 || static_cast<std::size_t>(edit->row) >= m_rowDeviceIds.size() || !chosen || *chosen < 0 ||
        static_cast<std::size_t>(*chosen) >= m_cameraNames.size()) {
        requestNegativeNotice(usa_(dvr::US("This choice is not offered.")));
        return;
    }
    dvrSharedObject<dvrDevice_mervicacruise> const shown = panel();
    if (!shown)
        return;
    std::optional<MervicaDevice> const device =
        shown->getDeviceByDeviceId(m_rowDeviceIds[static_cast<std::size_t>(edit->row)]);
    if (!device || device->m_data.empty())
        return;
    MervicaData const& first = device->m_data.front();
    // The panel raises nothing for a link: the cell shows it after the panel's next news.
    shown->linkCamera(first.zone_address, first.device_address, m_cameraNames[static_cast<std::size_t>(*chosen)]);
}

dvrSharedObject<dvrDevice_mervicacruise> DeviceSettingsWindow_mervicacruise::panel() const
{
    return m_device.dynamicCast<dvrDevice_mervicacruise>();
}
