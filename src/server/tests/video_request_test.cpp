// Tests of the live video request on a loopback connection: frames pushed into a camera's frame ring
// reach the client in order and unchanged, several in one response on request, and a client that
// stops reading holds up no other; the picture is encoded again for a small view; the live right and
// the camera's right are both needed.
#include "server/video_requests.h"
#include "server/tests/request_fixture.h"
#include "server/tests/ring_camera.h"

#include "devices/camera_compressed_recorder.h"
#include "devices/camera_thread.h"
#include "devices/tests/camera_fixture.h"
#include "image/image.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace {

using servertest::RingCamera;

// The core lists one camera with a frame ring; rights come from the login as in the request fixture.
struct LiveVideo : RequestFixture {
    LiveVideo()
    {
        environment.globals.addHidden(dvr::US("directdecoding"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        camera->init();
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
    }
    ~LiveVideo()
    {
        server.deinit();
        environment.cameras.clear();
    }

    // Pushes a frame with the payload into the camera's ring.
    void push(std::string const& payload, dvrCompressedFrame::Type type)
    {
        dvrCompressedFrame frame;
        frame.type = type;
        frame.codec = dvrCodec::H264;
        frame.width = 160;
        frame.height = 120;
        frame.size = static_cast<std::uint32_t>(payload.size());
        frame.data = reinterpret_cast<unsigned char const*>(payload.data());
        frame.motion[5] = 0x21;
        CHECK(camera->bufferAdd(&frame));
    }

    // Asks for the camera list, whose positions the video requests' camera numbers index.
    static void listCameras(ProtocolClient& client)
    {
        client.request(3, -1, "listcameras");
        std::optional<Response> const answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_EQUAL(3u, answer->id);
    }

    // The chunk a passed-through frame with the payload makes.
    static std::string chunk(std::string const& payload)
    {
        std::string motion(198, '\0');
        motion[5] = 0x21;
        return "H264 160 120 " + std::to_string(payload.size() + 198) + "\r\n" + payload + motion;
    }

    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    // Over the camera services' rights, which answer from a fixed set.
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> liveRights;
    dvrSharedObject<RingCamera> camera{new RingCamera};
};

TEST_FIXTURE(LiveVideo, LiveFramesReachTheClientInOrderFromTheNewestKeyframe)
{
    liveRights.grant("c_live");
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    listCameras(client);

    push("old key", dvrCompressedFrame::IFRAME);
    push("old p", dvrCompressedFrame::PFRAME);
    push("key one", dvrCompressedFrame::IFRAME);
    client.request(4, 0, "getvideo 0");
    std::optional<Response> answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(4u, answer->id);
    CHECK(chunk("key one") == answer->payload);

    char const* const following[] = {"p one", "p two", "p three"};
    for (char const* payload : following) {
        push(payload, dvrCompressedFrame::PFRAME);
        answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_CASE(payload, chunk(payload) == answer->payload);
    }
}

// A live request waits for the ring between frames, whether it repeats at once or at an interval:
// each frame pushed after a pause still reaches the client, and "delrequest" ends the stream, so a
// frame pushed after it is not sent.
TEST_FIXTURE(LiveVideo, LiveRequestsFollowASlowRingUntilDeleted)
{
    liveRights.grant("c_live");
    REQUIRE CHECK(start());
    for (int const interval : {0, 30}) {
        std::string const name = "interval " + std::to_string(interval);
        push(name + " key", dvrCompressedFrame::IFRAME);
        ProtocolClient client(port());
        REQUIRE CHECK(logIn(client, "alice", "s3cret"));
        listCameras(client);
        client.request(4, interval, "getvideo 0");
        std::optional<Response> answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_CASE(name, chunk(name + " key") == answer->payload);
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::string const payload = name + " p" + std::to_string(i);
            push(payload, dvrCompressedFrame::PFRAME);
            answer = client.readResponse();
            REQUIRE CHECK(answer.has_value());
            CHECK_CASE(payload, chunk(payload) == answer->payload);
        }
        client.sendLine("delrequest 4");
        client.request(5, -1, "echo deleted");
        answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_CASE(name, 5u == answer->id);
        push(name + " after", dvrCompressedFrame::PFRAME);
        client.request(6, -1, "echo last");
        answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_CASE(name, 6u == answer->id);
    }
}

// The frames of one camera reach every client that streams it; a client that stops reading holds
// up none of the others. Once it reads again it gets whole responses, in order (skipping ahead to a
// newer keyframe where it fell behind), up to the newest frame, although the socket had no room for
// the frames that were being written when it stalled. Over plain and encrypted connections, whose
// frames take different paths to the socket.
TEST_FIXTURE(LiveVideo, AStalledClientHoldsUpNoOtherAndLaterReadsWholeFrames)
{
    liveRights.grant("c_live");
    servertest::StandInLogin const withoutTls{"keyauth", admin};
    REQUIRE CHECK(start());
    // Large frames fill the stalled client's socket after a few; a keyframe every 8.
    auto payload = [](int number) {
        std::string bytes(256 * 1024, static_cast<char>('a' + number % 26));
        std::memcpy(bytes.data(), &number, sizeof number);
        return bytes;
    };
    auto kind = [](int number) { return number % 8 == 0 ? dvrCompressedFrame::IFRAME : dvrCompressedFrame::PFRAME; };
    int number = 0;
    for (bool const encrypted : {false, true}) {
        std::string const name = encrypted ? "TLS" : "plain";
        push(payload(number), kind(number));
        int const first = number;
        ProtocolClient reading(port());
        ProtocolClient stalled(port());
        for (ProtocolClient* client : {&reading, &stalled}) {
            if (encrypted) {
                REQUIRE CHECK(logIn(*client, "alice", "s3cret"));
            } else {
                client->request(1, -1, "keyauth");
                REQUIRE CHECK_CASE(name, client->readResponse().value_or(Response{}).payload == "ok");
            }
            listCameras(*client);
            client->request(4, 0, "getvideo 0");
            std::optional<Response> const answer = client->readResponse();
            REQUIRE CHECK_CASE(name, answer.has_value());
            CHECK_CASE(name, chunk(payload(first)) == answer->payload);
        }
        int const end = first + 64;
        for (++number; number < end; ++number) {
            push(payload(number), kind(number));
            std::optional<Response> const answer = reading.readResponse(std::chrono::seconds(5));
            REQUIRE CHECK_CASE(name + " " + std::to_string(number), answer.has_value());
            CHECK_CASE(name + " " + std::to_string(number), chunk(payload(number)) == answer->payload);
        }
        int last = first;
        while (last < end - 1) {
            std::string const at = name + " after " + std::to_string(last);
            std::optional<Response> const answer = stalled.readResponse(std::chrono::seconds(5));
            REQUIRE CHECK_CASE(at, answer.has_value() && answer->id == 4u);
            std::size_t const lineEnd = answer->payload.find("\r\n");
            REQUIRE CHECK_CASE(at, lineEnd != std::string::npos && answer->payload.size() > lineEnd + 6);
            int got = 0;
            std::memcpy(&got, answer->payload.data() + lineEnd + 2, sizeof got);
            REQUIRE CHECK_CASE(at, got > last && got < end);
            // Only a newer keyframe may be skipped to.
            CHECK_CASE(at, got == last + 1 || kind(got) == dvrCompressedFrame::IFRAME);
            CHECK_CASE(at, chunk(payload(got)) == answer->payload);
            last = got;
        }
        // The next round starts on a keyframe.
        number = (number + 7) / 8 * 8;
    }
}

TEST_FIXTURE(LiveVideo, MultipleFramesSendsEveryNewFrameInOneResponse)
{
    liveRights.grant("c_live");
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    listCameras(client);
    push("key", dvrCompressedFrame::IFRAME);
    push("p1", dvrCompressedFrame::PFRAME);
    push("p2", dvrCompressedFrame::PFRAME);
    client.request(4, 0, "getvideo 0 multipleframes=1");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK(chunk("key") + chunk("p1") + chunk("p2") == answer->payload);
}

TEST_FIXTURE(LiveVideo, ASmallViewGetsThePictureEncodedAgain)
{
    liveRights.grant("c_live");
    dvrImage picture(352, 288, dvr::YUV420P, dvrTime(1'700'000'000), 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? 90 : 128,
                    static_cast<std::size_t>(picture.getPlaneSize(plane)));
    camera->setImage(picture);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    listCameras(client);
    client.request(4, 0, "getvideo 0 viewwidth=176 viewheight=144 codec=MJPG");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    std::string const& bytes = answer->payload;
    std::size_t const lineEnd = bytes.find("\r\n");
    REQUIRE CHECK(lineEnd != std::string::npos);
    unsigned width = 0;
    unsigned height = 0;
    unsigned long size = 0;
    char codec[8] = {};
    REQUIRE CHECK_EQUAL(4, std::sscanf(bytes.c_str(), "%7s %u %u %lu", codec, &width, &height, &size));
    CHECK_EQUAL("MJPG", std::string(codec));
    CHECK_EQUAL(176u, width);
    CHECK_EQUAL(144u, height);
    CHECK_EQUAL(bytes.size() - lineEnd - 2, size);
    // A JPEG picture, then the motion mask.
    CHECK_EQUAL("\xff\xd8", bytes.substr(lineEnd + 2, 2));
}

TEST_FIXTURE(LiveVideo, LiveVideoNeedsTheLiveRightAndTheCamerasRight)
{
    REQUIRE CHECK(start());
    push("key", dvrCompressedFrame::IFRAME);
    {
        ProtocolClient client(port());
        REQUIRE CHECK(logIn(client, "alice", "s3cret"));
        listCameras(client);
        // alice holds every right as an administrator; the camera itself is refused to her.
        liveRights.refuseCamera(camera->getName().getUTF8());
        client.request(4, 0, "getvideo 0");
        client.request(5, -1, "echo still here");
        std::optional<Response> const answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_EQUAL(5u, answer->id);
    }
    {
        servertest::StandInLogin const asBob{"keyauth", plain};
        ProtocolClient client(port());
        client.request(1, -1, "keyauth");
        CHECK_EQUAL("ok", client.readResponse().value_or(Response{}).payload);
        listCameras(client);
        // bob lacks the live right: one refusal, then nothing.
        client.request(4, 0, "getvideo 0");
        std::optional<Response> answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_EQUAL(4u, answer->id);
        CHECK(std::string("access denied", 14) == answer->payload);
        client.request(5, -1, "echo after");
        answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_EQUAL(5u, answer->id);
    }
}

} // namespace
