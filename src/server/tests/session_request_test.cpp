// Tests of the request table and the request base (names, words, replies built behind a gap) and of
// the session requests on a loopback connection: the handshake set before login, the password login
// over TLS and its refusal in the clear, and the ids of the live requests.
#include "protocol/serial_number.h"
#include "server/tests/request_fixture.h"

#include "testing/case_check.h"
#include "tools/brand.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace {

// Checks the server's request objects twice: first alone, created with a null connection, for name
// lookup, word splitting and the reply buffer; then through a started server that a client talks
// to over loopback. In the second group a request carries an id and an interval, and its answer is
// read back from the same socket. The password tests encrypt the connection before logging in,
// since the server refuses a password sent in the clear. Several replies end in a zero byte that
// counts as payload; withNul adds it to the expected text, because converting a literal to
// std::string drops the terminator.
std::string withNul(std::string const& text)
{
    return text + std::string(1, '\0');
}

// The name ends at the first space only and is compared with case. A tab therefore belongs to the
// name, so "ping\tmore" finds nothing, and a leading space leaves an empty name. An unmatched name
// yields a null pointer.
TEST(TheRequestTableMatchesTheTextBeforeTheFirstSpaceExactly)
{
    struct Case {
        char const* text;
        bool found;
    };
    Case const cases[] = {
        {"ping", true},         {"ping and more", true}, {"PING", false},          {"ping\tmore", false},
        {"pingx", false},       {"", false},             {" ping", false},         {"versioninfo", true},
        {"readframes 0 0 0", true}, {"getrequests", true},   {"getserialnumber", true}, {"features", true},
    };
    for (Case const& c : cases) {
        std::unique_ptr<dvrServerRequest> const made(dvrServerRequest::create(nullptr, c.text));
        CHECK_CASE_EQUAL(c.text, c.found, made != nullptr);
    }

    // An interval of -1 marks a request to be answered once; it is also what the socket tests
    // below send for such requests.
    std::unique_ptr<dvrServerRequest> const fresh(dvrServerRequest::create(nullptr, "ping"));
    REQUIRE CHECK(fresh != nullptr);
    CHECK_EQUAL(0u, fresh->id);
    CHECK_EQUAL(-1, fresh->interval);
    CHECK_EQUAL(0, fresh->dueTime);
}

TEST(RequestWordsAreSplitAtBlanksAndPaddedToTen)
{
    struct Case {
        char const* text;
        std::vector<std::string> words;
        std::size_t count;
    };
    // Runs of blanks and the trailing CR LF produce no empty words, so the login line has three
    // words, padded with empty ones to a count of 10. Ten is a minimum, not a limit: twelve words
    // count as 12. Text that is not UTF-8 loses even its readable "ping" but still counts 10.
    Case const cases[] = {
        {"ping", {"ping"}, 10},
        {"login   alice \t ]41\r\n", {"login", "alice", "]41"}, 10},
        {"a b c d e f g h i j k l", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, 12},
        {"ping \xff\xfe bad", {}, 10}, // not UTF-8: no words at all
    };
    for (Case const& c : cases) {
        dvrServerRequest_ping const request(nullptr, c.text);
        CHECK_CASE_EQUAL(c.text, c.count, request.wordCount());
        // Runs one index past the count on purpose: reading a word beyond the end must give an
        // empty string too.
        for (std::size_t i = 0; i <= c.count; ++i) {
            std::string const expected = i < c.words.size() ? c.words[i] : std::string();
            CHECK_CASE_EQUAL(c.text, expected, request.getParam(i));
        }
    }
}

