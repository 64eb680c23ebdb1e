// Tests of the requests consumers place on a camera: picture sizes, motion detection, focus and
// recording, the capture they keep running, and the switch that allows recording.
#include "devices/tests/camera_fixture.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <sstream>
#include <string>

namespace {

using camera_fixture::setLine;

// Counts the calls of neededResolutionChanged and the capture starts and stops.
class CountingCamera : public dvrCamera {
public:
    CountingCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    ~CountingCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("countingcamera"); }
    void neededResolutionChanged() override { ++sizeChanges; }
    bool startCapture() override
    {
        ++starts;
        return dvrCamera::startCapture();
    }
    void stopCapture() override
    {
        ++stops;
        dvrCamera::stopCapture();
    }
    int sizeChanges = 0;
    int starts = 0;
    int stops = 0;
};

struct ViewerFixture : camera_fixture::Services {
    objects_fixture::MainLoopFake mainLoop;
    CountingCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();
};

std::string printed(dvrResolutionRequest const& request)
{
    std::ostringstream out;
    out << request;
    return out.str();
}

SUITE(CameraViewers)
{
    TEST(ResolutionRequestsAreValues)
    {
        CHECK(dvrResolutionRequest() == dvrResolutionRequest(0, 0));
        CHECK(dvrResolutionRequest(1, 5) == dvrResolutionRequest(1, 5));
        CHECK(dvrResolutionRequest(1, 5) != dvrResolutionRequest(5, 1));
        CHECK(dvrResolutionRequest(-1, -5) != dvrResolutionRequest(-5, -1));
        CHECK_EQUAL(-1, dvrResolutionRequest(-1, -5).w());
        CHECK_EQUAL(-5, dvrResolutionRequest(-1, -5).h());
        CHECK_EQUAL("(1,5)", printed(dvrResolutionRequest(1, 5)));
        CHECK_EQUAL("(-1,-5)", printed(dvrResolutionRequest(-1, -5)));
    }

    TEST_FIXTURE(ViewerFixture, TheNeededSizeIsTheLargestOfEachSide)
    {
        setLine(camera, "livemode", "int", "1"); // no motion request of the camera's own
        CHECK(camera.init());
        CHECK(!camera.isCapturing());

        dvr::RequestHandle small = camera.viewers().requestResolution(800, 600);
        CHECK(camera.isCapturing());
        dvr::RequestHandle wide = camera.viewers().requestResolution(1920, 200);
        CHECK(dvrResolutionRequest(1920, 600) == camera.viewers().getNeededResolution());
        CHECK_EQUAL(2, camera.sizeChanges);
        wide.reset();
        CHECK(dvrResolutionRequest(800, 600) == camera.viewers().getNeededResolution());
        CHECK_EQUAL(3, camera.sizeChanges);

        // Copies of one handle keep the request until the last goes; then capture stops.
        dvr::RequestHandle copy = small;
        small.reset();
        CHECK(camera.isCapturing());
        copy.reset();
        CHECK(!camera.isCapturing());
        CHECK(dvrResolutionRequest() == camera.viewers().getNeededResolution());
        CHECK_EQUAL(4, camera.sizeChanges);
        CHECK_EQUAL(1, camera.starts);
        CHECK_EQUAL(1, camera.stops);

        // A negative size asks for capture but changes no size.
        dvr::RequestHandle const negative = camera.viewers().requestResolution(-5, -1);
        CHECK(dvrResolutionRequest() == camera.viewers().getNeededResolution());
        CHECK_EQUAL(4, camera.sizeChanges);
        CHECK(camera.isCapturing());
    }

    TEST_FIXTURE(ViewerFixture, MotionFocusAndRecordingRequestsLastWhileHeld)
    {
        setLine(camera, "livemode", "int", "1");
        CHECK(camera.init());
        CHECK(!camera.viewers().motionDetectionRequested());
        {
            dvr::RequestHandle const motion = camera.viewers().requestMotionDetection();
            dvr::RequestHandle const focus = camera.viewers().requestFocus();
            dvr::RequestHandle const recording = camera.viewers().requestRecording();
            CHECK(camera.viewers().motionDetectionRequested());
            CHECK(camera.viewers().focusRequested());
            CHECK(camera.viewers().recordingRequested());
            // Only motion detection (of these three) keeps the camera capturing.
            CHECK(camera.isCapturing());
        }
        CHECK(!camera.viewers().motionDetectionRequested());
        CHECK(!camera.viewers().focusRequested());
        CHECK(!camera.viewers().recordingRequested());
        CHECK(!camera.isCapturing());
        dvr::RequestHandle const focus = camera.viewers().requestFocus();
        CHECK(!camera.isCapturing());
    }

    TEST_FIXTURE(ViewerFixture, AllowingRecordingHoldsOneMotionRequest)
    {
        // Allowed from the start: the camera captures for its own motion detection once initialised.
        CHECK(camera.viewers().recordingAllowed());
        CHECK(camera.viewers().motionDetectionRequested());
        CHECK_EQUAL(1, settings.getI(dvr::US("show_rec_settings")));
        CHECK(camera.init());
        CHECK(camera.isCapturing());

        camera.viewers().setRecordingAllowed(false);
        CHECK(!camera.viewers().recordingAllowed());
        CHECK_EQUAL(0, settings.getI(dvr::US("show_rec_settings")));
        CHECK(!camera.viewers().motionDetectionRequested());
        CHECK(!camera.isCapturing());

        camera.viewers().setRecordingAllowed(true);
        camera.viewers().setRecordingAllowed(true);
        CHECK(camera.isCapturing());
        {
            // The viewer's request and the camera's one: releasing the viewer's leaves one alive.
            dvr::RequestHandle const viewer = camera.viewers().requestMotionDetection();
        }
        CHECK(camera.viewers().motionDetectionRequested());

        // "Live mode only" forbids recording, and lifting it allows it again.
        int const startsBefore = camera.starts;
        setLine(camera, "livemode", "int", "1");
        CHECK(!camera.viewers().recordingAllowed());
        CHECK(!camera.isCapturing());
        setLine(camera, "livemode", "int", "1");
        setLine(camera, "livemode", "int", "0");
        CHECK(camera.viewers().recordingAllowed());
        CHECK(camera.isCapturing());
        CHECK_EQUAL(startsBefore + 1, camera.starts);
    }
}

} // namespace
