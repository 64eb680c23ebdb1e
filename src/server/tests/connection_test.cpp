// Tests of one protocol connection on loopback: line framing, the command levels, requests before and
// after login, request scheduling and answers, and bad input closing only its own connection.
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/arrstr.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <set>

using dvr::testing::eventually;

using servertest::ProtocolClient;
using servertest::Response;
using servertest::ServerFixture;

namespace {

bool isPong(std::optional<std::string> const& line)
{
    if (!line || line->rfind("100 pong ", 0) != 0)
        return false;
    long long const seconds = std::stoll(line->substr(9));
    return std::llabs(seconds - static_cast<long long>(std::time(nullptr))) <= 5;
}

TEST(SplitToParamsSeparatesAtBlanksAndPadsToTen)
{
    struct Case {
        char const* line;
        std::vector<std::string> words;
    };
    Case const cases[] = {
        {"ping", {"ping"}},
        {"  seekto\t12 \r 500  ", {"seekto", "12", "500"}},
        {"   ", {""}},
        {"a b c d e f g h i j k l", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
    };
    for (Case const& c : cases) {
        wxArrayString params;
        dvrServerThread::splitToParams(wxString::FromUTF8(c.line), params);
        CHECK(params.size() >= 10);
        CHECK(params.size() >= c.words.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            std::string const expected = i < c.words.size() ? c.words[i] : std::string();
            CHECK_CASE_EQUAL(c.line, expected, params[i].ToStdString());
        }
    }
}

TEST_FIXTURE(ServerFixture, PingIsAnsweredWhateverTheCaseAndLineEnd)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.connected());
    for (char const* line : {"PING\r\n", "ping\n", "ping\r\r\n"}) {
        client.sendRaw(line);
        CHECK_CASE(line, isPong(client.readLine()));
    }
}

TEST_FIXTURE(ServerFixture, RequestsBeforeLoginAreRefusedAndRunNothing)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.connected());

    client.request(7, -1, "echo hello");
    CHECK_EQUAL("403 Login required", client.readLine().value_or("none"));
    // A command that needs a login is ignored without a reply.
    client.sendLine("delrequest 7");
    client.sendLine("ping");
    CHECK(isPong(client.readLine()));
    CHECK_EQUAL(0, log.echoRuns.load());

    CHECK(client.login());
    client.request(8, -1, "echo hello");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(8u, answer->id);
    CHECK_EQUAL("hello", answer->payload);
    CHECK_EQUAL(1, log.echoRuns.load());
}

// Before a login a client may have its connection hold only a few small requests, repeating at most
// once a second; more, or a larger text, ends the connection. Refusals are logged once per connection.
TEST_FIXTURE(ServerFixture, RequestsBeforeLoginAreBoundedInCountSizeAndPace)
{
    wxLog::FlushActive(); // what earlier tests' threads logged goes to the earlier target
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());

    ProtocolClient paced(port());
    REQUIRE CHECK(paced.request(1, 0, "ping"));
    CHECK(paced.readResponse().has_value());
    CHECK(!paced.readResponse(std::chrono::milliseconds(400)).has_value());

    ProtocolClient many(port());
    for (std::uint32_t id = 1; id <= 16; ++id)
        many.request(id, 600000, "ping");
    for (int answer = 0; answer < 16; ++answer)
        CHECK(many.readResponse().has_value());
    many.request(17, 600000, "ping");
    CHECK(many.closed());

    ProtocolClient large(port());
    large.request(1, -1, "ping " + std::string(20000, 'x'));
    CHECK(large.closed());

    ProtocolClient refused(port());
    for (std::uint32_t id = 1; id <= 30; ++id)
        refused.request(id, -1, "echo hello");
    for (int line = 0; line < 30; ++line)
        CHECK_EQUAL("403 Login required", refused.readLine().value_or("none"));
    for (int line = 0; line < 3; ++line)
        refused.sendRaw("\xC0\xAF\n");
    refused.sendLine("ping");
    CHECK(isPong(refused.readLine()));
    CHECK_EQUAL(1u, loggedCount(captured, "refused before login"));
    CHECK_EQUAL(1u, loggedCount(captured, "Invalid UTF-8 received"));
    CHECK_EQUAL(0, log.echoRuns.load());
}

