// The least camera and connection windows.
#include "devicewindows/camera_settings_windows.h"

#include "devices/camera.h"

#include <algorithm>

MultiCameraWindow::MultiCameraWindow() : Window(dvr::US("multicamera"))
{
    addContent(usa_(dvr::US("Cameras")), dvr::US("multicamera"));
    addText(usa_(dvr::US("The shared settings of these cameras cannot be edited here yet.")), dvr::UString());
}

MultiCameraWindow::~MultiCameraWindow() = default;

void MultiCameraWindow::toggle(dvrSharedObject<dvrCamera> const& camera)
{
    if (!camera)
        return;
    std::erase_if(m_cameras, [](dvrWeakSharedObject<dvrCamera> const& held) { return !held.get(); });
    auto const found =
        std::find_if(m_cameras.begin(), m_cameras.end(),
                     [&camera](dvrWeakSharedObject<dvrCamera> const& held) { return held.get() == camera; });
    if (found != m_cameras.end())
        m_cameras.erase(found);
    else
        m_cameras.emplace_back(camera);
}

std::set<dvr::UString> MultiCameraWindow::cameraNames() const
{
    std::set<dvr::UString> names;
    for (dvrWeakSharedObject<dvrCamera> const& held : m_cameras)
        if (dvrSharedObject<dvrCamera> const camera = held.get())
            names.insert(camera->getName());
    return names;
}

NetworkCamerasSettingsWindow::NetworkCamerasSettingsWindow() : Window(dvr::US("networkcameras"))
{
    addContent(usa_(dvr::US("Cameras")), dvr::US("networkcameras"));
    addText(usa_(dvr::US("The cameras and the camera search cannot be shown here yet.")), dvr::UString());
}

NetworkCamerasSettingsWindow::~NetworkCamerasSettingsWindow() = default;

NetworkConnectionsSettingsWindow::NetworkConnectionsSettingsWindow() : Window(dvr::US("networkconnections"))
{
    addContent(usa_(dvr::US("Connections")), dvr::US("networkconnections"));
    addText(usa_(dvr::US("The connections to other recorders cannot be shown here yet.")), dvr::UString());
}

NetworkConnectionsSettingsWindow::~NetworkConnectionsSettingsWindow() = default;
