// A real core whose login holds the rights a test gives, the device types of the device windows'
// tests (registered for the windows' lookups as well), and a stand-in page that presents one window
// and keeps the dialogs and notices it asks for.
#pragma once

#include "core/console.h"
#include "core/tests/core_device_fixture.h"
#include "editors/tests/editors_fixture.h"
#include "window/window.h"
#include "window/window_containers.h"
#include "window/window_element_container.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"

#include <initializer_list>
#include <memory>
#include <set>
#include <string>

namespace device_windows_fixture {

// A core whose login holds exactly the rights in `held`, for the windows and the console alike.
class RightsCore : public dvrCore {
public:
    using dvrCore::dvrCore;
    using dvrCore::hasRights;
    bool hasRights(dvr::UString const& right) const override { return held.count(right.getUTF8()) != 0; }
    std::set<std::string> held;
};

// An I/O unit and a server the recorder offers, beside the core fixture's types.
class PlainDevice : public dvrDevice {
public:
    explicit PlainDevice(std::string type) : dvrObject(nullptr), dvrDevice(nullptr), m_type(std::move(type))
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::UString::fromASCII(m_type); }

private:
    std::string const m_type;
};

inline dvrDevice* makePlainDevice(char const* type, void*)
{
    return new PlainDevice(type);
}

// A capture board with four camera inputs, standing in for a real board's driver. `creatable` is how
// many more cameras its type's creator makes; after that it makes none, as a driver that finds no
// further input does.
class FourInputBoard : public dvrDevice {
public:
    FourInputBoard() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::US("devwinboard"); }
    int numCameraInputs() const override { return 4; }

    int creatable = 4;
};

class FourInputBoardCamera : public dvrCamera {
public:
    explicit FourInputBoardCamera(dvrDevice* board) : dvrObject(nullptr), dvrCamera(nullptr, board) {}
    dvr::UString getType() const override { return dvr::US("devwinboard"); }
};

inline dvrDevice* makeFourInputBoard(char const*, void*)
{
    return new FourInputBoard;
}

inline dvrCamera* makeFourInputBoardCamera(dvrDevice* device)
{
    auto* const board = dynamic_cast<FourInputBoard*>(device);
    if (board == nullptr || board->creatable <= 0)
        return nullptr;
    --board->creatable;
    return new FourInputBoardCamera(device);
}

// A network camera whose driver reaches it at its "host", as the camera search adds it.
class HostCamera : public device_fixture::NetCamera {
public:
    explicit HostCamera(std::string type) : dvrObject(nullptr), NetCamera(std::move(type))
    {
        getSettingSet()->addHidden(dvr::US("host"), DVR_VALUE_STRING);
    }
};

inline dvrDevice* makeHostCamera(char const* type, void*)
{
    return new HostCamera(type);
}

// The core fixture's types with "devwinio" (an I/O device), "devwinserver" (a service of the
// recorder), "devwinboard" (a capture board with four inputs), "devwincam" and "devwincam2" (network
// cameras with an address), and the recorder's servers "httpserver",
// "smtpserver" and "rtspserver"; each is also registered in the process's device type registry, which
// the windows read, unless the registry knows its key already.
inline DeviceTypeList const& types()
{
    static DeviceTypeList const list = [] {
        DeviceTypeList made = device_fixture::types();
        made.push_back({0, "devwinio", "I/O unit", makePlainDevice, nullptr, nullptr, dvr::Cameraness::NotCamera,
                        dvr::DeviceCategory::IODevice});
        made.push_back({0, "devwinserver", "Web server", makePlainDevice, nullptr, nullptr, dvr::Cameraness::NotCamera,
                        dvr::DeviceCategory::Service});
        made.push_back({0, "devwinboard", "Four-input board", makeFourInputBoard, makeFourInputBoardCamera, nullptr,
                        dvr::Cameraness::NotCamera, dvr::DeviceCategory::CaptureBoard});
        made.push_back({0, "devwincam", "Host camera", makeHostCamera, nullptr, nullptr, dvr::Cameraness::IsCamera,
                        dvr::DeviceCategory::IPCamera});
        made.push_back({0, "devwincam2", "Second host camera", makeHostCamera, nullptr, nullptr,
                        dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera});
        // Three of the recorder's own servers, which the system registers without a driver here.
        for (char const* server : {"httpserver", "smtpserver", "rtspserver"})
            made.push_back({0, server, "Server", makePlainDevice, nullptr, nullptr, dvr::Cameraness::NotCamera,
                            dvr::DeviceCategory::Service});
        for (PeripheralFactory<dvrDevice> const& type : made)
            if (getDeviceType(type.typeKey) == nullptr)
                registerDeviceType(type);
        return made;
    }();
    return list;
}

