// Tests of the playback view commands on a loopback connection: the view a connection makes on its
// first view command, its time, speed and frame rate, the cameras it shows, motion-area search per
// camera, the buffering requests that drop their output, a listed camera that has gone, the
// recorded video of the view's playback cameras, and the view's time told by "gettime" at the pace
// the client collects it.
#include "server/buffering_request.h"
#include "server/tests/repeat_checks.h"
#include "server/tests/request_fixture.h"
#include "server/tests/test_cameras.h"

#include "cameras/playback_camera.h"
#include "database/time_lookup.h"
#include "devices/camera.h"
#include "devices/tests/camera_fixture.h"
#include "image/image.h"
#include "objects/tests/core_services_fake.h"
#include "playback/view.h"
#include "records/record_frame_caches.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using dvr::testing::eventually;

using servertest::FunctionRequest;
using servertest::NumberedCamera;
using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;
using servertest::ScopedRequestKind;

namespace {

// A buffering request that stays in the connection's list and counts the drops of its output.
class CountingBuffer : public dvrBufferingServerRequest {
public:
    CountingBuffer(dvrServerThread* connection, std::string const& text, std::atomic<int>& resets)
        : dvrBufferingServerRequest(connection, text), m_resets(resets)
    {
    }
    void process() override {}
    void resetbuffer() override { ++m_resets; }

private:
    std::atomic<int>& m_resets;
};

// Three listed cameras (devices 10, 11, 12); "viewstate" answers what the connection's view shows:
// "state fps time | view's area search | device:area search:mask ...".
struct ViewCommands : RequestFixture {
    // A playing view's seek thread looks for gaps in the recordings' index.
    dvr::IndexTimeLookups lookups;
    dvr::ScopedService<dvr::TimeLookups> const lookupsInstalled{&lookups};
    // The gap searches of playing views also read the sources' frame caches; these tests keep none.
    dvr::ScopedService<dvr::RecordFrameCaches> const frameCaches{&dvr::RecordFrameCaches::standIn()};

    ViewCommands()
    {
        for (auto const& camera : cameras) {
            camera->init();
            environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
        }
        previousBuffered = dvr::replaceServerRequest("buffered", [this](dvrServerThread* c, std::string const& t) {
            return new CountingBuffer(c, t, resets);
        });
    }
    ~ViewCommands()
    {
        server.deinit();
        environment.cameras.clear();
        dvr::replaceServerRequest("buffered", previousBuffered);
    }

    // Logs in on the started server, lists the cameras and starts the buffering request.
    bool connect(ProtocolClient& client)
    {
        if (!logIn(client, "alice", "s3cret"))
            return false;
        client.request(3, -1, "listcameras");
        std::optional<Response> const listed = client.readResponse();
        client.request(4, 100000, "buffered");
        return listed && listed->id == 3;
    }

