// Tests of the HTTP camera through a maker's driver as drivers are written: the stream URL from its
// template with the login taken out, the stream from the local camera reaching the frame ring, moves
// and presets becoming command URLs on the local camera, and the setting lines that restart capture.
#include "cameras/camera_http.h"
#include "cameras/tests/local_camera.h"

#include "devices/tests/camera_fixture.h"
#include "network/fetch.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/service.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "users/global_state.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

// Named, since the area's tests are compiled together in batches.
namespace http_camera_test {
namespace {

using dvr::US;
using dvr::UString;

UString U(std::string const& text)
{
    return UString::fromUTF8(text);
}

class RunningGlobals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

// A maker's driver: its own stream path setting (which setupHTTP fills, as a driver that asks the
// camera for a stream identifier would), a picture size setting, a brightness sent as a command, the
// move and preset templates, and the PTZ scales. Commands log in through the encoded login; the
// stream address writes the login as typed.
class MakerCamera : public dvrCamera_HTTP {
public:
    MakerCamera() : dvrObject(nullptr), dvrCamera_HTTP(nullptr)
    {
        dvrSettingSet& s = *getSettingSet();
        s.addHidden(US("streampath"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
        s.addHidden(US("m4resolution"), DVR_VALUE_INT);
        s.addHidden(US("brightness"), DVR_VALUE_INT);
        addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]/basic"), {}, {});
        addTemplate(US("http_uri"), US("http://[user]:[password]@[host]:[port]/[streampath]"), {}, {});
        addTemplate(US("ptz1"), {}, {}, US("[#base]/ptz?pan=[rt_pan]&tilt=[rt_tilt]"));
        addTemplate(US("ptz2"), {}, {}, US("[#base]/zoom?z=[rt_zoom]"));
        addTemplate(US("setpreset"), {}, {}, US("[#base]/preset?store=[rt_preset]"));
        addTemplate(US("gotopreset"), {}, {}, US("[#base]/preset?goto=[rt_preset]"));
        addTemplate(US("setpresetname"), {}, {}, US("[#base]/preset?n=[rt_preset]&name=[*rt_presetname*]"));
        addTemplate(US("brightness"), {}, {}, US("[#base]/set?b=[brightness]"));
        s.setIn(US("rt_pan_scale"), 100);
        s.setIn(US("rt_tilt_scale"), 100);
        s.setIn(US("rt_zoom_scale"), 50);
        // Captures only while a test holds a viewer request, so a test sets the address first.
        viewers().setRecordingAllowed(false);
        init();
    }
    ~MakerCamera() override { deinit(); }
    UString getType() const override { return US("makerhttp"); }

    // One opening's URL step, as the stream camera runs it.
    bool buildStreamUrl() { return startHTTP(); }
    UString url() const { return streamUrl; }
    UString user() const { return streamUser; }
    UString password() const { return streamPassword; }

    // What setupHTTP stores as the stream path, and whether it succeeds.
    std::string pathFromCamera = "stream";
    bool setupSucceeds = true;
    std::atomic<int> setups = 0;

protected:
    bool setupHTTP() override
    {
        ++setups;
        getSettingSet()->setSn(US("streampath"), U(pathFromCamera));
        return setupSucceeds;
    }
};

struct Fixture {
    camera_fixture::Services services;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, RunningGlobals> globals;
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> scrambler{&scrambling};
};

// The request lines the local camera noted ("<target> <login scheme or ->"), its own list left out.
std::vector<std::string> requestsSeen(cameras_test::LocalCamera const& server)
{
    std::string const text = fetchUrl(U(server.url("/requests")), nullptr, {}, {}).getUTF8();
    std::vector<std::string> lines;
    for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        if (text.compare(begin, 10, "/requests ") != 0)
            lines.push_back(text.substr(begin, end - begin));
    return lines;
}

bool seen(cameras_test::LocalCamera const& server, std::string const& line)
{
    std::vector<std::string> const lines = requestsSeen(server);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void pointAt(MakerCamera& camera, std::string const& host, std::string const& port, std::string const& user,
             std::string const& password)
{
    camera_fixture::setLine(camera, "host", "string", host);
    camera_fixture::setLine(camera, "port", "string", port);
    camera_fixture::setLine(camera, "user", "string", user);
    camera_fixture::setLine(camera, "password", "string", password);
}

dvrCommand domeLine(MakerCamera& camera, std::vector<std::string> const& words)
{
    dvrCommand command(US("dome"));
    command << camera.getName();
    for (std::string const& word : words)
        command << U(word);
    return command;
}

} // namespace

SUITE(HttpCamera)
{
    TEST(MovesAreScaledAndBoundedAndPicturesAreFourByThree)
    {
        struct Case {
            char const* name;
            int requested;
            int scale;
            int speed;
            int expected;
        };
        Case const cases[] = {
            {"within the range", 10, 100, 5, 10},
            {"limited above", 200, 100, 5, 100},
            {"limited below", -200, 100, 5, -100},
            {"truncated toward zero", -3, 100, 4, -2},
            {"no scale", 5000, 0, 5, 0},
            {"largest request", INT_MAX, 100, 5, 100},
            {"smallest request", INT_MIN, 100, 5, -100},
            {"beyond 64 bits", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
            {"negative scale", 10, -100, 5, -10},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, dvrCamera_HTTP::scaledMove(c.requested, c.scale, c.speed));

        Fixture fixture;
        MakerCamera camera;
        for (auto [width, height] : {std::pair{640, 480}, std::pair{642, 481}, std::pair{0, 0}})
            CHECK_CASE_EQUAL(width, height, camera.getImageHeight(width));
    }

    // The login goes to the transfer's options and never stays in the URL, also when the password holds
    // the characters that end user information.
    TEST_FIXTURE(Fixture, StreamUrlComesFromTheTemplateWithoutLogin)
    {
        struct Case {
            char const* name;
            char const* uri;
            char const* user;
            char const* password;
            char const* url;
            char const* loginUser;
            char const* loginPassword;
        };
        Case const cases[] = {
            {"login as typed", "http://[user]:[password]@[host]:[port]/s", "cam", "p@ss:w/rd", "http://10.1.1.5:81/s",
             "cam", "p@ss:w/rd"},
            {"login encoded", "http://[*user*]:[*password*]@[host]:[port]/s", "c m", "p@ss:w/rd",
             "http://10.1.1.5:81/s", "c m", "p@ss:w/rd"},
            {"password encoded only", "http://[user]:[*password*]@[host]/s", "cam", "a/b?c#d", "http://10.1.1.5/s",
             "cam", "a/b?c#d"},
            {"user alone", "http://[user]@[host]/s", "cam", "", "http://10.1.1.5/s", "cam", ""},
            {"login from a nested template", "[#login]/s", "cam", "x@y", "https://10.1.1.5/s", "cam", "x@y"},
            {"login written in the template", "http://admin:1234@[host]/s", "cam", "pw", "http://10.1.1.5/s",
             "admin", "1234"},
            {"no login", "http://[host]:[port]/s?a=b", "cam", "pw", "http://10.1.1.5:81/s?a=b", "", ""},
            {"no user set", "http://[user]:[password]@[host]/s", "", "", "http://10.1.1.5/s", "", ""},
        };
        dvr::testing::LogCapture log;
        for (Case const& c : cases) {
            MakerCamera camera;
            camera.addTemplate(US("login"), US("https://[user]:[password]@[host]"), {}, {});
            camera.addTemplate(US("http_uri"), U(c.uri), {}, {});
            pointAt(camera, "10.1.1.5", "81", c.user, c.password);
            CHECK_CASE(c.name, camera.buildStreamUrl());
            CHECK_CASE_EQUAL(c.name, std::string(c.url), camera.url().getUTF8());
            CHECK_CASE_EQUAL(c.name, std::string(c.loginUser), camera.user().getUTF8());
            CHECK_CASE_EQUAL(c.name, std::string(c.loginPassword), camera.password().getUTF8());
        }
        CHECK(!log.contains("p@ss") && !log.contains("a/b?c#d"));
    }

    // setupHTTP runs before every opening and what it stores is used; without a usable get text, or
    // when setupHTTP fails, the URL stays as it was.
    TEST_FIXTURE(Fixture, StreamUrlFollowsSetupAndKeepsTheLastOnFailure)
    {
        MakerCamera camera;
        pointAt(camera, "10.1.1.5", "80", "", "");
        camera.pathFromCamera = "live/7";
        CHECK(camera.buildStreamUrl());
        CHECK_EQUAL("http://10.1.1.5:80/live/7", camera.url().getUTF8());
        CHECK_EQUAL(1, camera.setups.load());

        camera.pathFromCamera = "live/8";
        camera.setupSucceeds = false;
        CHECK(!camera.buildStreamUrl());
        CHECK_EQUAL("http://10.1.1.5:80/live/7", camera.url().getUTF8());
        CHECK_EQUAL(2, camera.setups.load());

        // A set text alone gives no stream: only the get text locates it; setupHTTP is not asked then.
        camera.setupSucceeds = true;
        camera.addTemplate(US("http_uri"), {}, {}, US("http://[host]/set"));
        CHECK(!camera.buildStreamUrl());
        CHECK_EQUAL("http://10.1.1.5:80/live/7", camera.url().getUTF8());
        CHECK_EQUAL(2, camera.setups.load());
    }

    // The driver streams from the local camera behind Digest login with a password that would break a
    // URL: pictures reach the frame ring and the camera's picture, and no request target or log line
    // carries the login.
    TEST_FIXTURE(Fixture, StreamsFromTheLocalCameraIntoTheFrameRing)
    {
        std::vector<std::string> const pictures = {cameras_test::jpegPicture(160, 120, 40),
                                                   cameras_test::jpegPicture(160, 120, 200)};
        REQUIRE CHECK(!pictures[0].empty());
        cameras_test::LocalCamera server(pictures);
        REQUIRE CHECK(server.port() != 0);
        dvr::testing::LogCapture log;

        MakerCamera camera;
        camera.pathFromCamera = "digest/stream";
        pointAt(camera, "127.0.0.1", std::to_string(server.port()), cameras_test::cameraUser,
                cameras_test::cameraPassword);
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(160, 120);
        CHECK(eventually([&] { return camera.getImage().isOk() && camera.frameRing().frames().size() >= 2; }));
        CHECK_EQUAL(1, camera.getStatus().streamState.get());
        CHECK_EQUAL(160u, camera.getImage().getWidth());
        std::vector<dvrCompressedFrameHandle> const frames = camera.frameRing().frames();
        REQUIRE CHECK(!frames.empty());
        std::string const last(reinterpret_cast<char const*>(frames.back()->data), frames.back()->size);
        CHECK(last == pictures[0] || last == pictures[1]);
        CHECK_EQUAL(1, camera.setups.load());

        std::vector<std::string> const lines = requestsSeen(server);
        CHECK(std::find(lines.begin(), lines.end(), "/digest/stream Digest") != lines.end());
        for (std::string const& line : lines)
            CHECK(line.rfind("/digest/stream ", 0) == 0 && line.find("ss") == std::string::npos);
        CHECK(!log.contains("p@ss") && !log.contains("p%40ss"));
    }

    // Moves, presets and a setting with a set template reach the local camera as command URLs with
    // Basic login in the options, one command at a time in the order sent.
    TEST_FIXTURE(Fixture, DomeCommandsBecomeCommandUrls)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(16, 16, 0)});
        REQUIRE CHECK(server.port() != 0);
        services.rights.held = {"c_ptz", "c_preset"};
        MakerCamera camera;
        pointAt(camera, "127.0.0.1", std::to_string(server.port()), cameras_test::cameraUser,
                cameras_test::cameraPassword);
        camera_fixture::setLine(camera, "dometype", "string", "network");

