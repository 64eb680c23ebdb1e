// Tests of the Axis cameras: the RTSP, VAPIX and MJPEG addresses from their settings, dome commands
// turned into pending VAPIX parameters, the flush to a VAPIX CGI behind a Digest login, a camera
// configured by console lines recording from the local GStreamer RTSP source at both Axis address
// forms while it is moved, and the MJPEG camera recording from ffmpeg's multipart server.
#include "cameras/camera_axis.h"
#include "cameras/tests/maker_fixture.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using dvr::testing::eventually;

// Named, since the area's tests are compiled together in batches.
namespace axis_camera_test {

using dvr::US;
using dvr::UString;
using maker_fixture::make;
using maker_fixture::makerPassword;
using maker_fixture::makerUser;
using maker_fixture::set;

// The RTP camera with its command thread started by hand, so flushes need no stream.
class FlushableAxis : public dvrCamera_axis {
public:
    // dvrObject is a virtual base, so this most derived class has to initialise it itself. The
    // using declarations below make the thread controls public for the tests.
    FlushableAxis() : dvrObject(nullptr) {}
    using dvr::AxisVapix::startUrlThread;
    using dvr::AxisVapix::stopUrlThread;
};

// The pending parameters as "name=value" joined by "&", in name order.
std::string pending(dvr::AxisVapix const& camera)
{
    std::string text;
    // The separator is added only once there is text, so an empty table gives "" and the steps
    // below can expect exactly that.
    for (auto const& [name, value] : camera.pendingPTZParams())
        text += (text.empty() ? "" : "&") + std::string(name.utf8_str()) + "=" + std::string(value.utf8_str());
    return text;
}

SUITE(AxisCameras)
{
    TEST(AddressesFollowHostPortChannelAndProtocol)
    {
        // Declared before the cameras, so it is destroyed after them.
        maker_fixture::Services services;
        struct Case {
            int oldvapix;
            int channel;
            char const* uri;
        };
        // The two forms treat channel 0 differently: the newer one drops the query altogether,
        // while the older one still writes the number into the path, as "/mpeg4/0/".
        Case const cases[] = {
            {0, 2, "rtsp://cam/axis-media/media.amp?camera=2"},
            {0, 0, "rtsp://cam/axis-media/media.amp"},
            {1, 3, "rtsp://cam/mpeg4/3/media.amp"},
            {1, 0, "rtsp://cam/mpeg4/0/media.amp"},
        };
        std::unique_ptr<dvrCamera_axis> const camera = make<dvrCamera_axis>("axis");
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "host", "string", "cam");
        set(*camera, "user", "string", makerUser);
        set(*camera, "password", "string", makerPassword);
        // One camera serves all cases, so a changed setting must show in the next address without
        // making the camera anew.
        for (Case const& c : cases) {
            std::string const name = std::to_string(c.oldvapix) + " " + std::to_string(c.channel);
            set(*camera, "oldvapix", "int", std::to_string(c.oldvapix));
            set(*camera, "channel", "int", std::to_string(c.channel));
            // User and password are set by now, yet the expected addresses contain neither.
            CHECK_CASE_EQUAL(name, c.uri, UString::fromWX(camera->doGetRTSPURI(nullptr)).getUTF8());
        }
        CHECK_EQUAL(int(RTSP_TRANSPORT_TCP), int(camera->getTransport(nullptr)));
        CHECK(camera->getRTSPSetupURIOverride(nullptr).empty());
        // The two placeholders are the method and the URI of an RTSP request line.
        CHECK(camera->getURITemplate(nullptr) == "%s %s RTSP/1.0\r\n");
        CHECK_EQUAL(4, camera->getStatus().streamState.get());
        // The password is held scrambled.
        CHECK(camera->getSettingSet()->getS(US("password")).getUTF8() != makerPassword);

        struct Base {
            int port;
            char const* base;
        };
        // Port 80 is the HTTP default and is left out; 0 and -1 are no usable ports and give the
        // same bare address.
        Base const bases[] = {{80, "http://cam"}, {8080, "http://cam:8080"}, {0, "http://cam"}, {-1, "http://cam"}};
        for (Base const& c : bases)
            CHECK_CASE_EQUAL(std::to_string(c.port), c.base, dvrCamera_axis::vapixBase(US("cam"), c.port).getUTF8());

        // The MJPEG camera always writes the port; its login goes apart, and only with a user.
        std::unique_ptr<dvrCamera_mjpeg_axis> const mjpeg = make<dvrCamera_mjpeg_axis>("axismjpeg");
        REQUIRE CHECK(mjpeg != nullptr);
        // Without a host there is no address at all, rather than one with an empty host part.
        CHECK(mjpeg->getURL(nullptr).empty());
        CHECK(mjpeg->getPath(nullptr).empty());
        set(*mjpeg, "host", "string", "cam");
        set(*mjpeg, "password", "string", makerPassword);
        // Port and channel have not been set yet, so these two checks also fix their defaults, 80
        // and 1.
        CHECK_EQUAL("http://cam:80", mjpeg->getPath(nullptr).getUTF8());
        CHECK_EQUAL("http://cam:80/mjpg/1/video.mjpg", mjpeg->getURL(nullptr).getUTF8());
        // A password alone is withheld; it appears further down once a user is set.
        CHECK(mjpeg->getPassword(nullptr).empty());
        set(*mjpeg, "user", "string", makerUser);
        set(*mjpeg, "channel", "int", "4");
        CHECK_EQUAL("http://cam:80/mjpg/4/video.mjpg", mjpeg->getURL(nullptr).getUTF8());
        // The device interface hands out the password in clear, unlike the setting, which holds it
        // scrambled.
        CHECK_EQUAL(makerPassword, mjpeg->getPassword(nullptr).getUTF8());
        CHECK(mjpeg->getSetupURL(nullptr).empty());
    }

