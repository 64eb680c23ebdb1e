// Tests of the RTSP camera: its registered type, the stream addresses built from its templates and
// settings (credentials never inside them), the connection buttons and transport choice, PTZ through
// templates, and a camera made and configured the way the console does it recording from the local
// GStreamer RTSP source into a store, checked by its index rows and page files.
#include "cameras/camera_rtsp.h"
#include "cameras/tests/rtsp_source_fixture.h"

#include "devices/camera_settings.h"
#include "devices/type_registry.h"
#include "image/image_settings.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/signal.h"
#include "store/file_system.h"
#include "store/tests/index_fixture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/command.h"
#include "users/global_state.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

// Named, not anonymous: the tests of this area are compiled in batches with helpers of the same names.
namespace rtsp_camera_test {

using dvr::US;
using dvr::UString;

using rtsp_source_fixture::NoCameraSettings;
using rtsp_source_fixture::NoGlobals;
using rtsp_source_fixture::RecordingStore;

// Gives code that asks for global image settings a null setting set, so the camera is tested with
// no global image values behind its own.
class NoImageSettings : public dvr::ImageSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// The core's services with the right "c_preset" held or not.
class PresetRight : public objects_fixture::CoreServicesFake {
public:
    // A right other than "c_preset" is refused even while `granted` is true, so a command that
    // asked for the wrong right would fail the preset cases.
    bool hasRights(UString const& right) override { return granted && right == US("c_preset"); }
    // False at first, so a fresh `Services` refuses presets until a test switches it on.
    bool granted = false;
};

// What a camera needs around it. Members are built in the order written and destroyed in reverse,
// so `scrambling` has to come before `scrambler`, which points at it. Each test declares this
// before its camera, so the camera is destroyed while the services are still installed.
struct Services {
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> scrambler{&scrambling};
    dvr::Installed<dvr::CoreServices, PresetRight> core;
    dvr::Installed<dvr::ImageSettings, NoImageSettings> imageSettings;
    dvr::Installed<dvr::GlobalState, NoGlobals> globals;
    dvr::Installed<dvr::CameraSettings, NoCameraSettings> cameraSettings;
    objects_fixture::MainLoopFake mainLoop;
};

// The generic camera as the device registry makes it for "adddevice rtsp".
std::unique_ptr<dvrCamera_RTSP> makeCamera()
{
    // The raw pointer is owned here from now on: it either ends up in the returned unique_ptr or
    // is deleted below.
    dvrDevice* const device = createDeviceOfType(US("rtsp"));
    auto* const camera = dynamic_cast<dvrCamera_RTSP*>(device);
    // The cast gives null both for no device and for a device of another class. The second would
    // leak without the delete, and deleting null does nothing. Callers get an empty pointer and
    // stop at their REQUIRE CHECK.
    if (camera == nullptr)
        delete device;
    return std::unique_ptr<dvrCamera_RTSP>(camera);
}

// A console "set device" line for one setting, as it reaches the device.
dvrCommand setLine(dvrCamera_RTSP const& camera, char const* name, char const* kind, std::string const& value)
{
    // The words are set, device, the camera's uuid, then name, kind and value, for example
    // "rtsp_port", "int", "554". Numbers travel as text too; only the value may hold characters
    // outside ASCII.
    return dvrCommand(US("set")) << US("device") << camera.getSettingSet()->getS(US("uuid")) << UString::fromASCII(name)
                                 << UString::fromASCII(kind) << UString::fromUTF8(value);
}

void set(dvrCamera_RTSP& camera, char const* name, char const* kind, std::string const& value)
{
    // Goes through the command handler instead of writing the setting set directly, so the
    // camera's own reaction to a changed setting is part of the test. Nothing is reported back: a
    // line that had no effect shows only in the checks that follow it.
    camera.handleCommand(setLine(camera, name, kind, value));
}

bool readOnly(dvrCamera_RTSP const& camera, char const* name)
{
    // Only the read-only bit is looked at, so other flags on the setting don't disturb the button
    // checks.
    return (camera.getSettingSet()->getFlags(UString::fromASCII(name)) & DVR_SETTING_READONLY) != 0;
}

// Records each move signal as one line of text, so that a whole move is compared in a single
// check.
class PtzMoves : public dvr::Slot<int, int, int, float, float, float> {
public:
    void receiveSignal(int pan, int tilt, int zoom, float x, float y, float z) override
    {
        // The three float speeds are multiplied by ten and cut to whole numbers, which avoids
        // comparing printed floats: 0.5 becomes 5 and -0.5 becomes -5. A difference smaller than a
        // tenth may not show.
        moves.push_back(std::to_string(pan) + " " + std::to_string(tilt) + " " + std::to_string(zoom) + " " +
                        std::to_string(int(x * 10)) + " " + std::to_string(int(y * 10)) + " " +
                        std::to_string(int(z * 10)));
    }
    // One entry for each signal, in the order received.
    std::vector<std::string> moves;
};

SUITE(RTSPCamera)
{
    TEST(TheGenericCameraIsARegisteredCameraType)
    {
        // Counted over the whole list, because looking the type up by its key would not reveal a
        // second registration under the same key.
        int records = 0;
        for (PeripheralFactory<dvrDevice> const& record : getSupportedDevices())
            records += record.typeKey == US("rtsp") ? 1 : 0;
        CHECK_EQUAL(1, records);
        PeripheralFactory<dvrDevice> const* const type = getDeviceType(US("rtsp"));
        // REQUIRE ends the test when the check fails, so the lines below never follow a null
        // pointer. The other tests guard their pointers and indexes the same way.
        REQUIRE CHECK(type != nullptr);
        CHECK(type->creator != nullptr);
        CHECK(type->isCamera);
        CHECK(type->category == dvr::DeviceCategory::IPCamera);
        CHECK_EQUAL(-10, type->sortKey);
        CHECK(type->displayName == "Generic RTSP camera");

        Services services;
        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        CHECK_EQUAL("rtsp", camera->getType().getUTF8());
        // The typical paths of the makes are offered; the buttons start unconnected.
        CHECK_EQUAL(60u, camera->getSettingSet()->get(US("rtsp_path"))->options.size());
        CHECK(!readOnly(*camera, "connect"));
        CHECK(readOnly(*camera, "disconnect"));
        // These are the values of a camera on which no setting has been changed yet.
        CHECK_EQUAL(80, camera->getSettingSet()->getI(US("port")));
        CHECK_EQUAL(554, camera->getSettingSet()->getI(US("rtsp_2nd_port")));
    }

    // The stream and SETUP addresses follow host, port and paths; the login never enters them.
    TEST(StreamAddressesComeFromTheTemplatesAndSettings)
    {
        // `uri` is the expected stream address and `setupUri` the expected SETUP override, where
        // an empty text means that there is none.
        struct Case {
            char const* name;
            char const* host;
            int port;
            char const* path;
            char const* setupPath;
            char const* uri;
            char const* setupUri;
        };
        Case const cases[] = {
            {"plain path", "10.0.0.5", 554, "live.sdp", "", "rtsp://10.0.0.5:554/live.sdp", ""},
            {"empty path keeps the slash", "10.0.0.5", 554, "", "", "rtsp://10.0.0.5:554/", ""},
            {"IPv6 host in brackets", "fe80::1", 554, "live.sdp", "", "rtsp://[fe80::1]:554/live.sdp", ""},
            {"setup path", "10.0.0.5", 554, "live.sdp", "track1", "rtsp://10.0.0.5:554/live.sdp",
             "rtsp://10.0.0.5:554/track1"},
            {"other port and host name", "cam-7.example.org", 8554, "h264", "", "rtsp://cam-7.example.org:8554/h264",
             ""},
            // Typical paths of makes, taken as stored (a blank and a parameter list stay).
            {"path with folders", "10.0.0.5", 554, "axis-media/media.amp", "",
             "rtsp://10.0.0.5:554/axis-media/media.amp", ""},
            {"path with parameters", "10.0.0.5", 554, "user=admin&password=&channel=1&stream=0.sdp", "",
             "rtsp://10.0.0.5:554/user=admin&password=&channel=1&stream=0.sdp", ""},
            // A bracket in a value is text, never a template element.
            {"brackets in a value", "10.0.0.5", 554, "[password]", "", "rtsp://10.0.0.5:554/[password]", ""},
        };
        Services services;
        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", "pa:ss@w/rd");
        // One camera goes through all the cases, so each must write all four settings, empty ones
        // included. Otherwise "track1" from the setup path case would still be there in the next
        // one and give it a SETUP address.
        for (Case const& c : cases) {
            set(*camera, "host", "string", c.host);
            set(*camera, "rtsp_port", "int", std::to_string(c.port));
            set(*camera, "rtsp_path", "string", c.path);
            set(*camera, "rtsp_setup_path", "string", c.setupPath);
            std::string const uri = UString::fromWX(camera->doGetRTSPURI(nullptr)).getUTF8();
            CHECK_CASE_EQUAL(c.name, c.uri, uri);
            CHECK_CASE_EQUAL(c.name, c.setupUri, UString::fromWX(camera->getRTSPSetupURIOverride(nullptr)).getUTF8());
            // The search is for "admin@", not "admin", because the path with parameters rightly
            // contains "user=admin". With the at sign, only a login placed in front of the host is
            // caught.
            CHECK_CASE(c.name, uri.find("pa:ss") == std::string::npos && uri.find("admin@") == std::string::npos);
            // The optional address must be there in every case, including the one with an empty
            // path.
            CHECK_CASE(c.name, camera->getRTSPURI(nullptr).has_value());
        }
        CHECK(camera->getURITemplate(nullptr).empty());
    }

    // The transport follows "transprot"; its template names the UDP ports no setting declares.
    TEST(TransportChoice)
    {
        Services services;
        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        struct Case {
            char const* value;
            RTSPTransportType transport;
            char const* expanded;
        };
        // The transport and the expanded template are two separate answers of the camera, so each
        // value states both.
        Case const cases[] = {{"1", RTSP_TRANSPORT_UDP, "RTP/AVP;unicast;client_port=-"},
                              {"0", RTSP_TRANSPORT_TCP, "RTP/AVP/TCP;unicast"},
                              {"2", RTSP_TRANSPORT_UDP, "RTP/AVP/TCP;unicast"}};
        for (Case const& c : cases) {
            set(*camera, "transprot", "int", c.value);
            // Compared as int so that a failure prints plain numbers for the enum values.
            CHECK_CASE_EQUAL(c.value, int(c.transport), int(camera->getTransport(nullptr)));
            // A port without a setting expands to nothing, which leaves just the hyphen in
            // "client_port=-".
            CHECK_CASE_EQUAL(c.value, c.expanded, camera->getURL(US("rtsp_transport"), true).getUTF8());
        }
    }

    TEST(ConnectionButtons)
    {
        Services services;
        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        // A reference to the camera's live settings, so reads through it see what the commands
        // changed.
        dvrSettingSet& s = *camera->getSettingSet();

        set(*camera, "disconnect", "int", "1");
        // A disconnect is accepted even though the camera was never connected; from here on
        // connecting is not allowed until a button is pressed.
        CHECK(!camera->connectionAllowed());
        CHECK_EQUAL(5, camera->getStatus().streamState.get());
        CHECK(!readOnly(*camera, "connect"));
        CHECK(readOnly(*camera, "disconnect"));
        CHECK_EQUAL(0, s.getI(US("hassuccessfullyreceivedaframeinthepast")));

        // Only the value 1 presses a button.
        set(*camera, "reconnect", "int", "0");
        set(*camera, "connect", "int", "0");
        // Still refused from the disconnect above: writing 0 to either button must not lift it.
        CHECK(!camera->connectionAllowed());

        set(*camera, "connect", "int", "1");
        CHECK(camera->connectionAllowed());
        // The two buttons mirror each other: once connecting is allowed, "connect" is locked and
        // "disconnect" opens, the reverse of the state after a disconnect.
        CHECK(readOnly(*camera, "connect"));
        CHECK(!readOnly(*camera, "disconnect"));

        set(*camera, "disconnect", "int", "1");
        set(*camera, "reconnect", "int", "1");
        // A reconnect lifts the earlier disconnect by itself, with no press of "connect" in
        // between.
        CHECK(camera->connectionAllowed());
    }

    TEST(PtzAxesAreScaledTruncatedAndClamped)
    {
        struct Case {
            int scale;
            int value;
            int speed;
            int expected;
        };
        // The rows fit scale x value x speed / 500, cut toward zero and held within plus or minus
        // the scale. So 100 x -50 x 5 / 500 is -50, while 100 x 100 x 10 / 500 would be 200 and is
        // held at 100. The row 7, -3, 5 gives -0.21 and must become 0, where rounding down would
        // give -1.
        Case const cases[] = {
            {100, 100, 5, 100},
            {100, -50, 5, -50},
            {100, 100, 10, 100},
            {100, -100, 10, -100},
            {7, 3, 5, 0},
            {7, -3, 5, 0},
            {100, 100, -5, -100},
            {0, 100, 10, 0},
            {100, 5, 0, 0},
            // Far outside 32 bits before the division: clamped, not wrapped.
            {1000000, 2000000000, 10, 1000000},
            {1000000, -2000000000, 10, -1000000},
        };
        for (Case const& c : cases) {
            // The rows have no name of their own, so the three inputs serve as the label of a
            // failed case.
            std::string const name =
                std::to_string(c.scale) + " x " + std::to_string(c.value) + " x " + std::to_string(c.speed);
            // Called on the class, so the arithmetic is tested without a camera or any services.
            CHECK_CASE_EQUAL(name, c.expected, dvrCamera_RTSP::scaledAxis(c.scale, c.value, c.speed));
        }
    }

    TEST(PtzCommandsThroughTemplates)
    {
        Services services;
        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet& s = *camera->getSettingSet();
        // Builds "dome", the uuid and the given words, and hands them straight to doDomeCommand,
        // because its result, whether the command was handled, is what the cases compare.
        auto const dome = [&camera](std::vector<char const*> const& words) {
            dvrCommand command(US("dome"));
            command << camera->getSettingSet()->getS(US("uuid"));
            for (char const* word : words)
                command << UString::fromASCII(word);
            return camera->doDomeCommand(command);
        };

        // Not the network PTZ protocol: the camera core's answer (no serial dome here), nothing stored.
        s.setS(US("dometype"), US("--none--"));
        CHECK(!dome({"ptz", "10", "10", "10"}));
        CHECK_EQUAL(0, s.getI(US("ptz_pan")));

        // The speeds and scales below make each axis show something different: pan passes straight
        // through, tilt reaches the clamp and zoom is cut to zero.
        s.setS(US("dometype"), US("network"));
        s.setI(US("domexspeed"), 5);
        s.setI(US("domeyspeed"), 10);
        s.setI(US("domezspeed"), -5);
        s.setIn(US("rt_pan_scale"), 100);
        s.setIn(US("rt_tilt_scale"), 100);
        s.setIn(US("rt_zoom_scale"), 7);
        PtzMoves moves;
        // Connected only after the refused command above, so exactly the two moves that follow are
        // recorded.
        camera->ptz().moveSignal().connect(moves);
        // The word "3x" counts as 3: the leading digits are used and the rest is dropped.
        CHECK(dome({"ptz", "-50", "100", "3x"}));
        // The "rt_" settings hold the scaled values. Pan is 100 x -50 x 5 / 500 = -50, tilt 200
        // held at 100, and zoom 7 x 3 x -5 / 500 = -0.21, cut to 0.
        CHECK_EQUAL(-50, s.getI(US("rt_pan")));
        CHECK_EQUAL(100, s.getI(US("rt_tilt")));
        CHECK_EQUAL(0, s.getI(US("rt_zoom")));
        // The "ptz_" settings keep the values as they were given, before scaling, which is why
        // zoom is 3 here and 0 above.
        CHECK_EQUAL(-50, s.getI(US("ptz_pan")));
        CHECK_EQUAL(100, s.getI(US("ptz_tilt")));
        CHECK_EQUAL(3, s.getI(US("ptz_zoom")));
        // A word without digits counts as 0 and the command is still handled, so this moves all
        // axes back to zero.
        CHECK(dome({"ptz", "zero", "0", "0"}));
        CHECK_EQUAL(0, s.getI(US("rt_pan")));
        CHECK_EQUAL(0, s.getI(US("ptz_pan")));
        REQUIRE CHECK_EQUAL(2u, moves.moves.size());
        // The signal carries the unscaled values, then the speeds as tenths: 5, 10 and -5 in the
        // settings arrive as 0.5, 1.0 and -0.5.
        CHECK_EQUAL("-50 100 3 5 10 -5", moves.moves[0]);
        CHECK_EQUAL("0 0 0 5 10 -5", moves.moves[1]);

        // The preset number is kept before the right is asked.
        struct Case {
            // `preset` and `presetName` are what the settings hold after the command, not what the
            // command says.
            std::vector<char const*> words;
            bool right;
            bool handled;
            int preset;
            char const* presetName;
        };
        // The cases build on one another and must stay in this order. "Door" is refused and leaves
        // the name empty; "Gate" is stored with the right held and stays through the later rows.
        // "turn" is no known action, yet it counts as handled and its number 3 is kept, and
        // "focus" leaves that 3 alone.
        Case const cases[] = {
            {{"preset", "goto", "5"}, false, false, 5, ""},
            {{"preset", "goto", "6", "patrol"}, false, false, 6, ""},
            {{"preset", "store", "7"}, false, false, 7, ""},
            {{"preset", "name", "8", "Door"}, false, false, 8, ""},
            {{"preset", "name", "9", "Gate"}, true, true, 9, "Gate"},
            {{"preset", "goto", "4"}, true, true, 4, "Gate"},
            {{"preset", "turn", "3"}, false, true, 3, "Gate"},
            {{"focus", "1"}, false, true, 3, "Gate"},
        };
        for (Case const& c : cases) {
            std::string name;
            for (char const* word : c.words)
                name += std::string(word) + " ";
            // Set before the command is sent, since the right is asked while the command runs.
            services.core.granted = c.right;
            CHECK_CASE_EQUAL(name, c.handled, dome(c.words));
            CHECK_CASE_EQUAL(name, c.preset, s.getI(US("rt_preset")));
            CHECK_CASE_EQUAL(name, c.presetName, s.getS(US("rt_presetname")).getUTF8());
        }
    }

    // With the second stream on, a second camera of the same type receives it behind the same login
    // and supplies the live picture, while this camera goes on receiving the first stream.
    TEST(ASecondStreamSuppliesTheLivePicture)
    {
        Services services;
        std::string const password = "pa:ss@w/rd";
        rtsp_source_fixture::Source source("digest", "admin", password);
        // Without a usable local source the test ends here and passes with no camera checked.
        if (!source.usable("RTSP second stream test"))
            return;
        // Declared before the camera, so the store is still there when the camera is destroyed,
        // even if a REQUIRE ends the test early.
        RecordingStore storage;
        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        // Must differ from 1, the secondary camera's channel, or the row check at the end could
        // not tell the two cameras apart.
        int const channel = 7;
        camera->selectChannel(channel);
        set(*camera, "name", "string", "Gate");
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "rtsp_port", "int", std::to_string(source.port()));
        set(*camera, "rtsp_path", "string", "h264");
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", password);
        set(*camera, "transprot", "int", "0");
        set(*camera, "rtsp_2nd_path", "string", "mjpeg");
        set(*camera, "rtsp_2nd_port", "int", std::to_string(source.port()));
        set(*camera, "enable_2nd_stream", "int", "1");
        // Comes after all the settings, so the camera starts with its address, login and second
        // stream already known.
        camera->init();
        {
            // The handles keep recording, capture and a viewer requested for as long as they live.
            // The inner block releases them before deinit is called.
            dvr::RequestHandle const recording = camera->viewers().requestRecording();
            dvr::RequestHandle const capture = camera->requestCapture();
            dvr::RequestHandle const viewer = camera->viewers().requestResolution(320, 240);
            // Asked for without waiting: the secondary camera must exist as soon as the requests
            // have been made.
            dvrSharedObject<dvrCamera_RTP> const secondary = camera->secondaryCamera();
            REQUIRE CHECK(secondary);
            dvrSettingSet const& theirs = *secondary->getSettingSet();
            // An empty "host_2nd" means the first stream's host.
            CHECK_EQUAL("127.0.0.1", theirs.getS(US("host")).getUTF8());
            // Both streams come from the same source on the same port; only the path, "mjpeg"
            // against "h264", tells them apart.
            CHECK_EQUAL("mjpeg", theirs.getS(US("rtsp_path")).getUTF8());
            CHECK_EQUAL(source.port(), theirs.getI(US("rtsp_port")));
            CHECK_EQUAL("Gate: Secondary stream", theirs.getS(US("name")).getUTF8());
            // The setting holds the password encrypted, so it is decrypted for the comparison. A
            // copy encrypted a second time on its way to the secondary camera would not match.
            CHECK_EQUAL(password, decryptPassword(theirs.getS(US("password"))).getUTF8());
            CHECK_EQUAL("rtsp", secondary->getType().getUTF8());
            CHECK_EQUAL(1, secondary->getChannel());
            CHECK(secondary->isPassive());
            CHECK_EQUAL(1, camera->getSettingSet()->getI(US("streamtoview")));

            // Frames arrive on their own time, so the condition is tried again until it holds or
            // 20 seconds have passed. The frame ring is read next, hence the REQUIRE.
            REQUIRE CHECK(eventually([&] { return secondary->getStatus().framesReceived.get() >= 3; }, std::chrono::seconds(20)));
            CHECK(eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(20)));
            std::vector<dvrCompressedFrameHandle> const second = secondary->frameRing().frames();
            REQUIRE CHECK(!second.empty());
            // The codec proves which stream each camera receives: MJPG on the secondary, H264 on
            // the first.
            CHECK_EQUAL(int(dvrCodec::MJPG), int(second.back()->codec));
            std::vector<dvrCompressedFrameHandle> const first = camera->frameRing().frames();
            REQUIRE CHECK(!first.empty());
            CHECK_EQUAL(int(dvrCodec::H264), int(first.back()->codec));

            // The live picture is the second stream's, decoded by the secondary camera; "swapstreams"
            // turns the choice back to the first stream's own picture.
            REQUIRE CHECK(eventually([&] { return camera->getImage().isOk(); }, std::chrono::seconds(10)));
            CHECK_EQUAL(320u, camera->getImage().getWidth());
            // The qualified call skips the override and asks for the picture this camera decoded
            // itself. It must be valid before the swap, or the comparison below could match on two
            // empty images.
            CHECK(eventually([&] { return camera->dvrCamera::getImage().isOk(); }, std::chrono::seconds(10)));
            camera->getSettingSet()->setIn(US("swapstreams"), 1);
            // Retried because a new frame may replace the picture between the two calls.
            CHECK(eventually([&] { return camera->getImage() == camera->dvrCamera::getImage(); }, std::chrono::seconds(2)));
            // Put back, so the remaining checks start from the normal choice.
            camera->getSettingSet()->setIn(US("swapstreams"), 0);

            // Switching the second stream off and on restarts capture without it, then with a new one.
            set(*camera, "enable_2nd_stream", "int", "0");
            // Checked without waiting: the secondary camera must be gone by the time the command
            // returns.
            CHECK(!camera->secondaryCamera());
            CHECK_EQUAL(0, camera->getSettingSet()->getI(US("streamtoview")));
            // The capture request is still held, so dropping the second stream must not leave the
            // first one stopped.
            CHECK(camera->isCapturing());
            set(*camera, "enable_2nd_stream", "int", "1");
            dvrSharedObject<dvrCamera_RTP> const again = camera->secondaryCamera();
            REQUIRE CHECK(again);
            // Compares the addresses of the two objects while the first handle is still in scope,
            // so handing back the old camera would fail.
            CHECK(&*again != &*secondary);
            // The new camera must really receive frames; its mere existence would not show that
            // its connection works.
            CHECK(eventually([&] { return again->getStatus().framesReceived.get() >= 3; }, std::chrono::seconds(20)));
            CHECK_EQUAL(1, camera->getSettingSet()->getI(US("streamtoview")));
        }
        camera->deinit();
        CHECK(!camera->secondaryCamera());
        // Writing is stopped before the index is read, so the rows no longer change while they are
        // counted.
        storage.store.stopFileWrite();
        // Only the first stream is recorded: nothing under the secondary camera's channel 1.
        for (int const recorded : {channel, 1}) {
            std::size_t const rows =
                storage.index.rows("SELECT codec FROM Datum WHERE camera = " + RecordingStore::cameraId(recorded))
                    .size();
            // The expected value is true for channel 7 and false for channel 1, so the same check
            // demands rows for one and none for the other.
            CHECK_CASE_EQUAL("channel " + std::to_string(recorded), recorded == channel, rows > 0);
        }
    }

    // The device as "adddevice rtsp" makes it, its settings given as the console's "set device" lines,
    // records from the local source behind a Digest login: frames reach the index and the page files,
    // and the password shows in no log line.
    TEST(AConsoleConfiguredCameraRecordsFromTheLocalRtspSource)
    {
        Services services;
        std::string const password = "pa:ss@w/rd";
        rtsp_source_fixture::Source source("digest", "admin", password);
        if (!source.usable("RTSP camera recording test"))
            return;
        RecordingStore storage;
        // Starts before the camera is made, so log lines written while the password is being set
        // are searched as well.
        dvr::testing::LogCapture log;

        std::unique_ptr<dvrCamera_RTSP> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "rtsp_port", "int", std::to_string(source.port()));
        set(*camera, "rtsp_path", "string", "h264");
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", password);
        set(*camera, "transprot", "int", "0");
        int const channel = 6;
        camera->selectChannel(channel);
        camera->init();
        {
            dvr::RequestHandle const recording = camera->viewers().requestRecording();
            dvr::RequestHandle const capture = camera->requestCapture();
            // Counts recorded frames, not received ones, so the later checks on the index have
            // something to find.
            REQUIRE CHECK(eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(30)));
            // The connection is checked inside the block, while the requests that keep the camera
            // working are still held.
            CHECK(camera->isRTSPOpen());
            CHECK(readOnly(*camera, "connect"));
            CHECK(!readOnly(*camera, "disconnect"));
        }
        camera->deinit();
        storage.store.stopFileWrite();

        std::vector<dvrDBRow> const rows = storage.index.rows(
            "SELECT codec, bytes, phys_fn, phys_offset FROM Datum WHERE camera = " + RecordingStore::cameraId(channel) +
            " ORDER BY id");
        // At least three, matching the three recorded frames waited for above; more may have been
        // written before the camera stopped.
        REQUIRE CHECK(rows.size() >= 3u);
        for (dvrDBRow const& row : rows) {
            CHECK_EQUAL("H264", row.get(US("codec")).getUTF8());
            char file[16];
            // The file number is padded to four digits: a `phys_fn` of 12 gives "vlx0012.tt".
            std::snprintf(file, sizeof file, "vlx%04d.tt", std::stoi(row.get(US("phys_fn")).getUTF8()));
            // The page file the row points into holds the frame's record.
            std::uintmax_t size = 0;
            // Searches the subfolders too, so the test does not depend on where in the store
            // folder the page file lies. If no file matches, `size` stays 0 and the check below
            // fails for a row with any data.
            for (auto const& entry : std::filesystem::recursive_directory_iterator(storage.index.folder.path()))
                if (entry.path().filename() == file)
                    size = entry.file_size();
            // The record has to end inside the file: an offset of 4096 with 1000 bytes needs a
            // file of at least 5096 bytes.
            CHECK(size >=
                  std::stoull(row.get(US("phys_offset")).getUTF8()) + std::stoull(row.get(US("bytes")).getUTF8()));
        }
        // Only the beginning of the password is searched for, so a message that cut it short after
        // those characters would be caught too.
        for (auto const& message : log.messages())
            CHECK(message.text.find("pa:ss") == std::string::npos);
    }
}

} // namespace rtsp_camera_test
