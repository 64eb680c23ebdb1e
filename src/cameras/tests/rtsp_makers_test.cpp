// Tests of the RTSP camera makers' drivers: their registrations, the stream addresses and settings
// each builds on the RTSP camera, their PTZ, preset and setting commands reaching a maker's CGI
// interface behind Basic and Digest logins, and each recording from the local GStreamer RTSP source
// mounted at its maker's stream path.
#include "cameras/camera_axis.h"
#include "cameras/camera_brickcom.h"
#include "cameras/camera_camtron.h"
#include "cameras/camera_gsp.h"
#include "cameras/camera_itx.h"
#include "cameras/camera_lonix.h"
#include "cameras/camera_panasonic.h"
#include "cameras/camera_samsung.h"
#include "cameras/camera_sanyo.h"
#include "cameras/tests/maker_fixture.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using dvr::testing::eventually;

// Named, since the area's tests are compiled together in batches.
namespace rtsp_makers_test {

using dvr::US;
using dvr::UString;
using maker_fixture::make;
using maker_fixture::makerPassword;
using maker_fixture::makerUser;
using maker_fixture::set;

// One setting as text for set(): its key, the kind of its value and the value. A Step built with
// an empty Setting leaves all three pointers null, so they may be read only where a setting is
// really given.
struct Setting {
    char const* name;
    char const* kind;
    char const* value;
};

// The camera of the type key as the registry makes it, or built directly for the unregistered ones.
std::unique_ptr<dvrCamera_RTSP> makeRTSP(std::string const& type)
{
    // The registry has no entry for these two keys, so asking it would give no camera. Building
    // them here lets the address and visibility tables treat them like the other makers.
    if (type == "camtron")
        return std::make_unique<dvrCamera_camtron>();
    if (type == "sanyo")
        return std::make_unique<dvrCamera_sanyo>();
    // The result can be checked for null by the caller, which the address and recording tests do
    // before they use the camera.
    return make<dvrCamera_RTSP>(type.c_str());
}

// Every test creates its Services before any camera. Locals are destroyed in reverse order, so the
// services outlive the cameras, and new tests should keep that order.
SUITE(RTSPMakerCameras)
{
    TEST(EveryMakerTypeIsRegisteredOnceWithItsCreator)
    {
        struct Case {
            char const* key;
            char const* displayName;
        };
        Case const cases[] = {
            {"axis", "Axis camera"},
            {"axismjpeg", "Axis MJPEG camera"},
            {"panasonic", "Panasonic camera"},
            {"panasonic_mjpeg", "Panasonic MJPEG camera"},
            {"itx", "ITX camera"},
            {"gsp", "GSP camera"},
            {"brickcom", "Brickcom camera"},
            {"lonix", "Lonix camera"},
            {"samsung", "Samsung camera"},
        };
        maker_fixture::Services services;
        for (Case const& c : cases) {
            // Counts over the whole list, since the lookup by key below returns a single record
            // and could not reveal a second registration of the same key.
            int records = 0;
            for (PeripheralFactory<dvrDevice> const& record : getSupportedDevices())
                records += record.typeKey == UString::fromASCII(c.key) ? 1 : 0;
            CHECK_CASE_EQUAL(c.key, 1, records);
            PeripheralFactory<dvrDevice> const* const type = getDeviceType(UString::fromASCII(c.key));
            // REQUIRE ends the test here on failure, because the next lines dereference the
            // record.
            REQUIRE CHECK_CASE(c.key, type != nullptr && type->creator != nullptr);
            CHECK_CASE(c.key, type->isCamera && type->category == dvr::DeviceCategory::IPCamera);
            CHECK_CASE_EQUAL(c.key, 0, type->sortKey);
            CHECK_CASE(c.key, type->displayName == c.displayName);
            // The creator returns a raw pointer that the caller owns, so it goes straight into a
            // unique_ptr.
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(c.key)));
            REQUIRE CHECK_CASE(c.key, device != nullptr);
            // The device has to report the key it was made by, so that the key leads back to the
            // same type.
            CHECK_CASE_EQUAL(c.key, c.key, device->getType().getUTF8());
        }
        // The two classes without registration make nothing by key.
        for (char const* key : {"camtron", "sanyo"}) {
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(key)));
            CHECK_CASE(key, device == nullptr);
            // Although no registry entry exists, the classes still name their own type when they
            // are built directly.
            CHECK_CASE_EQUAL(key, key, makeRTSP(key)->getType().getUTF8());
        }
    }

    // Each maker's stream address from its settings; the login never enters it.
    TEST(StreamAddressesFollowEachMakersTemplates)
    {
        struct Case {
            char const* name;
            char const* type;
            std::vector<Setting> settings;
            // The complete address, compared as a whole, so that a missing port, a doubled slash
            // or a login in front of the host fails the row.
            char const* uri;
            // Empty where the maker gives no address of its own for the SETUP request.
            char const* setupUri;
        };
        // The "new" rows pin the defaults: Samsung profile 2, Panasonic mpeg4, port 554. "Path
        // unused" rows set a path to show that the maker's fixed one wins, while Lonix and Camtron
        // do use theirs. An IPv6 host gets brackets, so that its colons are not taken for the
        // port's. For Panasonic and Sanyo the text of rtsp_setup_path does not appear in the
        // result; Panasonic's setup address names mpeg4 even when the stream is h264.
        Case const cases[] = {
            {"samsung new", "samsung", {}, "rtsp://10.0.0.5:554/profile2/media.smp", ""},
            {"samsung profile 7, path unused",
             "samsung",
             {{"samsung_profile", "int", "7"}, {"rtsp_path", "string", "other"}},
             "rtsp://10.0.0.5:554/profile7/media.smp",
             ""},
            {"panasonic new", "panasonic", {}, "rtsp://10.0.0.5:554/MediaInput/mpeg4", ""},
            {"panasonic h264 with setup",
             "panasonic",
             {{"media_type", "string", "h264"}, {"rtsp_setup_path", "string", "any"}},
             "rtsp://10.0.0.5:554/MediaInput/h264",
             "rtsp://10.0.0.5:554/MediaInput/mpeg4/trackID=1"},
            {"itx", "itx", {}, "rtsp://10.0.0.5:554/live/main", ""},
            {"gsp, path unused", "gsp", {{"rtsp_path", "string", "other"}}, "rtsp://10.0.0.5:554/", ""},
            {"gsp IPv6 host", "gsp", {{"host", "string", "fe80::1"}}, "rtsp://[fe80::1]:554/", ""},
            {"brickcom", "brickcom", {{"rtsp_port", "int", "8554"}}, "rtsp://10.0.0.5:8554/channel1", ""},
            {"lonix new", "lonix", {}, "rtsp://10.0.0.5:554/", ""},
            {"lonix hidden path still used",
             "lonix",
             {{"rtsp_path", "string", "h264"}},
             "rtsp://10.0.0.5:554/h264",
             ""},
            {"camtron", "camtron", {{"rtsp_path", "string", "live"}}, "rtsp://10.0.0.5:554/live", ""},
            {"sanyo, path unused",
             "sanyo",
             {{"rtsp_path", "string", "other"}, {"rtsp_setup_path", "string", "x"}},
             "rtsp://10.0.0.5:554/VideoInput/1/h264/1",
             "rtsp://10.0.0.5:554/VideoInput/1/h264/1/trackID=1"},
        };
        maker_fixture::Services services;
        for (Case const& c : cases) {
            std::unique_ptr<dvrCamera_RTSP> const camera = makeRTSP(c.type);
            REQUIRE CHECK_CASE(c.name, camera != nullptr);
            set(*camera, "host", "string", "10.0.0.5");
            set(*camera, "user", "string", makerUser);
            set(*camera, "password", "string", makerPassword);
            // The case's settings come after the common ones, so a row can replace the host, as
            // the IPv6 row does.
            for (Setting const& setting : c.settings)
                set(*camera, setting.name, setting.kind, setting.value);
            std::string const uri = UString::fromWX(camera->doGetRTSPURI(nullptr)).getUTF8();
            CHECK_CASE_EQUAL(c.name, c.uri, uri);
            // doGetRTSPURI() gives the text and getRTSPURI() an optional, which must hold a value
            // for each of these addresses, the bracketed host included.
            CHECK_CASE(c.name, camera->getRTSPURI(nullptr).has_value());
            CHECK_CASE_EQUAL(c.name, c.setupUri, UString::fromWX(camera->getRTSPSetupURIOverride(nullptr)).getUTF8());
        }
    }

    // What each maker shows and hides of the RTSP camera's settings, its scales and its transport.
    TEST(SettingsScalesAndTransportOfTheMakers)
    {
        struct Case {
            char const* type;
            char const* setting;
            bool hidden;
        };
        // These rows are independent of whether a setting has an effect: Lonix hides rtsp_path and
        // still uses it, while Sanyo shows it and ignores it.
        Case const visibility[] = {
            {"samsung", "rtsp_path", true},
            {"samsung", "port", false},
            {"samsung", "samsung_profile", false},
            {"panasonic", "rtsp_path", true},
            {"panasonic", "media_type", false},
            {"panasonic", "port", true},
            {"itx", "rtsp_path", true},
            {"itx", "rtsp_setup_path", true},
            {"gsp", "rtsp_path", true},
            {"gsp", "port", false},
            {"brickcom", "rtsp_path", true},
            {"brickcom", "port", false},
            {"lonix", "rtsp_path", true},
            {"lonix", "port", true},
            {"camtron", "rtsp_path", false},
            {"sanyo", "rtsp_path", false},
        };
        maker_fixture::Services services;
        for (Case const& c : visibility) {
            std::unique_ptr<dvrCamera_RTSP> const camera = makeRTSP(c.type);
            std::string const name = std::string(c.type) + " " + c.setting;
            dvrSettingSet const& s = *camera->getSettingSet();
            // The key must exist before its flags are read, otherwise a misspelled or removed
            // setting could pass for a visible one.
            REQUIRE CHECK_CASE(name, s.getNum(UString::fromASCII(c.setting)) >= 0);
            CHECK_CASE_EQUAL(name, c.hidden, (s.getFlags(UString::fromASCII(c.setting)) & DVR_SETTING_HIDDEN) != 0);
        }

        struct Scales {
            char const* type;
            int pan, tilt, zoom;
        };
        // A scale is the camera's value for full speed, with dome speeds running from -100 to 100.
        // Samsung's 6 turns -50 into -50 x 6 / 100 = -3, and a scale of 100 passes the speed on
        // unchanged. The zeros belong to makers whose cameras are not moved: in the PTZ test the
        // ITX move sends no request.
        Scales const scales[] = {{"samsung", 6, 6, 4},        {"panasonic", 16, 16, 4}, {"gsp", 100, 100, 100},
                                 {"brickcom", 100, 100, 100}, {"itx", 0, 0, 0},         {"lonix", 0, 0, 0}};
        for (Scales const& c : scales) {
            std::unique_ptr<dvrCamera_RTSP> const camera = makeRTSP(c.type);
            dvrSettingSet const& s = *camera->getSettingSet();
            CHECK_CASE_EQUAL(c.type, c.pan, s.getI(US("rt_pan_scale")));
            CHECK_CASE_EQUAL(c.type, c.tilt, s.getI(US("rt_tilt_scale")));
            CHECK_CASE_EQUAL(c.type, c.zoom, s.getI(US("rt_zoom_scale")));
        }

        std::unique_ptr<dvrCamera_RTSP> const samsung = makeRTSP("samsung");
        // as_const selects the const get(), whose result fits the pointer to a const setting.
        std::shared_ptr<dvrSetting const> const profile =
            std::as_const(*samsung->getSettingSet()).get(US("samsung_profile"));
        // Stops the test before the limits are read through a null pointer.
        REQUIRE CHECK(profile != nullptr);
        // Profile numbers go into the path as /profileN/, and 1 to 10 is the range the setting
        // allows.
        CHECK(profile->limits == dvrSetting::Limits(1, 10));
        CHECK_EQUAL(int(DVR_NUMBER), int(profile->control_type));

        // Panasonic takes RTP over UDP whatever "transprot" says; the others follow it.
        std::unique_ptr<dvrCamera_RTSP> const panasonic = makeRTSP("panasonic");
        std::unique_ptr<dvrCamera_RTSP> const itx = makeRTSP("itx");
        // Both values are tried on both cameras, since one value alone could not tell a fixed
        // transport from one that follows the setting. The key is spelled "transprot" in the
        // settings and has to be written that way.
        for (char const* value : {"0", "1"}) {
            set(*panasonic, "transprot", "int", value);
            set(*itx, "transprot", "int", value);
            CHECK_CASE_EQUAL(value, int(RTSP_TRANSPORT_UDP), int(panasonic->getTransport(nullptr)));
            // For ITX 1 selects UDP and 0 selects TCP.
            CHECK_CASE_EQUAL(value, std::string(value) == "1" ? int(RTSP_TRANSPORT_UDP) : int(RTSP_TRANSPORT_TCP),
                             int(itx->getTransport(nullptr)));
        }
    }

    // Dome commands and setting lines become the makers' CGI requests, sent behind the login (which no
    // request target carries) in either scheme.
    TEST(PtzPresetAndSettingCommandsReachTheMakersCgi)
    {
        // One action on the camera. A filled dome list is sent as a dome command; an empty one
        // means that line is applied as a setting. Exactly one of the two is meant to be filled,
        // and the rows leave the other as {}.
        struct Step {
            std::vector<std::string> dome; // a dome line, or empty for a "set" line
            Setting line;
            // The targets this step must cause, without the login scheme, which is put in front
            // when they are looked up. An empty list means the step sends nothing.
            std::vector<char const*> requests;
        };
        struct Case {
            char const* type;
            std::vector<Step> steps;
        };
        // Speeds are limited to 100 either way before scaling: 5000,-5000,70 reaches GSP as
        // 100,-100,70, and 1000 reaches Samsung as 6. A stop is sent as zeros and not left out.
        // Brickcom and Panasonic need two requests for one move, one for pan and tilt and one for
        // zoom. In a Panasonic preset name & and = become %26 and %3d, since they would otherwise
        // split the query.
        Case const cases[] = {
            {"gsp",
             {{{"ptz", "40", "0", "0"}, {}, {"/enc-cgi/ptz/ptz2.cgi?ptzid=1&cpantiltzoommove=40,0,0"}},
              {{"ptz", "0", "0", "0"}, {}, {"/enc-cgi/ptz/ptz2.cgi?ptzid=1&cpantiltzoommove=0,0,0"}},
              {{"ptz", "5000", "-5000", "70"}, {}, {"/enc-cgi/ptz/ptz2.cgi?ptzid=1&cpantiltzoommove=100,-100,70"}},
              {{"preset", "store", "3"}, {}, {"/enc-cgi/ptz/ptz2.cgi?ptzid=1&storedevicepreset=3"}},
              {{"preset", "goto", "3"}, {}, {"/enc-cgi/ptz/ptz2.cgi?ptzid=1&gotodevicepreset=3"}}}},
            {"brickcom",
             {{{"ptz", "40", "-20", "10"},
               {},
               {"/cgi-bin/ptz.cgi?continuouspantiltmove=40,-20", "/cgi-bin/ptz.cgi?continuouszoommove=10"}},
              {{"ptz", "0", "0", "0"},
               {},
               {"/cgi-bin/ptz.cgi?continuouspantiltmove=0,0", "/cgi-bin/ptz.cgi?continuouszoommove=0"}},
              {{"preset", "store", "3"}, {}, {"/cgi-bin/ptzconfig.cgi?setserverpresetname=3"}},
              {{"preset", "goto", "3"}, {}, {"/cgi-bin/ptz.cgi?gotoserverpresetname=3"}}}},
            {"samsung",
             {{{"ptz", "-50", "0", "0"}, {}, {"/cgi-bin/ptzmove.cgi?pan=-3&tilt=0&z=0"}},
              {{"ptz", "0", "0", "0"}, {}, {"/cgi-bin/ptzmove.cgi?pan=0&tilt=0&z=0"}},
              {{"ptz", "1000", "-1000", "1000"}, {}, {"/cgi-bin/ptzmove.cgi?pan=6&tilt=-6&z=4"}},
              {{"preset", "store", "5"}, {}, {"/cgi-bin/ptz.cgi?savepresetno=5"}},
              {{"preset", "goto", "5"}, {}, {"/cgi-bin/ptz.cgi?movepresetno=5"}}}},
            {"panasonic",
             {{{"ptz", "1000", "0", "-1000"}, {}, {"/cgi-bin/directctrl?pan=16&tilt=0", "/cgi-bin/directctrl?zoom=-4"}},
              {{"preset", "store", "2"}, {}, {"/cgi-bin/camposiset?presetset=2"}},
              {{"preset", "goto", "2"}, {}, {"/cgi-bin/camctrl?preset=2"}},
              {{"preset", "name", "2", "A&B=C"},
               {},
               {"/cgi-bin/set_preposi?preno=2&preposiid_display=1&preposiid=A%26B%3dC&stoptime=10"}},
              {{}, {"rtsp_port", "int", "8554"}, {"/cgi-bin/set_rtsp?rtsp_port=8554"}}}},
            {"itx",
             {{{"ptz", "50", "50", "50"}, {}, {}},
              {{},
               {"rtsp_setup", "int", "1"},
               {"/cgi-bin/action.fcgi?api=set_setup.video.codec&codec0=h264&vin=2560x1440"}}}},
        };
        maker_fixture::Services services;
        // The whole list runs once per scheme, each time against a new server, so a request
        // counted under one login cannot satisfy the other.
        for (char const* auth : {"basic", "digest"}) {
            maker_fixture::MakerCgi cgi(auth);
            REQUIRE CHECK(cgi.port() > 0);
            for (Case const& c : cases) {
                std::unique_ptr<dvrCamera_RTSP> const camera = makeRTSP(c.type);
                set(*camera, "host", "string", "127.0.0.1");
                set(*camera, "port", "int", std::to_string(cgi.port()));
                set(*camera, "user", "string", makerUser);
                set(*camera, "password", "string", makerPassword);
                set(*camera, "dometype", "string", "network");
                // All cameras of a scheme share one server and its log keeps growing, so the count
                // for this camera starts from what the earlier ones left.
                std::size_t expected = cgi.log().size();
                for (Step const& step : c.steps) {
                    std::string const name =
                        std::string(auth) + " " + c.type + " " +
                        (step.dome.empty() ? std::string(step.line.name) : maker_fixture::joined(step.dome));
                    // The ITX move goes the dome way too: the command must report success although
                    // no request follows.
                    if (step.dome.empty())
                        set(*camera, step.line.name, step.line.kind, step.line.value);
                    else
                        CHECK_CASE(name, camera->doDomeCommand(maker_fixture::domeLine(*camera, step.dome)));
                    // The scheme is part of the expected entry, so a request that arrived under
                    // the other login, or without one, does not count.
                    for (char const* request : step.requests)
                        CHECK_CASE(name, cgi.waitFor(std::string(auth) + " " + request));
                    // Every expected request has been waited for by now, so the total compared
                    // after the steps includes them all.
                    expected += step.requests.size();
                }
                // Nothing else reached the camera (the ITX move sent nothing).
                CHECK_CASE_EQUAL(std::string(auth) + " " + c.type, expected, cgi.log().size());
            }
            // "login-in-target " is 16 characters long, the mark in the log for a request whose
            // target carried the login. The check covers all makers of this scheme at once.
            for (std::string const& line : cgi.log())
                CHECK_CASE(line, line.compare(0, 16, "login-in-target ") != 0);
        }
    }

    // Each maker's camera, made by its type key and given host, port and login by console lines,
    // records from the RTSP source at its maker's path (Panasonic over UDP); the password shows in no
    // log line.
    TEST(EachMakerRecordsFromItsStreamPath)
    {
        maker_fixture::Services services;
        // GSP asks for / and Lonix for /h264, which has no entry of its own in this list.
        // Panasonic's default path, /MediaInput/mpeg4, is not offered, which is why its case sets
        // media_type to h264.
        maker_fixture::MakerSource source("digest", {"/profile2/media.smp=h264", "/MediaInput/h264=h264",
                                                     "/live/main=h264", "/channel1=h264", "/=h264"});
        // Where the source can't be used, the test ends here without a failure, and none of the
        // recording checks below have run.
        if (!source.usable("RTSP maker recording test"))
            return;
        // Declared before the cameras, so the store and its index outlive every camera that
        // records into them.
        rtsp_source_fixture::RecordingStore storage;
        // Capturing starts before any camera is given the password, so the search at the end
        // covers the setting lines as well as the connections.
        dvr::testing::LogCapture log;
        struct Case {
            char const* type;
            std::vector<Setting> settings;
            // Different for each maker, since all of them record into one store and the index
            // tells their rows apart only by camera.
            int channel;
        };
        Case const cases[] = {
            {"samsung", {}, 11},  {"panasonic", {{"media_type", "string", "h264"}}, 12},
            {"itx", {}, 13},      {"gsp", {}, 14},
            {"brickcom", {}, 15}, {"lonix", {{"rtsp_path", "string", "h264"}}, 16},
        };
        for (Case const& c : cases) {
            std::unique_ptr<dvrCamera_RTSP> const camera = makeRTSP(c.type);
            REQUIRE CHECK_CASE(c.type, camera != nullptr);
            set(*camera, "host", "string", "127.0.0.1");
            set(*camera, "rtsp_port", "int", std::to_string(source.port()));
            set(*camera, "user", "string", makerUser);
            set(*camera, "password", "string", makerPassword);
            for (Setting const& setting : c.settings)
                set(*camera, setting.name, setting.kind, setting.value);
            // The channel is chosen before init(), so the camera has its own number before it can
            // record anything.
            camera->selectChannel(c.channel);
            camera->init();
            {
                // Recording and capture are both held for as long as the block lasts. Leaving the
                // block destroys the two handles, so they are gone before deinit() takes the
                // camera down.
                dvr::RequestHandle const recording = camera->viewers().requestRecording();
                dvr::RequestHandle const capture = camera->requestCapture();
                // Recording runs beside the test, so the count is polled, for up to 30 seconds,
                // instead of being read once. Three frames show a running stream and not just a
                // first picture.
                CHECK_CASE(c.type, eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; },
                                              std::chrono::seconds(30)));
            }
            camera->deinit();
        }
        // File writing ends before the index is queried, so the counts below are not taken in the
        // middle of a recording.
        storage.store.stopFileWrite();
        for (Case const& c : cases) {
            // Looks at what was really stored, apart from the camera's own frame counter, with the
            // channel turned into the id the index uses.
            std::size_t const rows = storage.index
                                         .rows("SELECT codec FROM Datum WHERE camera = " +
                                               rtsp_source_fixture::RecordingStore::cameraId(c.channel))
                                         .size();
            // The same three frames that were waited for above, now expected as rows of the index.
            CHECK_CASE(c.type, rows >= 3);
        }
        // Runs after the last deinit(), so messages from closing the connections are searched too.
        for (auto const& message : log.messages())
            CHECK(message.text.find(makerPassword) == std::string::npos);
    }

    // The MJPEG camera asks the camera for its stream number before each opening: the number of the
    // reply opens the stream (through the fake, from ffmpeg's server), a reply without it opens
    // number 0, and -1 opens nothing.
    TEST(PanasonicMjpegOpensTheStreamOfTheNumberTheCameraGives)
    {
        maker_fixture::Services services;
        // One video server feeds all cases; only a fake CGI set up to relay to its port passes the
        // pictures on.
        maker_fixture::FfmpegMjpeg ffmpeg;
        REQUIRE CHECK(ffmpeg.port() > 0);
        rtsp_source_fixture::RecordingStore storage;
        struct Case {
            char const* name;
            std::string reply;
            // The number the camera object should hold after the reply. It also controls the test:
            // only a positive one sets up the relay and waits for frames.
            int uid;
            bool opened;
        };
        // The doubled backslashes put the characters \r and \n into the option text, not real line
        // ends. The first reply shows that quotes are removed and the second that other keys are
        // passed over. In the third, 77 is not followed by a line end, so it does not count and
        // the number is 0, which still opens a stream.
        Case const cases[] = {
            {"quoted number", "UID=\"1234\"\\r\\n", 1234, true},
            {"unknown keys, then -1", "fps=5\\r\\nUID=-1\\r\\n", -1, false},
            {"no line end", "UID=77", 0, true},
        };
        for (Case const& c : cases) {
            std::vector<std::string> options = {"--reply", "/cgi-bin/getuid=" + c.reply};
            // Without a relay there is no picture source, so the case with number 0 can check the
            // opening request but not any recorded frames.
            if (c.uid > 0)
                options.insert(options.end(), {"--relay", "/cgi-bin/jpeg=" + std::to_string(ffmpeg.port())});
            // A new server for each case starts with an empty log. The check that no stream was
            // opened depends on this, as the case before it did open one.
            maker_fixture::MakerCgi cgi("digest", options);
            REQUIRE CHECK_CASE(c.name, cgi.port() > 0);
            std::unique_ptr<dvrCamera_panasonic_mjpeg> const camera =
                make<dvrCamera_panasonic_mjpeg>("panasonic_mjpeg");
            REQUIRE CHECK_CASE(c.name, camera != nullptr);
            set(*camera, "host", "string", "127.0.0.1");
            set(*camera, "port", "string", std::to_string(cgi.port()));
            set(*camera, "user", "string", makerUser);
            set(*camera, "password", "string", makerPassword);
            // The address and login are set first, so that they are in place whenever the camera
            // begins to connect.
            camera->init();
            {
                // Recording and capture stay requested while the checks in this block run, and
                // both handles are destroyed before deinit() below.
                dvr::RequestHandle const recording = camera->viewers().requestRecording();
                dvr::RequestHandle const capture = camera->requestCapture();
                // The question for the number must have arrived before the checks on what followed
                // from it make sense.
                CHECK_CASE(c.name, cgi.waitFor("digest /cgi-bin/getuid?FILE=2&vcodec=jpeg&reply=info"));
                // The number is kept in the camera's "UID" setting, as the plain integer without
                // quotes.
                CHECK_CASE_EQUAL(c.name, c.uid, camera->getSettingSet()->getI(US("UID")));
                // For the first case this is /cgi-bin/jpeg?connect=start&UID=1234&ch=1, so a
                // number left over or misread shows up in the target.
                std::string const stream = "/cgi-bin/jpeg?connect=start&UID=" + std::to_string(c.uid) + "&ch=1";
                if (c.opened)
                    CHECK_CASE(c.name, cgi.waitFor("digest " + stream));
                else
                    CHECK_CASE(c.name, cgi.targets("/cgi-bin/jpeg").empty());
                // Frames can only come through the relay, so only the case with 1234 follows the
                // stream all the way into the recording.
                if (c.uid > 0)
                    CHECK_CASE(c.name, eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; },
                                                  std::chrono::seconds(20)));
            }
            camera->deinit();
            // Checked for each case, because the log goes away with this case's server.
            for (std::string const& line : cgi.log())
                CHECK_CASE(line, line.compare(0, 16, "login-in-target ") != 0);
        }
        // Comes after the last camera's deinit(), when nothing is left that could hand the store
        // another frame.
        storage.store.stopFileWrite();
    }
}

} // namespace rtsp_makers_test
