// Tests of the MJPEG stream camera against the local camera: a stream behind a login whose pictures
// reach the frame ring, the camera's picture and the recording store across reconnections, the
// login kept out of every URL, setting and log line, the reconnect button and the spaced reopening
// of a camera without stream address.
#include "cameras/camera_mjpeg.h"
#include "cameras/tests/local_camera.h"

#include "devices/tests/camera_fixture.h"
#include "network/fetch.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/tests/index_fixture.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

using dvr::US;

// Not initialising, so a missing store is not an error worth raising.
class RunningGlobals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

// A stream camera whose startHTTP gives the URL and login the test set, and counts its calls.
class UrlCamera : public dvrCamera_mjpeg {
public:
    UrlCamera(std::string url, std::string user = {}, std::string password = {})
        : dvrObject(nullptr), dvrCamera_mjpeg(nullptr, nullptr), m_url(std::move(url)), m_user(std::move(user)),
          m_password(std::move(password))
    {
        addCommonSettings();
        getSettingSet()->addHidden(US("path"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
        init();
    }
    ~UrlCamera() override { deinit(); }
    dvr::UString getType() const override { return US("mjpegurl"); }

    std::atomic<int> startHTTPCalls = 0;
    // startHTTP fails from now on, writing nothing.
    std::atomic<bool> setupFails = false;

protected:
    bool startHTTP() override
    {
        ++startHTTPCalls;
        if (setupFails)
            return false;
        streamUrl = dvr::UString::fromUTF8(m_url);
        streamUser = dvr::UString::fromUTF8(m_user);
        streamPassword = dvr::UString::fromUTF8(m_password);
        return true;
    }

private:
    std::string const m_url;
    std::string const m_user;
    std::string const m_password;
};

std::vector<std::string> requestsSeen(cameras_test::LocalCamera const& server)
{
    std::string const text = fetchUrl(dvr::UString::fromUTF8(server.url("/requests")), nullptr, {}, {}).getUTF8();
    std::vector<std::string> lines;
    for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

struct StreamFixture {
    camera_fixture::Services services;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, RunningGlobals> globals;
};

} // namespace

SUITE(MjpegCamera)
{
    // The login given inside the URL goes to the server through Digest only: no request target, the
    // "path" setting or a log line carries it. A stream that closes after two pictures is reopened at
    // once; pictures are decoded, recorded and counted all along.
    TEST_FIXTURE(StreamFixture, StreamBehindLoginReachesRingPictureAndStore)
    {
        std::vector<std::string> const pictures = {cameras_test::jpegPicture(160, 120, 40),
                                                   cameras_test::jpegPicture(160, 120, 200)};
        REQUIRE CHECK(!pictures[0].empty());
        cameras_test::LocalCamera server(pictures);
        REQUIRE CHECK(server.port() != 0);
        store_fixture::IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvr::RunningStoreScope const storeScope(&store);
        dvr::testing::LogCapture log;

        // On the heap: the thread sanitizer keeps the lock history of stack addresses across tests,
        // so locks of an earlier test's camera at the same place would look like an inverted order.
        auto const owner =
            std::make_unique<UrlCamera>("http://cam:p%40ss%3Aw%2Frd@" + server.host() + "/digest/stream/2");
        UrlCamera& camera = *owner;
        camera.viewers().setRecordingAllowed(true);
        dvr::RequestHandle const recording = camera.viewers().requestRecording();
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(160, 120);
        CHECK(eventually([&] { return camera.getStatus().framesRecorded.get() >= 5; }));
        CHECK(camera.getImage().isOk());
        CHECK_EQUAL(160u, camera.getImage().getWidth());
        // The stream is reopened every two pictures and reads "opening" until the next picture.
        CHECK(eventually([&] { return camera.getStatus().streamState.get() == 1; }));
        CHECK_EQUAL(1, camera.getSettingSet()->getI(US("receiving_images")));
        CHECK(!camera.frameRing().frames().empty());
        std::vector<dvrCompressedFrameHandle> const frames = camera.frameRing().frames();
        std::string const last(reinterpret_cast<char const*>(frames.back()->data), frames.back()->size);
        CHECK(last == pictures[0] || last == pictures[1]);
        CHECK_EQUAL(dvrCodec::MJPG, frames.back()->codec);

        std::vector<std::string> const seen = requestsSeen(server);
        int streamsOpened = 0;
        for (std::string const& line : seen) {
            CHECK(line.find("cam") == std::string::npos && line.find("ss") == std::string::npos);
            if (line == "/digest/stream/2 Digest")
                ++streamsOpened;
        }
        CHECK(streamsOpened >= 3);
        CHECK_EQUAL(server.url("/digest/stream/2"), camera.getSettingSet()->getS(US("path")).getUTF8());
        for (auto const& message : log.messages())
            CHECK(message.text.find("p%40ss") == std::string::npos && message.text.find("p@ss") == std::string::npos);
    }

    // A login the subclass gives apart from the URL works with Basic login as well; a wrong one gets
    // no picture, the camera stays connecting and does not ask again at once.
    TEST_FIXTURE(StreamFixture, BasicLoginFromSettings)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(64, 48, 90)});
        REQUIRE CHECK(server.port() != 0);
        UrlCamera camera(server.url("/basic/stream"), cameras_test::cameraUser, cameras_test::cameraPassword);
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(64, 48);
        CHECK(eventually([&] { return camera.getImage().isOk(); }));

