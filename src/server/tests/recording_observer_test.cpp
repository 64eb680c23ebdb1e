// Tests of the recording observer: the record text, and on a loopback connection the numbering of
// new frames across cache windows, frames of cameras the login may not see, and the right it needs.
#include "server/recording_observer.h"
#include "server/tests/repeat_checks.h"
#include "server/tests/request_fixture.h"

#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "devices/tests/device_services_fake.h"
#include "records/record_frame_caches.h"
#include "records/record_source.h"
#include "store/frame_cache.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <mutex>
#include <vector>
#include <string>

using servertest::nextNonEmpty;
using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace recording_observer_test {

// Publishes the test's cache as the local store's.
class StoreCaches : public dvr::RecordFrameCaches {
public:
    // A source that is not local gets an empty pointer, so the published window stands for the
    // local store alone.
    void findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        // Held in both methods, so a lookup running during a publish gets either the old window or
        // the next one, never a half-assigned pointer.
        std::lock_guard lock(m_lock);
        cache = source.isLocal() ? m_current : dvrSharedObject<dvrFrameCache const>();
    }
    // Retires the current cache and publishes the next.
    void publish(dvrSharedObject<dvrFrameCache> const& next)
    {
        std::lock_guard lock(m_lock);
        // The first publish has no predecessor to retire. Later the old window is marked before
        // the pointer moves on, under the same lock, so no lookup can return a window that is
        // already retired.
        if (m_current)
            m_current->setVolatile(false);
        m_current = dvrSharedObject<dvrFrameCache const>(next);
    }

private:
    std::mutex m_lock;
    dvrSharedObject<dvrFrameCache const> m_current;
};

// A camera whose recordings carry device 7, channel 2.
class RecordedCamera : public dvrCamera {
public:
    // The virtual base dvrObject has to be initialised here, by the most derived class.
    RecordedCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) { setLegacyName(dvr::US("yard")); }
    // Called here because the overrides below still apply; in the base destructor, virtual calls
    // would no longer reach them.
    ~RecordedCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testcamera"); }
    int getRecordDeviceID() const override { return 7; }
    int getRecordChannel() const override { return 2; }
};

// Entries share time, offset and flags, so the page is what tells two frames of one camera apart
// in the expected text.
dvrDataIndex entry(std::int32_t device, std::int32_t channel, std::int32_t page)
{
    dvrDataIndex index;
    index.device = device;
    index.channel = channel;
    index.t = dvrTime(1'700'000'000, 250);
    index.mountpoint = 'd';
    index.page = page;
    index.pointer = 4096;
    index.flags = dvrDataIndex::KEY;
    return index;
}

struct RecordingFixture : RequestFixture {
    RecordingFixture()
    {
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
        caches.publish(window);
    }
    ~RecordingFixture()
    {
        // The server ends first: its connections may still look up the window, and the members
        // below are destroyed right after this body.
        server.deinit();
        // The list belongs to the base fixture and would otherwise hold the camera beyond the
        // services installed here.
        environment.cameras.clear();
    }

    // A response: the front number and the records, each with its NUL byte.
    static std::string answer(std::uint64_t front, std::vector<std::pair<std::uint64_t, dvrDataIndex>> const& records)
    {
        // The NUL is appended as a character of the string. Two records on front 0 give "0", NUL,
        // record, NUL, record, NUL.
        std::string text = std::to_string(front) + '\0';
        for (auto const& [number, index] : records)
            text += dvrServerRequest_observerecordings::formatRecord(number, index, false) + '\0';
        return text;
    }

    // The installed services are declared before the camera and the window, so they are destroyed
    // after them.
    dvr::Installed<dvr::CameraSettings, devices_fixture::GlobalSettings> cameraSettings;
    dvr::Installed<dvr::RecordFrameCaches, StoreCaches> caches;
    dvrSharedObject<RecordedCamera> camera{new RecordedCamera};
    // The first sequence is 100, so the frames pushed first have sequences 100, 101 and 102 and
    // are sent as numbers 0, 1 and 2.
    dvrSharedObject<dvrFrameCache> window{new dvrFrameCache(100, 1000)};
};

TEST(ARecordHasTenFieldsAndTheOptionalLinesEndWithTheFlags)
{
    dvrDataIndex index;
    // The values are wide on purpose: the record number and the motion mask do not fit in 32 bits,
    // so a narrowing in the formatting would show.
    index.device = 12345;
    index.channel = 67890;
    index.t = dvrTime(2'000'000'000, 999);
    index.mountpoint = 'c';
    index.page = 9999;
    index.pointer = 100'000'000;
    index.motionMask = 555'555'555'555'555;
    index.flags = dvrDataIndex::KEY | dvrDataIndex::EXTENDED;
    std::string const fields = "1234567890123456789\r\n12345\r\n67890\r\n1\r\n2000000000\r\n999\r\nc\r\n9999\r\n"
                               "100000000\r\n555555555555555";
    CHECK_EQUAL(fields, dvrServerRequest_observerecordings::formatRecord(1234567890123456789u, index, false));
    // Duration and codec are still unset and get no line; the flags line appears regardless, 32769
    // being the two flags set above.
    CHECK_EQUAL(fields + "\r\nflags=32769",
                dvrServerRequest_observerecordings::formatRecord(1234567890123456789u, index, true));
    index.durationMs = 40;
    index.codec = dvrCodec::H264;
    CHECK_EQUAL(fields + "\r\nduration_ms=40\r\ncodec=H264\r\nflags=32769",
                dvrServerRequest_observerecordings::formatRecord(1234567890123456789u, index, true));
}

TEST_FIXTURE(RecordingFixture, NewFramesAreNumberedInOrderAndHiddenCamerasTakeNoNumber)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 20, "observerecordings");
    dvrDataIndex const first = entry(7, 2, 1);
    dvrDataIndex const second = entry(7, 2, 2);
    window->push(first);
    window->push(second);
    CHECK(answer(0, {{0, first}, {1, second}}) == nextNonEmpty(client, 4));

    // The camera of device 7 is refused now; a frame of no known camera is an administrator's.
    rights.refuseCamera(camera->getName().getUTF8());
    dvrDataIndex const hidden = entry(7, 2, 3);
    dvrDataIndex const unknown = entry(9, 0, 4);
    // Pushed ahead of the visible frame: had it used up a number, the frame behind it would arrive
    // as 3 instead of 2.
    window->push(hidden);
    window->push(unknown);
    CHECK(answer(0, {{2, unknown}}) == nextNonEmpty(client, 4));
}

