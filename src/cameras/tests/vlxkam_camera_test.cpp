// Tests of the own camera line: the packet header, kinds and reconnect schedule, the camera's
// settings and factory login, the bound on waiting frames and the capture step's skip to a keyframe,
// the "/SetPTZ.cgi" requests behind the camera's login, and a camera recording from the packet
// stream fake while it changes stream, meets a corrupt header or an oversized packet, and stops
// without host.
#include "cameras/camera_vlxkam.h"
#include "cameras/tests/maker_fixture.h"
#include "cameras/vlxkam_packet.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using dvr::testing::eventually;

// Named, since the area's tests are compiled together in batches.
namespace vlxkam_camera_test {

using dvr::US;
using dvr::UString;
using maker_fixture::make;
using maker_fixture::makerPassword;
using maker_fixture::makerUser;
using maker_fixture::set;

std::vector<unsigned char> header(char const* magic, std::uint8_t kind, std::uint32_t word)
{
    std::vector<unsigned char> data(dvrVlxkamPacket::headerSize, 0);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<unsigned char>(magic[i]);
    data[5] = kind;
    data[12] = static_cast<unsigned char>(word);
    data[13] = static_cast<unsigned char>(word >> 8);
    data[14] = static_cast<unsigned char>(word >> 16);
    return data;
}

dvrRecycler::Record frameRecord(dvrCompressedFrame::Type type)
{
    dvrRecycler::Record record;
    record.length = 16;
    record.buffer = dvrRecycler::recycler().allocBuffer(record.length);
    record.frame.type = type;
    record.frame.codec = dvrCodec::MJPG;
    record.frame.size = record.length;
    record.frame.data = static_cast<unsigned char*>(record.buffer);
    record.frame.timestamp = dvrTime::now();
    return record;
}

// The camera's list of received frames, open to the test.
class OpenVlxkam : public dvrCamera_vlxkam {
public:
    OpenVlxkam() : dvrObject(nullptr) {}
    std::vector<int> kinds()
    {
        std::lock_guard<std::mutex> const locker(m_receiveLock);
        std::vector<int> found;
        for (Record const& record : m_received)
            found.push_back(record.frame.type);
        return found;
    }
};

class StreamFake {
public:
    explicit StreamFake(std::vector<std::string> options = {})
        : m_server("maker_stream_server.py", arguments(std::move(options)))
    {
    }
    int port() const { return m_server.port(); }
    std::string log() const { return fetchUrl(UString::fromUTF8(m_server.url("/log")), nullptr, {}, {}).getUTF8(); }
    bool waitFor(std::string const& line) const
    {
        return eventually([&] { return log().find(line + "\n") != std::string::npos; }, std::chrono::seconds(20));
    }
    std::size_t count(std::string const& line) const
    {
        std::string const text = log();
        std::size_t found = 0;
        for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1))
            ++found;
        return found;
    }

private:
    static std::vector<std::string> arguments(std::vector<std::string> options)
    {
        std::vector<std::string> all = {"--kind", "vlxkam", "--user", makerUser, "--password", makerPassword};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }
    dvr::testing::LocalHttpServer m_server;
};

void configure(dvrObject& camera, int port)
{
    set(camera, "host", "string", "127.0.0.1");
    set(camera, "port", "int", std::to_string(port));
    set(camera, "user", "string", makerUser);
    set(camera, "password", "string", makerPassword);
}