TEST(AReplyBuiltBehindAGapSendsOnlyFromItsStart)
{
    dvrServerRequest_ping request(nullptr, "ping");
    request.setResponse("old");
    request.resetReply();
    // The flag stays set although the reply is now empty, so it cannot be used to tell whether
    // there are bytes to send.
    CHECK(request.hasResponse.load());
    CHECK_EQUAL(0u, request.responseSize());

    // "head" uses four of the eight gap bytes and leaves four. "too long" needs eight, so it is
    // refused and the reply stays as it was.
    request.leaveGap(8);
    request.appendReply("body");
    CHECK(request.prependReply("head"));
    CHECK_EQUAL("headbody", std::string(request.response()));
    CHECK(!request.prependReply("too long"));
    CHECK_EQUAL("headbody", std::string(request.response()));
    // Growing past the first buffer keeps what was written.
    request.appendReply(std::string(5000, 'x'));
    CHECK_EQUAL(5008u, request.responseSize());
    CHECK_EQUAL("headbody", std::string(request.response().substr(0, 8)));

    // The sender's line goes into what is left of the gap, in front of the reply, when it fits.
    request.truncateReply(request.responseStart + 8);
    // Four gap bytes are left: "line" fits exactly, while the five bytes of "line!" give an empty
    // result. Framing does not make the line part of the reply, which still reads "headbody"
    // afterwards.
    CHECK_EQUAL("lineheadbody", std::string(request.framedResponse("line")));
    CHECK(request.framedResponse("line!").empty());
    CHECK_EQUAL("headbody", std::string(request.response()));
    // Leaving a gap again starts a new reply; the old "headbody" is gone.
    request.leaveGap(4);
    request.appendReply("abc");
    CHECK_EQUAL("lineabc", std::string(request.framedResponse("line")));
}

// Bytes grown for a writer that fills them are not cleared, but bytes grown again after a cut are
// zero, whatever the cut-off ones held; a reply far larger than the first room keeps its bytes.
TEST(GrownReplyBytesAreZeroUnlessGrownForOverwriting)
{
    dvrServerRequest_ping request(nullptr, "ping");
    request.resetReply();
    std::fill_n(request.growReplyForOverwrite(4), 4, 'x');
    request.truncateReply(1);
    // These three bytes held 'x' before the cut to length 1, so stale content would show here.
    char const* const grown = request.growReply(3);
    CHECK_EQUAL(std::string(3, '\0'), std::string(grown, 3));
    CHECK_EQUAL(std::string("x") + std::string(3, '\0'), std::string(request.response()));

    // 3 MiB is written as 31 pieces of 100000 bytes and a last one of 45728. The pattern repeats
    // every 251 bytes, which does not divide the piece size, so a misplaced piece would not match.
    std::string large(3 << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i % 251);
    for (std::size_t at = 0; at < large.size(); at += 100000) {
        std::size_t const count = std::min<std::size_t>(100000, large.size() - at);
        std::copy_n(large.data() + at, count, request.growReplyForOverwrite(count));
    }
    // The four earlier bytes must still stand in front. A plain CHECK keeps megabytes of data out
    // of the failure message.
    CHECK(std::string("x") + std::string(3, '\0') + large == request.response());
    request.setResponse("new");
    CHECK_EQUAL("new", std::string(request.response()));
}

