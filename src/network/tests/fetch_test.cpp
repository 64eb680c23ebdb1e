// Tests of the fetch helpers against the scripted local HTTP server: what each request carries,
// how the reply becomes text, authentication, aborts and the status-only request.
#include "network/fetch.h"

#include "network/tests/local_http_server.h"
#include "runtime/statistic.h"
#include "testing/case_check.h"
#include "tools/abort_checker.h"

#include <UnitTest++/UnitTestPP.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>

using dvr::UString;

namespace {

UString text(std::string const& bytes)
{
    return UString::fromUTF8(bytes);
}

// Answers true from the given call on, counting the calls.
class CountingAbort : public dvrAbortChecker {
public:
    explicit CountingAbort(int abortAt) : m_abortAt(abortAt) {}
    bool checkForAbort() override { return ++calls >= m_abortAt; }
    int calls = 0;

private:
    int const m_abortAt;
};

} // namespace

namespace dvr::testing {

// The value of "TCP traffic (in)"; 0 before anything registered it.
inline long long receivedTraffic()
{
    long long value = 0;
    GlobalStatistics::getAlterable().forEach([&](Statistic const& statistic) {
        if (statistic.getName() == US("TCP traffic (in)"))
            value = statistic.get();
    });
    return value;
}

} // namespace dvr::testing

using dvr::testing::receivedTraffic;

