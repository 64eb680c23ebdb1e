// The device and camera submenus: what they list and what their clicks open.
#include "web/menu/device_submenus.h"

#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "devicewindows/add_device_windows.h"
#include "devicewindows/device_settings_window.h"
#include "devicewindows/network_camera_settings_window.h"
#include "devicewindows/network_cameras_settings_window.h"
#include "devicewindows/network_connections_settings_window.h"
#include "editors/analytic_settings_window.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "users/directory.h"
#include "web/menu/device_class.h"
#include "web/menu/menu_objects.h"
#include "windows/menu_section_window.h"

namespace {

bool deviceIsBroken(dvrSharedObject<dvrDevice> const& device)
{
    return device && device->isBroken();
}

// The cameras of the core whose device is this one, as plain entries of parent.
void appendCamerasOf(dvrDevice const* device, WebSubmenu const& parent, WebSubmenu::Mutator& children)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
        dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
        if (camera && camera->getDevice() == device)
            children->push_back(WebMenuItem::toMenuItem(parent.self(), &*camera));
    }
}

// A nested submenu, rebuilt before it joins the list so that its entries exist.
template <typename Submenu, typename Object>
void appendSubmenu(WebSubmenu const& parent, WebSubmenu::Mutator& children, Object const& object)
{
    dvrSharedObject<Submenu> const submenu(new Submenu(parent.self(), object));
    submenu->refresh();
    children->push_back(submenu);
}

void openCameraWindow(WebSubmenu& submenu, dvr::UString const& id)
{
    if (dvrSharedObject<dvrCamera> const camera = webmenu::camera(id))
        submenu.requestOpen(new NetworkCameraSettingsWindow(camera));
}

void openDeviceWindow(WebSubmenu& submenu, dvr::UString const& id)
{
    if (dvrSharedObject<dvrDevice> const device = webmenu::device(id))
        submenu.requestOpen(DeviceSettingsWindow::create(device));
}

} // namespace

void collectMenuDevices(std::vector<dvrSharedObject<dvrCamera>>* cameras,
                        std::vector<dvrSharedObject<dvrDevice>>* remotes,
                        std::vector<dvrSharedObject<dvrDevice>>* captureBoards,
                        std::vector<dvrSharedObject<dvrDevice>>* ioDevices)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().devices()) {
        dvrSharedObject<dvrDevice> const device = object.dynamicCast<dvrDevice>();
        if (!device)
            continue;
        dvr::UString const kind = httpXml::getDeviceClass(getDeviceType(device->getType()));
        if (kind == "remote" && remotes != nullptr) {
            remotes->push_back(device);
        } else if (kind == "captureboard" && captureBoards != nullptr) {
            captureBoards->push_back(device);
        } else if (kind == "iodevice" && ioDevices != nullptr) {
            ioDevices->push_back(device);
        } else if (cameras != nullptr) {
            dvrSharedObject<dvrCamera> const camera = device.dynamicCast<dvrCamera>();
            if (camera && dvr::loginHasCamRights(camera->getName()))
                cameras->push_back(camera);
        }
    }
}

NetworkConnectionsSubmenu::NetworkConnectionsSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("networkConnections"), webmenu::translated("Connections"),
                 webmenu::sprite("sprite_32.png", 78), false)
{
    m_showAdd = true;
}

void NetworkConnectionsSubmenu::doRefresh(Mutator& children)
{
    std::vector<dvrSharedObject<dvrDevice>> remotes;
    collectMenuDevices(nullptr, &remotes, nullptr, nullptr);
    for (dvrSharedObject<dvrDevice> const& device : remotes)
        appendSubmenu<NetworkConnectionSubmenu>(*this, children, device);
}

void NetworkConnectionsSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty())
        requestOpen(new NetworkConnectionsSettingsWindow());
    else
        openDeviceWindow(*this, id);
}

void NetworkConnectionsSubmenu::onAddClicked()
{
    requestOpen(new AddDeviceWindow(AddDeviceWindow::NetworkConnections));
}

NetworkConnectionSubmenu::NetworkConnectionSubmenu(dvrSharedObject<WebMenuItem> const& parent,
                                                   dvrSharedObject<dvrDevice> const& device)
    : WebSubmenu(parent, device ? device->getName() : dvr::UString(), device ? device->getLabel() : dvr::UString(),
                 webmenu::picture("server.png"), deviceIsBroken(device)),
      m_device(device)
{
}

void NetworkConnectionSubmenu::doRefresh(Mutator& children)
{
    if (dvrSharedObject<dvrDevice> const device = m_device.get())
        appendCamerasOf(&*device, *this, children);
}

void NetworkConnectionSubmenu::onClicked(dvr::UString const& id)
{
    openCameraWindow(*this, id);
}

NetworkCamerasSubmenu::NetworkCamerasSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("networkCameras"), webmenu::translated("Cameras"),
                 webmenu::sprite("sprite_32.png", 79), false)
{
    m_showAdd = true;
}