    // One camera, one command after another; "flush" sends the table (emptying it) after the step.
    TEST(DomeCommandsBecomePendingVapixParameters)
    {
        maker_fixture::Services services;
        maker_fixture::MakerCgi cgi("digest");
        REQUIRE CHECK(cgi.port() > 0);
        FlushableAxis camera;
        dvrSettingSet& s = *camera.getSettingSet();
        struct Step {
            // The command and its arguments, as they would stand in a console line.
            std::vector<std::string> words;
            int xSpeed, ySpeed, zSpeed;
            // Whether the user right is granted while the command runs.
            bool right;
            // The expected return value of doDomeCommand.
            bool handled;
            // The whole table expected after the command, including what an unflushed earlier step
            // left in it.
            char const* pending;
            bool flush;
        };
        // Pan and tilt are scaled by speed / 10 and tilt changes sign: pan 10 at speed 5 gives 5,
        // tilt 10 gives -5. Zoom follows another scale, where -50 at speed 5 gives -31. A pan/tilt
        // or zoom value equal to the last one is not queued again, so repeated moves expect "".
        // Focus steps add up while unsent: 5 and then -2 leave 3. Storing preset 101 counts as
        // handled but queues nothing, and without the right a preset is neither handled nor
        // queued.
        Step const steps[] = {
            {{"ptz", "10", "0", "0"}, 5, 5, 5, true, true, "continuouspantiltmove=5,0", true},
            {{"ptz", "10", "0", "0"}, 5, 5, 5, true, true, "", true},
            {{"ptz", "0", "0", "0"}, 5, 5, 5, true, true, "continuouspantiltmove=0,0", true},
            {{"ptz", "0", "0", "0"}, 5, 5, 5, true, true, "", true},
            {{"ptz", "0", "10", "0"}, 5, 5, 5, true, true, "continuouspantiltmove=0,-5", true},
            {{"ptz", "10", "0", "0"}, -5, 5, 5, true, true, "continuouspantiltmove=-5,0", true},
            {{"ptz", "0", "0", "100"}, 5, 5, 10, true, true, "continuouspantiltmove=0,0&continuouszoommove=100", true},
            {{"ptz", "0", "0", "-50"}, 5, 5, 5, true, true, "continuouszoommove=-31", true},
            {{"ptz", "0", "0", "1"}, 5, 5, 5, true, true, "continuouszoommove=0", true},
            {{"ptz", "0", "0", "1"}, 5, 5, 5, true, true, "", true},
            {{"preset", "store", "100"}, 5, 5, 5, true, true, "setserverpresetno=100", true},
            {{"preset", "store", "101"}, 5, 5, 5, true, true, "", true},
            {{"preset", "goto", "0"}, 5, 5, 5, true, true, "gotoserverpresetno=0", true},
            {{"preset", "goto", "7"}, 5, 5, 5, false, false, "", true},
            {{"focus", "5"}, 5, 5, 5, true, true, "rfocus=5", false},
            {{"focus", "-2"}, 5, 5, 5, true, true, "rfocus=3", true},
            {{"focus", "0"}, 5, 5, 5, true, true, "rfocus=0", true},
            {{"menu", "1"}, 5, 5, 5, true, true, "", true},
            {{"circle", "4", "5", "6"}, 5, 5, 5, true, true, "", true},
            {{"preset", "goto", "7"}, 5, 5, 5, true, true, "gotoserverpresetno=7", true},
        };
        set(camera, "host", "string", "127.0.0.1");
        // The address that capture start would write.
        s.setSn(US("path"), UString::fromUTF8("http://127.0.0.1:" + std::to_string(cgi.port())));
        set(camera, "dometype", "string", "network");
        set(camera, "user", "string", makerUser);
        set(camera, "password", "string", makerPassword);
        // Without a command thread nothing is sent and the parameters wait.
        CHECK(camera.doDomeCommand(maker_fixture::domeLine(camera, {"focus", "1"})));
        // syncPTZ reports whether it handed anything over; a false result must leave the table as
        // it was, which the next check confirms.
        CHECK(!camera.syncPTZ());
        CHECK_EQUAL("rfocus=1", pending(camera));
        camera.startUrlThread();
        CHECK(camera.syncPTZ());
        // The first call emptied the table, so a second one has nothing to send.
        CHECK(!camera.syncPTZ());
        CHECK(cgi.waitFor("digest /axis-cgi/com/ptz.cgi?camera=1&rfocus=1"));

        // The arguments of the last handled command, which the ptz_ settings must mirror. It
        // starts with the "focus 1" sent above.
        int kept[3] = {1, 0, 0};
        for (Step const& step : steps) {
            // Speeds belong in the label because the same words occur with different speeds.
            std::string const name = maker_fixture::joined(step.words) + " at " + std::to_string(step.xSpeed) + "," +
                                     std::to_string(step.ySpeed) + "," + std::to_string(step.zSpeed);
            s.setIn(US("domexspeed"), step.xSpeed);
            s.setIn(US("domeyspeed"), step.ySpeed);
            s.setIn(US("domezspeed"), step.zSpeed);
            services.core.granted = step.right;
            CHECK_CASE_EQUAL(name, step.handled, camera.doDomeCommand(maker_fixture::domeLine(camera, step.words)));
            CHECK_CASE_EQUAL(name, step.pending, pending(camera));
            // A refused command must leave the settings alone, so the expectation changes only for
            // handled ones. Missing arguments count as 0 and words read as 0 too: "preset goto 7"
            // gives 0, 7, 0.
            if (step.handled)
                for (unsigned i = 0; i < 3; ++i)
                    kept[i] = i + 1 < step.words.size() ? std::atoi(step.words[i + 1].c_str()) : 0;
            CHECK_CASE_EQUAL(name, kept[0], s.getI(US("ptz_pan")));
            CHECK_CASE_EQUAL(name, kept[1], s.getI(US("ptz_tilt")));
            CHECK_CASE_EQUAL(name, kept[2], s.getI(US("ptz_zoom")));
            if (step.flush) {
                // Every request of the step reaches the camera before the next step, in name order.
                std::vector<std::string> expected;
                // Collected before syncPTZ, which empties the table. Each parameter becomes a
                // request of its own, so the step with pan/tilt and zoom expects two.
                for (auto const& [param, value] : camera.pendingPTZParams())
                    expected.push_back("digest /axis-cgi/com/ptz.cgi?camera=1&" + std::string(param.utf8_str()) + "=" +
                                       std::string(value.utf8_str()));
                // The log grows over all steps; this mark limits the comparison to the requests of
                // the current one.
                std::size_t const before = cgi.log().size();
                CHECK_CASE_EQUAL(name, !expected.empty(), camera.syncPTZ());
                // Requests are sent by the command thread, so their arrival has to be awaited. The
                // exact count and order are checked afterwards on one copy of the log.
                CHECK_CASE(name, eventually([&] { return cgi.log().size() >= before + expected.size(); },
                                            std::chrono::seconds(10)));
                std::vector<std::string> const log = cgi.log();
                CHECK_CASE(name, log.size() == before + expected.size() &&
                                     std::equal(expected.begin(), expected.end(), log.begin() + long(before)));
            }
        }
        camera.stopUrlThread();
        // With the thread stopped, commands are still accepted and queued, but syncPTZ sends
        // nothing, just as before the start.
        CHECK(camera.doDomeCommand(maker_fixture::domeLine(camera, {"focus", "2"})));
        CHECK(!camera.syncPTZ());
        // The prefix is 16 characters long, so the comparison covers the start of the line alone.
        for (std::string const& line : cgi.log())
            CHECK_CASE(line, line.compare(0, 16, "login-in-target ") != 0);
    }