SUITE(Fetch)
{
    TEST(RepliesBecomeText)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        struct Case {
            char const* path;
            char const* expected;
        } const cases[] = {
            {"/text", "abc"},
            {"/latin", ""},
            {"/status/404", ""},
            {"/nothing-here", ""},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.path, text(c.expected), fetchUrl(text(server.url(c.path)), nullptr, {}, {}));
        // A reply just below the bound arrives whole; one at the bound is refused, not cut.
        CHECK_EQUAL((16u << 20) - 1, fetchUrl(text(server.url("/big/16777215")), nullptr, {}, {}).size());
        CHECK(fetchUrl(text(server.url("/big/16777216")), nullptr, {}, {}).empty());
        // A refused connection gives the empty text.
        CHECK(fetchUrl(dvr::US("http://127.0.0.1:1/"), nullptr, {}, {}).empty());
    }

    TEST(LimitsBoundTheReplyTheTimeAndTheScheme)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvr::FetchLimits const limits{1000, 1};
        CHECK_EQUAL(999u, fetchUrl(text(server.url("/big/999")), nullptr, {}, {}, limits).size());
        CHECK(fetchUrl(text(server.url("/big/1000")), nullptr, {}, {}, limits).empty());
        CHECK(fetchUrlWithPost(text(server.url("/echo")), text(std::string(1000, 'x')), nullptr, {}, {}, limits).empty());
        // A peer that never answers is given up after the time-out.
        auto const start = std::chrono::steady_clock::now();
        CHECK(fetchUrl(text(server.url("/hang")), nullptr, {}, {}, limits).empty());
        CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(10));
        // Only http and https: a file URL reads nothing.
        CHECK(fetchUrl(dvr::US("file:///etc/passwd"), nullptr, {}, {}, limits).empty());
        CHECK(!fetchUrl(dvr::US("file:///etc/passwd"), nullptr, {}, {}).empty());
    }

    TEST(CredentialsOnlyWithAUserName)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        // The server asks for Basic; libcurl answers the challenge with the credentials given.
        CHECK_EQUAL(dvr::US("welcome"), fetchUrl(text(server.url("/auth")), nullptr, dvr::US("cam"), dvr::US("pa:ss")));
        CHECK(fetchUrl(text(server.url("/auth")), nullptr, dvr::US("cam"), dvr::US("wrong")).empty());
        // A password without a user name sends nothing at all.
        std::string const echoed = fetchUrl(text(server.url("/echo")), nullptr, {}, dvr::US("secret")).getUTF8();
        CHECK(echoed.starts_with("GET\n"));
        CHECK(echoed.find("Authorization") == std::string::npos);
    }

    TEST(PostSendsTheSoapBody)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        for (std::string const body : {"<s:Envelope>ä</s:Envelope>", ""}) {
            std::string const echoed =
                fetchUrlWithPost(text(server.url("/echo")), text(body), nullptr, {}, {}).getUTF8();
            CHECK_CASE(body, echoed.starts_with("POST\n"));
            CHECK_CASE(body, echoed.find("Content-Type: application/soap+xml; charset=utf-8\r\n") != std::string::npos);
            CHECK_CASE(body,
                       echoed.find("Content-Length: " + std::to_string(body.size()) + "\r\n") != std::string::npos);
            CHECK_CASE(body, echoed.find("Expect") == std::string::npos);
            CHECK_CASE(body, echoed.ends_with("\r\n\r\n" + body));
        }
    }

    TEST(PutUploadsTheWholeBody)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        std::string large;
        for (int i = 0; large.size() < 300000; ++i)
            large += std::to_string(i) + ",";
        for (std::string const& body : {std::string(), std::string("<x/>"), large}) {
            std::string const echoed = put(text(server.url("/echo")), text(body), nullptr, {}, {}).getUTF8();
            std::string const name = "body of " + std::to_string(body.size());
            CHECK_CASE(name, echoed.starts_with("PUT\n"));
            CHECK_CASE(name,
                       echoed.find("Content-Length: " + std::to_string(body.size()) + "\r\n") != std::string::npos);
            CHECK_CASE(name, echoed.ends_with("\r\n\r\n" + body));
        }
    }

    TEST(AnAbortEndsTheTransfer)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        // The stream would run for a minute; the checker stops it within a few progress calls.
        CountingAbort checker(5);
        auto const start = std::chrono::steady_clock::now();
        UString const reply = fetchUrl(text(server.url("/stream")), &checker, {}, {});
        CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(10));
        CHECK_EQUAL(5, checker.calls);
        CHECK(reply.size() < 100000);
        // A checker that never answers true lets the transfer end by itself.
        CountingAbort never(1 << 30);
        CHECK_EQUAL(dvr::US("abc"), fetchUrl(text(server.url("/text")), &never, {}, {}));
        CHECK(never.calls > 0);
    }

    TEST(BodiesCountAsReceivedTraffic)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        long long const before = receivedTraffic();
        fetchUrl(text(server.url("/text")), nullptr, {}, {});
        CHECK_EQUAL(before + 7, receivedTraffic());
        touchUrl(server.url("/text"), nullptr, 5);
        CHECK_EQUAL(before + 14, receivedTraffic());
    }

    TEST(TouchUrlGivesTheStatus)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        CHECK_EQUAL(204L, touchUrl(server.url("/status/204"), nullptr, 0));
        CHECK_EQUAL(404L, touchUrl(server.url("/missing"), nullptr, 5));
        CHECK_EQUAL(0L, touchUrl("http://127.0.0.1:1/", nullptr, 0));
        CHECK_EQUAL(0L, touchUrl("", nullptr, 0));
        CHECK_EQUAL(0L, touchUrl(server.url("/status/200?") + wxString(3000, 'a'), nullptr, 0));

        // A server that never answers is given up after the time-out.
        auto const start = std::chrono::steady_clock::now();
        CHECK_EQUAL(0L, touchUrl(server.url("/hang"), nullptr, 2));
        auto const waited = std::chrono::steady_clock::now() - start;
        CHECK(waited >= std::chrono::milliseconds(1900) && waited < std::chrono::seconds(10));
    }

    TEST(TouchUrlReusesTheCallersConnection)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        CURL* const handle = curl_easy_init();
        CHECK_EQUAL(200L, touchUrl(server.url("/status/200"), handle, 5));
        CHECK_EQUAL(200L, touchUrl(server.url("/status/200"), handle, 5));
        curl_easy_cleanup(handle);
        // The two requests used one connection; this fetch opens the second.
        CHECK_EQUAL(dvr::US("2"), fetchUrl(text(server.url("/connections")), nullptr, {}, {}));
    }
}
