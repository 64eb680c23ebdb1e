// Tests of the camera's status text for a few sources, the duration texts of the link-loss delay and
// the RTSP addresses a camera publishes.
#include "devices/camera.h"

#include "devices/camera_settings.h"
#include "devices/duration_text.h"
#include "devices/peripheral_factory.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "tools/command.h"
#include "users/directory.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <boost/uuid/uuid_io.hpp>
#include <wx/string.h>

#include <string>
#include <vector>

namespace {

// A camera whose record source, type record and decoder the test chooses.
class StatusCamera : public dvrCamera {
public:
    // dvrObject is a virtual base, so the most derived class has to initialise it itself; the call
    // inside dvrCamera's own constructor is ignored.
    StatusCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    dvr::UString getType() const override { return dvr::US("statuscamera"); }
    dvrRecordSource getRecordSource() const override { return source; }
    PeripheralFactory<dvrDevice> const* getDeviceType() const override { return type; }

    dvrRecordSource source;
    // Not owned. While it is null the status text still has its type line, with nothing after
    // "Type: ".
    PeripheralFactory<dvrDevice> const* type = nullptr;
    // Raw bytes, not a checked text, which lets a test supply a name that is not valid UTF-8.
    std::string decoder;

protected:
    std::string getDecoderIdentifier() const override { return decoder; }
};

// A listed device with a label.
class LabelledDevice : public dvrObject {
public:
    // The label is what the status text shows as the source, in contrast to the name under which
    // the directory finds the device.
    explicit LabelledDevice(char const* label) : dvrObject(nullptr)
    {
        getSettingSet()->add(dvr::US("name"), dvr::US("Name"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
        getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8(label));
    }
    dvr::UString getType() const override { return dvr::US("labelleddevice"); }
};

// Lists one device under one name; nothing else.
class OneDeviceDirectory final : public dvr::Directory {
public:
    std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore*) override { return nullptr; }
    dvrAbstractUserManager* userManager() override { return nullptr; }
    std::vector<dvrSharedObject<dvrUser>> users() override { return {}; }
    std::vector<dvrSharedObject<dvrObject>> cameras() override { return {}; }
    std::vector<dvrSharedObject<dvrObject>> devices() override { return {listed}; }
    dvrSharedObject<dvrObject> deviceByType(dvr::UString const&) override { return {}; }
    // An unknown name gives an empty pointer, not an error; the status text then falls back to
    // "Local". The lookup key "entrance-link" differs from the device's label, so a test can tell
    // a resolved source from an echoed key.
    dvrSharedObject<dvrObject> device(dvr::UString const& name) override
    {
        return name == dvr::US("entrance-link") ? listed : dvrSharedObject<dvrObject>();
    }
    dvr::UString databasePath() override { return {}; }

    dvrSharedObject<dvrObject> listed{new LabelledDevice("Entrance recorder")};
};

class NoCameraSettingsForStatus : public dvr::CameraSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// The order of the members matters: the services and the directory come before the camera, so they
// exist when it is built and are destroyed after it. `directory` must also precede the member that
// takes its address.
struct StatusFixture {
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
    dvr::Installed<dvr::CameraSettings, NoCameraSettingsForStatus> cameraSettings;
    objects_fixture::InstalledCoreServices<> core;
    OneDeviceDirectory directory;
    dvr::ScopedService<dvr::Directory> const directoryInstalled{&directory};
    StatusCamera camera;

    std::vector<std::string> lines() const
    {
        // Starts with one empty line, so n line breaks give n + 1 entries: "a\nb" becomes "a" and
        // "b", and a text ending in a break would show up as an extra empty entry.
        std::vector<std::string> result(1);
        std::string const text = camera.getStatusText().getUTF8();
        for (char const c : text) {
            if (c == '\n')
                result.emplace_back();
            else
                result.back() += c;
        }
        return result;
    }
};

} // namespace