SUITE(VlxkamCamera)
{
    TEST(PacketHeadersKindsAndTheReconnectSchedule)
    {
        std::vector<unsigned char> const good = header("3297", 4, 101);
        std::optional<dvrVlxkamPacket> const read = dvrVlxkamPacket::readHeader(good.data(), 20);
        REQUIRE CHECK(read.has_value());
        CHECK_EQUAL(50u, read->payloadLength);
        CHECK_EQUAL(4, int{read->kind});
        CHECK_EQUAL(0x7FFFFFu, dvrVlxkamPacket::readHeader(header("3297", 1, 0xFFFFFF).data(), 20)->payloadLength);
        CHECK(!dvrVlxkamPacket::readHeader(header("3298", 1, 2).data(), 20));
        CHECK(!dvrVlxkamPacket::readHeader(good.data(), 19));

        unsigned char info[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0xF0, 0x00};
        CHECK_EQUAL(320, dvrVlxkamPacket::readInfo(info, 14)->width);
        CHECK_EQUAL(240, dvrVlxkamPacket::readInfo(info, 14)->height);
        CHECK(!dvrVlxkamPacket::readInfo(info, 13));

        using H = dvrVlxkamPacket::Handling;
        struct Case {
            int kind;
            bool started;
            dvrCodec::Type codec;
            H handling;
            bool keyframe;
        };
        Case const cases[] = {
            {0, true, dvrCodec::H264, H::Info, false},     {1, false, dvrCodec::H264, H::Picture, true},
            {4, false, dvrCodec::H264, H::Picture, false}, {4, false, dvrCodec::MJPG, H::Picture, true},
            {2, false, dvrCodec::H264, H::Skip, false},    {2, true, dvrCodec::H264, H::Picture, false},
            {9, true, dvrCodec::MJPG, H::Picture, true},   {7, true, dvrCodec::H264, H::Unknown, false},
        };
        for (Case const& c : cases) {
            dvrVlxkamPacket::Decision const d =
                dvrVlxkamPacket::decide(static_cast<std::uint8_t>(c.kind), c.started, c.codec);
            std::string const name = "kind " + std::to_string(c.kind) + (c.started ? " started" : "");
            CHECK_CASE(name, d.handling == c.handling);
            if (c.handling == H::Picture)
                CHECK_CASE_EQUAL(name, c.keyframe, d.keyframe);
        }

        std::vector<int> waits;
        for (int delay = dvrVlxkamPacket::firstDelayMs, attempt = 0; attempt < 11; ++attempt) {
            delay = dvrVlxkamPacket::nextDelay(delay);
            waits.push_back(delay);
        }
        CHECK(waits == std::vector<int>({100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600, 51200, 51200}));
        CHECK_EQUAL(51200, dvrVlxkamPacket::relaxedDelay(51200, 9));
        CHECK_EQUAL(25600, dvrVlxkamPacket::relaxedDelay(51200, 10));
        CHECK_EQUAL(25600, dvrVlxkamPacket::relaxedDelay(25600, 35));
        CHECK_EQUAL(12800, dvrVlxkamPacket::relaxedDelay(25600, 36));
        CHECK_EQUAL(50, dvrVlxkamPacket::relaxedDelay(100, 61));
        CHECK_EQUAL(50, dvrVlxkamPacket::relaxedDelay(50, 1000));
    }

    TEST(ANewCameraHoldsTheFactoryLoginScrambled)
    {
        maker_fixture::Services services;
        std::unique_ptr<dvrCamera_vlxkam> const camera = make<dvrCamera_vlxkam>("vlxkam");
        REQUIRE CHECK(camera != nullptr);
        dvrSettingSet const& s = *camera->getSettingSet();
        CHECK_EQUAL(80, s.getI(US("port")));
        CHECK_EQUAL("admin", s.getS(US("user")).getUTF8());
        CHECK_EQUAL(0, s.getI(US("streamnum")));
        CHECK_EQUAL("", s.getS(US("host")).getUTF8());
        CHECK_EQUAL(4, camera->getStatus().streamState.get());
        std::string const stored = s.getS(US("password")).getUTF8();
        CHECK(!stored.empty() && stored[0] == '}');
        std::string const plain = decryptPassword(s.getS(US("password"))).getUTF8();
        CHECK_EQUAL(5u, plain.size());
        CHECK(stored.find(plain) == std::string::npos);

        struct Case {
            char const* user;
            char const* password;
            std::string expected;
        };
        auto padded = [](std::string text) { return text + std::string(138 - text.size(), '='); };
        for (Case const& c : {Case{"", "", padded("Og==")}, Case{"admin", "", padded("YWRtaW46")},
                              Case{"cam", "pass", padded("Y2FtOnBhc3M=")}})
            CHECK_CASE_EQUAL(c.user, c.expected, generateVlxkamAuthString(c.user, c.password).ToStdString());
    }

    TEST(WaitingFramesAreBoundedAndTheCaptureStepSkipsToAKeyframe)
    {
        maker_fixture::Services services;
        OpenVlxkam camera;
        using F = dvrCompressedFrame;
        camera.appendFrame(frameRecord(F::PFRAME));
        camera.appendFrame(frameRecord(F::IFRAME));
        camera.appendFrame(frameRecord(F::PFRAME));
        camera.captureImage();
        CHECK(camera.kinds() == std::vector<int>({F::PFRAME}));
        camera.clearReceived();

        // None a keyframe, or only the oldest: the oldest is taken and nothing dropped.
        for (F::Type first : {F::PFRAME, F::IFRAME}) {
            camera.appendFrame(frameRecord(first));
            camera.appendFrame(frameRecord(F::PFRAME));
            camera.appendFrame(frameRecord(F::PFRAME));
            camera.captureImage();
            CHECK_EQUAL(2u, camera.receivedCount());
            camera.clearReceived();
        }

        // A stalled capture step: the producer keeps the newest keyframe and what follows.
        camera.appendFrame(frameRecord(F::IFRAME));
        for (std::size_t i = 0; i < dvrCamera_vlxkam::maxWaitingFrames + 10; ++i)
            camera.appendFrame(frameRecord(i == 40 ? F::IFRAME : F::PFRAME));
        std::vector<int> const kinds = camera.kinds();
        CHECK(kinds.size() <= dvrCamera_vlxkam::maxWaitingFrames);
        REQUIRE CHECK(!kinds.empty());
        CHECK_EQUAL(int{F::IFRAME}, kinds.front());
        // A keyframe that only the oldest frame is: everything goes, and pictures wait for the next
        // keyframe.
        camera.clearReceived();
        camera.appendFrame(frameRecord(F::IFRAME));
        for (std::size_t i = 0; i < dvrCamera_vlxkam::maxWaitingFrames + 10; ++i)
            camera.appendFrame(frameRecord(F::PFRAME));
        CHECK_EQUAL(0u, camera.receivedCount());
        camera.appendFrame(frameRecord(F::IFRAME));
        camera.appendFrame(frameRecord(F::PFRAME));
        CHECK(camera.kinds() == std::vector<int>({F::IFRAME, F::PFRAME}));
        camera.clearReceived();
    }

    TEST(DomeCommandsBecomeSetPtzRequests)
    {
        maker_fixture::Services services;
        maker_fixture::MakerCgi cgi("basic");
        REQUIRE CHECK(cgi.port() > 0);
        std::unique_ptr<dvrCamera_vlxkam> const camera = make<dvrCamera_vlxkam>("vlxkam");
        REQUIRE CHECK(camera != nullptr);
        configure(*camera, cgi.port());
        set(*camera, "dometype", "string", "network");
        for (char const* speed : {"domexspeed", "domeyspeed", "domezspeed"})
            set(*camera, speed, "int", "5");
        struct Case {
            std::vector<std::string> words;
            char const* target;
        };
        Case const cases[] = {
            {{"ptz", "100", "0", "0"}, "/SetPTZ.cgi?PTZSpeed=5&Dir=Right"},
            {{"ptz", "0", "40", "0"}, "/SetPTZ.cgi?PTZSpeed=2&Dir=Down"},
            {{"ptz", "30", "-30", "0"}, "/SetPTZ.cgi?PTZSpeed=1&Dir=Up"},
            {{"ptz", "0", "0", "3"}, "/SetPTZ.cgi?PTZSpeed=1&Dir=ZoomIn"},
            {{"ptz", "0", "0", "0"}, "/SetPTZ.cgi?Dir=PanStop"},
            {{"preset", "goto", "0"}, "/SetPTZ.cgi?Dir=Point1"},
            {{"preset", "name", "2", "a b&c#"}, "/SetPTZ.cgi?PointName03=a%20b%26c%23"},
            {{"focus", "-2"}, "/SetPTZ.cgi?Dir=FocusNear"},
        };
        for (Case const& c : cases) {
            CHECK_CASE(maker_fixture::joined(c.words),
                       camera->doDomeCommand(maker_fixture::domeLine(*camera, c.words)));
            CHECK_CASE(maker_fixture::joined(c.words), cgi.waitFor(std::string("basic ") + c.target));
        }

        // Nothing for preset 9, for focus 0, or without the right; the last goes out alone.
        CHECK(camera->doDomeCommand(maker_fixture::domeLine(*camera, {"preset", "goto", "9"})));
        CHECK(camera->doDomeCommand(maker_fixture::domeLine(*camera, {"focus", "0"})));
        services.core.granted = false;
        CHECK(!camera->doDomeCommand(maker_fixture::domeLine(*camera, {"preset", "goto", "4"})));
        services.core.granted = true;
        CHECK(camera->doDomeCommand(maker_fixture::domeLine(*camera, {"focus", "1"})));
        CHECK(cgi.waitFor("basic /SetPTZ.cgi?Dir=FocusFar"));
        CHECK(cgi.targets("/SetPTZ.cgi?Dir=Point10").empty());
        CHECK(cgi.targets("/SetPTZ.cgi?Dir=Point5").empty());
        for (std::string const& line : cgi.log())
            CHECK_CASE(line, line.compare(0, 16, "login-in-target ") != 0);
    }

    TEST(TheCameraRecordsThePacketStreamAndFollowsItsStreamNumber)
    {
        maker_fixture::Services services;
        StreamFake fake;
        REQUIRE CHECK(fake.port() > 0);
        rtsp_source_fixture::RecordingStore storage;
        dvr::testing::LogCapture log;
        std::unique_ptr<dvrCamera_vlxkam> const camera = make<dvrCamera_vlxkam>("vlxkam");
        REQUIRE CHECK(camera != nullptr);
        configure(*camera, fake.port());
        camera->init();
        {
            dvr::RequestHandle const recording = camera->viewers().requestRecording();
            dvr::RequestHandle const capture = camera->requestCapture();
            REQUIRE CHECK(
                eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; }, std::chrono::seconds(30)));
            CHECK_EQUAL(1, camera->getStatus().streamState.get());
            CHECK(fake.waitFor("/GetStream.cgi?Video=0"));
            set(*camera, "streamnum", "int", "2");
            CHECK(fake.waitFor("/GetStream.cgi?Video=2"));
            int const before = camera->getStatus().framesRecorded.get();
            CHECK(eventually([&] { return camera->getStatus().framesRecorded.get() >= before + 3; },
                             std::chrono::seconds(30)));
        }
        camera->deinit();
        storage.store.stopFileWrite();
        CHECK(storage.index.rows("SELECT codec FROM Datum WHERE codec = 'MJPG'").size() >= 6u);
        std::string const requests = fake.log();
        CHECK(requests.find("login-in-target") == std::string::npos);
        // Messages of other threads wait for the main thread's flush.
        wxLog::FlushActive();
        bool warned = false;
        for (auto const& message : log.messages()) {
            CHECK(message.text.find(makerPassword) == std::string::npos);
            warned = warned || message.text.find("(re)connecting in 100 ms") != std::string::npos;
        }
        CHECK(warned);
    }

    TEST(ACorruptOrOversizedStreamIsReopened)
    {
        maker_fixture::Services services;
        rtsp_source_fixture::RecordingStore storage;
        for (char const* option : {"--corrupt-first", "--huge-first"}) {
            StreamFake fake({option});
            REQUIRE CHECK(fake.port() > 0);
            std::unique_ptr<dvrCamera_vlxkam> const camera = make<dvrCamera_vlxkam>("vlxkam");
            REQUIRE CHECK(camera != nullptr);
            configure(*camera, fake.port());
            camera->init();
            {
                dvr::RequestHandle const recording = camera->viewers().requestRecording();
                dvr::RequestHandle const capture = camera->requestCapture();
                CHECK_CASE(option, eventually([&] { return fake.count("/GetStream.cgi?Video=0") >= 2; },
                                              std::chrono::seconds(20)));
                CHECK_CASE(option, eventually([&] { return camera->getStatus().framesRecorded.get() >= 3; },
                                              std::chrono::seconds(30)));
            }
            camera->deinit();
        }
        storage.store.stopFileWrite();
    }

    TEST(ACameraWithoutHostStopsAtOnce)
    {
        maker_fixture::Services services;
        std::unique_ptr<dvrCamera_vlxkam> const camera = make<dvrCamera_vlxkam>("vlxkam");
        REQUIRE CHECK(camera != nullptr);
        camera->init();
        auto const started = std::chrono::steady_clock::now();
        {
            dvr::RequestHandle const capture = camera->requestCapture();
            CHECK(eventually([&] { return camera->getStatus().streamState.get() == 3; }, std::chrono::seconds(10)));
        }
        camera->deinit();
        CHECK(std::chrono::steady_clock::now() - started < std::chrono::seconds(10));
        CHECK(!camera->isCapturing());
    }
}

} // namespace vlxkam_camera_test