    // A name with "!" goes to ptzconfig.cgi; names and values are percent-encoded with "," kept; no
    // "camera=" for channel 0.
    TEST(FlushFormsTheVapixRequests)
    {
        maker_fixture::Services services;
        maker_fixture::MakerCgi cgi("basic");
        REQUIRE CHECK(cgi.port() > 0);
        FlushableAxis camera;
        dvrSettingSet& s = *camera.getSettingSet();
        // No capture runs in this test, so the base address is written directly into the setting
        // that the flush reads.
        s.setSn(US("path"), UString::fromUTF8("http://127.0.0.1:" + std::to_string(cgi.port())));
        set(camera, "user", "string", makerUser);
        set(camera, "password", "string", makerPassword);
        camera.startUrlThread();
        struct Case {
            int channel;
            char const* name;
            char const* value;
            // The target as the server logs it; the login scheme is put in front when it is
            // checked.
            char const* request;
        };
        // In the first case the text up to and including "!" selects the CGI and is not sent. In
        // the last, "&", "=" and "#" become %26, %3d and %23, so the value cannot split the query;
        // the comma in "1,-1" stays.
        Case const cases[] = {
            {1, "a!setserverpresetname", "Door", "/axis-cgi/com/ptzconfig.cgi?camera=1&setserverpresetname=Door"},
            {0, "continuouspantiltmove", "1,-1", "/axis-cgi/com/ptz.cgi?continuouspantiltmove=1,-1"},
            {2, "area", "a&b=c#d", "/axis-cgi/com/ptz.cgi?camera=2&area=a%26b%3dc%23d"},
        };
        for (Case const& c : cases) {
            // Set before the flush, since the request takes its "camera=" from this setting.
            s.setIn(US("channel"), c.channel);
            camera.setPTZParam(c.name, c.value);
            CHECK_CASE(c.name, camera.syncPTZ());
            CHECK_CASE(c.name, cgi.waitFor(std::string("basic ") + c.request));
        }
    }

