// Fakes of what playback asks of the areas above it, for the playback tests: the frame caches of
// record sources and the cameras of playback sessions. Each installs itself while it lives.
#pragma once

#include "playback/session_camera_services.h"
#include "records/record_frame_caches.h"
#include "records/record_source.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "store/frame_cache.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace playback_fixture {

// The frame cache of each record source is the one the test sets (none at first); while the
// recording right is withheld no cache is handed out, as the store does.
class FrameCachesFake final : public dvr::RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        std::lock_guard lock(m_lock);
        auto const found = m_caches.find(source.toString().getUTF8());
        cache = found != m_caches.end() && recordingRight ? found->second : dvrSharedObject<dvrFrameCache const>();
    }
    void set(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const> const& cache)
    {
        std::lock_guard lock(m_lock);
        m_caches[source.toString().getUTF8()] = cache;
    }

    std::atomic<bool> recordingRight{true};

private:
    std::mutex m_lock;
    std::map<std::string, dvrSharedObject<dvrFrameCache const>> m_caches; // guarded by m_lock
    dvr::ScopedService<dvr::RecordFrameCaches> const m_installed{this};
};

// A camera as the core would hold it: a notifier (announcing its destruction) with ids and a source.
class FakeCamera final : public dvrNotifier {
public:
    FakeCamera(std::string name, int device, int channel) : name(std::move(name)), device(device), channel(channel) {}
    ~FakeCamera() override { notify(DVR_NOTIFY_DESTROYED); }

    std::string const name;
    int const device;
    int const channel;
    dvrRecordSource source;
};

// The cameras of the core: local ones and those of client devices (by device name), the serial
// numbers of the client devices, and the core's notifier. Owner's thread changes them; lookups may
// come from any thread.
class SessionCamerasFake final : public dvr::SessionCameraServices {
public:
    std::vector<dvr::UString> localCameraNames() override
    {
        std::lock_guard lock(m_lock);
        std::vector<dvr::UString> names;
        for (auto const& [key, camera] : m_cameras)
            if (key.first.empty())
                names.push_back(dvr::UString::fromUTF8(camera->name));
        return names;
    }
    dvrNotifier* objectsNotifier() override { return &core; }
    std::optional<dvr::UString> clientDeviceBySerialNumber(int serial, dvr::UString const&) override
    {
        std::lock_guard lock(m_lock);
        auto const found = m_clients.find(serial);
        if (found == m_clients.end())
            return std::nullopt;
        return dvr::UString::fromUTF8(found->second);
    }
    dvrNotifier* findCamera(dvr::UString const& name, dvr::UString const& deviceName) override
    {
        std::lock_guard lock(m_lock);
        auto const found = m_cameras.find({deviceName.getUTF8(), name.getUTF8()});
        return found != m_cameras.end() ? found->second.get() : nullptr;
    }
    CameraFacts describe(dvrNotifier* camera) override
    {
        auto const* const fake = static_cast<FakeCamera*>(camera);
        return CameraFacts{fake->device, fake->channel, fake->device + 1000, fake->channel, fake->source};
    }
    dvr::UString cameraName(dvrNotifier* camera) override
    {
        return dvr::UString::fromUTF8(static_cast<FakeCamera*>(camera)->name);
    }

    // Adds a camera (of the client device, when named) and announces the change.
    FakeCamera& add(std::string const& name, int device, int channel, std::string const& deviceName = {})
    {
        FakeCamera* made = nullptr;
        {
            std::lock_guard lock(m_lock);
            auto& slot = m_cameras[{deviceName, name}];
            slot = std::make_unique<FakeCamera>(name, device, channel);
            made = slot.get();
        }
        core.notify(DVR_NOTIFY_CHANGED);
        return *made;
    }
    // Destroys the camera and announces the change.
    void remove(std::string const& name, std::string const& deviceName = {})
    {
        std::unique_ptr<FakeCamera> gone;
        {
            std::lock_guard lock(m_lock);
            auto const found = m_cameras.find({deviceName, name});
            if (found == m_cameras.end())
                return;
            gone = std::move(found->second);
            m_cameras.erase(found);
        }
        gone.reset();
        core.notify(DVR_NOTIFY_CHANGED);
    }
    void addClient(int serial, std::string const& deviceName)
    {
        std::lock_guard lock(m_lock);
        m_clients[serial] = deviceName;
    }

    dvrNotifier core;

private:
    std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<FakeCamera>> m_cameras; // guarded by m_lock
    std::map<int, std::string> m_clients;                                                // guarded by m_lock
    dvr::ScopedService<dvr::SessionCameraServices> const m_installed{this};
};

} // namespace playback_fixture