    // The view's state once every line sent before has been handled.
    std::string state(ProtocolClient& client)
    {
        client.request(++lastId, -1, "viewstate");
        std::optional<Response> const answer = client.readResponse();
        return answer && answer->id == lastId ? answer->payload : std::string("no answer");
    }

    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> viewRights;
    dvrSharedObject<NumberedCamera> cameras[3] = {dvrSharedObject<NumberedCamera>(new NumberedCamera(10)),
                                                   dvrSharedObject<NumberedCamera>(new NumberedCamera(11)),
                                                   dvrSharedObject<NumberedCamera>(new NumberedCamera(12))};
    std::atomic<int> resets{0};
    dvrServerRequest::Creator previousBuffered;
    std::uint32_t lastId = 100;
    ScopedRequestKind viewState{"viewstate", [](FunctionRequest& request) {
                                    dvrServerThread& connection = *request.connection();
                                    dvrSharedObject<dvrView> const view = connection.getView();
                                    std::string text = std::to_string(view->getPlaybackState()) + " " +
                                                       std::to_string(view->getFps()) + " " +
                                                       std::to_string(view->getExactTime().toMilliSeconds()) +
                                                       (view->getAreaSearch() ? " | on |" : " | off |");
                                    dvrSharedObject<dvrView::CameraList const> const list = view->getCameras();
                                    for (dvrView::Camera const& shown : *list) {
                                        auto const viewer = connection.requireViewer(shown->getDeviceID(), 0);
                                        text += " " + std::to_string(shown->getDeviceID()) + ":" +
                                                (viewer->getAreaSearch() ? "on" : "off") + ":" +
                                                std::to_string(viewer->getSearchArea());
                                    }
                                    request.answer(text);
                                }};
};

// The text with each NUL byte shown as a backslash and a "0".
std::string printable(std::string const& text)
{
    std::string shown;
    for (char const c : text)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// One part of a "viewstate" answer: 0 the time, speed and frame rate, 1 the view's area search, 2 the
// cameras.
std::string part(std::string const& answer, int index)
{
    std::size_t begin = 0;
    for (int i = 0; i < index && begin != std::string::npos; ++i)
        begin = answer.find(" | ", begin) == std::string::npos ? std::string::npos : answer.find(" | ", begin) + 3;
    if (begin == std::string::npos)
        return "missing";
    return answer.substr(begin, answer.find(" | ", begin) - begin);
}

} // namespace

TEST_FIXTURE(ViewCommands, TimeSpeedAndFrameRateReachTheView)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client));
    // The first command makes the view, showing every listed camera, before it acts.
    client.sendLine("setspeed 0");
    CHECK_EQUAL("0 0 1700000000000 | off | 10:off:0 11:off:0 12:off:0", state(client));

    struct Case {
        char const* line;
        char const* expected; // state fps time
    };
    Case const cases[] = {
        {"seekto 1699990000 1500", "0 0 1699990001500"},
        {"seekto 99999999999 0", "0 0 1699990001500"}, // seconds beyond 32 bits: ignored
        {"seekto 1699990000", "0 0 1699990001500"},    // no milliseconds: ignored
        {"seeknext 0", "0 0 1699990001500"},
        {"setspeed 0 25", "0 25 1699990001500"},
        {"setspeed x 10", "0 25 1699990001500"}, // no state: nothing
        {"setspeed -2", "-2 0 1699990001500"},   // no frame rate: 0
    };
    for (Case const& c : cases) {
        client.sendLine(c.line);
        CHECK_CASE_EQUAL(c.line, std::string(c.expected), part(state(client), 0));
    }
}

TEST_FIXTURE(ViewCommands, SelectCamerasChoosesTheShownCameras)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client));
    struct Case {
        char const* line;
        char const* cameras;
    };
    Case const cases[] = {
        {"selectcameras 1 2", "12:off:0"},
        {"selectcameras 0", "10:off:0 11:off:0 12:off:0"},
        {"selectcameras 3 0 2", "10:off:0 12:off:0"}, // the count is limited by the words present
        {"selectcameras 1 7", "10:off:0 11:off:0 12:off:0"}, // only an index beyond the list: all
        {"selectcameras 2 1 -1", "11:off:0"},
        {"selectcameras x 0", "11:off:0"}, // no count: unchanged
    };
    state(client); // makes the view
    int expectedResets = resets.load();
    for (Case const& c : cases) {
        client.sendLine(c.line);
        CHECK_CASE_EQUAL(c.line, std::string(c.cameras), part(state(client), 2));
        if (c.line != std::string("selectcameras x 0"))
            ++expectedResets;
        CHECK_CASE_EQUAL(c.line, expectedResets, resets.load());
    }
}

TEST_FIXTURE(ViewCommands, MasksSwitchAreaSearchForEveryCamera)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client));
    client.sendLine("selectcameras 0");
    state(client);
    int const before = resets.load();

    // A mask for index 2 only; a later pair for the same index replaces an earlier one.
    client.sendLine("enablemask 2 2 5 2 77");
    std::string answer = state(client);
    CHECK_EQUAL("on", part(answer, 1));
    CHECK_EQUAL("10:on:0 11:on:0 12:on:77", part(answer, 2));
    CHECK_EQUAL(before + 1, resets.load());

    // Switching off keeps the masks.
    client.sendLine("disablemask");
    answer = state(client);
    CHECK_EQUAL("off", part(answer, 1));
    CHECK_EQUAL("10:off:0 11:off:0 12:off:77", part(answer, 2));
    CHECK_EQUAL(before + 2, resets.load());

    client.sendLine("clearbuffer 1");
    state(client);
    CHECK_EQUAL(before + 3, resets.load());
}

TEST_FIXTURE(ViewCommands, AListedCameraThatHasGoneEndsTheConnection)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client));
    state(client);
    environment.cameras.erase(environment.cameras.begin() + 1);
    cameras[1] = dvrSharedObject<NumberedCamera>();
    // An index outside the list is skipped before any camera is looked at; the gone one ends it.
    client.sendLine("selectcameras 1 5");
    state(client);
    client.sendLine("selectcameras 1 1");
    CHECK(client.closed());
}

