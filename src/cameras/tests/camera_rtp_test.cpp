// Tests of the RTP camera: the stream URI check, the growing reconnect delay, the capture step's late
// frames (recorded, not decoded) and pacing, and cameras receiving from the local GStreamer RTSP
// source (H.264 over UDP and TCP, MJPEG, MPEG-4) whose frames reach the frame ring, decode, and are
// recorded into a real store; the camera stops "receiving_images" once the source is gone.
#include "cameras/camera_rtp.h"

#include "audio/microphone.h"
#include "cameras/rtp_thread.h"
#include "cameras/tests/rtsp_source_fixture.h"
#include "devices/camera_settings.h"
#include "image/image.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "network/tests/rtsp_script_server.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/dynamic_buffer.h"
#include "store/file_system.h"
#include "store/tests/index_fixture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/clock.h"
#include "tools/log_throttle.h"
#include "tools/steady_clock.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

using dvr::US;

using rtsp_source_fixture::NoCameraSettings;
using rtsp_source_fixture::NoGlobals;

// A camera that answers the handshake of one H.264 stream over interleaved TCP and then sends
// whatever the test pushes.
std::string handshakeOnly(dvr::testing::RtspRequest const& request)
{
    using dvr::testing::rtspReply;
    if (request.method == "DESCRIBE")
        return rtspReply(request, "200 OK", "Content-Type: application/sdp\r\n",
                         "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Hostile\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\n"
                         "a=rtpmap:96 H264/90000\r\na=control:track1\r\n");
    if (request.method == "SETUP")
        return rtspReply(request, "200 OK", "Session: 77\r\nTransport: " + request.header("Transport") + "\r\n");
    return rtspReply(request, "200 OK");
}

// One interleaved RTP packet on channel 0 with the marker set: a whole access unit.
std::string interleavedPacket(std::uint16_t sequence, std::uint32_t rtpTime, std::string const& payload)
{
    std::string rtp("\x80\xe0", 2);
    rtp += static_cast<char>(sequence >> 8);
    rtp += static_cast<char>(sequence & 0xff);
    for (int shift = 24; shift >= 0; shift -= 8)
        rtp += static_cast<char>(rtpTime >> shift);
    rtp += std::string("\x12\x34\x56\x78", 4) + payload;
    std::string frame = "$";
    frame += '\0';
    frame += static_cast<char>(rtp.size() >> 8);
    frame += static_cast<char>(rtp.size() & 0xff);
    return frame + rtp;
}

