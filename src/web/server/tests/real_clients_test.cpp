// The server against independent clients: curl (heads, HEAD, redirects, gzip, keep-alive, Basic) and
// openssl s_client over HTTPS, each run bounded in time on loopback.
#include "network/server_certificate.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/loopback_connect.h"
#include "testing/sanitizers.h"
#include "testing/temp_folder.h"
#include "web/server/http_server_accepter_thread.h"
#include "web/server/tests/web_server_fixture.h"

#include <UnitTest++/UnitTest++.h>

#include <cstdio>
#include <memory>
#include <string>

using webserver_fixture::ServerFixture;

namespace {

// What the shell command writes (standard error joined to standard output), bounded to 20 s.
// Runs command with a limit of `seconds`, its output with its errors.
std::string run(std::string const& command, int seconds = 20)
{
    std::string output;
    if (FILE* const pipe = ::popen(("timeout " + std::to_string(seconds) + " " + command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SUITE(RealClients)
{
    TEST_FIXTURE(ServerFixture, CurlSeesHeadsRedirectsGzipKeepAliveAndBasic)
    {
        REQUIRE CHECK(start());
        std::string const base = "http://127.0.0.1:" + std::to_string(server.port());
        std::string const icon = run("curl -s -i " + base + "/favicon.ico");
        CHECK(contains(icon, "HTTP/1.1 200"));
        CHECK(contains(icon, "Content-Type: image/x-icon"));
        CHECK(contains(icon, "\r\n\r\ndvr.ico"));

        std::string const head = run("curl -s -I " + base + "/favicon.ico");
        CHECK(contains(head, "Content-Length: 7"));
        CHECK(!contains(head, "dvr.ico"));

        // A visitor asking for a page is sent to the login page; a tool gets the Digest challenge.
        CHECK_EQUAL("302 " + base + "/?redirectUrl=%2flive%3fa%3d1",
                    run("curl -s -o /dev/null -H 'Accept: text/html' -w '%{http_code} %{redirect_url}' '" + base +
                        "/live?a=1'"));
        CHECK_EQUAL("401", run("curl -s -o /dev/null -w '%{http_code}' '" + base + "/live?a=1'"));

        std::string const gzip = run("curl -s -D - --compressed -u alice:s3cret '" + base + "/qr/?text=abc'");
        CHECK(contains(gzip, "Content-Encoding: gzip"));
        CHECK(contains(gzip, "<svg"));
        // curl's Digest login answers the challenge.
        CHECK_EQUAL("200", run("curl -s -o /dev/null -w '%{http_code}' --digest -u alice:s3cret '" + base +
                               "/statistics?x=1'"));
        // A user without the remote right gets no Basic login but the Digest challenge, and no Digest
        // login either; nor does a wrong password.
        setRight(*remote, "c_remote", false);
        std::string const refused = run("curl -s -i -u bob:hunter2 " + base + "/statistics");
        CHECK(contains(refused, "HTTP/1.1 401"));
        CHECK(contains(refused, "WWW-Authenticate: Digest realm="));
        CHECK_EQUAL("401",
                    run("curl -s -o /dev/null -w '%{http_code}' --digest -u bob:hunter2 " + base + "/statistics"));
        CHECK_EQUAL("401",
                    run("curl -s -o /dev/null -w '%{http_code}' --digest -u alice:wrong " + base + "/statistics"));

        std::string const both = run("curl -s -v " + base + "/favicon.ico " + base + "/images/x.png");
        CHECK(contains(both, "dvr.ico"));
        CHECK(contains(both, "x.png"));
        CHECK(contains(both, "Re-using existing connection"));
    }

    // A client that opens connections from one address as fast as the server takes them and sends
    // the first bytes of a TLS handshake on each, never the rest: the handshakes of that address hold
    // only their share of the tasks, and curl from another address gets its answer, each time. Its
    // connection may wait for the flood in the listening queue (a dropped opening is sent again after
    // one, three, seven and fifteen seconds, later still on a busy machine), so curl is given 60 s.
    TEST_FIXTURE(ServerFixture, AFloodOfHandshakesThatNeverEndLetsAnotherAddressIn)
    {
        if (dvr::testing::threadSanitizerBuild)
            return;
        dvr::testing::TempFolder folder;
        std::string const credentials = folder.file("server.pem").string();
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(credentials));
        server.setTlsCredentialsFile(credentials);
        server.getSettingSet()->setIn(dvr::US("protocols"), 2);
        server.getSettingSet()->setIn(dvr::US("sslport"), 0);
        REQUIRE CHECK(start());
        auto flood = std::make_unique<dvr::testing::ConnectionFlood>("127.0.0.2", server.port(), "\x16\x03\x01");
        REQUIRE CHECK(dvr::testing::eventually("the flood runs", [&] { return flood->opened() > 500; }));
        std::string const curl = "curl -s -k -o /dev/null -w '%{http_code}' --max-time 60 https://127.0.0.1:" +
                                 std::to_string(server.port()) + "/favicon.ico";
        for (int round = 0; round < 5; ++round) {
            CHECK_CASE_EQUAL(std::to_string(round), "200", run(curl, 70));
            CHECK(server.openConnectionCount() <=
                  dvrHTTPServerAccepterThread::sc_maxBeforeHead + dvrHTTPServerAccepterThread::sc_maxOpenTasks);
        }
        int const opened = flood->opened();
        flood.reset();
        std::printf("%d handshakes that never ended were opened\n", opened);
    }

    TEST_FIXTURE(ServerFixture, OpensslTalksHttpsToTheServer)
    {
        dvr::testing::TempFolder folder;
        std::string const credentials = folder.file("server.pem").string();
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(credentials));
        server.setTlsCredentialsFile(credentials);
        server.getSettingSet()->setIn(dvr::US("protocols"), 2);
        server.getSettingSet()->setIn(dvr::US("sslport"), 0);
        REQUIRE CHECK(start());
        std::string const answer =
            run("sh -c \"printf 'GET /favicon.ico HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet -connect 127.0.0.1:" +
                std::to_string(server.port()) + "\"");
        CHECK(contains(answer, "HTTP/1.1 200"));
        CHECK(contains(answer, "dvr.ico"));
        // A client that speaks plain HTTP to the HTTPS port ends only its own connection.
        CHECK(!contains(run("curl -s -i http://127.0.0.1:" + std::to_string(server.port()) + "/favicon.ico"), "200"));
        CHECK(
            contains(run("curl -s -k https://127.0.0.1:" + std::to_string(server.port()) + "/favicon.ico"), "dvr.ico"));
    }
}
