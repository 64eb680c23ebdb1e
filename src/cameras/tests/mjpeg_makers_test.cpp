// Tests of the Arecont and IQeye cameras: their stream addresses from the settings, the IQeye's
// older setting keys, and each camera recording from ffmpeg's multipart server behind the makers'
// login, with the login kept out of every URL.
#include "cameras/camera_arecont.h"
#include "cameras/camera_iqeye.h"
#include "cameras/tests/maker_fixture.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <memory>
#include <string>
#include <vector>

using dvr::testing::eventually;

// Named, since the area's tests are compiled together in batches.
namespace mjpeg_makers_test {

using dvr::US;
using dvr::UString;
using maker_fixture::make;
using maker_fixture::makerPassword;
using maker_fixture::makerUser;
using maker_fixture::set;

// Records from the stream while the test's check holds; the number of frames recorded.
template <typename Camera> void recordSome(Camera& camera)
{
    camera.init();
    {
        dvr::RequestHandle const recording = camera.viewers().requestRecording();
        dvr::RequestHandle const capture = camera.requestCapture();
        CHECK(eventually([&] { return camera.getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(30)));
        CHECK_EQUAL(1, camera.getStatus().streamState.get());
    }
    camera.deinit();
}

SUITE(MjpegMakerCameras)
{
    TEST(AddressesFollowTheSettingsWithoutLogin)
    {
        maker_fixture::Services services;
        struct Case {
            char const* type;
            std::vector<std::pair<char const*, char const*>> settings;
            char const* url;
            char const* path;
        };
        Case const cases[] = {
            {"arecont", {{"are_port", "8080"}}, "", ""},
            {"arecont",
             {{"are_server", "cam"}, {"are_username", "u"}},
             "http://cam/mjpeg?x1=9999&y1=9999",
             "http://cam"},
            {"arecont",
             {{"are_server", " cam"}, {"are_port", "81 "}},
             "http:// cam:81 /mjpeg?x1=9999&y1=9999",
             "http:// cam:81 "},
            {"iqeye", {{"port", "80"}}, "", ""},
            {"iqeye", {{"host", "cam"}}, "http://cam/now.jpg?snap=spush", "http://cam"},
            {"iqeye", {{"host", "cam"}, {"port", "8080"}}, "http://cam:8080/now.jpg?snap=spush", "http://cam:8080"},
        };
        for (Case const& c : cases) {
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(c.type)));
            auto* const streamed = dynamic_cast<dvrStreamedDevice*>(device.get());
            REQUIRE CHECK(streamed != nullptr);
            for (auto const& [name, value] : c.settings)
                set(*device, name, "string", value);
            std::string const name = std::string(c.type) + " " + c.url;
            CHECK_CASE_EQUAL(name, c.url, streamed->getURL(nullptr).getUTF8());
            CHECK_CASE_EQUAL(name, c.path, streamed->getPath(nullptr).getUTF8());
            CHECK_CASE_EQUAL(name, "", streamed->getSetupURL(nullptr).getUTF8());
            CHECK_CASE_EQUAL(name, c.type, device->getType().getUTF8());
        }
    }

    TEST(LoginsAreScrambledAndGivenApart)
    {
        maker_fixture::Services services;
        struct Case {
            char const* type;
            char const* user;
            char const* password;
        };
        for (Case const c : {Case{"arecont", "are_username", "are_password"}, Case{"iqeye", "username", "password"}}) {
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(c.type)));
            auto* const streamed = dynamic_cast<dvrStreamedDevice*>(device.get());
            REQUIRE CHECK(streamed != nullptr);
            set(*device, c.password, "string", makerPassword);
            std::string const stored = device->getSettingSet()->getS(UString::fromASCII(c.password)).getUTF8();
            CHECK_CASE(c.type, stored.find(makerPassword) == std::string::npos && !stored.empty());
            set(*device, c.user, "string", makerUser);
            CHECK_CASE_EQUAL(c.type, makerUser, streamed->getUser(nullptr).getUTF8());
            CHECK_CASE_EQUAL(c.type, makerPassword, streamed->getPassword(nullptr).getUTF8());
        }
    }

    TEST(TheOlderIqeyeKeysAreCarriedOver)
    {
        maker_fixture::Services services;
        std::unique_ptr<dvrCamera_iqeye> const camera = make<dvrCamera_iqeye>("iqeye");
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet& s = *camera->getSettingSet();
        struct Case {
            char const* value;
            char const* port;
        };
        for (Case const c : {Case{"8080", "8080"}, Case{" 12x", "12"}, Case{"", "0"}}) {
            set(*camera, "iq_port", "int", c.value);
            CHECK_CASE_EQUAL(c.value, c.port, s.getS(US("port")).getUTF8());
        }
        // The type word is not looked at.
        set(*camera, "iq_server", "int", "cam.example");
        set(*camera, "iq_username", "string", makerUser);
        set(*camera, "iq_password", "string", makerPassword);
        CHECK_EQUAL("cam.example", s.getS(US("host")).getUTF8());
        CHECK_EQUAL(makerUser, s.getS(US("username")).getUTF8());
        CHECK_EQUAL(makerPassword, decryptPassword(s.getS(US("password"))).getUTF8());
        CHECK(s.getNum(US("iq_server")) < 0);
        CHECK_EQUAL("http://cam.example:0/now.jpg?snap=spush", camera->getURL(nullptr).getUTF8());
    }

    TEST(ArecontAndIqeyeRecordFromAMultipartStreamBehindTheirLogin)
    {
        maker_fixture::Services services;
        rtsp_source_fixture::RecordingStore storage;
        dvr::testing::LogCapture log;
        for (char const* type : {"arecont", "iqeye"}) {
            maker_fixture::FfmpegMjpeg ffmpeg;
            REQUIRE CHECK(ffmpeg.port() > 0);
            bool const arecont = std::string(type) == "arecont";
            char const* const path = arecont ? "/mjpeg" : "/now.jpg";
            maker_fixture::MakerCgi cgi("basic", {"--relay", std::string(path) + "=" + std::to_string(ffmpeg.port())});
            REQUIRE CHECK(cgi.port() > 0);
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(type)));
            auto* const camera = dynamic_cast<dvrCamera_mjpeg*>(device.get());
            REQUIRE CHECK(camera != nullptr);
            set(*device, arecont ? "are_server" : "host", "string", "127.0.0.1");
            set(*device, arecont ? "are_port" : "port", "string", std::to_string(cgi.port()));
            set(*device, arecont ? "are_username" : "username", "string", makerUser);
            set(*device, arecont ? "are_password" : "password", "string", makerPassword);
            recordSome(*camera);
            CHECK_CASE(type,
                       cgi.seen(std::string("basic ") + (arecont ? "/mjpeg?x1=9999&y1=9999" : "/now.jpg?snap=spush")));
            for (std::string const& line : cgi.log())
                CHECK_CASE(line, line.compare(0, 16, "login-in-target ") != 0);
            CHECK_CASE(type,
                       camera->getSettingSet()->getS(US("path")).getUTF8().find(makerPassword) == std::string::npos);
        }
        storage.store.stopFileWrite();
        // Messages of other threads wait for the main thread's flush.
        wxLog::FlushActive();
        for (auto const& message : log.messages())
            CHECK(message.text.find(makerPassword) == std::string::npos);
    }
}

} // namespace mjpeg_makers_test
