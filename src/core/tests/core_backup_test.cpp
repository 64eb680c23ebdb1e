// Tests of backup folders opened as devices: one backup camera per recorded camera of the folder's
// index, in id order, with its recorded camera and audio mark.
#include "core/core.h"

#include "core/tests/console_fixture.h"
#include "core/tests/core_device_fixture.h"
#include "devices/camera_backup.h"
#include "devices/device_backup.h"
#include "testing/temp_folder.h"
#include "tools/camera_id.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>

using device_fixture::CoreFixture;

namespace {

// Set in a stream's channel number to mark it as audio.
constexpr int s_audio = 1 << 30;

// The base class is built first, so the core is installed before the system login begins, and the
// login ends before the core is taken down.
struct BackupFixture : CoreFixture {
    // An empty index file is enough for the folder to be accepted as a backup; the tests pass the
    // streams themselves.
    BackupFixture() { backupFolder.write("index.db", ""); }

    dvr::UString folder() const { return dvr::UString::fromUTF8(backupFolder.path().string()); }

    dvr::testing::SystemLogin system;
    dvr::testing::TempFolder backupFolder;
};

} // namespace

SUITE(CoreBackup)
{
    TEST_FIXTURE(BackupFixture, OneCameraPerRecordedCameraInIdOrder)
    {
        // Device 3's channels 1 and 0 with the audio of channel 0, and the audio alone of device 5's
        // channel 2.
        std::set<dvrCameraID> const streams{{3, 1}, {3, 0}, {3, 0 | s_audio | (1 << 8)}, {5, 2 | s_audio}};
        dvrSharedObject<dvrDevice> const device = core.openBackup(folder(), streams);
        REQUIRE CHECK(device);
        auto const backup = device.dynamicCast<dvrDevice_backup>();
        REQUIRE CHECK(backup);
        CHECK(backup->getPath() == folder());
        CHECK(backup->initialized());

        dvrCore::CameraList const cameras = core.devices().getCamerasByDevice(device->getName());
        REQUIRE CHECK_EQUAL(3u, cameras.size());
        // The new channels count 0, 1, 2 across both recorded devices, while the recorded device
        // and channel are kept beside them. Only the second camera has no audio.
        struct Expected {
            int channel;
            int recordDevice;
            int recordChannel;
            int audio;
        } const expected[] = {{0, 3, 0, 1}, {1, 3, 1, 0}, {2, 5, 2, 1}};
        // The index pairs cameras with expectations, so the order of the list is tested too.
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            auto const camera = cameras[i].dynamicCast<dvrCamera_backup>();
            REQUIRE CHECK(camera);
            CHECK_EQUAL(expected[i].channel, camera->getChannel());
            CHECK_EQUAL(expected[i].recordDevice, camera->getRecordDeviceID());
            CHECK_EQUAL(expected[i].recordChannel, camera->getRecordChannel());
            CHECK_EQUAL(expected[i].audio, camera->getSettingSet()->getI(dvr::US("audiosupport")));
            CHECK(camera->getPath() == folder());
            CHECK(camera->getRecordSource() == dvrRecordSource(dvr::UString(), folder()));
            CHECK(camera->initialized());
            // The name is a newly made identity, not something derived from the recorded camera.
            CHECK(dvrObject::isValidUUID(camera->getName()));
        }
    }

    TEST_FIXTURE(BackupFixture, OpeningTwiceGivesASecondDeviceWithNewIdentities)
    {
        std::set<dvrCameraID> const streams{{3, 0}};
        dvrSharedObject<dvrDevice> const first = core.openBackup(folder(), streams);
        dvrSharedObject<dvrDevice> const second = core.openBackup(folder(), streams);
        REQUIRE CHECK(first && second);
        // Both devices come from the same folder and streams, so only a new name can tell them
        // apart.
        CHECK(first->getName() != second->getName());
        CHECK_EQUAL(2u, deviceCount());
        CHECK_EQUAL(2u, cameraCount());
        CHECK(core.devices().getCameras()->at(0)->getName() != core.devices().getCameras()->at(1)->getName());
    }

    TEST_FIXTURE(BackupFixture, AnIndexWithoutStreamsGivesADeviceWithoutCameras)
    {
        // No streams are passed and the index is empty, yet the device is still made.
        CHECK(core.openBackup(folder()));
        CHECK_EQUAL(1u, deviceCount());
        CHECK_EQUAL(0u, cameraCount());
    }

    TEST_FIXTURE(BackupFixture, AFolderWithoutIndexChangesNothing)
    {
        dvr::testing::TempFolder empty;
        // The streams are given here, so it is the absent index alone that causes the refusal.
        CHECK(!core.openBackup(dvr::UString::fromUTF8(empty.path().string()), {{3, 0}}));
        CHECK(!core.openBackup(dvr::US("")));
        CHECK_EQUAL(0u, deviceCount());
        // No notification at all shows that the refusal comes before anything is added, rather
        // than by adding and removing again.
        CHECK_EQUAL(0, observer.changes);
    }
}