// A hostile camera: it answers the handshake of each connection over interleaved TCP, then after PLAY
// sends one good H.264 keyframe and garbage in place of the next interleaved frame.
std::string hostileCamera(dvr::testing::RtspRequest const& request)
{
    if (request.method == "OPTIONS")
        return dvr::testing::rtspReply(request, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n");
    if (request.method != "PLAY")
        return handshakeOnly(request);
    // One interleaved RTP packet on channel 0 holding a whole IDR unit (marker set), then bytes that are
    // no interleaved frame.
    return handshakeOnly(request) + interleavedPacket(1, 1000, std::string("\x65\x88\x84\x00\x33", 5)) + "GARBAGE!";
}

// Global settings holding "avoidautoconnections" = 1.
class AvoidingGlobals : public dvr::GlobalState {
public:
    AvoidingGlobals()
    {
        settings.addHidden(US("avoidautoconnections"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        settings.setIn(US("avoidautoconnections"), 1);
    }
    dvrSettingSet* globalSettings() override { return &settings; }
    bool isInitializing() override { return false; }
    dvrSettingSet settings;
};

// An RTP camera on a fixed URI and transport, with the status settings its RTSP camera would declare.
// Tests keep it on the heap: the thread sanitizer forgets the locks of freed heap memory, not of a
// stack frame reused by the next camera.
class TestCamera : public dvrCamera_RTP {
public:
    TestCamera(std::string uri, RTSPTransportType transport)
        : dvrObject(nullptr), dvrCamera_RTP(nullptr), m_uri(std::move(uri)), m_transport(transport)
    {
        dvrSettingSet& s = *getSettingSet();
        s.addHidden(US("connectionstatus"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
        s.addHidden(US("connect"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        s.addHidden(US("disconnect"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    }
    ~TestCamera() override { deinit(); }
    dvr::UString getType() const override { return US("rtptest"); }
    wxString doGetRTSPURI(dvrAbortChecker*) override { return wxString::FromUTF8(m_uri.c_str()); }
    wxString getRTSPSetupURIOverride(dvrAbortChecker*) override { return {}; }
    RTSPTransportType getTransport(dvrAbortChecker*) override { return m_transport; }
    wxString getURITemplate(dvrAbortChecker*) override { return {}; }

private:
    std::string const m_uri;
    RTSPTransportType const m_transport;
};

class Core : public objects_fixture::CoreServicesFake {};

struct Services {
    dvr::Installed<dvr::CoreServices, Core> core;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
    dvr::Installed<dvr::GlobalState, NoGlobals> globals;
    dvr::Installed<dvr::CameraSettings, NoCameraSettings> cameraSettings;
    objects_fixture::MainLoopFake mainLoop;
};

// A "set" line for the camera as the settings file or a console would send it.
void setLine(dvrCamera_RTP& camera, std::string const& name, std::string const& kind, std::string const& value)
{
    dvrCommand command(US("set"));
    command << US("camera") << camera.getName() << dvr::UString::fromUTF8(name) << dvr::UString::fromUTF8(kind)
            << dvr::UString::fromUTF8(value);
    camera.handleCommand(command);
}

// A record for the receive list with a payload of size bytes in a block of the camera's recycler.
dvrRecycler::Record record(dvrCamera_RTP& camera, dvrCompressedFrame::Type type, dvrTime time, unsigned size = 16)
{
    dvrRecycler::Record r;
    r.length = size + 64;
    r.buffer = camera.recycler().allocBuffer(r.length);
    std::fill_n(static_cast<unsigned char*>(r.buffer), r.length, 0);
    r.frame.type = type;
    r.frame.codec = dvrCodec::H264;
    r.frame.size = size;
    r.frame.data = static_cast<unsigned char const*>(r.buffer);
    r.frame.timestamp = time;
    return r;
}

} // namespace

SUITE(RTPCamera)
{
    TEST(StreamUriCheck)
    {
        struct Case {
            char const* uri;
            bool valid;
        };
        Case const cases[] = {
            {"rtsp://192.168.1.10", true},
            {"rtsp://192.168.1.10:554", true},
            {"rtsp://192.168.1.10/stream", true},
            {"rtsp://192.168.1.10:554/live/main", true},
            {"rtsp://camera-1.example.org:8554/x", true},
            {"rtsp://[::1]", true},
            {"rtsp://[::1]:554/x", true},
            {"rtsp://[2001:db8:0:0:0:0:0:1]:554/x", true},
            {"rtsp://a.very-long.host.name.with.digits.0123456789", true},
            {"rtsp://:554/x", false},
            {"rtsp:///x", false},
            {"rtsp://", false},
            {"rtsp:////", false},
            {"192.168.1.10", false},
            {"192.168.1.10:554", false},
            {"192.168.1.10:554/x", false},
            {"free words", false},
            {"words rtsp://192.168.1.10/x", false},
            {"rtsp://[", false},
            {"rtsp://[/x", false},
            {"rtsp://[:554/x", false},
            {"rtsp://:", false},
            {"rtsp://::", false},
            {"rtsp://host?x/y", false},
            {"", false},
            {"rtsp://h\xc3\xb6st/x", false},
            {"rtsp://\xc3\xbc:\xc3\xa4@h\xc3\xb6st/x", false},
            // The user name stands where the host is checked.
            {"rtsp://user:pass@192.168.1.10/x", true},
        };
        for (Case const& c : cases) {
            std::optional<wxString> const checked = dvrCamera_RTP::validateRTSPURI(wxString::FromUTF8(c.uri));
            CHECK_CASE_EQUAL(c.uri, c.valid, checked.has_value());
            if (checked)
                CHECK_CASE(c.uri, *checked == wxString::FromUTF8(c.uri));
        }
    }

    // The waits before consecutive attempts, in 100 ms, counting the first attempt's as 0.
    TEST(ReconnectDelayGrowsToItsLimit)
    {
        int const expected[] = {0, 10, 13, 17, 22, 29, 37, 48, 63, 82, 106, 138, 179, 233, 303, 303, 303};
        float delay = 0;
        for (std::size_t attempt = 0; attempt < std::size(expected); ++attempt) {
            CHECK_CASE_EQUAL("attempt " + std::to_string(attempt + 1), expected[attempt], int(delay + 0.5f));
            delay = dvrRTPThread::nextReconnectDelay(delay);
        }
    }

    // Oldest first: predicted frames 1.5 s old, a keyframe 1.2 s old, a predicted frame 1.1 s old and a
    // new one. Decoding passes over the two oldest (counted as skipped) and goes on at the late
    // keyframe, but a camera that records keeps all five: each joins the ring in its own step and the
    // record step hands it to the store.
    TEST(LateFramesAreRecordedButNotDecodedUpToTheNewestLateKeyframe)
    {
        Services services;
        dvr::FixedClock clock{dvrTime(1'700'000'000)};
        rtsp_source_fixture::RecordingStore storage;
        auto const owned = std::make_unique<TestCamera>("rtsp://192.0.2.1/", RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        dvr::RequestHandle const recording = camera.viewers().requestRecording();
        dvrTime const now = dvrTime::now();
        auto const ago = [&now](int ms) { return dvrTime::convertMillis(now.toMilliSeconds() - ms); };
        camera.appendReceived(record(camera, dvrCompressedFrame::PFRAME, ago(1500)));
        camera.appendReceived(record(camera, dvrCompressedFrame::PFRAME, ago(1500)));
        camera.appendReceived(record(camera, dvrCompressedFrame::IFRAME, ago(1200)));
        camera.appendReceived(record(camera, dvrCompressedFrame::PFRAME, ago(1100)));
        camera.appendReceived(record(camera, dvrCompressedFrame::PFRAME, ago(100)));
        long long const skipped = dvrCamera_compressed_recorder::s_skippedFrames;
        int recorded = 0;
        for (int step = 1; step <= 5; ++step) {
            std::string const name = "step " + std::to_string(step);
            // Each frame is processed, so the capture thread's recording decision runs for it.
            CHECK_CASE_EQUAL(name, 1, camera.captureImage());
            CHECK_CASE_EQUAL(name, std::min(step, 2), int(dvrCamera_compressed_recorder::s_skippedFrames - skipped));
            CHECK_CASE_EQUAL(name, std::size_t(step), camera.frameRing().size());
            recorded += camera.queueRecord();
        }
        CHECK_EQUAL(2, camera.captureImage());
        CHECK_EQUAL(5, recorded);
        CHECK_EQUAL(0u, camera.receivedCount());
        CHECK_EQUAL(1, camera.getStatus().streamState.get());
        storage.store.stopFileWrite();
    }

    TEST(FramesArePacedByTheirRtpTimesWhenAsked)
    {
        Services services;
        dvr::FixedClock clock{dvrTime(1'700'000'000)};
        auto const owned = std::make_unique<TestCamera>("rtsp://192.0.2.1/", RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        camera.getSettingSet()->setI(US("use_rtp_timestamps"), 1);
        dvrTime const now = dvrTime::now();
        auto const ahead = [&now](int ms) { return dvrTime::convertMillis(now.toMilliSeconds() + ms); };
        auto const held = [&camera](dvrTime time) {
            camera.appendReceived(record(camera, dvrCompressedFrame::IFRAME, time));
            auto const start = std::chrono::steady_clock::now();
            camera.captureImage();
            return std::chrono::steady_clock::now() - start;
        };
        CHECK(held(ahead(400)) >= std::chrono::milliseconds(400));
        CHECK(held(ahead(1000)) < std::chrono::milliseconds(400));
        CHECK(held(ahead(-400)) < std::chrono::milliseconds(400));
        camera.getSettingSet()->setI(US("use_rtp_timestamps"), 0);
        CHECK(held(ahead(400)) < std::chrono::milliseconds(400));
    }

    // Without a second stream, "streamtoview" choosing it shows nothing unless "swapstreams" turns the
    // choice back to this camera's own picture.
    TEST(TheLivePictureFollowsTheStreamChoice)
    {
        Services services;
        auto const owned = std::make_unique<TestCamera>("rtsp://192.0.2.1/", RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        camera.setImage(dvrImage(8, 8, dvr::RGB24, std::nullopt, 1));
        struct Case {
            int streamToView;
            int swap;
            bool own;
        };
        for (Case const c : {Case{0, 0, true}, Case{1, 0, false}, Case{1, 1, true}, Case{0, 1, false}}) {
            std::string const name =
                "streamtoview " + std::to_string(c.streamToView) + " swap " + std::to_string(c.swap);
            camera.getSettingSet()->setIn(US("streamtoview"), c.streamToView);
            camera.getSettingSet()->setIn(US("swapstreams"), c.swap);
            CHECK_CASE_EQUAL(name, c.own, camera.getImage().isOk());
        }
    }

    // Only a positive number changes the microphones' sample rate.
    TEST(AudioSampleRateCommands)
    {
        Services services;
        auto const owned = std::make_unique<TestCamera>("rtsp://192.0.2.1/", RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        setLine(camera, "audiosamplingfreq", "int", "16000");
        CHECK_EQUAL(16000, camera.audio().getMicrophone()->getSampleRate());
        CHECK_EQUAL(16000, camera.audio().getLiveMicrophone()->getSampleRate());
        for (char const* value : {"0", "-8000", "fast"}) {
            setLine(camera, "audiosamplingfreq", "string", value);
            CHECK_CASE_EQUAL(value, 16000, camera.audio().getMicrophone()->getSampleRate());
            CHECK_CASE_EQUAL(value, 16000, camera.audio().getLiveMicrophone()->getSampleRate());
        }
    }

    // With "avoidautoconnections" on, a camera connects only once it has delivered a frame before.
    TEST(AvoidedAutoConnectionsWaitForAFrameSeenBefore)
    {
        objects_fixture::MainLoopFake mainLoop;
        dvr::Installed<dvr::CoreServices, Core> core;
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
        dvr::Installed<dvr::GlobalState, AvoidingGlobals> globals;
        dvr::Installed<dvr::CameraSettings, NoCameraSettings> cameraSettings;
        auto const owned = std::make_unique<TestCamera>("rtsp://192.0.2.1/", RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        CHECK(!camera.connectionAllowed());
        CHECK_EQUAL(0, camera.getSettingSet()->getI(US("hassuccessfullyreceivedaframeinthepast")));
        camera.init();
        dvr::RequestHandle const capture = camera.requestCapture();
        CHECK(!camera.isCapturing());
        setLine(camera, "hassuccessfullyreceivedaframeinthepast", "int", "0");
        CHECK(!camera.connectionAllowed());
        setLine(camera, "hassuccessfullyreceivedaframeinthepast", "int", "1");
        CHECK(camera.connectionAllowed());
    }

    // A camera that cannot open its stream says so and keeps trying.
    TEST(AStreamThatCannotBeOpenedIsShown)
    {
        Services services;
        auto const owned = std::make_unique<TestCamera>("rtsp://127.0.0.1:9/", RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        camera.init();
        dvr::RequestHandle const capture = camera.requestCapture();
        dvr::UString const failed = dvr::UString::fromWX(wxGetTranslation("Could not open stream."));
        CHECK(eventually([&] { return camera.getSettingSet()->getS(US("connectionstatus")) == failed; },
                         std::chrono::seconds(10)));
        CHECK(!camera.isRTSPOpen());
        CHECK_EQUAL(3, camera.getStatus().streamState.get());
    }

    // A camera that sends one good frame and then garbage on every connection is reopened with the
    // growing delay, on the replaceable clock: about a dozen times in 45 s, not as fast as it fails.
    // Time moves only while no session is open, so no session lasts long enough to count as healthy.
    TEST(AStreamThatFailsAfterEachFrameIsReopenedWithGrowingDelays)
    {
        Services services;
        dvr::FixedClock clock{dvrTime(1'700'000'000)};
        dvr::testing::RtspScriptServer server(hostileCamera, dvr::testing::RtspScriptServer::Clients::EachInTurn);
        auto const owned = std::make_unique<TestCamera>(server.url(), RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        camera.init();
        dvr::RequestHandle const capture = camera.requestCapture();
        std::int64_t const start = clock.get().toMilliSeconds();
        auto const realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (clock.get().toMilliSeconds() - start < 45000 && server.connections().size() < 40 &&
               std::chrono::steady_clock::now() < realEnd) {
            if (static_cast<std::size_t>(server.finished()) < server.connections().size()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            clock.advance(dvrTime::convertMillis(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::vector<std::int64_t> const connections = server.connections();
        CHECK(connections.size() >= 8);
        CHECK(connections.size() <= 14);
        // Each wait is at least as long as the one before (give or take the test's 100 ms steps).
        for (std::size_t i = 3; i < connections.size(); ++i)
            CHECK_CASE("connection " + std::to_string(i),
                       connections[i] - connections[i - 1] + 200 >= connections[i - 1] - connections[i - 2]);
        CHECK(connections.size() < 3 || connections[2] - connections[1] >= 1000);
    }

    TEST(CamerasRecordFromTheLocalRtspSource)
    {
        Services services;
        rtsp_source_fixture::Source source("none");
        if (!source.usable("RTP camera tests"))
            return;
        rtsp_source_fixture::RecordingStore storage;

        struct Case {
            char const* path;
            RTSPTransportType transport;
            dvrCodec::Type codec;
            int channel;
        };
        Case const cases[] = {{"/h264", RTSP_TRANSPORT_UDP, dvrCodec::H264, 1},
                              {"/h264", RTSP_TRANSPORT_TCP, dvrCodec::H264, 2},
                              {"/mjpeg", RTSP_TRANSPORT_TCP, dvrCodec::MJPG, 3},
                              {"/mpeg4", RTSP_TRANSPORT_UDP, dvrCodec::MPEG4, 4}};
        for (Case const& c : cases) {
            std::string const name =
                std::string(c.path) + (c.transport == RTSP_TRANSPORT_UDP ? " over UDP" : " over TCP");
            auto const owned = std::make_unique<TestCamera>(source.url(c.path), c.transport);
            TestCamera& camera = *owned;
            camera.selectChannel(c.channel);
            camera.init();
            dvr::RequestHandle const recording = camera.viewers().requestRecording();
            dvr::RequestHandle const capture = camera.requestCapture();
            dvr::RequestHandle const viewer = camera.viewers().requestResolution(320, 240);
            bool const arrived =
                eventually([&] { return camera.getStatus().framesReceived.get() >= 3; }, std::chrono::seconds(20));
            REQUIRE CHECK_CASE(name, arrived);
            CHECK_CASE(name, eventually([&] { return camera.getSettingSet()->getI(US("receiving_images")) == 1; },
                                        std::chrono::seconds(5)));
            CHECK_CASE_EQUAL(name, 1, camera.getSettingSet()->getI(US("hassuccessfullyreceivedaframeinthepast")));
            CHECK_CASE(name, camera.isRTSPOpen());

            std::vector<dvrCompressedFrameHandle> const frames = camera.frameRing().fromNewestKeyframe();
            REQUIRE CHECK_CASE(name, !frames.empty());
            CHECK_CASE_EQUAL(name, int(c.codec), int(frames[0]->codec));
            // A decoder of its own: the camera's is busy on the capture thread.
            std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, c.codec);
            REQUIRE CHECK_CASE(name, decoder != nullptr && decoder->init(320, 240));
            dvrImage picture;
            CHECK_CASE(name,
                       decoder->decode(frames[0]->data, frames[0]->size, picture, std::nullopt, nullptr, nullptr));
            CHECK_CASE_EQUAL(name, 320u, picture.getWidth());
            CHECK_CASE_EQUAL(name, 240u, picture.getHeight());
            // The capture step decodes the viewer's live picture.
            CHECK_CASE(name, eventually([&] { return camera.getImage().isOk(); }, std::chrono::seconds(10)));
            CHECK_CASE_EQUAL(name, 320u, camera.getImage().getWidth());
            CHECK_CASE_EQUAL(name, 240u, camera.getImage().getHeight());

            CHECK_CASE(name, eventually([&] { return camera.getStatus().framesRecorded.get() > 0; },
                                        std::chrono::seconds(10)));
        }
        storage.store.stopFileWrite();
        for (Case const& c : cases) {
            std::string const name = std::string(c.path) + " on channel " + std::to_string(c.channel);
            std::string const camera = rtsp_source_fixture::RecordingStore::cameraId(c.channel);
            std::vector<dvrDBRow> const rows =
                storage.index.rows("SELECT flags, codec FROM Datum WHERE camera = " + camera + " ORDER BY id");
            REQUIRE CHECK_CASE(name, !rows.empty());
            CHECK_CASE_EQUAL(name, std::string(dvrCodec::s_ids[c.codec]), rows[0].get(US("codec")).getUTF8());
        }
    }

    TEST(ReceivingImagesDropsWhenTheSourceGoes)
    {
        Services services;
        rtsp_source_fixture::Source source("none");
        if (!source.usable("RTP camera tests"))
            return;
        auto const owned = std::make_unique<TestCamera>(source.url("/h264"), RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        camera.getSettingSet()->setI(US("receiving_images_timeout"), 1);
        camera.init();
        dvr::RequestHandle const capture = camera.requestCapture();
        REQUIRE CHECK(eventually([&] { return camera.getSettingSet()->getI(US("receiving_images")) == 1; },
                                 std::chrono::seconds(20)));
        source.stop();
        CHECK(eventually([&] { return camera.getSettingSet()->getI(US("receiving_images")) == 0; },
                         std::chrono::seconds(10)));
        // The session is given up within the silence limit and not reopened while the source is gone.
        CHECK(eventually([&] { return !camera.isRTSPOpen(); }, std::chrono::seconds(10)));
    }
}

namespace {

std::size_t linesWith(dvr::testing::LogCapture const& captured, std::string const& text)
{
    wxLog::FlushActive();
    std::vector<dvr::testing::LogCapture::Message> const messages = captured.messages();
    return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](auto const& message) {
        return message.text.find(text) != std::string::npos;
    }));
}

} // namespace

SUITE(RTPCameraHostile)
{
    // A camera that sends an undecodable picture (an IDR unit of noise) as every frame: its decoding
    // failures make one line, naming the camera, however often its decoder is renewed (the next comes
    // a minute later with the count left out).
    TEST(UndecodablePicturesMakeOneLineAMinute)
    {
        Services services;
        wxLog::FlushActive();
        dvr::testing::LogCapture captured;
        dvr::testing::RtspScriptServer server(handshakeOnly);
        auto const owned = std::make_unique<TestCamera>(server.url(), RTSP_TRANSPORT_TCP);
        TestCamera& camera = *owned;
        camera.init();
        dvr::RequestHandle const recording = camera.viewers().requestRecording();
        dvr::RequestHandle const capture = camera.requestCapture();
        dvr::RequestHandle const viewer = camera.viewers().requestResolution(320, 240);
        REQUIRE CHECK(eventually([&] { return server.requests().size() >= 4; }));
        std::uint32_t seed = 1;
        auto noise = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<char>(seed >> 16);
        };
        std::uint32_t rtpTime = 0;
        auto sendGarbage = [&](int pictures) {
            for (int i = 0; i < pictures; ++i) {
                std::string payload(1, '\x65');
                for (int b = 0; b < 300; ++b)
                    payload += noise();
                rtpTime += 3000;
                server.push(interleavedPacket(static_cast<std::uint16_t>(i), rtpTime, payload));
            }
        };
        std::string const failure = "Frame decoding failed";
        sendGarbage(40);
        REQUIRE CHECK(eventually([&] { return camera.getStatus().framesReceived.get() >= 40; }));
        CHECK_EQUAL(1u, linesWith(captured, failure));
        CHECK_EQUAL(1u, linesWith(captured, "Camera " + camera.getName().getUTF8() + ": " + failure));
    }
}