        struct Case {
            std::vector<std::string> words; // a dome command; {"set", name, value}: a setting line
            std::vector<std::string> targets;
        };
        Case const cases[] = {
            {{"ptz", "10", "-4", "2"}, {"/basic/ptz?pan=10&tilt=-4", "/basic/zoom?z=1"}},
            {{"ptz", "200", "-5", "abc"}, {"/basic/ptz?pan=100&tilt=-5", "/basic/zoom?z=0"}},
            {{"ptz", "-2147483648", "99999999999", "99999"}, {"/basic/ptz?pan=-100&tilt=100", "/basic/zoom?z=50"}},
            {{"ptz", " +7x", "-", "9"}, {"/basic/ptz?pan=7&tilt=0", "/basic/zoom?z=4"}},
            {{"preset", "store", "3"}, {"/basic/preset?store=3"}},
            {{"preset", "goto", "4"}, {"/basic/preset?goto=4"}},
            {{"preset", "name", "2", "Gate&1"}, {"/basic/preset?n=2&name=Gate%261"}},
            {{"set", "brightness", "7"}, {"/basic/set?b=7"}},
        };
        for (Case const& c : cases) {
            std::string const name = c.words[0] + " " + c.words[1] + " " + c.words[2];
            if (c.words[0] == "set")
                camera_fixture::setLine(camera, c.words[1], "int", c.words[2]);
            else
                CHECK_CASE(name, camera.doDomeCommand(domeLine(camera, c.words)));
            for (std::string const& target : c.targets)
                CHECK_CASE(name + " " + target, eventually([&] { return seen(server, target + " Basic"); }));
        }
        // Moves keep the requested values; the scaled ones are the templates'.
        CHECK_EQUAL(7, camera.getSettingSet()->getI(US("ptz_pan")));
        CHECK_EQUAL(4, camera.getSettingSet()->getI(US("rt_zoom")));
        CHECK_EQUAL("Gate&1", camera.getSettingSet()->getS(US("rt_presetname")).getUTF8());