    // A camera that takes a request and never answers holds up the end of the command thread (and so
    // the end of capture) no longer than the command time-out.
    TEST(AStalledCameraDelaysTheEndOfItsCommandsOnlyUpToTheTimeout)
    {
        maker_fixture::Services services;
        // The extra arguments name the path on which the server accepts a request without
        // answering.
        maker_fixture::MakerCgi cgi("basic", {"--stall", "/axis-cgi/com/ptz.cgi"});
        REQUIRE CHECK(cgi.port() > 0);
        FlushableAxis camera;
        camera.getSettingSet()->setSn(US("path"), UString::fromUTF8("http://127.0.0.1:" + std::to_string(cgi.port())));
        set(camera, "user", "string", makerUser);
        set(camera, "password", "string", makerPassword);
        camera.startUrlThread();
        camera.setPTZParam("continuouszoommove", "10");
        CHECK(camera.syncPTZ());
        // Waits until the request has reached the server, so that the stop below meets a transfer
        // in progress. Without this the thread might end before sending, and the measured time
        // would prove nothing.
        REQUIRE CHECK(cgi.waitFor("basic /axis-cgi/com/ptz.cgi?camera=1&continuouszoommove=10"));
        auto const begin = std::chrono::steady_clock::now();
        camera.stopUrlThread();
        auto const took = std::chrono::steady_clock::now() - begin;
        // The five extra seconds leave room for scheduling on a slow machine.
        CHECK(took < std::chrono::seconds(dvr::AxisVapix::commandTimeoutSeconds + 5));
    }