void NetworkCamerasSubmenu::doRefresh(Mutator& children)
{
    std::vector<dvrSharedObject<dvrCamera>> cameras;
    collectMenuDevices(&cameras, nullptr, nullptr, nullptr);
    for (dvrSharedObject<dvrCamera> const& camera : cameras)
        appendSubmenu<NetworkCameraSubmenu>(*this, children, camera);
}

void NetworkCamerasSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty())
        requestOpen(new NetworkCamerasSettingsWindow());
    else
        openCameraWindow(*this, id);
}

void NetworkCamerasSubmenu::onAddClicked()
{
    requestOpen(new AddNetworkCameraDialog());
}

namespace {

WebMenuIcon cameraIcon(dvrSharedObject<dvrCamera> const& camera)
{
    bool const dome = camera && camera->getSettingSet()->getS(dvr::US("dometype")) != "--none--";
    return webmenu::picture(dome ? "ptz.png" : "camera.png");
}

} // namespace

NetworkCameraSubmenu::NetworkCameraSubmenu(dvrSharedObject<WebMenuItem> const& parent,
                                           dvrSharedObject<dvrCamera> const& camera)
    : WebSubmenu(parent, camera ? camera->getName() : dvr::UString(), camera ? camera->getLabel() : dvr::UString(),
                 cameraIcon(camera), camera && camera->isBroken()),
      m_camera(camera)
{
}

void NetworkCameraSubmenu::doRefresh(Mutator& children)
{
    dvrSharedObject<dvrCamera> const camera = m_camera.get();
    if (!camera)
        return;
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        dvrSharedObject<analytics::BaseObject> const analyzer = object.dynamicCast<analytics::BaseObject>();
        if (!analyzer || analytics::getType(analyzer->getType()) == analytics::Type::None ||
            analyzer->getDeviceHost() != "local")
            continue;
        if (webmenu::camera(analyzer->getSettingSet()->getS(dvr::US("analytic_camera"))) != camera)
            continue;
        bool const broken = analyzer->needsArea() && analyzer->getLinkedAreaId() == -1;
        children->push_back(dvrSharedObject<WebMenuItem>(new WebMenuItem(
            self(), analyzer->getName(), analyzer->getLabel(), webmenu::picture("analyzer.png"), broken)));
    }
}

void NetworkCameraSubmenu::onClicked(dvr::UString const& id)
{
    // Only an analyzer this camera's entry lists: one of another camera is answered as missing.
    dvrSharedObject<dvrCamera> const camera = m_camera.get();
    dvrSharedObject<analytics::BaseObject> const analyzer = webmenu::object(id).dynamicCast<analytics::BaseObject>();
    if (camera && analyzer && webmenu::camera(analyzer->getSettingSet()->getS(dvr::US("analytic_camera"))) == camera)
        requestOpen(new AnalyticSettingsWindow(analyzer));
}

DevicesSubmenu::DevicesSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("devices"), webmenu::translated("Devices"), webmenu::sprite("sprite_32.png", 85),
                 false)
{
    m_showAdd = true;
}

void DevicesSubmenu::doRefresh(Mutator& children)
{
    std::vector<dvrSharedObject<dvrDevice>> boards;
    collectMenuDevices(nullptr, nullptr, &boards, nullptr);
    for (dvrSharedObject<dvrDevice> const& board : boards)
        appendSubmenu<CaptureBoardSubmenu>(*this, children, board);
    std::vector<dvrSharedObject<dvrDevice>> ioDevices;
    collectMenuDevices(nullptr, nullptr, nullptr, &ioDevices);
    for (dvrSharedObject<dvrDevice> const& device : ioDevices)
        children->push_back(dvrSharedObject<WebMenuItem>(new WebMenuItem(
            self(), device->getName(), device->getLabel(), webmenu::picture("device.png"), deviceIsBroken(device))));
}

void DevicesSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        requestOpen(new MenuSectionWindow(
            this->id(), title(),
            webmenu::translated("Devices are the capture boards and the input and output devices of this "
                                "recorder, such as alarm contacts and relays; network cameras are under Cameras. "
                                "Open a device below to edit it, or add one with +.")));
        return;
    }
    openDeviceWindow(*this, id);
}

void DevicesSubmenu::onAddClicked()
{
    requestOpen(new AddDeviceWindow(AddDeviceWindow::Devices));
}

CaptureBoardSubmenu::CaptureBoardSubmenu(dvrSharedObject<WebMenuItem> const& parent,
                                         dvrSharedObject<dvrDevice> const& device)
    : WebSubmenu(parent, device ? device->getName() : dvr::UString(), device ? device->getLabel() : dvr::UString(),
                 webmenu::picture("device.png"), deviceIsBroken(device)),
      m_device(device)
{
    m_showAdd = true;
}

void CaptureBoardSubmenu::doRefresh(Mutator& children)
{
    if (dvrSharedObject<dvrDevice> const device = m_device.get())
        appendCamerasOf(&*device, *this, children);
}

void CaptureBoardSubmenu::onClicked(dvr::UString const& id)
{
    openCameraWindow(*this, id);
}

void CaptureBoardSubmenu::onAddClicked()
{
    requestOpen(new AddCaptureBoardCameraDialog(m_device.get()));
}
