// Tests of the capture decision: capture, stop and process-wide stop requests, the initialised state,
// a failing start, and the broken reasons mirrored into "brokeninfo".
#include "devices/capturing_device.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Records its derived calls as "init", "start" and "stop".
class Recorder : public dvr::CapturingDevice {
public:
    // dvrObject is a virtual base, so the most derived class has to construct it; SelfRequesting
    // below does so again for that reason.
    explicit Recorder(bool startSucceeds = true) : dvrObject(nullptr), m_startSucceeds(startSucceeds)
    {
        addBrokenInfoSetting();
    }
    // deinit() has to run in this body: later, in the base destructors, a virtual stopCapture()
    // would no longer reach the override below, and the vector it writes to would be gone.
    ~Recorder() override { deinit(); }

    dvr::UString getType() const override { return dvr::US("recorder"); }

    // The calls made since the last look, then forgets them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    // The reason counts until the returned handle is reset. A null text passes a null reason,
    // which makes the object broken without adding a line to "brokeninfo".
    dvr::RequestHandle reportBroken(char const* text)
    {
        return m_brokenRequestHandler.request(text != nullptr ? new dvr::UString(dvr::UString::fromUTF8(text))
                                                              : nullptr);
    }
    std::string brokenInfo() const { return getSettingSet()->getS(dvr::US("brokeninfo")).getUTF8(); }
    bool brokenInfoShown() const { return getSettingSet()->isVisible(dvr::US("brokeninfo")); }

    std::vector<std::string> calls;

protected:
    bool doInit() override
    {
        calls.push_back("init");
        return true;
    }
    bool startCapture() override
    {
        // Recorded before the result is given, so a failed start shows up as "start" too.
        calls.push_back("start");
        return m_startSucceeds;
    }
    void stopCapture() override { calls.push_back("stop"); }

private:
    bool const m_startSucceeds;
};

using Calls = std::vector<std::string>;

struct CaptureFixture {
    objects_fixture::WithoutCore withoutCore;
};

} // namespace