// A client that does not read its responses holds back further runs once the responses waiting for
// it hold the queue's bound; reading lets them go on.
TEST_FIXTURE(ServerFixture, UnreadResponsesHoldBackFurtherRuns)
{
    std::atomic<int> runs{0};
    servertest::ScopedRequestKind const fat{"fat", [&runs](servertest::FunctionRequest& request) {
                                                ++runs;
                                                request.answer(std::string(4 * 1024 * 1024, 'f'));
                                            }};
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    // 120 MiB of answers; the queue holds 32 MiB, the runs in flight and the sockets' buffers a few
    // more.
    int const requests = 30;
    for (int id = 1; id <= requests; ++id)
        client.request(static_cast<std::uint32_t>(id), -1, "fat");
    REQUIRE CHECK(eventually([&] { return runs.load() >= 8; }));
    // Time enough for every run without the bound, even under the sanitizers.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    CHECK(runs.load() <= 22);
    int answered = 0;
    while (answered < requests && client.readResponse().has_value())
        ++answered;
    CHECK_EQUAL(requests, answered);
    CHECK_EQUAL(requests, runs.load());
}

TEST_FIXTURE(ServerFixture, OnceOnlyRequestsAreAnsweredOnceEvenWhenEmpty)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(2, -1, "echo");
    client.request(3, -1, std::string("echo abc\0ignored", 16));
    client.request(4, -1, "nosuchrequest at all");
    client.request(5, -1, "echo last");
    std::map<std::uint32_t, std::string> answers;
    for (int i = 0; i < 3; ++i) {
        std::optional<Response> const answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        answers[answer->id] = answer->payload;
    }
    CHECK_EQUAL(3u, answers.size());
    CHECK_EQUAL("", answers[2]);
    CHECK_EQUAL("abc", answers[3]);
    CHECK_EQUAL("last", answers[5]);
    // Nothing more comes: the unknown request was dropped and every answer was sent once.
    client.sendLine("ping");
    CHECK(isPong(client.readLine()));
}

TEST_FIXTURE(ServerFixture, RepeatingRequestsRunUntilDeleted)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(9, 20, "echo tick");
    for (int i = 0; i < 3; ++i) {
        std::optional<Response> const answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_EQUAL(9u, answer->id);
        CHECK_EQUAL("tick", answer->payload);
    }
    client.sendLine("delrequest 9");
    client.sendLine("ping");
    // Answers already on their way may come before the pong; none comes after it.
    std::optional<std::string> line;
    do {
        line = client.readLine();
        if (line && *line == "response 9 4")
            CHECK_EQUAL("tick", client.readBytes(4).value_or("none"));
    } while (line && !isPong(line));
    REQUIRE CHECK(isPong(line));
    int const runs = log.echoRuns.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CHECK_EQUAL(runs, log.echoRuns.load());
}

// A repeating request that cannot tell whether it has something new keeps its pace of one run per
// millisecond while every request of a stream of others wakes the connection, and each of those is
// answered in turn.
TEST_FIXTURE(ServerFixture, PacedRequestsKeepTheirPaceWhileOthersWakeTheConnection)
{
    // Shared with the runs, which may outlive this test's frame until the connection has ended.
    auto const probes = std::make_shared<std::atomic<int>>(0);
    servertest::ScopedRequestKind const probe{"probe", [probes](servertest::FunctionRequest&) { ++*probes; }};
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(2, 0, "probe");
    REQUIRE CHECK(eventually([&] { return probes->load() > 0; }));
    auto const started = std::chrono::steady_clock::now();
    int const before = probes->load();
    for (std::uint32_t id = 10; id < 410; ++id) {
        client.request(id, -1, "echo x");
        std::optional<Response> const answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        CHECK_EQUAL(id, answer->id);
    }
    int const runs = probes->load() - before;
    double const elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // One run per millisecond at most, and the one under way when the clock started.
    CHECK(runs <= elapsedMs + 2);
    CHECK(runs > 0);
}

// The server reads ahead of the line it handles: a request text and the next line that came in the
// same write as the "request" line are each taken from what was read ahead, whole and in order.
TEST_FIXTURE(ServerFixture, ALineARequestTextAndTheNextLineInOneWrite)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.sendRaw("request 5 -1 10\necho helloping\r\nrequest 6 -1 0\n\nrequest 7 -1 9\necho last");
    std::map<std::uint32_t, std::string> answers;
    bool ponged = false;
    for (int i = 0; i < 3; ++i) {
        std::optional<std::string> const line = client.readLine();
        REQUIRE CHECK(line.has_value());
        if (isPong(line)) {
            ponged = true;
            continue;
        }
        unsigned long id = 0;
        unsigned long length = 0;
        REQUIRE CHECK_EQUAL(2, std::sscanf(line->c_str(), "response %lu %lu", &id, &length));
        answers[static_cast<std::uint32_t>(id)] = client.readBytes(length).value_or("none");
    }
    CHECK(ponged);
    CHECK_EQUAL("hello", answers[5]);
    CHECK_EQUAL("last", answers[7]);
    // The empty request text names no request: nothing is answered for it.
    CHECK_EQUAL(2u, answers.size());
}