        UrlCamera refused(server.url("/basic/stream"), cameras_test::cameraUser, "wrong");
        dvr::RequestHandle const other = refused.viewers().requestResolution(64, 48);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        CHECK(!refused.getImage().isOk());
        CHECK_EQUAL(3, refused.getStatus().streamState.get());
        int streamRequests = 0;
        for (std::string const& line : requestsSeen(server))
            streamRequests += line.rfind("/basic/stream ", 0) == 0 ? 1 : 0;
        CHECK(streamRequests <= 6);
    }

    // "reconnect" with 1 restarts capture (the stream is opened anew) and reads 0 again; other values
    // do nothing and do not reach the camera's settings.
    TEST_FIXTURE(StreamFixture, ReconnectButton)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(64, 48, 90)});
        REQUIRE CHECK(server.port() != 0);
        UrlCamera camera(server.url("/stream"));
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(64, 48);
        CHECK(eventually([&] { return camera.getImage().isOk(); }));
        int const opened = camera.startHTTPCalls.load();
        camera_fixture::setLine(camera, "reconnect", "int", "2");
        camera_fixture::setLine(camera, "reconnect", "int", "0");
        CHECK_EQUAL(opened, camera.startHTTPCalls.load());
        CHECK_EQUAL(0, camera.getSettingSet()->getI(US("reconnect")));
        camera_fixture::setLine(camera, "reconnect", "int", "1");
        CHECK_EQUAL(opened + 1, camera.startHTTPCalls.load());
        CHECK_EQUAL(0, camera.getSettingSet()->getI(US("reconnect")));
        CHECK(camera.hasCaptureThread());
        CHECK(eventually([&] { return camera.getImage().isOk(); }));
    }

    // A stream address setup that fails keeps the last address: a stream that ends is opened again at
    // once, not after the spaced reopening (the clock stands still here, so that never comes).
    TEST_FIXTURE(StreamFixture, AFailedSetupReopensTheLastAddressAtOnce)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(64, 48, 90)});
        REQUIRE CHECK(server.port() != 0);
        UrlCamera camera(server.url("/stream/2"));
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(64, 48);
        CHECK(eventually([&] { return camera.getImage().isOk(); }));
        camera.setupFails = true;
        int const calls = camera.startHTTPCalls.load();
        auto const streamsOpened = [&server] {
            int opened = 0;
            for (std::string const& line : requestsSeen(server))
                opened += line.rfind("/stream/2 ", 0) == 0 ? 1 : 0;
            return opened;
        };
        int const opened = streamsOpened();
        CHECK(eventually([&] { return streamsOpened() >= opened + 2; }));
        CHECK(camera.startHTTPCalls.load() >= calls + 2);
        CHECK_EQUAL(server.url("/stream/2"), camera.getSettingSet()->getS(US("path")).getUTF8());
    }

    // Without a stream address, or with one of another scheme, nothing is opened and startHTTP runs
    // again only once more than 10 s have passed.
    TEST_FIXTURE(StreamFixture, NoUsableAddressIsRetriedEveryTenSeconds)
    {
        dvr::testing::LogCapture log;
        for (std::string const url : {"", "file:///etc/passwd", "ftp://cam:secret@127.0.0.1/x"}) {
            UrlCamera camera(url);
            // Without requests the camera does not capture: the test runs the steps itself.
            camera.viewers().setRecordingAllowed(false);
            int const opened = camera.startHTTPCalls.load();
            CHECK_EQUAL(2, camera.captureImage());
            CHECK_EQUAL(opened, camera.startHTTPCalls.load());
            services.clock.advance(dvrTime(10));
            CHECK_EQUAL(2, camera.captureImage());
            CHECK_EQUAL(opened, camera.startHTTPCalls.load());
            services.clock.advance(dvrTime(1));
            CHECK_EQUAL(2, camera.captureImage());
            CHECK_EQUAL(opened + 1, camera.startHTTPCalls.load());
            CHECK(!camera.isOk());
            CHECK_EQUAL(2, camera.captureImage());
            CHECK_EQUAL(opened + 1, camera.startHTTPCalls.load());
        }
        CHECK(log.contains("ftp://127.0.0.1/x"));
        CHECK(!log.contains("secret"));
    }
}