        // Sent one after another: each move's zoom follows its pan and tilt.
        std::vector<std::string> const lines = requestsSeen(server);
        auto const at = [&lines](std::string const& line) { return std::find(lines.begin(), lines.end(), line); };
        CHECK(at("/basic/ptz?pan=10&tilt=-4 Basic") < at("/basic/zoom?z=1 Basic"));
        CHECK(at("/basic/zoom?z=1 Basic") < at("/basic/ptz?pan=100&tilt=-5 Basic"));
        for (std::string const& line : lines)
            CHECK(line.find("cam") == std::string::npos && line.find("ss") == std::string::npos);
    }

    // A preset command without the right keeps its number but sends nothing; an unknown preset word
    // or operation sends nothing and succeeds; another dome type leaves the templates alone.
    TEST_FIXTURE(Fixture, PresetsNeedTheRightAndOtherDomesGoToTheSerialLine)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(16, 16, 0)});
        REQUIRE CHECK(server.port() != 0);
        MakerCamera camera;
        pointAt(camera, "127.0.0.1", std::to_string(server.port()), cameras_test::cameraUser,
                cameras_test::cameraPassword);
        camera_fixture::setLine(camera, "dometype", "string", "network");
        dvrSettingSet& s = *camera.getSettingSet();

        CHECK(!camera.doDomeCommand(domeLine(camera, {"preset", "store", "3"})));
        CHECK_EQUAL(3, s.getI(US("rt_preset")));
        CHECK(!camera.doDomeCommand(domeLine(camera, {"preset", "name", "2", "Gate"})));
        CHECK_EQUAL(2, s.getI(US("rt_preset")));
        CHECK_EQUAL("", s.getS(US("rt_presetname")).getUTF8());
        CHECK(camera.doDomeCommand(domeLine(camera, {"preset", "patrol", "5"})));
        CHECK_EQUAL(5, s.getI(US("rt_preset")));
        CHECK(camera.doDomeCommand(domeLine(camera, {"focus", "3"})));

        // One set line makes one dome: the line is handled once, not by the device and the camera
        // each.
        std::size_t const asked = services.domes.asked.size();
        camera_fixture::setLine(camera, "domecom", "string", "COM1");
        camera_fixture::setLine(camera, "dometype", "string", "testdome");
        CHECK_EQUAL(asked + 2, services.domes.asked.size());
        CHECK(camera.doDomeCommand(domeLine(camera, {"ptz", "10", "0", "0"})));
        CHECK_EQUAL(0, s.getI(US("rt_pan")));
        REQUIRE CHECK_EQUAL(1u, services.domes.calls.size());
        CHECK_EQUAL("ptz 5 0 0", services.domes.calls[0]);

        // A marker sent last arrives after everything that could have been sent before it.
        camera_fixture::setLine(camera, "brightness", "int", "1");
        CHECK(eventually([&] { return seen(server, "/basic/set?b=1 Basic"); }));
        for (std::string const& line : requestsSeen(server))
            CHECK(line.rfind("/basic/set?b=1 ", 0) == 0);
    }

    // "reconnect" 1 and a change of the picture size open the stream anew (setupHTTP runs again);
    // other lines do not.
    TEST_FIXTURE(Fixture, SettingLinesThatRestartTheStream)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(64, 48, 90)});
        REQUIRE CHECK(server.port() != 0);
        MakerCamera camera;
        pointAt(camera, "127.0.0.1", std::to_string(server.port()), "", "");
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(64, 48);
        CHECK(eventually([&] { return camera.getImage().isOk(); }));

        struct Case {
            char const* name;
            char const* value;
            int openings;
        };
        Case const cases[] = {
            {"reconnect", "2", 0}, {"reconnect", "1", 1}, {"m4resolution", "2", 1}, {"brightness", "3", 0},
        };
        for (Case const& c : cases) {
            int const before = camera.setups.load();
            camera_fixture::setLine(camera, c.name, "int", c.value);
            std::string const name = std::string(c.name) + " " + c.value;
            CHECK_CASE_EQUAL(name, before + c.openings, camera.setups.load());
            CHECK_CASE(name, camera.isCapturing());
        }
        CHECK_EQUAL(0, camera.getSettingSet()->getI(US("reconnect")));
        CHECK_EQUAL(2, camera.getSettingSet()->getI(US("m4resolution")));
        CHECK(eventually([&] { return camera.getImage().isOk(); }));
    }
}

} // namespace http_camera_test
