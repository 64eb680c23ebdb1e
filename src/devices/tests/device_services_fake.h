// Do-nothing device services and camera settings for the tests of every area that makes devices or
// cameras without a core: tests derive and override only what they watch.
#pragma once

#include "devices/camera_settings.h"
#include "devices/device_services.h"
#include "objects/object.h"

#include <vector>

namespace devices_fixture {

// Services without a core: no core, nothing added, removed or deleted (false where the answer is a
// bool), no object found by name, and every queued console line dropped. The calls the interface
// answers itself (objects, devices, cameras, logins) keep their empty answers. Any thread may call.
class DeviceServicesFake : public dvr::DeviceServices {
public:
    dvrCore* core() override { return nullptr; }
    bool addRecordSource(dvrCore&, dvrRecordSource const&) override { return false; }
    bool removeRecordSource(dvrCore&, dvrRecordSource const&) override { return false; }
    bool delCameras(dvrCore&, dvrDevice const*) override { return false; }
    void deleteObjectLater(dvrCore&, dvrSharedObject<dvrObject> const&) override {}
    dvrSharedObject<dvrObject> object(dvrCore&, dvr::UString const&) override { return {}; }
    void queueCommand(dvrCommand const&) override {}
};

// Lists the objects a test sets in `listed` (set them before anything else calls in); the rest does
// nothing.
class ListedObjects : public DeviceServicesFake {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return listed; }

    std::vector<dvrSharedObject<dvrObject>> listed;
};

// The cameras' global settings are the given set (null: none).
class GlobalSettings : public dvr::CameraSettings {
public:
    explicit GlobalSettings(dvrSettingSet const* settings = nullptr) : m_settings(settings) {}
    dvrSettingSet const* globalSettings() override { return m_settings; }

private:
    dvrSettingSet const* const m_settings;
};

} // namespace devices_fixture
