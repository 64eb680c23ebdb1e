// Tests of the Arecont, IQeye and Mobotix cameras: their stream addresses from the settings, the
// IQeye's older setting keys, the Mobotix audio segments, and each camera recording from a real
// stream on loopback (ffmpeg's multipart server behind the makers' login, and the Mobotix fake with
// its interleaved audio) with the login kept out of every URL.
#include "cameras/camera_arecont.h"
#include "cameras/camera_iqeye.h"
#include "cameras/camera_mobotix.h"
#include "cameras/mobotix_segment.h"
#include "cameras/tests/maker_fixture.h"

#include "audio/microphone.h"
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

// The Mobotix camera with its packet handling open to the test.
class OpenMobotix : public dvrCamera_mobotix {
public:
    // dvrObject is a virtual base, so the most derived class has to construct it; an initializer
    // for it further up in dvrCamera_mobotix is passed over here.
    OpenMobotix() : dvrObject(nullptr) {}
    using dvrCamera_mobotix::processPacket;
};

// Builds an audio segment: the marker FF ED, then the declared length in two bytes, high byte
// first, then 0x55 as filler. The declared length and the real number of bytes are set apart, so a
// test can make a segment that claims more or less than it holds. For 334 (0x014E) the length
// bytes are 01 and 4E. At least 4 bytes must be asked for, since the first four are written
// without a check.
std::vector<unsigned char> segment(unsigned declared, std::size_t bytes)
{
    std::vector<unsigned char> data(bytes, 0x55);
    data[0] = 0xFF;
    data[1] = 0xED;
    data[2] = static_cast<unsigned char>(declared >> 8);
    data[3] = static_cast<unsigned char>(declared & 0xFF);
    return data;
}

