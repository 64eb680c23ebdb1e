// Tests of the analog board base and the simulated devices: input reservations, per-input values,
// the video standard, the signal switch, the looped-back I/O, and that no type key makes them.
#include "devices/device_pseudo_io.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>

namespace {

// A board of four inputs, like the Video4Linux device.
class FourInputs : public dvr::AnalogVideoCapturingDevice {
public:
    FourInputs() : dvrObject(nullptr), dvr::AnalogVideoCapturingDevice(nullptr) {}
    ~FourInputs() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("four"); }
    int numCameraInputs() const override { return 4; }
    int getInputSignalStatus(int) const override { return 1; }
};

struct SimulatedFixture {
    objects_fixture::WithoutCore withoutCore;
};

} // namespace

SUITE(SimulatedDevices)
{
    TEST_FIXTURE(SimulatedFixture, InputsAreReservedOnceAndFreedOnce)
    {
        FourInputs board;
        for (unsigned input = 0; input < dvr::AnalogVideoCapturingDevice::maxInputs; ++input) {
            CHECK_CASE(input, !board.isChannelReserved(input));
            CHECK_CASE_EQUAL(input, 0u, board.getCameraFrames(input));
            CHECK_CASE(input, board.getCameraFormat(input) == dvr::PixelFormat::PIXFMT_NONE);
        }
        CHECK(board.reserveChannel(3));
        CHECK(!board.reserveChannel(3));
        CHECK(!board.reserveChannel(4));
        CHECK(!board.freeChannel(2));
        CHECK(board.freeChannel(3));
        CHECK(!board.freeChannel(3));
        CHECK(!board.freeChannel(4));
    }

    TEST_FIXTURE(SimulatedFixture, PerInputValuesStopAtTheBoardsLastPossibleInput)
    {
        FourInputs board;
        CHECK_EQUAL(12u, board.setCameraFrames(255, 12));
        CHECK_EQUAL(12u, board.getCameraFrames(255));
        CHECK(board.setCameraFormat(255, static_cast<dvr::PixelFormat>(3)));
        dvr::testing::ExpectAsserts asserts;
        CHECK_EQUAL(0u, board.setCameraFrames(256, 12));
        CHECK(!board.setCameraFormat(256, static_cast<dvr::PixelFormat>(3)));
        CHECK_EQUAL(2u, asserts.count());
    }

    TEST_FIXTURE(SimulatedFixture, TheVideoStandardGivesTheFullFrameRate)
    {
        FourInputs board;
        CHECK_EQUAL(1, board.getVideoStandard());
        CHECK_EQUAL(25u, board.getVideoStandardFrames());
        struct Case {
            int standard;
            unsigned frames;
        } const cases[] = {{0, 30}, {1, 25}, {2, 30}, {-1, 30}};
        for (Case const& c : cases) {
            board.getSettingSet()->setI(dvr::US("videostd"), c.standard);
            CHECK_CASE_EQUAL(c.standard, c.frames, board.getVideoStandardFrames());
        }
    }

    TEST_FIXTURE(SimulatedFixture, TheSimulatedBoardLosesEverySignalAtOnce)
    {
        dvrDevice_pseudo_basic board(nullptr);
        CHECK_EQUAL(64, board.numCameraInputs());
        CHECK_EQUAL(16u, board.getTVCount());
        CHECK(!board.hasWatchDog());
        CHECK(!board.setTVOUT(0, 1));
        for (int input : {-1, 0, 63, 64, 1000})
            CHECK_CASE(input, board.getInputSignalStatus(input) != 0);
        board.getSettingSet()->setI(dvr::US("signalloss"), 1);
        for (int input : {-1, 0, 63, 64, 1000})
            CHECK_CASE(input, board.getInputSignalStatus(input) == 0);
        board.getSettingSet()->setI(dvr::US("signalloss"), 0);
        CHECK(board.getInputSignalStatus(5) != 0);

        // Capture of the board, and of each input, always succeeds.
        CHECK(board.init());
        dvr::RequestHandle const capture = board.requestCapture();
        CHECK(board.isCapturing());
        CHECK(board.startCameraCapture(7));
        CHECK(board.stopCameraCapture(7));
    }

    TEST_FIXTURE(SimulatedFixture, TheSimulatedIoUnitReadsBackWhatItWrites)
    {
        dvrDevice_pseudo_io unit(nullptr);
        CHECK_EQUAL(64u, unit.numDIOInputs());
        CHECK_EQUAL(64u, unit.numDIOOutputs());
        CHECK_EQUAL(64, unit.numCameraInputs());
        for (unsigned index = 0; index <= 64; ++index)
            CHECK_CASE(index, !unit.readDIOInput(index));
        unit.writeDIOOutput(5, true);
        CHECK(unit.readDIOInput(5));
        CHECK(!unit.readDIOInput(4));
        unit.writeDIOOutput(5, false);
        CHECK(!unit.readDIOInput(5));
        unit.writeDIOOutput(64, true);
        for (unsigned index = 0; index <= 64; ++index)
            CHECK_CASE(index, !unit.readDIOInput(index));
    }

    TEST_FIXTURE(SimulatedFixture, NoTypeKeyMakesASimulatedDevice)
    {
        for (char const* key : {"pseudobasic", "pseudoio"}) {
            dvr::testing::LogCapture log;
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(dvr::UString::fromASCII(key)));
            CHECK_CASE(key, device == nullptr);
            CHECK_CASE(key, log.contains(std::string("Device type `") + key + "' not handled in createDeviceOfType()."));
        }
    }
}
