// Tests of the ONVIF camera: the reading of its replies (event topics, input names, stream URIs,
// encoder options), the addresses it posts to, its settings and commands, and a camera made with
// only host, port, user and password that discovers a fake ONVIF camera and streams from the local
// GStreamer RTSP source, with PTZ, relay and event traffic checked at the fake; its events switched
// off and on, and its discovery run again when its stream is lost.
#include "cameras/camera_lilin.h"
#include "cameras/camera_onvif.h"
#include "cameras/camera_pelco.h"
#include "cameras/onvif_events.h"
#include "cameras/onvif_exchange.h"
#include "cameras/onvif_profile.h"
#include "cameras/onvif_thread.h"
#include "cameras/tests/rtsp_source_fixture.h"

#include "devices/camera_settings.h"
#include "devices/type_registry.h"
#include "image/image_settings.h"
#include "network/fetch.h"
#include "network/tests/local_http_server.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "onvif/onvif_request.h"
#include "onvif/onvif_response.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/command.h"
#include "users/global_state.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

// Named, not anonymous: the tests of this area are compiled in batches with helpers of the same names.
namespace onvif_camera_test {

using dvr::US;
using dvr::UString;

class NoImageSettings : public dvr::ImageSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// The core's services with every right held.
class AllRights : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(UString const&) override { return true; }
};

struct Services {
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> scrambler{&scrambling};
    dvr::Installed<dvr::CoreServices, AllRights> core;
    dvr::Installed<dvr::ImageSettings, NoImageSettings> imageSettings;
    dvr::Installed<dvr::GlobalState, rtsp_source_fixture::NoGlobals> globals;
    dvr::Installed<dvr::CameraSettings, rtsp_source_fixture::NoCameraSettings> cameraSettings;
    objects_fixture::MainLoopFake mainLoop;
};

std::unique_ptr<dvrCamera_onvif> makeCamera(char const* type = "onvif")
{
    dvrDevice* const device = createDeviceOfType(UString::fromASCII(type));
    auto* const camera = dynamic_cast<dvrCamera_onvif*>(device);
    if (camera == nullptr)
        delete device;
    return std::unique_ptr<dvrCamera_onvif>(camera);
}

void set(dvrCamera_onvif& camera, char const* name, char const* kind, std::string const& value)
{
    camera.handleCommand(dvrCommand(US("set"))
                         << US("device") << camera.getSettingSet()->getS(US("uuid")) << UString::fromASCII(name)
                         << UString::fromASCII(kind) << UString::fromUTF8(value));
}

onvifResponse parsed(std::string const& body)
{
    onvifResponse response;
    response.parseStringToCleanXml(
        UString::fromUTF8("<e:Envelope xmlns:e=\"s\" xmlns:tt=\"t\" xmlns:tev=\"v\" xmlns:wsnt=\"n\"><e:Body>" + body +
                          "</e:Body></e:Envelope>"));
    return response;
}

// A PullMessages reply with one notification.
onvifResponse pullReply(std::string const& topic, std::string const& sourceName, std::string const& sourceValue,
                        std::string const& dataName, std::string const& dataValue)
{
    return parsed("<tev:PullMessagesResponse><tev:CurrentTime>x</tev:CurrentTime><tev:TerminationTime>y"
                  "</tev:TerminationTime><wsnt:NotificationMessage><wsnt:Topic>" +
                  topic + "</wsnt:Topic><wsnt:Message><tt:Message><tt:Source><tt:SimpleItem Name=\"" + sourceName +
                  "\" Value=\"" + sourceValue + "\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"" + dataName +
                  "\" Value=\"" + dataValue +
                  "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>");
}

std::string fetched(dvr::testing::LocalHttpServer const& server, std::string const& path)
{
    return fetchUrl(UString::fromUTF8(server.url(path)), nullptr, {}, {}).getUTF8();
}

// How many requests of the operation the fake answered with a valid login so far.
std::size_t answered(dvr::testing::LocalHttpServer const& server, std::string const& operation)
{
    std::string const requests = fetched(server, "/control/requests");
    std::string const wanted = " " + operation + " digest\n";
    std::size_t count = 0;
    for (std::size_t at = requests.find(wanted); at != std::string::npos; at = requests.find(wanted, at + 1))
        ++count;
    return count;
}