    // The camera made by "axis" and given host, ports and login by console lines records from the
    // RTSP source in both address forms; PTZ and presets ordered before capture go out after it
    // starts; "path" and the log never carry the login.
    TEST(AConsoleConfiguredAxisCameraRecordsAndMoves)
    {
        maker_fixture::Services services;
        // One path for each address form. The second contains "/1/" because the camera's channel
        // setting keeps its default of 1.
        maker_fixture::MakerSource source("digest", {"/axis-media/media.amp=h264", "/mpeg4/1/media.amp=h264"});
        // Where the source cannot run, the test ends here without a failure.
        if (!source.usable("Axis camera recording test"))
            return;
        maker_fixture::MakerCgi cgi("digest");
        REQUIRE CHECK(cgi.port() > 0);
        rtsp_source_fixture::RecordingStore storage;
        // Starts before the camera is made, so messages from its construction and configuration
        // are searched for the password as well.
        dvr::testing::LogCapture log;
        std::unique_ptr<dvrCamera_axis> const camera = make<dvrCamera_axis>("axis");
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "rtsp_port", "int", std::to_string(source.port()));
        set(*camera, "port", "int", std::to_string(cgi.port()));
        set(*camera, "user", "string", makerUser);
        set(*camera, "password", "string", makerPassword);
        set(*camera, "dometype", "string", "network");
        for (char const* speed : {"domexspeed", "domeyspeed", "domezspeed"})
            set(*camera, speed, "int", "5");
        // The number the recording is stored under. It is separate from the "channel" setting,
        // which is why the requests below still say camera=1.
        int const channel = 21;
        camera->selectChannel(channel);