namespace {

// A grey picture of that size, taken at the fixture's clock.
dvrImage greyPicture(unsigned width, unsigned height)
{
    dvrImage picture(width, height, dvr::YUV420P, dvrTime(1'700'000'000), 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? 90 : 128,
                    static_cast<std::size_t>(picture.getPlaneSize(plane)));
    return picture;
}

// The codec, width and height of the first chunk of a video answer.
std::string chunkHeader(std::optional<Response> const& answer)
{
    if (!answer)
        return "no answer";
    char codec[8] = {};
    unsigned width = 0;
    unsigned height = 0;
    unsigned long size = 0;
    if (std::sscanf(answer->payload.c_str(), "%7s %u %u %lu", codec, &width, &height, &size) != 4)
        return "no header";
    return std::string(codec) + " " + std::to_string(width) + " " + std::to_string(height);
}

} // namespace

TEST_FIXTURE(ViewCommands, RecordingStreamsThePlaybackCameraOfTheView)
{
    // "showpicture" gives the playback camera of the second listed camera a picture of 660 x 500.
    ScopedRequestKind const show{"showpicture", [](FunctionRequest& request) {
                                     request.connection()->requireViewer(11, 0)->setImage(greyPicture(660, 500));
                                     request.answer("shown");
                                 }};
    viewRights.grant("c_rec");
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client));
    client.request(5, -1, "showpicture");
    CHECK_EQUAL("shown", client.readResponse().value_or(Response{}).payload);

    // Halved while it stays at least the view size (330 x 250 is within 1.3 times 320 x 240), then
    // sent as it is.
    client.request(6, 0, "getrecording 1 viewwidth=320 viewheight=240 codec=MJPG");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(6u, answer->id);
    CHECK_EQUAL("MJPG 330 250", chunkHeader(answer));
    CHECK_EQUAL("\xff\xd8", answer->payload.substr(answer->payload.find("\r\n") + 2, 2));

    // A listed camera without recordings shown sends nothing; the connection goes on.
    client.request(7, 0, "getrecording 0 codec=MJPG");
    client.request(8, -1, "echo after");
    std::optional<Response> const after = client.readResponse();
    REQUIRE CHECK(after.has_value());
    CHECK_EQUAL(8u, after->id);
}

TEST_FIXTURE(ViewCommands, GetTimeAnswersTheViewTimeOnceAndAfterEachMove)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client));
    client.sendLine("setspeed 0");
    client.request(20, 20, "gettime");
    CHECK_EQUAL("1700000000 0\\0", printable(servertest::nextPayload(client, 20)));
    CHECK(servertest::staysQuiet(client, 20));

    struct Case {
        char const* line;
        char const* time;
    };
    Case const cases[] = {
        {"seekto 1699990000 1500", "1699990001 500"},
        {"seekto 1699990002 999", "1699990002 999"},
    };
    for (Case const& c : cases) {
        client.sendLine(c.line);
        CHECK_CASE_EQUAL(c.line, std::string(c.time) + "\\0", printable(servertest::nextPayload(client, 20)));
        CHECK_CASE(c.line, servertest::staysQuiet(client, 20));
    }
}

TEST_FIXTURE(ViewCommands, GetTimeWithoutTheRecordingRightAnswersEmpty)
{
    servertest::StandInLogin const asPlainUser{"keyauth", plain};
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(encrypt(client));
    client.request(1, -1, "keyauth");
    REQUIRE CHECK_EQUAL("ok", servertest::nextPayload(client, 1));
    client.request(20, 20, "gettime");
    CHECK(servertest::answersOnlyEmpty(client, 20));
    client.sendLine("seekto 1699990000 0");
    CHECK(servertest::answersOnlyEmpty(client, 20));
}

TEST_FIXTURE(ViewCommands, APlayingViewWaitsForGetTimeAndGoesOnOnceItIsDeleted)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    // No camera listed: the view shows none, so nothing holds its playback back but the request.
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.sendLine("setspeed 0");
    // One run now, the next one 100 s later.
    client.request(20, 100000, "gettime");
    CHECK_EQUAL("1700000000 0\\0", printable(servertest::nextPayload(client, 20)));

    // Backwards at 25 frames per second: steps of 40 ms. The first step holds the view until the
    // request's next run.
    client.sendLine("setspeed -1 25");
    CHECK(eventually([&] { return part(state(client), 0) == "-1 25 1699999999960"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    CHECK_EQUAL("-1 25 1699999999960", part(state(client), 0));

    client.sendLine("delrequest 20");
    CHECK(eventually([&] {
        long long time = 0;
        return std::sscanf(part(state(client), 0).c_str(), "-1 25 %lld", &time) == 1 && time < 1699999999960;
    }));
}
