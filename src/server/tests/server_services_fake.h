// A fake of the server's services for the server tests: it records the console lines queued (with
// the login they were queued under), lists the devices and cameras a test adds, keeps the devices
// the server adds and records the watchdog calls. Installed while it lives.
#pragma once

#include "devices/camera.h"
#include "devices/device.h"
#include "runtime/login_state.h"
#include "server/server_services.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace servertest {

class ServerServicesFake final : public dvr::ServerServices {
public:
    // A queued console line and the login of the queuing thread at that moment.
    struct QueuedLine {
        std::string line;
        dvrSharedObject<dvr::LoginUser> user;
        bool forceAdminMode = false;
    };

    void parseAndQueue(dvr::UString const& line) override
    {
        dvr::LoginState const& login = dvr::LoginState::current();
        std::lock_guard lock(m_lock);
        m_queued.push_back({line.getUTF8(), login.user.getVal().get(), login.forceAdminMode});
    }
    dvrSharedObject<dvrDevice> getDevice(dvr::UString const& name) override
    {
        std::lock_guard lock(m_lock);
        auto const found = m_devices.find(name.getUTF8());
        return found != m_devices.end() ? found->second : dvrSharedObject<dvrDevice>();
    }
    dvrSharedObject<dvrCamera> getCamera(dvr::UString const& name) override
    {
        std::lock_guard lock(m_lock);
        auto const found = m_cameras.find(name.getUTF8());
        return found != m_cameras.end() ? found->second : dvrSharedObject<dvrCamera>();
    }
    // The listed devices of the type, in the order of their names; the fake lists devices of any type
    // key, registered or not.
    std::vector<dvrSharedObject<dvrDevice>> getDevicesOfType(dvr::UString const& typeKey) override
    {
        std::lock_guard lock(m_lock);
        std::vector<dvrSharedObject<dvrDevice>> found;
        for (auto const& [name, device] : m_devices)
            if (device && device->getType() == typeKey)
                found.push_back(device);
        return found;
    }
    bool addDevice(dvrSharedObject<dvrDevice> const& device) override
    {
        std::lock_guard lock(m_lock);
        m_added.push_back(device);
        return true;
    }
    void watchdogAdd(void* key, int timeoutSeconds, char const* name) override
    {
        std::lock_guard lock(m_lock);
        m_watched[key] = std::to_string(timeoutSeconds) + " s " + name;
    }
    void watchdogReport(void* key) override
    {
        std::lock_guard lock(m_lock);
        if (m_watched.count(key) != 0)
            ++m_reports;
    }
    void watchdogRemove(void* key) override
    {
        std::lock_guard lock(m_lock);
        m_watched.erase(key);
    }

    void addDevice(std::string const& name, dvrSharedObject<dvrDevice> const& device)
    {
        std::lock_guard lock(m_lock);
        m_devices[name] = device;
    }
    void addCamera(std::string const& name, dvrSharedObject<dvrCamera> const& camera)
    {
        std::lock_guard lock(m_lock);
        m_cameras[name] = camera;
    }
    std::vector<dvrSharedObject<dvrDevice>> added() const
    {
        std::lock_guard lock(m_lock);
        return m_added;
    }
    std::vector<QueuedLine> queued() const
    {
        std::lock_guard lock(m_lock);
        return m_queued;
    }
    // The registered watchdog keys with "<time-out> s <name>".
    std::map<void*, std::string> watched() const
    {
        std::lock_guard lock(m_lock);
        return m_watched;
    }
    int reports() const
    {
        std::lock_guard lock(m_lock);
        return m_reports;
    }

private:
    mutable std::mutex m_lock;
    std::vector<QueuedLine> m_queued;
    std::map<std::string, dvrSharedObject<dvrDevice>> m_devices;
    std::map<std::string, dvrSharedObject<dvrCamera>> m_cameras;
    std::vector<dvrSharedObject<dvrDevice>> m_added;
    std::map<void*, std::string> m_watched;
    int m_reports = 0;
    dvr::ScopedService<dvr::ServerServices> const m_installed{this};
};

} // namespace servertest
