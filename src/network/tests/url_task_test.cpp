// Tests of the URL task: the libcurl way against loopback and local HTTP servers (the request it
// sends, authentication, header lines, time-out and abort), and the own client against scripted
// answers (the request text it sends and what it keeps of the answer).
#include "network/url_task.h"

#include "network/tests/http_loopback.h"
#include "network/tests/local_http_server.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <string>
#include <thread>

using dvr::UString;

namespace {

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// Sets only method, path, host and port and leaves the other fields as constructed. The path
// carries its query string with it, as in "/login?user=admin".
http::HttpRequest getRequest(int port, char const* path)
{
    http::HttpRequest request;
    request.method = http::GET;
    request.path = UString::fromUTF8(path);
    request.host = dvr::US("127.0.0.1");
    request.port = port;
    return request;
}

int portOf(dvr::testing::HttpLoopback const& server)
{
    return std::stoi(server.url("").substr(17));
}

} // namespace

SUITE(URLTask)
{
    TEST(SendsAGetOrAPostOfTheBody)
    {
        // The body alone picks the method: an empty one gives a GET, any other a POST. The second
        // body ends in the two UTF-8 bytes of an accented letter, which must arrive unchanged.
        struct Case {
            char const* name;
            char const* body;
            char const* expectedStart;
        } const cases[] = {
            {"plain get", "", "GET /alarm?x=1 HTTP/1.1\r\n"},
            {"post", "on=1&\xc3\xa9", "POST /alarm?x=1 HTTP/1.1\r\n"},
        };
        for (Case const& c : cases) {
            // Each case gets its own server, because a server keeps the requests it has seen and
            // the count below must be 1 for this case alone.
            dvr::testing::HttpLoopback server(204);
            dvr::URLTask task(UString::fromUTF8(server.url("/alarm?x=1")), UString(), UString(),
                              UString::fromUTF8(c.body));
            task.execute();
            CHECK_CASE_EQUAL(c.name, 204L, task.getResponseCode());
            std::vector<std::string> const requests = server.waitForRequests(1);
            // Stops the test here if nothing arrived, since requests[0] on an empty vector is
            // undefined.
            REQUIRE CHECK_EQUAL(1u, requests.size());
            std::string const& request = requests[0];
            CHECK_CASE(c.name, request.rfind(c.expectedStart, 0) == 0);
            CHECK_CASE(c.name, contains(request, "Host: 127.0.0.1"));
            CHECK_CASE(c.name, !contains(request, "Expect:"));
            std::string const body = c.body;
            // The size test comes first because the subtraction would wrap on a request shorter
            // than the body. For the 7-byte post body the last 7 bytes are compared; for the empty
            // body the comparison holds trivially.
            CHECK_CASE(c.name, request.size() >= body.size() && request.substr(request.size() - body.size()) == body);
        }
    }

    // Credentials are offered once the server asks for them; the own response code shows the outcome.
    TEST(LogsInWhenTheServerAsks)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        // The right password contains a colon, so it has to reach the server whole to give 200.
        // With no user at all the server's 401 stands as the result.
        struct Case {
            char const* name;
            char const* user;
            char const* password;
            long expected;
        } const cases[] = {{"right", "cam", "pa:ss", 200}, {"wrong", "cam", "wrong", 401}, {"none", "", "", 401}};
        for (Case const& c : cases) {
            dvr::URLTask task(UString::fromUTF8(server.url("/auth")), UString::fromUTF8(c.user),
                              UString::fromUTF8(c.password), UString());
            task.execute();
            CHECK_CASE_EQUAL(c.name, c.expected, task.getResponseCode());
        }
    }

    // Added lines follow libcurl's own; an empty "Expect:" is never sent and "Accept:" removes
    // libcurl's Accept header.
    TEST(SendsAddedHeaderLinesInOrder)
    {
        dvr::testing::HttpLoopback server(200);
        // The non-empty body makes this a POST, so the header lines are checked on the kind of
        // request that carries content.
        dvr::URLTask task(UString::fromUTF8(server.url("/soap")), UString(), UString(), dvr::US("<x/>"));
        task.addHeaderLine(dvr::US("Cache-Control: no-cache"));
        task.addHeaderLine(dvr::US("SOAPAction: \"urn:alarm\""));
        task.addHeaderLine(dvr::US("Accept:"));
        task.execute();
        std::vector<std::string> const requests = server.waitForRequests(1);
        REQUIRE CHECK_EQUAL(1u, requests.size());
        std::string const& request = requests[0];
        std::size_t const cache = request.find("Cache-Control: no-cache\r\n");
        CHECK(cache != std::string::npos);
        CHECK(cache < request.find("SOAPAction: \"urn:alarm\"\r\n"));
        // The colon is part of the search text, so a header such as Accept-Encoding would not
        // count as a match.
        CHECK(!contains(request, "Accept:"));
        CHECK(!contains(request, "Expect:"));
    }

    TEST(FailuresGiveNoResponseCode)
    {
        int closedPort = 0;
        {
            // The server lives only inside this block. Its port is used after it is gone, so that
            // the connection finds no listener there.
            dvr::testing::HttpLoopback closed;
            closedPort = portOf(closed);
        }
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvr::URLTask refused(UString::fromUTF8("http://127.0.0.1:" + std::to_string(closedPort) + "/"), UString(),
                             UString(), UString());
        dvr::URLTask otherProtocol(dvr::US("file:///etc/hostname"), UString(), UString(), UString());
        dvr::URLTask silent(UString::fromUTF8(server.url("/hang")), UString(), UString(), UString());
        // The server does not answer /hang, so it is the time-out that ends this transfer; 300 ms
        // keeps the test short.
        silent.setTimeout(std::chrono::milliseconds(300));
        for (dvr::URLTask* task : {&refused, &otherProtocol, &silent}) {
            task->execute();
            CHECK_EQUAL(0L, task->getResponseCode());
        }
    }

    TEST(AnAbortEndsTheTransfer)
    {
        dvr::testing::HttpLoopback loopback(200);
        dvr::URLTask early(UString::fromUTF8(loopback.url("/")), UString(), UString(), UString());
        // An abort that comes before execute() must still count: the task may not clear it on
        // starting, and the server must see no request within 300 ms.
        early.abort();
        early.execute();
        CHECK(loopback.waitForRequests(1, 300).empty());

        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvr::URLTask task(UString::fromUTF8(server.url("/hang")), UString(), UString(), UString());
        // The thread uses the task by reference, so it must be joined before the task is read or
        // destroyed. The REQUIRE stands above this line because leaving the test with a joinable
        // std::thread would call std::terminate.
        std::thread running([&] { task.execute(); });
        // Gives the transfer time to get under way; an abort sent too soon would only repeat the
        // early case above.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        task.abort();
        running.join();
        CHECK_EQUAL(0L, task.getResponseCode());
    }

    TEST(TheOwnClientSendsTheRequestTextAndReadsTheAnswer)
    {
        // "X-Long: " has 8 characters, so with 2039 letters the piece is exactly 2047 long and has
        // no line end. The "Location: /piece" that follows on the same line is expected to be read
        // as a line of its own, which ties this length to the size of the client's line reads.
        std::string const longPiece = "X-Long: " + std::string(2047 - 8, 'a');
        // In the full answer the later Location and the later value of cookie "s" are kept, and
        // Content-Length is only reported: it says 5 while all 12 bytes stay in the content. A
        // status line without a reason phrase gives status 0, and neither its Location nor its
        // body is kept.
        struct Case {
            char const* name;
            std::string answer;
            int status;
            char const* location;
            char const* cookie;
            int contentLength;
            char const* content;
        } const cases[] = {
            {"full answer",
             "HTTP/1.1 302 Found\r\nlocation: /lower\r\nLocation: /next\r\nSet-Cookie: s=1; Path=/\r\n"
             "Set-Cookie: s=2\r\nContent-Length: 5\r\n\r\n123456789012",
             302, "/next", "2", 5, "123456789012"},
            {"no reason phrase", "HTTP/1.0 200\r\nLocation: /x\r\n\r\nbody", 0, "", "", 0, ""},
            {"no status line", "garbage\r\n\r\n", 0, "", "", 0, ""},
            {"empty line ends the head", "HTTP/1.0 200 OK\r\n\r\nLocation: /x\r\n", 200, "", "", 0,
             "Location: /x\r\n"},
            {"long line in pieces", "HTTP/1.0 200 OK\r\n" + longPiece + "Location: /piece\r\n\r\n", 200, "/piece", "",
             0, ""},
        };
        for (Case const& c : cases) {
            dvr::testing::HttpLoopback server(c.answer);
            http::HttpRequest const request = getRequest(portOf(server), "/login?user=admin");
            dvr::URLTask task(request);
            task.execute();
            http::HttpResponse const& response = task.getResponse();
            CHECK_CASE_EQUAL(c.name, c.status, static_cast<int>(response.statusCode));
            CHECK_CASE_EQUAL(c.name, c.location, response.location.getUTF8());
            // A missing cookie is compared as an empty string, which is what the cases without
            // Set-Cookie expect.
            auto const cookie = response.cookies.find(dvr::US("s"));
            CHECK_CASE_EQUAL(c.name, c.cookie,
                             cookie != response.cookies.end() ? cookie->second.getUTF8() : std::string());
            CHECK_CASE_EQUAL(c.name, c.contentLength, response.contentLength);
            CHECK_CASE_EQUAL(c.name, c.content, response.content);
            std::vector<std::string> const requests = server.waitForRequests(1);
            REQUIRE CHECK_EQUAL(1u, requests.size());
            // Compares the whole request, so the client may send nothing before, after or besides
            // the text of toString().
            CHECK_CASE_EQUAL(c.name, request.toString(), requests[0]);
        }
    }

    TEST(TheOwnClientGivesStatusZeroWithoutAServer)
    {
        int closedPort = 0;
        {
            dvr::testing::HttpLoopback closed;
            closedPort = portOf(closed);
        }
        dvr::URLTask task(getRequest(closedPort, "/"));
        task.execute();
        // Status 0 is also what an unreadable status line gives in the test above, so it does not
        // tell the two failures apart.
        CHECK_EQUAL(0, static_cast<int>(task.getResponse().statusCode));
        CHECK(task.getResponse().content.empty());
    }
}