TEST_FIXTURE(RecordingFixture, TheFrontNumberFollowsTheWindowAndAGapSkipsOneNumber)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 20, "observerecordings");
    // No camera of the fixture has device 3, so these frames reach the client because alice is an
    // administrator.
    dvrDataIndex const frames[] = {entry(3, 0, 1), entry(3, 0, 2), entry(3, 0, 3), entry(3, 0, 4), entry(3, 0, 5)};
    window->push(frames[0]);
    window->push(frames[1]);
    window->push(frames[2]);
    CHECK(answer(0, {{0, frames[0]}, {1, frames[1]}, {2, frames[2]}}) == nextNonEmpty(client, 4));

    // A window that takes over from sequence 102 on: its first entry had number 2.
    dvrSharedObject<dvrFrameCache> const next(new dvrFrameCache(102, *window, 1000));
    caches.publish(next);
    // This frame gets sequence 103 and therefore number 3, while the front moves from 0 to 2, the
    // number of the oldest entry the new window took over.
    next->push(frames[3]);
    CHECK(answer(2, {{3, frames[3]}}) == nextNonEmpty(client, 4));

    // A window that does not continue: the frames in between are lost, the numbers skip one.
    dvrSharedObject<dvrFrameCache> const apart(new dvrFrameCache(500, 1000));
    // Pushed before publishing, so the observer meets the new window with its frame already in it.
    // The next number would have been 4; the gap skips it, and 5 is both the front and the frame's
    // number.
    apart->push(frames[4]);
    caches.publish(apart);
    CHECK(answer(5, {{5, frames[4]}}) == nextNonEmpty(client, 4));
}

TEST_FIXTURE(RecordingFixture, WithoutTheRecordingRightNothingIsSent)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    // Makes the connection bob's without a password login; this fixture grants him no recording
    // right.
    servertest::ScopedRequestKind const asBob{"keyauth", [this](servertest::FunctionRequest& request) {
                                                  request.connection()->setUser(plain);
                                                  request.answer("ok");
                                              }};
    client.request(1, -1, "keyauth");
    // Reading this answer first makes sure the user is set before the observing request is sent.
    REQUIRE CHECK_EQUAL("ok", client.readResponse().value_or(Response{}).payload);
    client.request(4, 20, "observerecordings");
    window->push(entry(7, 2, 1));
    // Each response must carry the id of the echo just sent, so an answer to request 4 slipping in
    // between would fail the check.
    for (std::uint32_t id = 5; id < 8; ++id) {
        client.request(id, -1, "echo " + std::to_string(id));
        std::optional<Response> const response = client.readResponse();
        REQUIRE CHECK(response.has_value());
        CHECK_EQUAL(id, response->id);
    }
}

} // namespace