SUITE(CameraStatusText)
{
    // Compares the whole text at once, which also fixes the order of the lines and the absence of
    // a final line break. A source that was never set reads as "Local".
    TEST_FIXTURE(StatusFixture, IdleLocalCameraShowsZerosAndNoImage)
    {
        // Of this record only the description "Generic RTSP camera" appears in the expected text.
        PeripheralFactory<dvrDevice> const type(0, "rtsp", "Generic RTSP camera", nullptr, nullptr, nullptr,
                                                dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera);
        camera.type = &type;
        CHECK_EQUAL("Source: Local\nType: Generic RTSP camera\n0x0, No image\nFrames received: 0\n"
                    "Frames recorded: 0\nFrame size: 0 kB\nAverage size: 0 kB\nBitrate: 0 kbps\n"
                    "Frames per second: 0.0",
                    camera.getStatusText().getUTF8());
    }

    TEST_FIXTURE(StatusFixture, CompressedCameraShowsPictureDecoderAndTraffic)
    {
        camera.source = dvrRecordSource(dvr::US("entrance-link"), dvr::UString());
        camera.decoder = "H264";
        // Supplies the size and the pixel format of the picture line; the decoder's name is
        // appended after them.
        camera.setImage(dvrImage(1920, 1080, dvr::YUV420P, std::nullopt, 32));
        dvrCamStatus& status = camera.getStatus();
        status.framesReceived.set(250);
        status.framesRecorded.set(125);
        // Sizes are shown in units of 1000 bytes with the rest cut off: 54321 gives 54 kB and
        // 12345 gives 12 kB.
        status.frameSize.set(54321);
        status.averageFrameSize.set(12345);
        status.fps.set(25.0F);

        // The bitrate comes from the average size and the frame rate, cut to whole kilobytes
        // before it is turned into bits: 12345 * 25 = 308625 bytes, 308 kB, times 8 is 2464.
        // Multiplying by 8 first would give 2469, so the order of the steps is part of the
        // expected result.
        std::vector<std::string> const expected = {"Source: Entrance recorder",
                                                   "Type: ",
                                                   "1920x1080, yuv420p, H264",
                                                   "Frames received: 250",
                                                   "Frames recorded: 125",
                                                   "Frame size: 54 kB",
                                                   "Average size: 12 kB",
                                                   "Bitrate: 2464 kbps",
                                                   "Frames per second: 25.0"};
        std::vector<std::string> const actual = lines();
        // Stops the test when the counts differ, because the loop indexes both vectors by the
        // expected size.
        REQUIRE CHECK_EQUAL(expected.size(), actual.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            CHECK_CASE_EQUAL(i + 1, expected[i], actual[i]);
    }

    TEST_FIXTURE(StatusFixture, UnknownSourcesAndBadDecoderNamesFallBack)
    {
        struct Case {
            char const* name;
            char const* location;
            std::string decoder;
            char const* source;
            char const* picture;
        };
        // A decoder name is shown even without an image, but one that is not UTF-8 is dropped
        // together with its comma. The byte 0xff cannot occur in UTF-8, so the second row cannot
        // be read as text.
        Case const cases[] = {
            {"a device that is gone", "removed-link", "MPG4", "Source: Local", "0x0, No image, MPG4"},
            {"a decoder name that is not UTF-8", "", "\xff\xfe", "Source: Local", "0x0, No image"},
            {"the listed device", "entrance-link", "", "Source: Entrance recorder", "0x0, No image"},
        };
        for (Case const& c : cases) {
            // The camera is shared by the cases, so each one sets both the source and the decoder
            // and nothing carries over from the row before.
            camera.source = dvrRecordSource(dvr::UString::fromUTF8(c.location), dvr::UString());
            camera.decoder = c.decoder;
            std::vector<std::string> const actual = lines();
            // at() throws if the text has too few lines, which fails the test instead of reading
            // past the end.
            CHECK_CASE_EQUAL(c.name, std::string(c.source), actual.at(0));
            CHECK_CASE_EQUAL(c.name, std::string(c.picture), actual.at(2));
        }
    }

    TEST(DurationTextsGiveSecondsOrFail)
    {
        struct Case {
            char const* text;
            std::int32_t seconds;
            bool ok;
        };
        // Each number needs its unit, m before s, and signs, blanks and longer unit names are
        // refused. Seconds may reach 60 or more: "2m60s" is 2 * 60 + 60 = 180. The last row is the
        // largest value that fits: 35791394 * 60 + 7 = 2147483647. A failure gives 0 seconds, the
        // same number as the valid "0m0s", so only the flag tells them apart.
        Case const cases[] = {
            {"2m60s", 180, true},
            {"3m", 180, true},
            {"180s", 180, true},
            {"0m0s", 0, true},
            {"3min", 0, false},
            {"2mmmmmmmmmmmmmmm60ssssssss", 0, false},
            {"2minutes25s", 0, false},
            {"2kk6k", 0, false},
            {"2m3", 0, false},
            {" 2m60", 0, false},
            {" ", 0, false},
            {"                        2m                                      60s", 0, false},
            {"mitas_nyt", 0, false},
            {"", 0, false},
            {"m", 0, false},
            {"2ms", 0, false},
            {"-1m", 0, false},
            {"1m-5s", 0, false},
            {"35791395m", 0, false}, // 2147483700 seconds leave the 32-bit range
            {"35791394m7s", 2147483647, true},
        };
        for (Case const& c : cases) {
            // Starts as the opposite of the expected value, so the check fails if the function
            // leaves the flag unwritten on either outcome.
            bool ok = !c.ok;
            CHECK_CASE_EQUAL(c.text, c.seconds, timeStringToLong(wxString::FromUTF8(c.text), &ok));
            CHECK_CASE_EQUAL(c.text, c.ok, ok);
        }
    }

    TEST_FIXTURE(StatusFixture, LinkLossDelayTextSetsTheSecondsOrSixty)
    {
        struct Case {
            char const* text;
            int seconds;
        };
        // A text that cannot be read as a duration, the empty one included, gives the default of
        // 60 rather than the 0 that the conversion returns on failure: "2m30s" is 2 * 60 + 30 =
        // 150, "soon" is 60.
        Case const cases[] = {{"2m30s", 150}, {"45s", 45}, {"soon", 60}, {"10m", 600}, {"", 60}};
        for (Case const& c : cases) {
            // Goes through the same set command a client would send, with setting name, type and
            // value after the camera's name, because the conversion to seconds happens while the
            // command is handled.
            dvrCommand command(dvr::US("set"));
            command << dvr::US("camera") << camera.getName() << dvr::US("dcstologtimeout") << dvr::US("string")
                    << dvr::UString::fromUTF8(c.text);
            camera.handleCommand(command);
            CHECK_CASE_EQUAL(c.text, c.seconds, camera.getSettingSet()->getI(dvr::US("dcstologtime")));
        }
        // The text is only an input: its seconds are kept in dcstologtime and no setting of the
        // text's own name is left behind.
        CHECK(!camera.getSettingSet()->has(dvr::US("dcstologtimeout")));
    }

    TEST_FIXTURE(StatusFixture, RtspAddressesNameTheCameraByUuidAndByNumber)
    {
        // The base already ends in a slash and the results add none of their own. The two numbers
        // become the last parts of the numbered address, in the order given: camera/1/7.
        camera.setRTSPURLs(dvr::US("rtsp://192.168.1.20:554/"), 1, 7);
        dvrSettingSet const& settings = *camera.getSettingSet();
        CHECK_EQUAL("rtsp://192.168.1.20:554/camera/1/7", settings.getS(dvr::US("rtspurl_number")).getUTF8());
        std::string const uuid = boost::uuids::to_string(camera.getUUID());
        // The canonical text form has 32 hexadecimal digits and 4 hyphens.
        CHECK_EQUAL(36u, uuid.size());
        CHECK_EQUAL("rtsp://192.168.1.20:554/" + uuid, settings.getS(dvr::US("rtspurl_uuid")).getUTF8());

        // An empty base clears both settings, so neither the earlier addresses nor a bare
        // "camera/1/7" stays published.
        camera.setRTSPURLs(dvr::UString(), 1, 7);
        CHECK(settings.getS(dvr::US("rtspurl_uuid")).empty());
        CHECK(settings.getS(dvr::US("rtspurl_number")).empty());
    }
}