std::vector<std::string> lines(std::string const& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

SUITE(ONVIFCamera)
{
    TEST(EventTopicsToInputsAndDetectors)
    {
        using Kind = onvif::NotificationEffect::Kind;
        struct Case {
            char const* name;
            char const* topic;
            char const* sourceName;
            char const* sourceValue;
            char const* dataName;
            char const* dataValue;
            unsigned inputs;
            Kind kind;
            int input;
            bool active;
        };
        Case const cases[] = {
            {"input on", "tns1:Device/Trigger/DigitalInput", "InputToken", "input2", "LogicalState", "true", 4,
             Kind::Input, 1, true},
            {"input off", "tns1:Device/Trigger/DigitalInput", "InputToken", "input2", "LogicalState", "false", 4,
             Kind::Input, 1, false},
            {"input 1 as number", "tns1:Device/Trigger/DigitalInput", "InputToken", "input2", "LogicalState", "1", 4,
             Kind::Input, 1, true},
            {"one input camera", "tns1:Device/Trigger/DigitalInput", "InputToken", "input7", "LogicalState", "true", 1,
             Kind::Input, 0, true},
            {"relay topic", "tns1:Device/Trigger/Relay", "RelayInputToken", "AlarmIn_21", "State", "true", 2,
             Kind::Input, 20, true},
            {"colon form", "tns1:Device:Trigger/DigitalInput", "port", "00300", "State", "1", 4, Kind::Input, 3, true},
            {"axis port", "tnsaxis:Device/tnsaxis:IO/Port", "port", "000", "state", "1", 4, Kind::Input, 0, true},
            {"input number too large", "tns1:Device/Trigger/DigitalInput", "InputToken", "AlarmIn_33", "State", "true",
             4, Kind::None, -1, false},
            {"unknown source item", "tns1:Device/Trigger/DigitalInput", "Other", "input2", "State", "true", 4,
             Kind::None, -1, false},
            {"motion", "tns1:RuleEngine/CellMotionDetector/Motion", "VideoSource", "v", "IsMotion", "true", 0,
             Kind::CellMotion, -1, true},
            {"motion ends", "tns1:RuleEngine/CellMotionDetector/Motion", "VideoSource", "v", "IsMotion", "false", 0,
             Kind::CellMotion, -1, false},
            {"motion of another prefix", "tt:RuleEngine/CellMotionDetector/Motion", "VideoSource", "v", "IsMotion",
             "true", 0, Kind::None, -1, false},
            {"motion with another item", "tns1:RuleEngine/CellMotionDetector/Motion", "VideoSource", "v", "State",
             "true", 0, Kind::None, -1, false},
            {"field", "tns1:RuleEngine/FieldDetector/ObjectsInside", "a", "b", "IsInside", "true", 0, Kind::Field, -1,
             true},
            {"line", "tns1:RuleEngine/LineDetector/Crossed", "a", "b", "ObjectId", "7", 0, Kind::LineCrossed, -1, true},
            {"tamper", "tns1:RuleEngine/TamperDetector/Tamper", "a", "b", "IsTamper", "true", 0, Kind::Tamper, -1,
             true},
            {"other topic", "tns1:VideoSource/SignalLoss", "a", "b", "State", "true", 0, Kind::None, -1, false},
        };
        for (Case const& c : cases) {
            onvifResponse const reply = pullReply(c.topic, c.sourceName, c.sourceValue, c.dataName, c.dataValue);
            CHECK_CASE_EQUAL(c.name, 1u, onvif::messageCount(reply));
            onvif::NotificationEffect const effect = onvif::evaluateNotification(reply, c.inputs);
            CHECK_CASE_EQUAL(c.name, int(c.kind), int(effect.kind));
            if (c.kind != Kind::None) {
                CHECK_CASE_EQUAL(c.name, c.input, effect.input);
                CHECK_CASE_EQUAL(c.name, c.active, effect.active);
            }
        }
        onvifResponse const empty = parsed("<tev:PullMessagesResponse><tev:CurrentTime>x</tev:CurrentTime>"
                                           "<tev:TerminationTime>y</tev:TerminationTime></tev:PullMessagesResponse>");
        CHECK_EQUAL(0u, onvif::messageCount(empty));
        CHECK_EQUAL(0u, onvif::messageCount(parsed("<e:Fault/>")));
    }

    TEST(InputNamesToBits)
    {
        struct Case {
            char const* name;
            int bit;
        };
        Case const cases[] = {{"000", 0},         {"100", 1},        {"400", 4},        {"700", 7},
                              {"800", -1},        {"input1", 0},     {"input5", 4},     {"input8", 7},
                              {"input9", -1},     {"AlarmIn_1", 0},  {"AlarmIn_10", 9}, {"AlarmIn_32", 31},
                              {"AlarmIn_33", -1}, {"AlarmIn_0", -1}, {"00000", 0},      {"00900", 9},
                              {"003100", 31},     {"", -1},          {"Input1", -1},    {"AlarmIn_01", -1}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.bit, onvif::getInputStatusBit(UString::fromASCII(c.name)));
    }

    // The camera's clock against the recorder's, here 2026-01-02 03:04:05 UTC (1767323045 s).
    TEST(CameraClockOffsets)
    {
        std::int64_t const now = 1767323045;
        struct Case {
            char const* name;
            std::array<char const*, 6> texts; // second, minute, hour, day, month, year
            int offset;
        };
        Case const cases[] = {
            {"same time", {"5", "4", "3", "2", "1", "2026"}, 0},
            {"an hour ahead", {"5", "4", "4", "2", "1", "2026"}, 3600},
            {"a reset clock in 1969", {"0", "0", "0", "31", "12", "1969"}, static_cast<int>(-86400 - now)},
            {"a reset clock in 2000", {"0", "0", "0", "1", "1", "2000"}, static_cast<int>(946684800 - now)},
            {"beyond the offset's range", {"0", "0", "0", "1", "1", "10000"}, INT_MAX},
            {"far behind it", {"0", "0", "0", "1", "1", "1"}, INT_MIN},
            {"month 13", {"5", "4", "3", "2", "13", "2026"}, 0},
            {"month 0", {"5", "4", "3", "2", "0", "2026"}, 0},
            {"no year", {"5", "4", "3", "2", "1", ""}, 0},
        };
        for (Case const& c : cases) {
            std::array<UString, 6> texts;
            for (std::size_t i = 0; i < texts.size(); ++i)
                texts[i] = UString::fromASCII(c.texts[i]);
            CHECK_CASE_EQUAL(c.name, c.offset, dvrCamera_onvif::clockOffsetOf(texts, now));
        }
    }

    TEST(StreamUriPathAndPort)
    {
        struct Case {
            char const* uri;
            char const* path;
            int port;
        };
        Case const cases[] = {
            {"rtsp://10.0.0.5:8554/live/main?x=1", "live/main?x=1", 8554},
            {"rtsp://10.0.0.5/h264", "h264", 554},
            {"rtsp://user:pw@10.0.0.5:1554/a", "a", 0}, // the port text is "pw@10.0.0.5": no digits
            {"", "", 554},
            {"rtsp://10.0.0.5:99999999999/a", "a", 2147483647},
            {"rtsp://10.0.0.5", "", 554},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.uri, c.path, onvif::streamPathOf(UString::fromASCII(c.uri)).getUTF8());
            CHECK_CASE_EQUAL(c.uri, c.port, onvif::streamPortOf(UString::fromASCII(c.uri)));
        }
    }

    // Announced addresses are moved onto the configured host and port; only http and https pass, and
    // no login ever stays in a URL.
    TEST(AddressesKeepTheConfiguredHostAndCarryNoLogin)
    {
        UString const base = US("http://127.0.0.1:8080/onvif");
        struct Case {
            char const* announced;
            char const* rebuilt; // null: refused
        };
        Case const cases[] = {
            {"http://198.51.100.9:1/onvif/pullpoint/1?sub=7", "http://127.0.0.1:8080/onvif/pullpoint/1?sub=7"},
            {"HTTPS://camera.example/Subscription?Idx=0", "http://127.0.0.1:8080/Subscription?Idx=0"},
            {"http://admin:secret@10.0.0.1/events", "http://127.0.0.1:8080/events"},
            {"file:///etc/passwd", nullptr},
            {"ftp://10.0.0.1/x", nullptr},
            {"gopher://10.0.0.1:70/x", nullptr},
            {"http://10.0.0.1", nullptr},
            {"", nullptr},
            {"/onvif/pullpoint", nullptr},
            {"http://10.0.0.1/a b", nullptr},
        };
        for (Case const& c : cases) {
            std::optional<UString> const rebuilt = onvif::rebuildOnBase(UString::fromASCII(c.announced), base);
            CHECK_CASE_EQUAL(c.announced, c.rebuilt != nullptr, rebuilt.has_value());
            if (c.rebuilt != nullptr && rebuilt)
                CHECK_CASE_EQUAL(c.announced, c.rebuilt, rebuilt->getUTF8());
        }
        CHECK_EQUAL("http://10.0.0.1:80/onvif",
                    onvif::withoutLogin(US("http://a%40b:p@ss@10.0.0.1:80/onvif")).getUTF8());
        CHECK_EQUAL("http://10.0.0.1/x?u=a@b", onvif::withoutLogin(US("http://10.0.0.1/x?u=a@b")).getUTF8());
        // A URL with a login is never posted.
        onvifRequest request(onvifRequest::GET_PROFILES);
        CHECK(!onvif::post(request, US("http://admin:pw@127.0.0.1:1/onvif"), nullptr, {US("admin"), US("pw")}));
        CHECK(onvif::exchangeLimits().timeoutSeconds > 30);
    }

    TEST(PtzVelocitiesAndQuickPanTargets)
    {
        struct Velocity {
            int speed;
            char const* text;
        };
        for (Velocity const& v : {Velocity{50, "0.5"}, Velocity{-30, "-0.3"}, Velocity{100, "1"}, Velocity{0, "0"},
                                  Velocity{-50, "-0.5"}, Velocity{62, "0.62"}})
            CHECK_CASE_EQUAL(v.speed, v.text, dvrONVIFThread::velocityText(v.speed).getUTF8());
        struct Pan {
            double x;
            double angle;
            double target;
        };
        for (Pan const& p : {Pan{0.5, 180, -0.5}, Pan{-0.5, -180, 0.5}, Pan{0.123, 90, 0.62}, Pan{0, 0, 0}})
            CHECK_CASE(p.x, std::abs(p.target - dvrONVIFThread::quickPanTarget(p.x, p.angle)) < 1e-9);
    }

    TEST(EncoderOptionsBecomeChoicesAndLimits)
    {
        Services services;
        std::unique_ptr<dvrCamera_onvif> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet& s = *camera->getSettingSet();
        onvifResponse const answer =
            parsed("<trt:GetVideoEncoderConfigurationOptionsResponse xmlns:trt=\"m\"><trt:Options>"
                   "<tt:JPEG><tt:ResolutionsAvailable><tt:Width>640</tt:Width><tt:Height>480</tt:Height></"
                   "tt:ResolutionsAvailable>"
                   "<tt:ResolutionsAvailable><tt:Width>320</tt:Width></tt:ResolutionsAvailable>"
                   "<tt:FrameRateRange><tt:Min>1</tt:Min><tt:Max>15</tt:Max></tt:FrameRateRange></tt:JPEG>"
                   "<tt:H264><tt:ResolutionsAvailable><tt:Width>1280</tt:Width><tt:Height>720</tt:Height></"
                   "tt:ResolutionsAvailable>"
                   "<tt:GovLengthRange><tt:Min>1</tt:Min><tt:Max>60</tt:Max></tt:GovLengthRange>"
                   "<tt:FrameRateRange><tt:Min>2</tt:Min><tt:Max>30</tt:Max></tt:FrameRateRange>"
                   "<tt:H264ProfilesSupported>Baseline</tt:H264ProfilesSupported>"
                   "<tt:H264ProfilesSupported>High</tt:H264ProfilesSupported></tt:H264></trt:Options>"
                   "</trt:GetVideoEncoderConfigurationOptionsResponse>");
        s.setOptions(US("onvif_codecs_resolutions"), {});
        for (char const* codec : {"JPEG", "MPEG4", "H264"})
            if (onvif::hasEncoderOptions(answer, UString::fromASCII(codec)))
                onvif::addResolutionOptions(s, US("onvif_codecs_resolutions"), answer, UString::fromASCII(codec));
        std::vector<dvrOption> const& options = s.get(US("onvif_codecs_resolutions"))->options;
        REQUIRE CHECK_EQUAL(2u, options.size());
        CHECK_EQUAL("JPEG 640x480", options[0].getValue().getUTF8());
        CHECK_EQUAL("H264 1280x720", options[1].getValue().getUTF8());

        OnvifEncoderSettings mpeg4;
        CHECK(!mpeg4.parseFromOnvifResponse(answer, US("MPEG4")));
        OnvifEncoderSettings h264;
        REQUIRE CHECK(h264.parseFromOnvifResponse(answer, US("H264")));
        CHECK_EQUAL(2, h264.frameRateMin);
        CHECK_EQUAL(30, h264.frameRateMax);
        CHECK_EQUAL(60, h264.govLengthMax);
        REQUIRE CHECK_EQUAL(2u, h264.h264Profiles.size());
        CHECK_EQUAL("High", h264.h264Profiles[1].getUTF8());

        s.setIn(US("onvif_govlength"), 90);
        onvif::applyEncoderLimits(h264, s);
        CHECK_EQUAL(60, s.getI(US("onvif_govlength")));
        CHECK_EQUAL(30, s.get(US("onvif_framerate"))->limits.second);
        CHECK_EQUAL(2u, s.get(US("onvif_h264profile"))->options.size());
    }

    TEST(SettingsTemplatesAndCommands)
    {
        Services services;
        int records = 0;
        for (PeripheralFactory<dvrDevice> const& record : getSupportedDevices())
            records += record.typeKey == US("onvif") ? 1 : 0;
        CHECK_EQUAL(1, records);
        PeripheralFactory<dvrDevice> const* const type = getDeviceType(US("onvif"));
        REQUIRE CHECK(type != nullptr && type->creator != nullptr);
        CHECK(type->displayName == "ONVIF camera");

        std::unique_ptr<dvrCamera_onvif> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet& s = *camera->getSettingSet();
        CHECK_EQUAL("onvif", camera->getType().getUTF8());
        CHECK_EQUAL(1, s.getI(US("io_enabled")));
        CHECK_EQUAL(1, s.getI(US("repeatptzcommands")));
        CHECK(s.has(US("onvifpresettoken100")));
        set(*camera, "host", "string", "10.0.0.5");
        set(*camera, "port", "int", "8080");
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", "pa:ss@w/rd");
        // No service address carries the login.
        for (char const* name : {"onvif", "onvif_deviceservice", "onvif_media", "onvif_events", "onvif_ptz"}) {
            std::string const url = camera->getURL(UString::fromASCII(name), true).getUTF8();
            CHECK_CASE(name, url.rfind("http://10.0.0.5:8080/onvif", 0) == 0);
            CHECK_CASE(name, url.find("admin") == std::string::npos && url.find("pa") == std::string::npos);
        }
        CHECK_EQUAL("pa:ss@w/rd", camera->login().password.getUTF8());

        // Preset token settings fill the preset map, and are saved only while not empty.
        struct Preset {
            char const* ident;
            char const* value;
            unsigned slot;
            char const* token; // null: no entry
        };
        Preset const presets[] = {{"onvifpresettoken7", "tok7", 7, "tok7"},
                                  {"onvifpresettoken7x", "bad", 7, "tok7"},
                                  {"onvifpresettoken", "bad", 0, nullptr},
                                  {"onvifpresettoken7", "", 7, nullptr}};
        for (Preset const& p : presets) {
            set(*camera, p.ident, "string", p.value);
            std::optional<UString> const token = camera->getPresetToken(p.slot);
            CHECK_CASE_EQUAL(p.ident, p.token != nullptr, token.has_value());
            if (p.token != nullptr && token)
                CHECK_CASE_EQUAL(p.ident, p.token, token->getUTF8());
        }
        set(*camera, "onvifpresettoken7", "string", "tok7");
        CHECK_EQUAL(0u, s.getFlags(US("onvifpresettoken7")) & DVR_SETTING_NOSAVE);
        set(*camera, "onvifpresettoken7", "string", "");
        CHECK(s.getFlags(US("onvifpresettoken7")) & DVR_SETTING_NOSAVE);

        // Inputs are 32 bits; relays unknown until discovery send nothing.
        camera->setInputState(1, true);
        CHECK(camera->readDIOInput(33));
        CHECK(!camera->readDIOInput(0));
        camera->setInputState(40, true);
        camera->writeDIOOutput(0, true);
        CHECK_EQUAL(0u, camera->numDIOOutputs());

        // The camera's motion report replaces the recorder's detection only with events on.
        struct Motion {
            int io;
            int useOnvif;
            bool external;
        };
        for (Motion const& m : {Motion{1, 1, true}, Motion{0, 1, false}, Motion{1, 0, false}}) {
            s.setIn(US("io_enabled"), m.io);
            s.setIn(US("onvif_cellmotiondetection"), m.useOnvif);
            CHECK_CASE_EQUAL(m.io * 10 + m.useOnvif, m.external, camera->hasExternalMotionDetection());
        }
        CHECK_EQUAL(0, camera->externalMotionDetect());
        s.setBn(US("onvif_cellmotiondetector_detected"), 1);
        CHECK_EQUAL(403920, camera->externalMotionDetect());

        // A network dome without a worker thread stores the amounts and answers false.
        s.setSn(US("dometype"), US("network"));
        REQUIRE CHECK_EQUAL("network", s.getS(US("dometype")).getUTF8());
        dvrCommand ptz(US("dome"));
        ptz << US("cam") << US("ptz") << US("10") << US("-20") << US("x");
        CHECK(!camera->doDomeCommand(ptz));
        CHECK_EQUAL(10, s.getI(US("ptz_pan")));
        CHECK_EQUAL(-20, s.getI(US("ptz_tilt")));
        CHECK_EQUAL(0, s.getI(US("ptz_zoom")));
        dvrCommand other(US("dome"));
        other << US("cam") << US("focus");
        CHECK(!camera->doDomeCommand(other));
    }

    // A camera given only host, port, user and password finds the fake camera's services, chooses the
    // first H.264 profile and streams from the local RTSP source; the HTTP login is negotiated, the
    // PTZ and relay requests reach the fake as SOAP, and its pull point drives the motion setting,
    // also after a pull that failed.
    TEST(ADiscoveredCameraStreamsAndServesPtzRelaysAndEvents)
    {
        Services services;
        std::string const password = "pa:ss@w/rd";
        rtsp_source_fixture::Source source("digest", "admin", password);
        if (!source.usable("ONVIF camera test"))
            return;
        // The first stream URI comes back empty: that attempt fails and the next one, 5 s later,
        // finds the address.
        dvr::testing::LocalHttpServer fake("onvif_camera_server.py",
                                           {std::to_string(source.port()), "admin", password, "1"});
        REQUIRE CHECK(fake.port() > 0);
        dvr::testing::LogCapture log;

        std::unique_ptr<dvrCamera_onvif> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet& s = *camera->getSettingSet();
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "port", "int", std::to_string(fake.port()));
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", password);
        s.setSn(US("dometype"), US("network"));
        camera->selectChannel(9);
        camera->init();
        {
            dvr::RequestHandle const capture = camera->requestCapture();
            REQUIRE CHECK(
                eventually([&] { return camera->getStatus().framesReceived.get() >= 3; }, std::chrono::seconds(40)));
            // The rest of the discovery goes on while the stream starts.
            CHECK(eventually([&] { return s.getS(US("onvifpresettoken1")) == US("p1"); }, std::chrono::seconds(10)));
            CHECK_EQUAL("prof_main", s.getS(US("onvif_token")).getUTF8());
            CHECK_EQUAL("prof_main", s.getS(US("onvif_2nd_token")).getUTF8());
            CHECK_EQUAL("enc_main", s.getS(US("onvif_encodingtoken")).getUTF8());
            CHECK_EQUAL("h264", s.getS(US("rtsp_path")).getUTF8());
            CHECK_EQUAL(source.port(), s.getI(US("rtsp_port")));
            CHECK_EQUAL("H264 1280x720", s.getS(US("onvif_codecs_resolutions")).getUTF8());
            CHECK_EQUAL(5, s.getI(US("onvif_quality")));
            CHECK_EQUAL(50, s.getI(US("onvif_govlength")));
            CHECK_EQUAL("Motion detection supported", s.getS(US("onvif_cellmotiondetector_status")).getUTF8());
            CHECK_EQUAL("Line detector not supported", s.getS(US("onvif_linedetector_status")).getUTF8());
            CHECK_EQUAL(2u, camera->numDIOInputs());
            REQUIRE CHECK_EQUAL(2u, camera->numDIOOutputs());
            CHECK_EQUAL("Gate", s.getS(US("domepresetname1")).getUTF8());

            dvrCommand ptz(US("dome"));
            ptz << US("cam") << US("ptz") << US("100") << US("0") << US("0");
            CHECK(camera->doDomeCommand(ptz));
            camera->writeDIOOutput(1, true);
            CHECK(eventually(
                [&] {
                    return fetched(fake, "/control/bodies?op=SetRelayOutputState").find("relay1") != std::string::npos;
                },
                std::chrono::seconds(10)));
            CHECK(eventually([&] { return !fetched(fake, "/control/bodies?op=ContinuousMove").empty(); },
                             std::chrono::seconds(10)));
            std::string const move = fetched(fake, "/control/bodies?op=ContinuousMove");
            CHECK(move.find("prof_main") != std::string::npos);
            CHECK(move.find("x=\"0.5\"") != std::string::npos);
            CHECK(move.find("y=\"0\"") != std::string::npos);
            CHECK(move.find("PasswordDigest") != std::string::npos);
            std::string const relay = fetched(fake, "/control/bodies?op=SetRelayOutputState");
            CHECK(relay.find(">active<") != std::string::npos);

            // Motion from the pull point; then a failed pull, after which a new subscription carries
            // the end of the motion.
            std::string const motion =
                "<wsnt:NotificationMessage><wsnt:Topic>tns1:RuleEngine/CellMotionDetector/Motion"
                "</wsnt:Topic><wsnt:Message><tt:Message><tt:Source><tt:SimpleItem Name=\"Source\" "
                "Value=\"v\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"IsMotion\" Value=\"";
            std::string const end = "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
            fetchUrlWithPost(UString::fromUTF8(fake.url("/control/event")), UString::fromUTF8(motion + "true" + end),
                             nullptr, {}, {});
            CHECK(
                eventually([&] { return s.getB(US("onvif_cellmotiondetector_detected")); }, std::chrono::seconds(10)));
            CHECK_EQUAL("Ok", s.getS(US("onvif_event_status")).getUTF8());
            fetchUrlWithPost(UString::fromUTF8(fake.url("/control/failpull")), US("x"), nullptr, {}, {});
            fetchUrlWithPost(UString::fromUTF8(fake.url("/control/event")), UString::fromUTF8(motion + "false" + end),
                             nullptr, {}, {});
            CHECK(
                eventually([&] { return !s.getB(US("onvif_cellmotiondetector_detected")); }, std::chrono::seconds(20)));
        }
        camera->deinit();

        // What the fake saw: every operation but the clock's first went without a login and got a
        // 401, then a valid Digest answer; never a Basic login.
        std::vector<std::string> const requests = lines(fetched(fake, "/control/requests"));
        REQUIRE CHECK(requests.size() > 10u);
        int subscriptions = 0;
        int profileQueries = 0;
        bool pulledOnTheConfiguredHost = false;
        for (std::string const& line : requests) {
            CHECK_CASE(line, line.find("basic") == std::string::npos && line.find("baddigest") == std::string::npos);
            CHECK_CASE(line, line.find("admin") == std::string::npos);
            subscriptions += line.find(" CreatePullPointSubscription digest") != std::string::npos ? 1 : 0;
            profileQueries += line.find("/onvif/media_service GetProfiles digest") != std::string::npos ? 1 : 0;
            pulledOnTheConfiguredHost =
                pulledOnTheConfiguredHost || line.rfind("/onvif/pullpoint/1?sub=7 PullMessages digest", 0) == 0;
        }
        CHECK_EQUAL("/onvif/device_service GetSystemDateAndTime none", requests.front());
        CHECK(requests.at(1).find("GetCapabilities none") != std::string::npos);
        CHECK(requests.at(2).find("GetCapabilities digest") != std::string::npos);
        CHECK(subscriptions >= 2);
        CHECK(profileQueries >= 2);
        CHECK(pulledOnTheConfiguredHost);
        for (auto const& message : log.messages())
            CHECK(message.text.find("pa:ss") == std::string::npos);
    }

    // "io_enabled" switches the pull-point subscription off (the pulls stop) and on again (a new
    // subscription); a stream that goes away makes the worker discover the camera again, and the
    // camera streams once the source is back on its port.
    TEST(EventsFollowTheirSwitchAndALostStreamIsDiscoveredAgain)
    {
        Services services;
        std::optional<dvr::testing::LocalRtspSource> source;
        source.emplace("digest", 0, "admin", "secret");
        if (!source->missing().empty()) {
            std::printf("ONVIF rediscovery test skipped: %s\n", source->missing().c_str());
            return;
        }
        int const sourcePort = source->port();
        REQUIRE CHECK(sourcePort > 0);
        dvr::testing::LocalHttpServer fake("onvif_camera_server.py", {std::to_string(sourcePort), "admin", "secret", "0"});
        REQUIRE CHECK(fake.port() > 0);

        std::unique_ptr<dvrCamera_onvif> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "port", "int", std::to_string(fake.port()));
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", "secret");
        camera->selectChannel(9);
        camera->init();
        {
            dvr::RequestHandle const capture = camera->requestCapture();
            REQUIRE CHECK(
                eventually([&] { return camera->getStatus().framesReceived.get() >= 3; }, std::chrono::seconds(40)));
            REQUIRE CHECK(eventually([&] { return answered(fake, "PullMessages") >= 1; }, std::chrono::seconds(15)));

            // Off: the event thread ends, so the pulls stop (each pull takes the fake about 1 s).
            set(*camera, "io_enabled", "int", "0");
            std::size_t pulls = answered(fake, "PullMessages");
            bool settled = false;
            for (int round = 0; round < 4 && !settled; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                std::size_t const now = answered(fake, "PullMessages");
                settled = now == pulls;
                pulls = now;
            }
            REQUIRE CHECK(settled);
            std::size_t const subscriptions = answered(fake, "CreatePullPointSubscription");
            std::this_thread::sleep_for(std::chrono::seconds(2));
            CHECK_EQUAL(pulls, answered(fake, "PullMessages"));
            // On again: a new subscription, pulled from.
            set(*camera, "io_enabled", "int", "1");
            auto const asked = [&fake](char const* operation, std::size_t above) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return answered(fake, operation) > above;
            };
            CHECK(eventually([&] { return asked("CreatePullPointSubscription", subscriptions); },
                             std::chrono::seconds(10)));
            CHECK(eventually([&] { return asked("PullMessages", pulls); }, std::chrono::seconds(10)));

            // The source goes away: the stream is lost and the camera is discovered again.
            std::size_t const discoveries = answered(fake, "GetProfiles");
            source.reset();
            CHECK(eventually([&] { return asked("GetProfiles", discoveries); }, std::chrono::seconds(40)));
            // Back on the same port, the camera streams again.
            source.emplace("digest", sourcePort, "admin", "secret");
            REQUIRE CHECK_EQUAL(sourcePort, source->port());
            std::int32_t const before = camera->getStatus().framesReceived.get();
            CHECK(eventually([&] { return camera->getStatus().framesReceived.get() >= before + 3; },
                             std::chrono::seconds(60)));
        }
        camera->deinit();
    }

    // Dome commands as the worker thread runs them, in order, checked as the requests the fake
    // camera's PTZ service received.
    TEST(DomeCommandsBecomePtzRequests)
    {
        Services services;
        dvr::testing::LocalHttpServer fake("onvif_camera_server.py", {"554", "admin", "secret", "0"});
        REQUIRE CHECK(fake.port() > 0);
        std::unique_ptr<dvrCamera_onvif> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet& s = *camera->getSettingSet();
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "port", "int", std::to_string(fake.port()));
        set(*camera, "user", "string", "admin");
        set(*camera, "password", "string", "secret");
        s.setSn(US("onvif_token"), US("prof_main"));
        // Not started: its members run on the test's thread, one request after the other.
        dvrONVIFThread worker(camera.get());
        auto const dome = [&worker](std::vector<char const*> const& words) {
            dvrCommand command(US("dome"));
            command << US("cam");
            for (char const* word : words)
                command << UString::fromASCII(word);
            worker.doDomeCommand(command);
        };
        dome({"ptz", "0", "0", "100"});
        dome({"ptz", "100", "0", "0"});
        dome({"ptz", "0", "100", "0"});
        dome({"ptz", "0", "0", "0"});
        dome({"ptz", "0", "0", "0"});
        s.setIn(US("separatezoom"), 1);
        dome({"ptz", "-60", "0", "20"});
        dome({"preset", "goto", "7"});
        dome({"preset", "store", "3", "Gate"});
        CHECK_EQUAL("p9", s.getS(US("onvifpresettoken3")).getUTF8());
        s.setS(US("domepresetname5"), US("Stale"));
        worker.refreshPresets();
        // The camera lists only p1: it takes the lowest free slot, and slot 3 and the name without a
        // token in slot 5 are emptied.
        CHECK_EQUAL("p1", s.getS(US("onvifpresettoken1")).getUTF8());
        CHECK_EQUAL("Gate", s.getS(US("domepresetname1")).getUTF8());
        CHECK(s.getS(US("onvifpresettoken3")).empty());
        CHECK(s.getS(US("domepresetname3")).empty());
        CHECK_EQUAL("", s.getS(US("domepresetname5")).getUTF8());
        CHECK(!camera->getPresetToken(3));
        dome({"preset", "goto", "1"});
        dome({"preset", "store", "1", "Door"});
        dome({"quickpan", "right"});
        dome({"focus", "near"});

        std::vector<std::string> const expected = {
            "move pan=0 tilt=0 zoom=0.5",
            "stop pantilt=false zoom=true",
            "move pan=0.5 tilt=0 zoom=0",
            "move pan=0 tilt=-0.5 zoom=0",
            "stop pantilt=true zoom=false",
            "move pan=0 tilt=0 zoom=0",
            "move pan=0 tilt=0 zoom=0",
            "move pan=-0.3 tilt=0",
            "move zoom=0.1",
            "setpreset name=Gate",
            "goto token=p1",
            "setpreset token=p1 name=Door",
            "absolute pan=-0.5 tilt=0.1 zoom=0",
        };
        std::vector<std::string> const sent = lines(fetched(fake, "/control/ptz"));
        CHECK_EQUAL(expected.size(), sent.size());
        for (std::size_t i = 0; i < expected.size() && i < sent.size(); ++i)
            CHECK_CASE_EQUAL(i, expected[i], sent[i]);
    }

    // Stopping the worker ends a request the camera holds up at once, and drops what was queued.
    TEST(StoppingTheWorkerInterruptsARunningExchange)
    {
        Services services;
        dvr::testing::LocalHttpServer fake("onvif_camera_server.py", {"554", "admin", "secret", "0"});
        REQUIRE CHECK(fake.port() > 0);
        std::unique_ptr<dvrCamera_onvif> const camera = makeCamera();
        REQUIRE CHECK(camera != nullptr);
        set(*camera, "host", "string", "127.0.0.1");
        set(*camera, "port", "int", std::to_string(fake.port()));
        fetchUrlWithPost(UString::fromUTF8(fake.url("/control/hold")), US("x"), nullptr, {}, {});
        dvrONVIFThread worker(camera.get());
        worker.queueRequest(std::make_unique<onvifRequest>(onvifRequest::SET_RELAY_OUTPUT_STATE),
                            camera->getURL(US("onvif_deviceservice"), true));
        worker.start();
        REQUIRE CHECK(eventually(
            [&] { return fetched(fake, "/control/requests").find("GetSystemDateAndTime") != std::string::npos; },
            std::chrono::seconds(10)));
        auto const begin = std::chrono::steady_clock::now();
        worker.stopAndWait();
        CHECK(std::chrono::steady_clock::now() - begin < std::chrono::seconds(5));
        CHECK(!camera->isOnvifReady());
        CHECK(fetched(fake, "/control/requests").find("SetRelayOutputState") == std::string::npos);
    }

    TEST(PelcoZoomWords)
    {
        struct Case {
            char const* amount;
            char const* word; // null: none
        };
        Case const cases[] = {{"-7", "zoom_out=7"},
                              {"0", "zoom_in=0"},
                              {"+4", "zoom_in=4"},
                              {"  12", "zoom_in=12"},
                              {"4 ", nullptr},
                              {"4x", nullptr},
                              {"", nullptr},
                              {"x", nullptr},
                              {"99999999999", nullptr},
                              {"-2147483648", "zoom_out=2147483648"}};
        for (Case const& c : cases) {
            std::optional<UString> const word = dvrCamera_pelco::zoomCommand(UString::fromASCII(c.amount));
            CHECK_CASE_EQUAL(c.amount, c.word != nullptr, word.has_value());
            if (c.word != nullptr && word)
                CHECK_CASE_EQUAL(c.amount, c.word, word->getUTF8());
        }
    }

    // The vendor cameras' moves and presets reach the camera as its HTTP commands, the login
    // negotiated by the HTTP client and never written in a log line.
    TEST(PelcoAndLilinDomesUseTheirHttpCommands)
    {
        Services services;
        std::string const password = "pa:ss@w/rd";
        dvr::testing::LocalHttpServer fake("onvif_camera_server.py", {"554", "admin", password, "0"});
        REQUIRE CHECK(fake.port() > 0);
        dvr::testing::LogCapture log;
        struct Case {
            char const* type;
            int panScale;
            int tiltScale;
            int zoomSpeed;
        };
        // The cameras live until their command threads have sent everything.
        std::vector<std::unique_ptr<dvrCamera_onvif>> cameras;
        for (Case const& c : {Case{"pelco", 100, 55, 5}, Case{"lilin", 7, 7, -5}}) {
            cameras.push_back(makeCamera(c.type));
            dvrCamera_onvif* const camera = cameras.back().get();
            REQUIRE CHECK(camera != nullptr);
            dvrSettingSet& s = *camera->getSettingSet();
            CHECK_CASE_EQUAL(c.type, c.type, camera->getType().getUTF8());
            CHECK_CASE_EQUAL(c.type, c.panScale, s.getI(US("rt_pan_scale")));
            CHECK_CASE_EQUAL(c.type, c.tiltScale, s.getI(US("rt_tilt_scale")));
            CHECK_CASE_EQUAL(c.type, c.zoomSpeed, s.getI(US("domezspeed")));
            set(*camera, "host", "string", "127.0.0.1");
            set(*camera, "port", "int", std::to_string(fake.port()));
            set(*camera, "user", "string", "admin");
            set(*camera, "password", "string", password);
            CHECK_CASE_EQUAL(c.type, "http://admin:pa%3ass%40w%2frd@127.0.0.1:" + std::to_string(fake.port()),
                             camera->getURL(US("base"), true).getUTF8());
            s.setSn(US("dometype"), US("network"));
            dvrCommand move(US("dome"));
            move << US("cam") << US("ptz");
            if (std::string(c.type) == "pelco")
                move << US("50") << US("-20") << US("3");
            else
                move << US("100") << US("-50") << US("20");
            CHECK_CASE(c.type, camera->doDomeCommand(move));
            dvrCommand store(US("dome"));
            store << US("cam") << US("preset") << US("store") << US("4") << US("Gate");
            camera->doDomeCommand(store);
        }
        std::vector<std::string> const expected = {
            "/cgi-bin/set?pt.action.move.continue=50,-11 GET digest", "/cgi-bin/set?lens.zoom_in=3 GET digest",
            "/control?rpan=7&rtilt=-3&rzoom=-1 GET digest", "/ptzpreset?set_preset=4 GET digest"};
        for (std::string const& line : expected)
            CHECK_CASE(line,
                       eventually([&] { return fetched(fake, "/control/requests").find(line) != std::string::npos; },
                                  std::chrono::seconds(10)));
        std::string const requests = fetched(fake, "/control/requests");
        CHECK(requests.find("admin") == std::string::npos);
        for (auto const& message : log.messages())
            CHECK(message.text.find("pa:ss") == std::string::npos && message.text.find("pa%3a") == std::string::npos);
    }
}

} // namespace onvif_camera_test