// Records from the stream while the test's check holds; the number of frames recorded.
template <typename Camera> void recordSome(Camera& camera)
{
    // init comes before the requests and deinit after both handles are gone; the inner block
    // exists to end their lifetime in between.
    camera.init();
    {
        dvr::RequestHandle const recording = camera.viewers().requestRecording();
        dvr::RequestHandle const capture = camera.requestCapture();
        // Capture runs beside the test, so the count is waited for, up to 30 s, instead of being
        // read once.
        CHECK(eventually([&] { return camera.getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(30)));
        // Read while the two requests are still held, since the state belongs to a running stream.
        CHECK_EQUAL(1, camera.getStatus().streamState.get());
    }
    camera.deinit();
}

SUITE(MjpegMakerCameras)
{
    TEST(AddressesFollowTheSettingsWithoutLogin)
    {
        // Declared before the devices, so it is destroyed after them; the other tests keep the
        // same order.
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
            {"mobotix", {{"mobotix_port", "80"}}, "", ""},
            // Before capture the stream form is not chosen yet: "full".
            {"mobotix",
             {{"mobotix_server", "cam"}, {"mobotix_port", "8080"}, {"mobotix_username", "u"}},
             "http://cam:8080/control/faststream.jpg?fps=0&stream=full",
             "http://cam:8080"},
        };
        for (Case const& c : cases) {
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(c.type)));
            auto* const streamed = dynamic_cast<dvrStreamedDevice*>(device.get());
            // Ends the test when the cast gives null, because the lines below dereference the
            // pointer.
            REQUIRE CHECK(streamed != nullptr);
            for (auto const& [name, value] : c.settings)
                set(*device, name, "string", value);
            // The type alone would not tell the rows apart, as each one appears several times, so
            // the expected URL is added to the case name.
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
        for (Case const c : {Case{"arecont", "are_username", "are_password"}, Case{"iqeye", "username", "password"},
                             Case{"mobotix", "mobotix_username", "mobotix_password"}}) {
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(c.type)));
            auto* const streamed = dynamic_cast<dvrStreamedDevice*>(device.get());
            REQUIRE CHECK(streamed != nullptr);
            set(*device, c.password, "string", makerPassword);
            // Reads the raw stored value, not the camera's getter. It must not contain the plain
            // password, and it must not be empty either, or a password that was simply dropped
            // would pass the first condition.
            std::string const stored = device->getSettingSet()->getS(UString::fromASCII(c.password)).getUTF8();
            CHECK_CASE(c.type, stored.find(makerPassword) == std::string::npos && !stored.empty());
            set(*device, c.user, "string", makerUser);
            CHECK_CASE_EQUAL(c.type, makerUser, streamed->getUser(nullptr).getUTF8());
            // The getter returns the plain text again, so the stored form has to be reversible.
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
        // One camera takes the three values in turn, each replacing the port before it. The value
        // is read as a number: " 12x" skips the space and stops at the x, giving 12, and an empty
        // value gives 0. That last 0 stays in the settings for the URL check at the end of the
        // test.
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
        // The password carried over from the older key is stored scrambled, so it is decrypted
        // before it is compared.
        CHECK_EQUAL(makerPassword, decryptPassword(s.getS(US("password"))).getUTF8());
        // The older key must not remain as an entry beside the new one; a negative number stands
        // for a key that is not in the set.
        CHECK(s.getNum(US("iq_server")) < 0);
        // The ":0" comes from the empty port value, the last case of the loop above.
        CHECK_EQUAL("http://cam.example:0/now.jpg?snap=spush", camera->getURL(nullptr).getUTF8());
    }

    TEST(MobotixSegmentsAreReadWithinTheirBytes)
    {
        struct Case {
            char const* name;
            std::vector<unsigned char> data;
            dvrMobotixSegment::Kind kind;
            std::uint32_t size;
            std::uint32_t samples;
        };
        using Kind = dvrMobotixSegment::Kind;
        // The declared length leaves out the two marker bytes and covers 14 bytes ahead of the
        // samples. So 334 gives a size of 334 + 2 = 336 and 334 - 14 = 320 samples, while 14 gives
        // 16 bytes and no samples. A length of 13 cannot hold those 14 bytes and is invalid. Fewer
        // than 16 bytes, or 335 of the 336 needed, are incomplete and not an error. With 400 bytes
        // at hand the size is still 336, so what follows the segment is left alone.
        Case const cases[] = {
            {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, Kind::NotAudio, 0, 0},
            {"15 bytes", segment(334, 15), Kind::Incomplete, 0, 0},
            {"length 13", segment(13, 16), Kind::Invalid, 0, 0},
            {"length 14", segment(14, 16), Kind::Audio, 16, 0},
            {"length 334, short", segment(334, 335), Kind::Incomplete, 0, 0},
            {"length 334", segment(334, 400), Kind::Audio, 336, 320},
        };
        for (Case const& c : cases) {
            dvrMobotixSegment const read =
                dvrMobotixSegment::read(c.data.data(), static_cast<std::uint32_t>(c.data.size()));
            CHECK_CASE(c.name, read.kind == c.kind);
            // Size and sample count are compared for audio alone; the zeros in the other rows are
            // placeholders and not expectations.
            if (c.kind == Kind::Audio) {
                CHECK_CASE_EQUAL(c.name, c.size, read.size);
                CHECK_CASE_EQUAL(c.name, c.samples, read.sampleCount);
            }
        }
    }

    TEST(MobotixAudioFollowsOnAndStartsAgainAfterAnOpening)
    {
        maker_fixture::Services services;
        OpenMobotix camera;
        audio::Microphone* const microphone = camera.audio().getMicrophone();
        REQUIRE CHECK(microphone != nullptr);
        CHECK(microphone->getEncoding() == audio::AudioClip::Encoding::ALAW);
        CHECK_EQUAL(8000, microphone->getSampleRate());
        CHECK_EQUAL(0x40000u, microphone->getMaxSize());

        // The smallest buffer that holds this segment completely: 2 marker bytes and the declared
        // 334.
        std::vector<unsigned char> data = segment(334, 336);
        dvrPacketResult result = camera.processPacket(data.data(), 336);
        CHECK(result.newPicture);
        CHECK_EQUAL(0, result.captureResult);
        // The count covers the whole segment, marker included, so the next packet begins directly
        // behind it.
        CHECK_EQUAL(336u, result.consumed);
        // Taken between the two segments, so that the check below can measure how far the second
        // one alone moves the position.
        audio::SampleIdx const first = microphone->getBufPosIdx();
        camera.processPacket(data.data(), 336);
        // The second segment is stamped right after the first: nothing was emptied.
        CHECK_EQUAL(640u, microphone->numSamplesAvailable());
        // Together with the 640 samples available, the step of exactly 320 shows that the second
        // segment was joined to the first without a gap or an overlap.
        CHECK_EQUAL(static_cast<long long>(first) + 320, static_cast<long long>(microphone->getBufPosIdx()));

        // A segment of no samples changes nothing.
        std::vector<unsigned char> empty = segment(14, 16);
        // The 16 bytes are consumed even though they bring no sound; with a count of 0, a caller
        // advancing by it would stay at the same segment.
        CHECK_EQUAL(16u, camera.processPacket(empty.data(), 16).consumed);
        CHECK_EQUAL(640u, microphone->numSamplesAvailable());
    }

    TEST(ArecontAndIqeyeRecordFromAMultipartStreamBehindTheirLogin)
    {
        maker_fixture::Services services;
        rtsp_source_fixture::RecordingStore storage;
        // Set up before the cameras run, so that the messages they log while connecting are caught
        // for the password search at the end.
        dvr::testing::LogCapture log;
        for (char const* type : {"arecont", "iqeye"}) {
            maker_fixture::FfmpegMjpeg ffmpeg;
            REQUIRE CHECK(ffmpeg.port() > 0);
            bool const arecont = std::string(type) == "arecont";
            char const* const path = arecont ? "/mjpeg" : "/now.jpg";
            // The camera talks to this server, which asks for the basic login and relays the one
            // path to ffmpeg's port. ffmpeg itself therefore needs no knowledge of the login.
            maker_fixture::MakerCgi cgi("basic", {"--relay", std::string(path) + "=" + std::to_string(ffmpeg.port())});
            REQUIRE CHECK(cgi.port() > 0);
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(UString::fromASCII(type)));
            // Both types are dvrCamera_mjpeg, so one pointer type serves the two passes of the
            // loop.
            auto* const camera = dynamic_cast<dvrCamera_mjpeg*>(device.get());
            REQUIRE CHECK(camera != nullptr);
            set(*device, arecont ? "are_server" : "host", "string", "127.0.0.1");
            set(*device, arecont ? "are_port" : "port", "string", std::to_string(cgi.port()));
            set(*device, arecont ? "are_username" : "username", "string", makerUser);
            set(*device, arecont ? "are_password" : "password", "string", makerPassword);
            recordSome(*camera);
            // The server notes the way of login together with the request target. Finding "basic"
            // before the full target shows that the login was given and that the query reached the
            // server unchanged.
            CHECK_CASE(type,
                       cgi.seen(std::string("basic ") + (arecont ? "/mjpeg?x1=9999&y1=9999" : "/now.jpg?snap=spush")));
            // 16 is the length of "login-in-target " with its space, so this looks at the start of
            // each log line.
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

    TEST(MobotixRecordsItsStreamAndFeedsTheMicrophone)
    {
        maker_fixture::Services services;
        // One server serves both passes, so its log holds the requests of both stream forms when
        // it is read after the loop.
        dvr::testing::LocalHttpServer fake("maker_stream_server.py",
                                           {"--kind", "mobotix", "--user", makerUser, "--password", makerPassword});
        REQUIRE CHECK(fake.port() > 0);
        rtsp_source_fixture::RecordingStore storage;
        // The setting chooses the stream: 0 asks for MxPEG and is decoded as MXPG, 1 asks for the
        // full stream and is decoded as MJPG.
        for (int form : {0, 1}) {
            std::unique_ptr<dvrCamera_mobotix> const camera = make<dvrCamera_mobotix>("mobotix");
            REQUIRE CHECK(camera != nullptr);
            set(*camera, "mobotix_server", "string", "127.0.0.1");
            set(*camera, "mobotix_port", "string", std::to_string(fake.port()));
            set(*camera, "mobotix_username", "string", makerUser);
            set(*camera, "mobotix_password", "string", makerPassword);
            set(*camera, "mobotix_stream", "int", std::to_string(form));
            audio::Microphone* const microphone = camera->audio().getMicrophone();
            REQUIRE CHECK(microphone != nullptr);
            camera->init();
            {
                dvr::RequestHandle const recording = camera->viewers().requestRecording();
                dvr::RequestHandle const capture = camera->requestCapture();
                CHECK(eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; },
                                 std::chrono::seconds(30)));
                // Audio comes interleaved with the pictures, so it has a wait of its own; 640
                // samples are 80 ms at 8000 per second.
                CHECK(eventually([&] { return microphone->numSamplesAvailable() >= 640; }, std::chrono::seconds(10)));
                // Has to be checked while capture is still requested, since the decoder type is
                // back to unknown after deinit.
                CHECK_EQUAL(form == 0 ? dvrCodec::MXPG : dvrCodec::MJPG, camera->getDecoderType());
            }
            camera->deinit();
            CHECK_EQUAL(dvrCodec::UNKNOWN_CODEC, camera->getDecoderType());
        }
        storage.store.stopFileWrite();
        std::string const log = fetchUrl(UString::fromUTF8(fake.url("/log")), nullptr, {}, {}).getUTF8();
        // The line end is part of the text searched for, so anything appended to the query would
        // make the check fail.
        CHECK(log.find("/control/faststream.jpg?fps=0&stream=MxPEG\n") != std::string::npos);
        CHECK(log.find("/control/faststream.jpg?fps=0&stream=full\n") != std::string::npos);
        CHECK(log.find("login-in-target") == std::string::npos);
    }
}

} // namespace mjpeg_makers_test