TEST_FIXTURE(RequestFixture, TheHandshakeSetIsAnsweredBeforeLogin)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.connected());

    client.request(1, -1, "versioninfo ignored words");
    CHECK_EQUAL(withNul("5 " + getProductName().getUTF8() + " Remote\r\n"),
                client.readResponse().value_or(Response{}).payload);
    client.request(2, -1, "features");
    CHECK_EQUAL(withNul("keyauth proxy"), client.readResponse().value_or(Response{}).payload);

    client.request(3, -1, "getserialnumber");
    std::string const serial = client.readResponse().value_or(Response{}).payload;
    // At least one digit and the closing zero byte; this also has to hold before back() is called.
    REQUIRE CHECK(serial.size() >= 2);
    CHECK_EQUAL('\0', serial.back());
    CHECK_EQUAL(serial, withNul(std::to_string(dvr::protocol::serialNumber())));

    client.request(4, -1, "ping");
    std::string const clock = client.readResponse().value_or(Response{}).payload;
    REQUIRE CHECK(clock.size() >= 2 && clock.back() == '\0');
    CHECK(std::llabs(std::atoll(clock.c_str()) - static_cast<long long>(std::time(nullptr))) <= 5);

    // The connection may still hold an answered request for a moment (a slow machine): ask again
    // until it holds only the asking one.
    std::string held;
    // At most 40 attempts, 50 ms apart. Each asks with a higher id than before, so while older
    // requests are still held its own id comes last, as in "4 7".
    for (std::uint32_t id = 7; id < 47; ++id) {
        client.request(id, -1, "getrequests");
        held = client.readResponse().value_or(Response{}).payload;
        if (held == std::to_string(id))
            break;
        CHECK(held.size() > 2 && held.ends_with(" " + std::to_string(id)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Also fails when the loop ran out of attempts, since the last list then still holds a blank.
    CHECK(held.find(' ') == std::string::npos);

    // Anything else waits for a login.
    client.request(8, -1, "readframes 1 0 0 a 0 0");
    CHECK_EQUAL("403 Login required", client.readLine().value_or("none"));
}

TEST_FIXTURE(RequestFixture, PasswordLoginOverTlsNeedsTheRightPasswordAndRemoteRight)
{
    REQUIRE CHECK(start());
    struct Case {
        char const* name;
        char const* password;
        bool succeeds;
    };
    Case const cases[] = {
        {"alice", "s3cret", true},
        {"alice", "wrong", false},
        {"alice", "", false},
        {"Alice", "s3cret", false},
        {"nobody", "s3cret", false},
        {"bob", "hunter2", false}, // right password, but no right to log in from another host
    };
    for (Case const& c : cases) {
        // A new connection for each case, so that no login carries over to the next one.
        ProtocolClient client(port());
        REQUIRE CHECK(encrypt(client));
        // The explicit lengths take in the literal's terminator: 16 characters plus the zero byte
        // make 17, and 12 plus one make 13.
        std::string const expected = c.succeeds ? std::string("login successful", 17) : std::string("login failed", 13);
        CHECK_CASE_EQUAL(c.name, expected, login(client, c.name, c.password));
        // A logged-in connection gets past the handshake set.
        client.request(5, -1, "echo in");
        if (c.succeeds)
            CHECK_CASE_EQUAL(c.name, "in", client.readResponse().value_or(Response{}).payload);
        else
            CHECK_CASE_EQUAL(c.name, "403 Login required", client.readLine().value_or("none"));
    }
}

TEST_FIXTURE(RequestFixture, PasswordLoginInTheClearIsRefused)
{
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.connected());
    // The credentials are the ones that succeed over TLS, so only the missing encryption can cause
    // the refusal. The client sees the same answer as for a wrong password; the reason appears in
    // the log alone.
    CHECK_EQUAL(std::string("login failed", 13), login(client, "alice", "s3cret"));
    client.request(5, -1, "echo in");
    CHECK_EQUAL("403 Login required", client.readLine().value_or("none"));
    CHECK(logged(captured, "not encrypted"));
}

TEST_FIXTURE(RequestFixture, LoginSetsTheEncoderDefaultsAndAFailedOneLogsOut)
{
    // Answers with the session's keyframe rate and quality, in that order, as the login left them.
    servertest::ScopedRequestKind const probe{"probe", [](servertest::FunctionRequest& request) {
                                      request.answer(std::to_string(request.connection()->connectionSession().keyframeRate.load()) + " " +
                                                     std::to_string(request.connection()->connectionSession().quality.load()));
                                  }};
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(encrypt(client));
    CHECK_EQUAL(std::string("login successful", 17), login(client, "alice", "s3cret", " 12 70"));
    client.request(2, -1, "probe");
    CHECK_EQUAL("12 70", client.readResponse().value_or(Response{}).payload);
    // A repeated login without the two numbers sets both back to 0 instead of keeping 12 and 70.
    CHECK_EQUAL(std::string("login successful", 17), login(client, "alice", "s3cret", ""));
    client.request(3, -1, "probe");
    CHECK_EQUAL("0 0", client.readResponse().value_or(Response{}).payload);

    // The connection was logged in until here; the failed attempt takes that login away, so the
    // next probe is refused.
    CHECK_EQUAL(std::string("login failed", 13), login(client, "alice", "wrong"));
    client.request(4, -1, "probe");
    CHECK_EQUAL("403 Login required", client.readLine().value_or("none"));
}

TEST_FIXTURE(RequestFixture, GetrequestsListsTheLiveIdsInOrder)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    // Two repeating requests stay in the connection's list between their runs.
    client.request(12, 600000, "echo twelve");
    client.request(3, 600000, "echo three");
    // Both first answers are read off, so that the next response is the one to getrequests.
    for (int i = 0; i < 2; ++i)
        CHECK(client.readResponse().has_value());
    client.request(7, -1, "getrequests");
    // The order is numeric, neither that of arrival (12 came first) nor that of text, where "12"
    // would precede "3". The asking request, 7, lists itself.
    CHECK_EQUAL("3 7 12", client.readResponse().value_or(Response{}).payload);
}

} // namespace
