// Tests of the frame reading request: the place list parsed in both layouts with its malformed forms,
// and the frame records of a small store written by the store's writer answered byte for byte, with
// the rights they need.
#include "server/readframes_request.h"
#include "server/tests/request_fixture.h"

#include "store/tests/recorded_store.h"
#include "store/tests/queued_frame.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <ctime>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace {

// A frame of camera 3 with motion in byte 3 of the mask.
dvrFileQueueData frame(std::uint32_t length, std::uint32_t flags, std::int32_t seconds)
{
    dvrFileQueueData data = store_fixture::queuedFrame(length, flags, dvrTime(seconds, 0));
    data.head.motion[3] = 0x40;
    return data;
}

std::vector<unsigned char> payload(std::uint32_t length, unsigned char seed)
{
    return store_fixture::countingPayload(length, seed, 7);
}

// A store in a temporary folder with partition "a" of two pages, holding at offset 0 one frame of
// 5000 payload bytes and behind it (offset 5252) a group of two frames written together (100 and 200
// payload bytes); it is the running store while the fixture lives.
struct StoredFrames : RequestFixture {
    StoredFrames()
    {
        auto const single = payload(5000, 1);
        auto const second = payload(100, 2);
        auto const third = payload(200, 3);
        std::int32_t const now = static_cast<std::int32_t>(std::time(nullptr));
        CHECK(recorded.write(frame(5000, dvrImageHeader::KEY, now - 10), single.data()));
        CHECK(recorded.write(frame(100, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, now - 9),
                             second.data()));
        CHECK(recorded.write(frame(200, 0, now - 9), third.data()));
        recorded.finish();
        page = recorded.page('a', 0);
        recorded.install();
        rights.grant("c_rec");
    }
    // The connections end before the store does.
    ~StoredFrames() { server.deinit(); }

    std::string record(std::size_t offset, std::size_t size) const { return page.substr(offset, size); }

    // The answer to the request text on a connection logged in as the administrator.
    std::string ask(ProtocolClient& client, std::string const& text)
    {
        client.request(9, -1, text);
        return client.readResponse().value_or(Response{0, "none"}).payload;
    }

    store_fixture::RecordedStore recorded;
    std::string page;
};

std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

TEST(ThePlaceListIsReadInBothLayouts)
{
    struct Case {
        char const* text;
        std::size_t frames;
        int before;
        int after;
        char const* lastPlace; // "partition page offset" of the last frame
        char const* logged;    // a parse failure logged, or ""
    };
    Case const cases[] = {
        {"readframes 1 0 32 c 17 1048576", 1, 0, 32, "c 17 1048576", ""},
        {"readframes 2 c 17 0 c 17 5252", 2, 0, 0, "c 17 5252", ""},
        {"readframes 1 8 0 a 0 0", 1, 8, 0, "a 0 0", ""},
        {"readframes x 0 0", 0, 0, 0, "", "non-numeric frame count parameter"},
        {"readframes -2 0 0", 0, 0, 0, "", "non-numeric frame count parameter"},
        // A count beyond the triples present is cut to them; a partial triple is no triple.
        {"readframes 3 0 0 a 1 2", 1, 0, 0, "a 1 2", "non-numeric frame count parameter"},
        {"readframes 1 0 32 a 0", 0, 0, 32, "", "invalid parameter count"},
        {"readframes 1 0 0 a 1x 2", 1, 0, 0, "a 1 2", "non-numeric phys_fn-parameter"},
        {"readframes 1 0 0 a 1 y", 1, 0, 0, "a 1 0", "non-numeric phys_offset-parameter"},
        {"readframes 1 q 0 a 1 2", 1, 0, 0, "a 1 2", "non-numeric insertBefore-parameter"},
    };
    for (Case const& c : cases) {
        dvr::testing::LogCapture captured;
        dvrServerRequest_readframes const request(nullptr, c.text);
        CHECK_CASE_EQUAL(c.text, c.frames, request.frames().size());
        CHECK_CASE_EQUAL(c.text, c.before, request.insertBefore());
        CHECK_CASE_EQUAL(c.text, c.after, request.insertAfter());
        if (!request.frames().empty()) {
            auto const& last = request.frames().back();
            CHECK_CASE_EQUAL(c.text, std::string(c.lastPlace),
                             last.partition + " " + std::to_string(last.fileNumber) + " " + std::to_string(last.offset));
        }
        wxLog::FlushActive();
        if (*c.logged != '\0')
            CHECK_CASE(c.text, captured.contains(std::string("Failed to parse request \"") + c.text + "\": " + c.logged));
        else
            CHECK_CASE(c.text, !captured.contains("Failed to parse request"));
    }
}

TEST_FIXTURE(StoredFrames, StoredRecordsAreAnsweredByteForByte)
{
    REQUIRE CHECK_EQUAL(5252u + 352u + 452u, page.size());
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));

    std::string const single = record(0, 5252);
    std::string const group = record(5252, 352 + 452);
    struct Case {
        char const* text;
        std::string answer;
    };
    Case const cases[] = {
        {"readframes 1 0 32 a 0 0", "5284" + zeros(1) + single + zeros(32)},
        {"readframes 2 a 0 0 a 0 5252", "5252 804" + zeros(1) + single + group},
        {"readframes 1 8 0 a 0 5252", "812" + zeros(1) + zeros(8) + group},
        {"readframes 3 0 0 a 0 0", "5252" + zeros(1) + single},
        {"readframes x 0 0", zeros(1)},
        {"readframes -2 0 0", zeros(1)},
        // Places outside the store or between records read nothing; the paddings stay.
        {"readframes 3 0 4 z 0 0 a 2 0 a 0 100", "4 4 4" + zeros(1) + zeros(12)},
        {"readframes 1 0 0 A 0 0", "0" + zeros(1)},
        // An empty page of the partition between two reads of the full one.
        {"readframes 3 a 0 5252 a 1 0 a 0 0", "804 0 5252" + zeros(1) + group + single},
    };
    for (Case const& c : cases)
        CHECK_CASE(c.text, c.answer == ask(client, c.text));
}

TEST_FIXTURE(StoredFrames, FramesNeedTheRecordingRightAndTheCamerasRight)
{
    REQUIRE CHECK(start());
    // A stand-in key login that logs the connection in as bob, who is no administrator.
    servertest::StandInLogin const asBob{"keyauth", plain};
    ProtocolClient client(port());
    REQUIRE CHECK(client.connected());
    CHECK_EQUAL("403 Login required", (client.request(2, -1, "readframes 1 0 0 a 0 0"), client.readLine().value_or("")));
    client.request(1, -1, "keyauth");
    CHECK_EQUAL("ok", client.readResponse().value_or(Response{}).payload);
    // bob has the recording right but may not see camera 3/1, which is no camera he is allowed.
    CHECK(std::string("0") + zeros(1) == ask(client, "readframes 1 0 0 a 0 0"));
    CHECK(std::string("8") + zeros(1) + zeros(8) == ask(client, "readframes 1 8 0 a 0 0"));
}

TEST_FIXTURE(RequestFixture, WithoutTheRecordingRightTheReplyIsEmpty)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    // The connection then changes to bob, who lacks the recording right.
    servertest::StandInLogin const asBob{"whoami", plain};
    client.request(2, -1, "whoami");
    CHECK_EQUAL("ok", client.readResponse().value_or(Response{}).payload);
    client.request(3, -1, "readframes 1 0 32 a 0 0");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(3u, answer->id);
    CHECK_EQUAL(0u, answer->payload.size());
}

} // namespace
