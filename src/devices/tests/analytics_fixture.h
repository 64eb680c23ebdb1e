// The fixture of the analytics tests: a camera without device that the services find by name, the
// core's listed objects, the services and settings a camera asks for, and a fixed clock.
#pragma once

#include "devices/analytics_api.h"
#include "devices/tests/camera_fixture.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"

#include <string>
#include <vector>

namespace analytics_fixture {

// The queue services of the camera tests that also list the core's objects and find the cameras of
// no device by name.
class ListingServices : public camera_fixture::QueueServices {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return listed; }
    dvrSharedObject<dvrObject> camera(dvr::UString const& name, dvr::UString const& device) override
    {
        for (dvrWeakSharedObject<dvrObject> const& entry : cameras)
            if (dvrSharedObject<dvrObject> const camera = entry.get();
                camera && device.empty() && camera->nameMatches(name))
                return camera;
        return {};
    }
    std::vector<dvrSharedObject<dvrObject>> listed;
    std::vector<dvrWeakSharedObject<dvrObject>> cameras;
};

// A camera without device, found by its name, and the services it asks for.
struct AnalyticsFixture {
    AnalyticsFixture()
    {
        camera.setUUID(dvrObject::generateUUID());
        devices.cameras.emplace_back(dvrSharedObject<dvrObject>(cameraHandle));
    }

    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
    dvr::Installed<dvr::CameraSettings, camera_fixture::GlobalSettings> cameraSettings;
    dvr::Installed<dvr::CoreServices, camera_fixture::Rights> rights;
    dvr::Installed<dvr::DeviceServices, ListingServices> devices;
    dvr::FixedClock clock{dvrTime(1'700'000'000)};

    // A listed analytics object of class T watching the camera named watched, mirrored from the
    // recorder behind host unless host is "local".
    template <typename T> dvrSharedObject<T> add(std::string const& watched, std::string const& host = "local")
    {
        dvrSharedObject<T> object(new T());
        object->setUUID(dvrObject::generateUUID());
        object->setDevicehost(dvr::UString::fromUTF8(host));
        object->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::UString::fromUTF8(watched));
        devices.listed.push_back(dvrSharedObject<dvrObject>(object));
        return object;
    }

    // Another camera, found by its name as the first is.
    dvrSharedObject<camera_fixture::PlainCamera> addCamera()
    {
        dvrSharedObject<camera_fixture::PlainCamera> made(new camera_fixture::PlainCamera());
        made->setUUID(dvrObject::generateUUID());
        devices.cameras.emplace_back(dvrSharedObject<dvrObject>(made));
        return made;
    }

    dvrSharedObject<camera_fixture::PlainCamera> const cameraHandle{new camera_fixture::PlainCamera()};
    camera_fixture::PlainCamera& camera = *cameraHandle;
    AnalyticsAPI& api = camera.getAnalyticsAPI();
};

template <typename T> inline std::vector<std::string> namesOf(std::vector<dvrSharedObject<T>> const& objects)
{
    std::vector<std::string> names;
    for (dvrSharedObject<T> const& object : objects)
        names.push_back(object->getName().getUTF8());
    return names;
}

} // namespace analytics_fixture
