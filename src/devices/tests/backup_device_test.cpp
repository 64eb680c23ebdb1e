// Tests of a backup folder opened as a device: the one "backup" type, what the device and its cameras
// report, and that neither captures.
#include "devices/camera_backup.h"
#include "devices/device_backup.h"
#include "devices/tests/device_services_fake.h"
#include "devices/type_registry.h"
#include "objects/tests/core_services_fake.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <memory>

SUITE(BackupDevice)
{
    // The registry holds one "backup" type; its device shows its folder, byte for byte, and its
    // cameras point playback at the folder and at the recorded id inside it (-1 until set). Capture
    // requests succeed without a thread, and a capture step captures nothing.
    TEST(ABackupDeviceAndItsCamerasPointAtTheFolderAndCaptureNothing)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> const devices;
        DeviceTypeList const& types = getSupportedDevices();
        CHECK_EQUAL(1, std::count_if(types.begin(), types.end(), [](PeripheralFactory<dvrDevice> const& type) {
                        return type.typeKey == dvr::US("backup");
                    }));

        std::unique_ptr<dvrDevice> const device(createDeviceOfType(dvr::US("backup")));
        auto* const backup = dynamic_cast<dvrDevice_backup*>(device.get());
        REQUIRE CHECK(backup != nullptr);
        CHECK(backup->getPath().empty());
        dvr::UString const folder = dvr::UString::fromUTF8("/srv/backups/2024 \xc3\xa4 a'b");
        backup->setPath(folder);
        CHECK(backup->getLabel() == folder);
        CHECK(backup->getType() == dvr::US("backup"));
        CHECK(backup->getChannelMap().empty());

        PeripheralFactory<dvrDevice> const* const type = getDeviceType(dvr::US("backup"));
        REQUIRE CHECK(type != nullptr && type->cameraCreator != nullptr);
        std::unique_ptr<dvrCamera> const made(type->cameraCreator(device.get()));
        auto* const camera = dynamic_cast<dvrCamera_backup*>(made.get());
        REQUIRE CHECK(camera != nullptr);
        CHECK_EQUAL(-1, camera->getRecordDeviceID());
        CHECK_EQUAL(-1, camera->getRecordChannel());
        CHECK(camera->getPath().empty());
        CHECK(camera->getType() == dvr::US("backupcam"));

        camera->setPath(folder);
        camera->setRecordDeviceID(7);
        camera->setRecordChannel(2);
        CHECK_EQUAL(7, camera->getRecordDeviceID());
        CHECK_EQUAL(2, camera->getRecordChannel());
        dvrRecordSource const source = camera->getRecordSource();
        CHECK(source.isLocal() && source.getPath() == folder);

        CHECK(camera->createCaptureThread() == nullptr);
        CHECK_EQUAL(2, camera->captureImage());
        camera->init();
        device->init();
        dvr::RequestHandle const cameraCapture = camera->requestCapture();
        dvr::RequestHandle const deviceCapture = device->requestCapture();
        CHECK(camera->isCapturing());
        CHECK(device->isCapturing());
        CHECK(!camera->getImage().isOk());
    }
}