TEST_FIXTURE(ServerFixture, LargeAndSmallAnswersArriveWholeInTheirFrames)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(20, -1, "big 8000000");
    client.request(21, -1, "echo small");
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2; ++i) {
        std::optional<Response> const answer = client.readResponse();
        REQUIRE CHECK(answer.has_value());
        seen.insert(answer->id);
        if (answer->id == 20)
            CHECK_EQUAL(8000000u, answer->payload.size());
    }
    CHECK_EQUAL(2u, seen.size());
}

// Each bad input ends its own connection; a second client is served on throughout.
TEST_FIXTURE(ServerFixture, MalformedInputClosesOnlyItsConnection)
{
    REQUIRE CHECK(start());
    ProtocolClient bystander(port());
    REQUIRE CHECK(bystander.login());

    struct Case {
        char const* name;
        std::string bytes;
        bool closes;
    };
    Case const cases[] = {
        {"request numbers not decimal", "request x 1 5\nhello", true},
        {"request without length", "request 1 -1\n", true},
        {"request length negative", "request 1 -1 -5\n", true},
        {"request length above the bound", "request 1 -1 999999999\n", true},
        {"line of 1 048 574 bytes", std::string(1048574, 'a') + "\n", true},
        {"line without end", std::string(1048575, 'a'), true},
        {"line of 1 048 573 bytes", std::string(1048573, 'a') + "\r\n", false},
        {"invalid UTF-8", "\xC3\x28\n", false},
        {"unknown command", "frobnicate now\n", false},
    };
    for (Case const& c : cases) {
        ProtocolClient client(port());
        REQUIRE CHECK(client.connected());
        CHECK_CASE(c.name, client.login());
        client.sendRaw(c.bytes);
        // The longest lines take the server a while to read under the sanitizers.
        auto const limit = std::chrono::seconds(60);
        if (c.closes) {
            CHECK_CASE(c.name, client.closed(limit));
        } else {
            client.sendLine("ping");
            CHECK_CASE(c.name, isPong(client.readLine(limit)));
        }
        bystander.sendLine("ping");
        CHECK_CASE(c.name, isPong(bystander.readLine()));
    }
}

TEST_FIXTURE(ServerFixture, InvalidUtf8IsLogged)
{
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    client.sendRaw("\xC3\x28\nping\n");
    CHECK(isPong(client.readLine()));
    CHECK(logged(captured, "Invalid UTF-8 received from client incoming_connection_"));
}

TEST_FIXTURE(ServerFixture, QuitAndLogoutEndTheConnection)
{
    REQUIRE CHECK(start());
    ProtocolClient quitter(port());
    quitter.sendLine("quit");
    CHECK_EQUAL("100 Bye", quitter.readLine().value_or("none"));
    CHECK(quitter.closed());

    ProtocolClient leaver(port());
    REQUIRE CHECK(leaver.login());
    leaver.sendLine("logout");
    CHECK_EQUAL("100 OK", leaver.readLine().value_or("none"));
    CHECK(leaver.closed());
}

TEST_FIXTURE(ServerFixture, OnlyEncryptedConnectionsGetPastLevelOne)
{
    settings().setIn(dvr::US("encryptionpolicy"), 1);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    client.sendLine("ping");
    CHECK(isPong(client.readLine()));
    client.sendLine("identifyclient serial=1");
    CHECK_EQUAL("402 Encryption required", client.readLine().value_or("none"));
    CHECK(client.closed());
}

// No stored value stops a client from encrypting, without which no password login is possible.
TEST_FIXTURE(ServerFixture, EncryptIsAcceptedWhateverValueThePolicyHolds)
{
    settings().setIn(dvr::US("encryptionpolicy"), 2);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    client.sendLine("encrypt");
    CHECK_EQUAL("100 OK", client.readLine().value_or("none"));
}

} // namespace
