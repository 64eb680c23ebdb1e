// Tests of the URL task against a loopback HTTP server: the request it sends and what it keeps of
// the answer.
#include "network/url_task.h"

#include "network/tests/http_loopback.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using dvr::UString;

SUITE(URLTask)
{
    TEST(SendsAGetOrAPostWithAuthentication)
    {
        struct Case {
            char const* name;
            char const* user;
            char const* body;
            char const* expectedStart;
            char const* expectedPart;
        } const cases[] = {
            {"plain get", "", "", "GET /alarm?x=1 HTTP/1.1\r\n", "Host: 127.0.0.1"},
            {"post with user", "admin", "on=1", "POST /alarm?x=1 HTTP/1.1\r\n",
             "Authorization: Basic YWRtaW46c2VjcmV0"},
        };
        for (Case const& c : cases) {
            dvr::testing::HttpLoopback server(204);
            dvr::URLTask task(UString::fromUTF8(server.url("/alarm?x=1")), UString::fromUTF8(c.user), dvr::US("secret"),
                              UString::fromUTF8(c.body));
            task.execute();
            CHECK_CASE_EQUAL(c.name, 204L, task.getResponseCode());
            std::vector<std::string> const requests = server.waitForRequests(1);
            REQUIRE CHECK_EQUAL(1u, requests.size());
            CHECK_CASE(c.name, requests[0].rfind(c.expectedStart, 0) == 0);
            CHECK_CASE(c.name, requests[0].find(c.expectedPart) != std::string::npos);
            CHECK_CASE(c.name, requests[0].size() >= std::string(c.body).size() &&
                                   requests[0].compare(requests[0].size() - std::string(c.body).size(),
                                                       std::string::npos, c.body) == 0);
        }
    }

    TEST(AnUnreachableServerGivesNoResponseCode)
    {
        int port = 0;
        {
            dvr::testing::HttpLoopback closed;
            port = std::stoi(closed.url("").substr(17));
        }
        dvr::URLTask task(UString::fromUTF8("http://127.0.0.1:" + std::to_string(port) + "/"), UString(), UString(),
                          UString());
        task.execute();
        CHECK_EQUAL(0L, task.getResponseCode());
    }

    TEST(OnlyWebAddressesAreFetched)
    {
        dvr::URLTask task(dvr::US("file:///etc/hostname"), UString(), UString(), UString());
        task.execute();
        CHECK_EQUAL(0L, task.getResponseCode());
    }
}
