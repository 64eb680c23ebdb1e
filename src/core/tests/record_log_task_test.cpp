// Tests of the "Watched recordings" log task: which cameras of a playback session it logs, in which
// order, with which times.
#include "core/record_log_task.h"

#include "core/tests/console_fixture.h"
#include "core/tests/core_device_fixture.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

using device_fixture::CoreFixture;

SUITE(RecordLogTask)
{
    TEST_FIXTURE(CoreFixture, CamerasThatStillExistAreLoggedInIdOrderWithTheirTimes)
    {
        dvr::testing::SystemLogin const system;
        dvrSharedObject<dvrCamera> const first = makeCamera(makeDevice("board"), 0, "first");
        dvrSharedObject<dvrCamera> const second = makeCamera(makeDevice("board"), 0, "second");
        REQUIRE CHECK(first && second);
        dvrCameraID const firstId(first->getDeviceID(), first->getChannel());
        dvrCameraID const secondId(second->getDeviceID(), second->getChannel());
        REQUIRE CHECK(firstId < secondId);
        dvrCameraID const gone(secondId.device + 100, 0);

        // Entered out of order, with a camera that no longer exists between them.
        RecordSession session;
        session.firstTimes = {{secondId, 1100}, {gone, 1050}, {firstId, 1000}};
        session.lastTimes = {{gone, 1060}, {firstId, 1300}, {secondId, 1200}};
        RecordLogTask const task(session, dvr::SourceWeb);
        CHECK_EQUAL(0, task.getPriority());

        RecordLogTask::Watched const watched = task.watchedCameras(core);
        REQUIRE CHECK_EQUAL(2u, watched.targets.size());
        REQUIRE CHECK_EQUAL(2u, watched.extraData.size());
        CHECK(watched.targets[0] == dvrSharedObject<dvrObject>(first));
        CHECK(watched.targets[1] == dvrSharedObject<dvrObject>(second));
        CHECK_EQUAL(1000, watched.extraData[0].extraData1);
        CHECK_EQUAL(1300, watched.extraData[0].extraData2);
        CHECK_EQUAL(1100, watched.extraData[1].extraData1);
        CHECK_EQUAL(1200, watched.extraData[1].extraData2);

        // A camera the last times lack ends where it began; an empty session logs no target.
        session.lastTimes.erase(secondId);
        RecordLogTask::Watched const open = RecordLogTask(session, dvr::SourceWeb).watchedCameras(core);
        REQUIRE CHECK_EQUAL(2u, open.extraData.size());
        CHECK_EQUAL(1100, open.extraData[1].extraData2);
        CHECK(RecordLogTask(RecordSession(), dvr::SourceWeb).watchedCameras(core).targets.empty());
    }
}
