// Tests of the recorder's RTSP stream names and of the RTSP server device's settings.
#include "rtspserver/rtsp_server_device.h"
#include "rtspserver/stream_names.h"
#include "rtspserver/view_media.h"
#include "rtspserver/view_reaper.h"

#include "rtsp/tests/rtsp_test_client.h"

#include "playback/view.h"
#include "testing/eventually.h"

#include "devices/tests/device_services_fake.h"
#include "image/tests/picture_settings.h"
#include "objects/setting.h"
#include "objects/tests/core_services_fake.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using rtspserver::StreamName;

// These tests call the parsing and size functions directly, so they need neither a device nor a
// server.
SUITE(RtspStreamNames)
{
    TEST(PathsNameCamerasOrViews)
    {
        struct Case {
            char const* name;
            unsigned session;
            StreamName::Form form;
            // What the name yields, folded into one string: "site/number", the view's name, or the
            // camera names joined by "|". It is empty where the form is None.
            char const* detail;
        } const cases[] = {
            {"0000000000/camera/1/7", 0, StreamName::Form::CameraNumber, "1/7"},
            {"0000000042camera/1/7?live=true", 42, StreamName::Form::CameraNumber, "1/7"},
            {"0000000000/camera/1", 0, StreamName::Form::None, ""},
            {"0000000000/camera/x/7", 0, StreamName::Form::None, ""},
            {"0000000000/view/main", 0, StreamName::Form::View, "main"},
            {"0000000000/view/a/b?live=true", 0, StreamName::Form::View, "a/b"},
            {"0000000000/?cameras=A,B", 0, StreamName::Form::CameraList, "A|B"},
            {"0000000000/?fps=5", 0, StreamName::Form::None, ""},
            {"0000000000/6f1c2a52-0000-4000-8000-000000000001", 0, StreamName::Form::CameraName,
             "6f1c2a52-0000-4000-8000-000000000001"},
            {"0000000000/Gate%20one?live=TRUE", 0, StreamName::Form::CameraName, "Gate one"},
        };
        for (auto const& c : cases) {
            StreamName const parsed = rtspserver::parseStreamName(c.name);
            CHECK_CASE_EQUAL(c.name, c.session, parsed.sessionId);
            // Compared as int because a scoped enum has no implicit conversion to something a
            // failed check could print.
            CHECK_CASE_EQUAL(c.name, static_cast<int>(c.form), static_cast<int>(parsed.form));
            // The camera names are joined as they come: the first finds detail empty and gets no
            // bar, so A and B end as "A|B".
            std::string detail;
            if (parsed.form == StreamName::Form::CameraNumber)
                detail = std::to_string(parsed.site) + "/" + std::to_string(parsed.number);
            else if (parsed.form == StreamName::Form::View)
                detail = parsed.viewName.getUTF8();
            else
                for (dvr::UString const& camera : parsed.cameraNames)
                    detail += (detail.empty() ? "" : "|") + camera.getUTF8();
            CHECK_CASE_EQUAL(c.name, std::string(c.detail), detail);
        }
        // The session's stream name keeps its parameters as received.
        CHECK_EQUAL("camera/1/7?live=true", rtspserver::parseStreamName("0000000042camera/1/7?live=true").ownName);
    }

    TEST(ParametersShapeTheStream)
    {
        // Puts the parameters behind a fixed camera path, so the cases differ in their parameters
        // alone.
        auto const name = [](char const* text) { return rtspserver::parseStreamName(std::string("0000000000/cam?") + text); };
        CHECK(rtspserver::wantsLive(name("live=TRUE")));
        CHECK(!rtspserver::wantsLive(name("live=1")));
        // "live" ignores case, while "onlyIframes" has to be exactly "true".
        CHECK(!rtspserver::onlyKeyframes(name("live=true&onlyIframes=TRUE"), false));
        CHECK(rtspserver::onlyKeyframes(name("live=true&onlyIframes=true"), false));
        // Without the parameter the device's choice, here true, comes through.
        CHECK(rtspserver::onlyKeyframes(name("live=true"), true));

        dvrTime const now(1'700'000'000, 0);
        // 641 and 481 are odd and come out as 640 and 480, while fps and quality replace the
        // device's 25 and 50. The device's "disabled" keeps the time stamp off.
        rtspserver::RenderOptions options = rtspserver::renderOptions(name("width=641&height=481&fps=12&quality=70"), 25, 50,
                                                                      dvr::US("disabled"), now);
        CHECK_EQUAL(640, options.width);
        CHECK_EQUAL(480, options.height);
        CHECK_EQUAL(12, options.fps);
        CHECK_EQUAL(70, options.quality);
        CHECK(!options.showTime);
        // A width without a height is no size. A colour as the device's choice also turns the time
        // stamp on.
        options = rtspserver::renderOptions(name("width=640"), 25, 50, dvr::US("red"), now);
        CHECK_EQUAL(-1, options.width);
        CHECK(options.showTime);
        CHECK_EQUAL("ff0000", options.timeColor.getUTF8());
        // The parameter turns the stamp on over the device's "disabled". That word stays behind as
        // the colour text, which setTimeColor passes over because it is not six characters long.
        options = rtspserver::renderOptions(name("showTime=true"), 25, 50, dvr::US("disabled"), now);
        CHECK(options.showTime);
        CHECK_EQUAL("disabled", options.timeColor.getUTF8());
        CHECK(rtspserver::renderOptions(name("time=1500000000"), 25, 50, dvr::US("white"), now).start == dvrTime(1'500'000'000, 0));
        // Neither an ISO time nor a number, so the start stays at now.
        CHECK(rtspserver::renderOptions(name("time=yesterday"), 25, 50, dvr::US("white"), now).start == now);
        // An "&" written as "&amp;" leaves "amp;" in front of the parameter's name; quality must
        // still be found under its plain name.
        CHECK(rtspserver::renderOptions(name("amp;fps=7&amp;quality=9"), 25, 50, dvr::US("white"), now).quality == 9);
    }

    // Sizes below 2 are no size (the view's own); larger ones are bounded by the camera's own size,
    // or 4096 a side when it is not known, and stay even.
    TEST(RenderedSizesAreNeverBelowTwoNorAboveTheCamerasOwn)
    {
        // An own size of 0 x 0 stands for a camera whose size is not known. "abc" reads as 0, and
        // one side below 2 discards the other too, so both cases end at -1 x -1. 8000 against an
        // own width of 1281 is first cut to 1281, then made even: 1280.
        struct Case {
            char const* parameters;
            int ownWidth;
            int ownHeight;
            int width;
            int height;
        } const cases[] = {
            {"width=0&height=0", 640, 480, -1, -1},     {"width=1&height=1", 640, 480, -1, -1},
            {"width=-2&height=-2", 640, 480, -1, -1},   {"width=320&height=0", 640, 480, -1, -1},
            {"width=2&height=2", 640, 480, 2, 2},       {"width=320&height=240", 640, 480, 320, 240},
            {"width=8000&height=8000", 640, 480, 640, 480}, {"width=8000&height=8000", 0, 0, 4096, 4096},
            {"width=8000&height=200", 1281, 721, 1280, 200}, {"width=abc&height=100", 640, 480, -1, -1},
        };
        for (auto const& c : cases) {
            // The functions run in this order because boundSize works on what renderOptions made
            // of the parameters, including the -1 that it has to leave alone.
            rtspserver::RenderOptions options = rtspserver::renderOptions(
                rtspserver::parseStreamName(std::string("0000000000/cam?") + c.parameters), 25, 50, dvr::US("disabled"),
                dvrTime(1'700'000'000, 0));
            rtspserver::boundSize(options, c.ownWidth, c.ownHeight);
            CHECK_CASE_EQUAL(c.parameters, c.width, options.width);
            CHECK_CASE_EQUAL(c.parameters, c.height, options.height);
        }
    }
}

SUITE(RtspServerDevice)
{
    TEST(ADeviceStartsWithItsDefaultsAndLeavesItsButtonsUnsaved)
    {
        // The fakes are declared before the device, so they are destroyed after it and are still
        // in place while its destructor runs.
        objects_fixture::WithoutCore noCore;
        dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> devices;
        RTSPServerDevice device;
        dvrSettingSet const& settings = *device.getSettingSet();
        struct Case {
            char const* key;
            int value;
        } const numbers[] = {{"port", 8554}, {"requireauth", 1}, {"quality", 50}, {"fps", 25}, {"onlyiframes", 0}};
        for (auto const& c : numbers)
            CHECK_CASE_EQUAL(c.key, c.value, settings.getI(dvr::UString::fromUTF8(c.key)));
        CHECK_EQUAL("disabled", settings.getS(dvr::US("timestampcolor")).getUTF8());
        for (char const* key : {"restartnote", "restart"}) {
            CHECK_CASE_EQUAL(key, true, settings.has(dvr::UString::fromUTF8(key)));
            // Tested as a single bit, since the setting may carry other flags as well.
            CHECK_CASE_EQUAL(key, true, (settings.getFlags(dvr::UString::fromUTF8(key)) & DVR_SETTING_NOSAVE) != 0);
        }
        // init() has not been called, so there is no server yet and the port reads 0.
        CHECK_EQUAL(0, device.port());
        CHECK(device.server() == nullptr);
    }
}

namespace {

// Sends one request over a connection of its own and returns what comes back. It returns an empty
// string when it cannot connect, which makes a caller's find(...) == 0 fail, so the failure shows
// up in the checks.
std::string exchange(std::uint16_t port, std::string const& text)
{
    int const socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return {};
    }
    ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
    std::string reply;
    pollfd waiting{socket, POLLIN, 0};
    // The 1500 ms count anew for each piece of the reply, so this ends after that long a silence
    // and not at a fixed total time.
    while (::poll(&waiting, 1, 1500) > 0) {
        char buffer[8192];
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        // 0 means that the server closed the connection, a negative count an error; either way the
        // reply so far is what the caller gets.
        if (count <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(count));
        // The blank line is looked for in the whole reply, because it may arrive split over two
        // reads. A DESCRIBE reply has a body after that line, so reading goes on until the server
        // closes or falls silent.
        if (reply.find("\r\n\r\n") != std::string::npos && text.find("DESCRIBE") == std::string::npos)
            break;
    }
    ::close(socket);
    return reply;
}

} // namespace

SUITE(RtspViewStreams)
{
    // Runs a device through publishing a view, describing it, setting up a session and playing it.
    // The checks on PLAY show that the request is accepted and echoed while the published view
    // itself stays where it was.
    TEST(APublishedViewIsDescribedWithTheWholeClockRangeAndOnlyWatched)
    {
        // As in the device's own test, these are declared ahead of the device so that they outlive
        // it.
        objects_fixture::WithoutCore noCore;
        dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> devices;
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> pictureSettings;
        // Set through the class and not through the device, and before init() opens the server, so
        // that the test listens on the loopback address alone.
        RTSPServerDevice::setBindAddress("127.0.0.1");
        RTSPServerDevice device;
        // Port 0 lets the system pick a free port, so the test cannot collide with a server
        // already running; the number is read back from device.port().
        device.getSettingSet()->setIn(dvr::US("port"), 0);
        // The requests below carry no credentials.
        device.getSettingSet()->setIn(dvr::US("requireauth"), 0);
        dvrSharedObject<dvrView> const view(new dvrView);
        device.registerView(view, dvr::US("lobby"));
        REQUIRE CHECK(device.init());
        // The port is waited for, as it may still read 0 when init() returns, and the URL needs
        // the real number.
        REQUIRE CHECK(dvr::testing::eventually([&] { return device.port() != 0; }));
        std::string const url = "rtsp://127.0.0.1:" + std::to_string(device.port()) + "/view/lobby";
        std::string const sdp = exchange(device.port(), "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
        CHECK(sdp.find("RTSP/1.0 200 OK") == 0);
        // The range is the same for any view; its end, 2038-01-19 03:14:07 UTC, is second
        // 2147483647, the last that a signed 32-bit count can hold.
        CHECK(sdp.find("a=range:clock=19700101T000000Z-20380119T031407Z\r\n") != std::string::npos);
        CHECK(sdp.find("m=video 0 RTP/AVP 96\r\n") != std::string::npos);
        CHECK(sdp.find("a=rtpmap:96 MP4V-ES/90000\r\n") != std::string::npos);
        // The stream's headers, of a view of no size of its own at 640 x 480, give a player the
        // picture's size before the first picture.
        CHECK(sdp.find("a=fmtp:96 profile-level-id=") != std::string::npos);
        // 000001 is the start-code prefix of an MPEG-4 header in hexadecimal. Checking no further
        // keeps the test independent of the encoder's exact bytes.
        CHECK(sdp.find(";config=000001") != std::string::npos);
        // An unpublished name is no stream.
        CHECK(exchange(device.port(), "DESCRIBE rtsp://127.0.0.1/view/none RTSP/1.0\r\nCSeq: 2\r\n\r\n").find("RTSP/1.0 404") == 0);

        // The session is played from the connection that set it up.
        rtsp_test::Client client(device.port());
        // The two client ports are for RTP and RTCP. The test looks at the RTSP replies, not at
        // packets sent to these ports.
        std::string const setup = client.request("SETUP " + url + "/track1 RTSP/1.0\r\nCSeq: 3\r\n"
                                                 "Transport: RTP/AVP;unicast;client_port=40100-40101\r\n\r\n");
        REQUIRE CHECK(setup.find("RTSP/1.0 200 OK") == 0);
        // PLAY has to name the session that SETUP opened.
        std::string const session = rtsp_test::sessionOf(setup);
        REQUIRE CHECK(!session.empty());
        // Asks for a jump to noon on 1 January 2024 and for double speed. Both come back in the
        // reply although the view follows neither.
        std::string const play = client.request("PLAY " + url + " RTSP/1.0\r\nCSeq: 4\r\nSession: " + session +
                                                "\r\nRange: clock=20240101T120000.500Z-\r\nScale: 2\r\n\r\n");
        CHECK(play.find("RTSP/1.0 200 OK") == 0);
        CHECK(play.find("Range: clock=20240101T120000.500Z-") != std::string::npos);
        CHECK(play.find("Scale: 2.000000") != std::string::npos);
        // A published view is only watched: neither the seek nor the scale moved it.
        CHECK(view->getExactTime().secs() != 1'704'110'400);
        device.deregisterView(dvr::US("lobby"));
        // The address belongs to the class and would outlast this device, so it is put back for
        // the tests that follow.
        RTSPServerDevice::setBindAddress("0.0.0.0");
    }

    TEST(ClockTimesAreReadAsUtc)
    {
        struct Case {
            char const* text;
            // -2 stands for a text that gives no time; no readable case here has that value.
            long long seconds;
        } const cases[] = {{"20240101T120000Z", 1'704'110'400}, {"20240101T120000.500Z", 1'704'110'400},
                           {"19700101T000000Z", 0},            {"2024-01-01", -2},
                           {"20241301T000000Z", -2},           {"", -2}};
        // The fraction in "20240101T120000.500Z" is dropped, so it gives the same second as the
        // time without one. "2024-01-01" is too short, and "20241301T000000Z" fails on month 13.
        for (auto const& c : cases) {
            std::optional<std::int64_t> const parsed = ViewMediaSubsession::parseClockTime(c.text);
            CHECK_CASE_EQUAL(c.text, c.seconds, parsed ? static_cast<long long>(*parsed) : -2LL);
        }
    }
}

namespace {

// An object whose destruction waits until the test lets it go, as a view joining its threads does.
struct SlowToEnd {
    // References, because the flags must outlive the object: the test reads ended after the
    // destructor has run.
    std::atomic<bool>& mayEnd;
    std::atomic<bool>& ended;
    ~SlowToEnd()
    {
        while (!mayEnd)
            std::this_thread::yield();
        ended = true;
    }
};

} // namespace

SUITE(RtspViewReaper)
{
    // The thread that lets go of a stream's view (the event loop) never waits for its end; a reaper
    // that stops ends what it holds first. Without the reaper running, the handle goes at once.
    TEST(ALastHandleIsDroppedOnTheReapersThreadNotTheCallers)
    {
        std::atomic<bool> mayEnd{false};
        std::atomic<bool> ended{false};
        ViewReaper reaper;
        reaper.start();
        // The only handle to the object, so whoever drops it runs the destructor.
        dvrSharedObject<SlowToEnd> handle(new SlowToEnd{mayEnd, ended});
        reaper.release(handle);
        CHECK(!handle);
        // mayEnd is still false, so the destructor cannot have finished. Had release() dropped the
        // handle on this thread, the call would not have returned.
        CHECK(!ended);
        // Must come before stop(), which waits for the objects the reaper holds; the other way
        // round, both would wait for ever.
        mayEnd = true;
        reaper.stop();
        CHECK(ended);

        std::atomic<bool> inline_{false};
        // mayEnd is already true here, so the destructor can run through inside release(), on this
        // thread. With the flag still false the call would hang.
        dvrSharedObject<SlowToEnd> stopped(new SlowToEnd{mayEnd, inline_});
        reaper.release(stopped);
        CHECK(inline_);
    }
}
