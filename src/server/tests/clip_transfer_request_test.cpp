// Tests of the clip transfer requests on a loopback connection over a small store: the total, the
// records sent one per run byte for byte, the progress, and what the rights of the login refuse.
#include "server/clip_transfer_requests.h"
#include "store/tests/recorded_store.h"
#include "server/tests/request_fixture.h"

#include "database/tests/database_rights_fake.h"
#include "devices/camera.h"
#include "devices/tests/camera_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <ctime>
#include <thread>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace {

// A camera without device that records under the id (3, 1).
class RecordedCamera : public dvrCamera {
public:
    RecordedCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    ~RecordedCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("recordedcamera"); }
    int getRecordDeviceID() const override { return 3; }
    int getRecordChannel() const override { return 1; }
};

// The store holds, from second base on, in page 0 of partition "a":
//   @0     base+0 key, base+1     (records of 352 and 452 bytes, one index row)
//   @804   base+2 key             (552)
//   @1356  base+3 key             (302)
// The core lists the camera that recorded them; the index is read with the rights of the login, which
// hold the recording right while recordingRight is set.
struct ClipStore : RequestFixture {
    ClipStore()
    {
        using H = dvrImageHeader;
        struct Frame {
            std::uint32_t length;
            std::uint32_t flags;
            std::int32_t second;
        } const frames[] = {
            {100, H::KEY | H::NEXT_FRAME_FOLLOWS, 0}, {200, 0, 1}, {300, H::KEY, 2}, {50, H::KEY, 3}};
        std::vector<unsigned char> payload(300);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>(i * 13 + 5);
        for (Frame const& f : frames) {
            dvrFileQueueData data;
            data.head.length = f.length;
            data.head.flags = f.flags;
            data.head.codec = {'H', '2', '6', '4'};
            data.time = dvrTime(base + f.second, 0);
            data.camera = dvrCameraID(3, 1);
            CHECK(recorded.write(data, payload.data()));
        }
        recorded.finish();
        recorded.install();
        page = recorded.page('a', 0);
        camera->init();
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
    }
    ~ClipStore()
    {
        server.deinit();
        environment.cameras.clear();
    }

    // The answer to the request text; "none" when no answer with its id came.
    std::string ask(ProtocolClient& client, std::uint32_t id, std::string const& text)
    {
        client.request(id, -1, text);
        std::optional<Response> const answer = client.readResponse();
        return answer && answer->id == id ? answer->payload : std::string("none");
    }
    std::string span(int from, int to) const
    {
        return camera->getName().getUTF8() + " " + std::to_string(base + from) + " " + std::to_string(base + to);
    }

    std::int32_t const base = static_cast<std::int32_t>(std::time(nullptr)) - 100;
    store_fixture::RecordedStore recorded;
    std::string page;
    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> clipRights;
    std::atomic<bool> recordingRight{true};
    database_fixture::DatabaseRightsFake databaseRights{
        [this](dvr::UString const& right) { return recordingRight.load() && clipRights.hasRights(right); }};
    dvrSharedObject<RecordedCamera> camera{new RecordedCamera};
};

std::string nulTerminated(std::string const& text)
{
    return text + std::string(1, '\0');
}

TEST_FIXTURE(ClipStore, RecordsOfTheSpanAreSentOnePerRunWithTheirProgress)
{
    REQUIRE CHECK_EQUAL(352u + 452u + 552u + 302u, page.size());
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));

    CHECK(nulTerminated("1356") == ask(client, 2, "initcliptransfer " + span(0, 2)));
    CHECK_EQUAL("0 1356", ask(client, 3, "getcliptransferinfo"));
    std::string const expected[] = {page.substr(0, 352), page.substr(352, 452), page.substr(804, 552)};
    std::uint32_t id = 10;
    for (std::string const& record : expected)
        CHECK(record == ask(client, ++id, "receiveclip"));
    CHECK_EQUAL("", ask(client, ++id, "receiveclip"));
    CHECK_EQUAL("1356 1356", ask(client, ++id, "getcliptransferinfo"));
}

TEST_FIXTURE(ClipStore, TheSpanAndTheCameraDecideTheTotal)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    struct Case {
        char const* name;
        std::string text;
        std::string answer;
    } const cases[] = {
        {"a record captured in the end's second is included", "initcliptransfer " + span(2, 3), nulTerminated("854")},
        {"one captured a second after the end is not", "initcliptransfer " + span(1, 2), nulTerminated("1004")},
        {"nothing recorded", "initcliptransfer " + span(50, 60), nulTerminated("0")},
        {"start equal to end", "initcliptransfer " + span(2, 2), ""},
        {"start after end", "initcliptransfer " + span(3, 2), ""},
        {"unknown camera", "initcliptransfer nosuchcamera 1 " + std::to_string(base + 10), ""},
        {"no span", "initcliptransfer " + camera->getName().getUTF8(), ""},
    };
    std::uint32_t id = 1;
    for (Case const& c : cases)
        CHECK_CASE(c.name, c.answer == ask(client, ++id, c.text));

    // A span that begins after a keyframe starts at that keyframe: the frame of base+1 needs the
    // keyframe of base+0, which lies outside the span and is not sent.
    CHECK(nulTerminated("1004") == ask(client, 20, "initcliptransfer " + span(1, 2)));
    CHECK(page.substr(352, 452) == ask(client, 21, "receiveclip"));
}

TEST_FIXTURE(ClipStore, MalformedTimesAreLoggedAndReadAsTheirLeadingNumber)
{
    dvr::testing::LogCapture captured;
    dvrServerRequest_initcliptransfer const request(nullptr, "initcliptransfer cam 12x y");
    CHECK_EQUAL(12, request.start());
    CHECK_EQUAL(0, request.end());
    CHECK(logged(captured, "Failed to parse request \"initcliptransfer cam 12x y\""));
}

TEST_FIXTURE(ClipStore, ARequestKeepsTheTransferOfItsMaking)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    // Made before any transfer, repeated every 50 ms: its runs answer empty replies, which a repeated
    // request does not send, for as long as it lives, also once a transfer has been made.
    client.request(5, 50, "receiveclip");
    CHECK_EQUAL("", ask(client, 6, "getcliptransferinfo"));
    CHECK(nulTerminated("1658") == ask(client, 7, "initcliptransfer " + span(0, 3)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Nothing was taken out of the new transfer, and no response of the old request came.
    CHECK_EQUAL("0 1658", ask(client, 8, "getcliptransferinfo"));
    client.sendLine("delrequest 5");
    // A new request takes the new transfer.
    CHECK(page.substr(0, 352) == ask(client, 9, "receiveclip"));
}

TEST_FIXTURE(ClipStore, TheCamerasRightAndTheRecordingRightAreNeeded)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));

    // Without the recording right the index gives no rows.
    recordingRight = false;
    CHECK(nulTerminated("0") == ask(client, 2, "initcliptransfer " + span(0, 3)));
    recordingRight = true;

    CHECK(nulTerminated("1658") == ask(client, 3, "initcliptransfer " + span(0, 3)));
    CHECK(page.substr(0, 352) == ask(client, 4, "receiveclip"));
    // Once the camera is refused, neither a new transfer nor a record of the old one.
    clipRights.refuseCamera(camera->getName().getUTF8());
    CHECK_EQUAL("", ask(client, 5, "initcliptransfer " + span(0, 3)));
    CHECK_EQUAL("", ask(client, 6, "receiveclip"));
    CHECK_EQUAL("352 1658", ask(client, 7, "getcliptransferinfo"));
}

} // namespace