SUITE(CapturingDevice)
{
    TEST_FIXTURE(CaptureFixture, RequestsStartAndStopCaptureExactlyWhenTheDecisionChanges)
    {
        Recorder object;
        CHECK(!object.isCapturing());
        CHECK(!object.initialized());
        CHECK(object.isBroken());
        CHECK(object.take().empty());

        dvr::RequestHandle first = object.requestCapture();
        // The object is not initialised yet, so the request is only remembered; init() then acts
        // on it and starts capture right after doInit().
        CHECK(object.take().empty());
        CHECK(object.init());
        CHECK((Calls{"init", "start"}) == object.take());
        CHECK(object.isCapturing());
        CHECK(object.initialized());
        CHECK(!object.isBroken());

        // Pauses capture without undoing the initialisation, and the request in first stays
        // counted meanwhile.
        dvr::RequestHandle globalStop = dvr::CapturingDevice::requestGlobalCaptureStop();
        CHECK((Calls{"stop"}) == object.take());
        CHECK(!object.isCapturing());
        CHECK(object.initialized());
        // A further request during the stop calls nothing, and dropping the stop gives one start
        // for the two requests together.
        dvr::RequestHandle second = object.requestCapture();
        CHECK(object.take().empty());
        globalStop.reset();
        CHECK((Calls{"start"}) == object.take());

        dvr::RequestHandle stop = object.requestCaptureStop();
        CHECK((Calls{"stop"}) == object.take());
        // A held stop request outweighs capture requests, so taking and dropping a third one calls
        // neither start nor stop.
        dvr::RequestHandle third = object.requestCapture();
        third.reset();
        CHECK(object.take().empty());
        stop.reset();
        CHECK((Calls{"start"}) == object.take());

        // The handle second still asks for capture, so capture ends only when that one goes too.
        first.reset();
        CHECK(object.take().empty());
        CHECK(object.isCapturing());
        second.reset();
        CHECK((Calls{"stop"}) == object.take());

        // Capture is already off here, so deinit() adds no "stop" to what the next take() returns.
        object.deinit();
        dvr::RequestHandle const late = object.requestCapture();
        CHECK(object.take().empty());
        CHECK(object.isBroken());
        // Requests held across deinit count again after a later init.
        CHECK(object.init());
        CHECK((Calls{"init", "start"}) == object.take());
    }

    TEST_FIXTURE(CaptureFixture, DeinitStopsCaptureOnceAndKeepsTheObjectBroken)
    {
        Recorder object;
        object.init();
        dvr::RequestHandle const capture = object.requestCapture();
        object.take();
        object.deinit();
        object.deinit();
        // The earlier calls were taken away above. The second deinit() finds capture already off,
        // so a single stop remains.
        CHECK((Calls{"stop"}) == object.take());
        CHECK(!object.initialized());
        CHECK(object.isBroken());
    }

    TEST_FIXTURE(CaptureFixture, AFailedStartLeavesTheObjectIdleAndTriesAgainAtTheNextDecision)
    {
        Recorder failing(false);
        Recorder working;
        failing.init();
        working.init();
        failing.take();
        working.take();

        dvr::RequestHandle failed = failing.requestCapture();
        dvr::RequestHandle const running = working.requestCapture();
        CHECK((Calls{"start"}) == failing.take());
        CHECK(!failing.isCapturing());
        CHECK(working.isCapturing());

        // A stop request taken and dropped forces a new attempt.
        failing.requestCaptureStop().reset();
        // No "stop" comes before this start: after the failed attempt the device does not count as
        // capturing, so the stop request had nothing to end. Dropping the last request below is
        // silent for the same reason.
        CHECK((Calls{"start"}) == failing.take());
        failed.reset();
        CHECK(failing.take().empty());
        CHECK(working.isCapturing());
    }

    TEST_FIXTURE(CaptureFixture, AStartThatTakesARequestOnItselfDoesNotReenterTheDecision)
    {
        // Takes and drops a capture request on itself while starting.
        class SelfRequesting : public Recorder {
        public:
            SelfRequesting() : dvrObject(nullptr) {}

        protected:
            bool startCapture() override
            {
                // Lives until startCapture() returns, so both taking and releasing the request ask
                // for a decision while the outer start is still running.
                dvr::RequestHandle const nested = requestCapture();
                return Recorder::startCapture();
            }
        };
        SelfRequesting object;
        object.init();
        object.take();
        dvr::RequestHandle const capture = object.requestCapture();
        // The nested decisions find the flag already set and call nothing more.
        CHECK((Calls{"start"}) == object.take());
    }

    TEST_FIXTURE(CaptureFixture, BrokenReasonsAreMirroredSortedAndOnce)
    {
        Recorder object;
        // An uninitialised object counts as broken by itself, so without init() the last
        // isBroken() check could not pass.
        object.init();
        CHECK_EQUAL("", object.brokenInfo());
        CHECK(!object.brokenInfoShown());

        // Four live reasons give two lines: "b" and "a" come out sorted, the second "a" merges
        // with the first, and the null one adds none.
        dvr::RequestHandle b = object.reportBroken("b");
        dvr::RequestHandle a = object.reportBroken("a");
        dvr::RequestHandle again = object.reportBroken("a");
        dvr::RequestHandle silent = object.reportBroken(nullptr);
        CHECK_EQUAL("a\nb", object.brokenInfo());
        CHECK(object.brokenInfoShown());

        a.reset();
        again.reset();
        b.reset();
        CHECK_EQUAL("", object.brokenInfo());
        // The silent reason keeps the object broken although the text is empty, so an empty
        // "brokeninfo" does not mean a working device.
        CHECK(object.isBroken());
        silent.reset();
        CHECK(!object.isBroken());
        CHECK(!object.brokenInfoShown());
    }
}