        // Before capture the move waits.
        CHECK(camera->doDomeCommand(maker_fixture::domeLine(*camera, {"ptz", "50", "50", "0"})));
        camera->refresh();
        // Pan and tilt of 50 at speed 5 give 25 and -25. The refresh before this must not have
        // sent or dropped the move.
        CHECK_EQUAL("continuouspantiltmove=25,-25", pending(*camera));
        camera->init();
        {
            // The block limits the life of both requests, so they are released before deinit.
            dvr::RequestHandle const recording = camera->viewers().requestRecording();
            dvr::RequestHandle const capture = camera->requestCapture();
            // Everything after this needs a running stream, so the test stops here if no frames
            // arrive.
            REQUIRE CHECK(
                eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(30)));
            // Capture start has written the base address with the CGI port, not the RTSP port, and
            // without the login.
            CHECK_EQUAL("http://127.0.0.1:" + std::to_string(cgi.port()),
                        camera->getSettingSet()->getS(US("path")).getUTF8());
            camera->refresh();
            // This is the move ordered before capture; it was kept and goes out at a refresh once
            // capture runs.
            CHECK(cgi.waitFor("digest /axis-cgi/com/ptz.cgi?camera=1&continuouspantiltmove=25,-25"));
            CHECK(camera->doDomeCommand(maker_fixture::domeLine(*camera, {"preset", "goto", "3"})));
            camera->refresh();
            CHECK(cgi.waitFor("digest /axis-cgi/com/ptz.cgi?camera=1&gotoserverpresetno=3"));

            // The old address form, through the "Connect" button.
            set(*camera, "oldvapix", "int", "1");
            // The counter runs on over a reconnect, so progress is measured from this value.
            int const before = camera->getStatus().framesRecorded.get();
            set(*camera, "reconnect", "int", "1");
            CHECK(camera->isCapturing());
            CHECK(eventually([&] { return camera->getStatus().framesRecorded.get() >= before + 3; },
                             std::chrono::seconds(30)));
            // Blocks the connection by hand to show that writing 0 to "reconnect" leaves it
            // blocked and writing 1 allows it again.
            camera->setConnectionAllowed(false);
            set(*camera, "reconnect", "int", "0");
            CHECK(!camera->connectionAllowed());
            set(*camera, "reconnect", "int", "1");
            CHECK(camera->connectionAllowed());
        }
        camera->deinit();
        // File writing is ended before the index is queried for what was stored.
        storage.store.stopFileWrite();
        // Three frames were awaited in the first address form and three more after the reconnect,
        // so at least six rows must be there.
        CHECK(storage.index
                  .rows("SELECT codec FROM Datum WHERE camera = " +
                        rtsp_source_fixture::RecordingStore::cameraId(channel))
                  .size() >= 6u);
        // Covers every message captured since before the camera was made, including those of both
        // connections.
        for (auto const& message : log.messages())
            CHECK(message.text.find(makerPassword) == std::string::npos);
        for (std::string const& line : cgi.log())
            CHECK_CASE(line, line.compare(0, 16, "login-in-target ") != 0);
    }

    TEST(TheMjpegCameraRecordsFromAMultipartServer)
    {
        maker_fixture::Services services;
        maker_fixture::FfmpegMjpeg ffmpeg;
        // Without a port there is no server to connect to, so the test ends here.
        REQUIRE CHECK(ffmpeg.port() > 0);
        rtsp_source_fixture::RecordingStore storage;
        std::unique_ptr<dvrCamera_mjpeg_axis> const camera = make<dvrCamera_mjpeg_axis>("axismjpeg");
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "port", "int", std::to_string(ffmpeg.port()));
        // No user, password or channel is set, so this camera reads the default channel without a
        // login.
        camera->init();
        {
            dvr::RequestHandle const recording = camera->viewers().requestRecording();
            dvr::RequestHandle const capture = camera->requestCapture();
            CHECK(eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(20)));
            // The setting shows the base address with its port; the stream's own path is not part
            // of it.
            CHECK_EQUAL("http://127.0.0.1:" + std::to_string(ffmpeg.port()),
                        camera->getSettingSet()->getS(US("path")).getUTF8());
            CHECK_EQUAL(1, camera->getStatus().streamState.get());
        }
        // Comes after the block, when both requests are released, and before file writing stops.
        camera->deinit();
        storage.store.stopFileWrite();
    }
}

} // namespace axis_camera_test