inline dvr::UString u(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

inline std::set<std::string> const allRights{"c_camadjust", "c_camsetup", "c_devadjust", "c_devsetup", "c_setup"};

// The core installed as g_core, every right held until a test opens a window with others; the
// console's queue is run empty before and after each test.
struct CoreAndPage : private core_fixture::CoreServicesInstalled {
    CoreAndPage() : previous(g_core)
    {
        globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        g_core = &core;
        core.held = allRights;
        runQueue();
    }
    ~CoreAndPage()
    {
        close();
        core.held = allRights;
        runQueue();
        g_core = previous;
    }
    CoreAndPage(CoreAndPage const&) = delete;
    CoreAndPage& operator=(CoreAndPage const&) = delete;

    // Builds the window under the rights and presents it.
    template <typename W, typename... Args> W& open(std::set<std::string> const& rights, Args&&... args)
    {
        close();
        core.held = rights;
        auto made = std::make_unique<W>(std::forward<Args>(args)...);
        W& shown = *made;
        window = std::move(made);
        page.present(*window);
        return shown;
    }
    void close()
    {
        if (window)
            page.withdraw(*window);
        window.reset();
        page.dialogs.clear();
        page.notices.clear();
    }
    template <typename T> T* element(char const* id) const
    {
        return dynamic_cast<T*>(window->element(dvr::UString::fromUTF8(id)));
    }
    // Submits the window's first content area with the values (element id, value).
    void submit(KWindowElementContainerEvent::Values const& values) { window->content()->submit(values, {}); }
    // Raises a browser event of the type on the element.
    void raise(char const* id, wxEventType type, char const* value = "")
    {
        WindowElement* const target = window->element(dvr::UString::fromUTF8(id));
        if (target == nullptr)
            return;
        KWindowElementEvent event(type, dvr::UString::fromUTF8(id));
        event.setValue(dvr::UString::fromUTF8(value));
        target->ProcessEvent(event);
    }
    // Answers the last dialog the window asked for with yes.
    void confirmLastDialog()
    {
        if (page.dialogs.empty())
            return;
        KWindowEvent confirmed(KEVT_CONFIRMED, page.dialogs.back().get());
        page.dialogs.back()->ProcessEvent(confirmed);
    }
    // Runs what the windows queued, with every right, and returns how many devices of the type exist.
    std::size_t devicesOfTypeAfterQueue(char const* type)
    {
        core.held = allRights;
        runQueue();
        std::size_t count = 0;
        for (dvrSharedObject<dvrDevice> const& device : *core.devices().getDevices())
            if (device->getType() == dvr::UString::fromASCII(type))
                ++count;
        return count;
    }

    DeviceTypeList const& deviceTypes = types();
    dvrSettingSet globals;
    core_fixture::HeapHeld<RightsCore> const heldCore{&globals, std::nullopt, &deviceTypes};
    RightsCore& core = heldCore.object();
    dvrCore* const previous;
    editors_fixture::Page page;
    std::unique_ptr<Window> window;
};

} // namespace device_windows_fixture
