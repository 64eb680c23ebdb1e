// The relay to the local administration tool against a stand-in tool on a loopback port (python3's
// http.server): the login with its cookies, the start page, redirects, answers without a length, HEAD
// kept as HEAD, targets encoded anew and refused with control bytes, and a tool that is not there.
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "web/server/administration_relay.h"
#include "web/server/tests/web_server_fixture.h"

#include <UnitTest++/UnitTest++.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

using dvr::testing::eventually;
using webserver_fixture::Answer;
using webserver_fixture::ServerFixture;

namespace {

// The stand-in tool, its standard output (the port, then one line per request) kept in a file.
class FakeAdministrationTool {
public:
    FakeAdministrationTool()
    {
        std::string const script = std::string(VORELT_TEST_DATA_DIR) + "/fake_admin_tool.py";
        std::string const log = m_folder.file("tool.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char const* argv[] = {"/usr/bin/python3", script.c_str(), nullptr};
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        eventually("the tool's port", [this] {
            m_port = std::atoi(output().c_str());
            return m_port > 0;
        });
    }
    ~FakeAdministrationTool()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }
    std::string output() const
    {
        std::ifstream in(m_folder.file("tool.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    dvr::testing::TempFolder m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

std::string toolRequest(std::string const& target, std::string const& extra, char const* method = "GET")
{
    return std::string(method) + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
}

} // namespace

SUITE(AdministrationRelay)
{
    TEST_FIXTURE(ServerFixture, TheServerLogsInAndRelaysThePagesOfTheTool)
    {
        FakeAdministrationTool tool;
        REQUIRE CHECK(tool.port() > 0);
        server.setAdministrationToolPort(tool.port());
        dvrCommand user(dvr::US("set"));
        user << dvr::US("device") << dvr::US("x") << dvr::US("webminuser") << dvr::US("string") << dvr::US("root");
        server.handleCommand(user);
        dvrCommand password(dvr::US("set"));
        password << dvr::US("device") << dvr::US("x") << dvr::US("webminpassword") << dvr::US("string")
                 << dvr::US("p&ss w");
        server.handleCommand(password);
        // Kept scrambled with the secrets, never in the settings.
        CHECK(server.getSettingSet()->getS(dvr::US("webminpassword")).empty());
        CHECK(web.secrets().adminPassword.rfind("}", 0) == 0);
        REQUIRE CHECK(start());
        REQUIRE CHECK(eventually("the login", [this] { return !server.webminCookies().empty(); }));
        CHECK_EQUAL("abc123", server.webminCookies()[dvr::US("sid")].getUTF8());
        CHECK_EQUAL("1", server.webminCookies()[dvr::US("testing")].getUTF8());
        CHECK(tool.output().find("form=user=root&pass=p%26ss%20w") != std::string::npos);

        std::string const alice = cookies(admin);
        Answer const start = ask(toolRequest("/webmin", alice));
        CHECK_EQUAL(200, start.status);
        CHECK_EQUAL("<html>right page</html>", start.body);
        CHECK(tool.output().find("GET /right.cgi?open=system&open=status cookies=sid=abc123; testing=1") !=
              std::string::npos);

        Answer const redirect = ask(toolRequest("/webmin/index.cgi", alice));
        CHECK_EQUAL(302, redirect.status);
        CHECK(redirect.has("Location: /webmin/sysinfo.cgi\r\n"));

        Answer const unmeasured = ask(toolRequest("/nolength.cgi", alice));
        CHECK_EQUAL(200, unmeasured.status);
        CHECK(unmeasured.has("Content-Length: 1234\r\n"));
        CHECK_EQUAL(1234u, unmeasured.body.size());

        // A tool that stops sending mid-body: after the read time-out the relay answers what came.
        web_testing::RawClient patient(server.port(), 30);
        patient.write(toolRequest("/stall.cgi", alice));
        auto const asked = std::chrono::steady_clock::now();
        Answer const stalled = webserver_fixture::readAnswer(patient);
        double const waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        CHECK_EQUAL(200, stalled.status);
        CHECK(stalled.has("Content-Length: 5\r\n"));
        CHECK_EQUAL("stall", stalled.body);
        CHECK(waited >= 9.0 && waited < 25.0);

        Answer const head = ask(toolRequest("/webmin/right.cgi", alice, "HEAD"), true);
        CHECK_EQUAL(200, head.status);
        CHECK(tool.output().find("HEAD /right.cgi") != std::string::npos);

        ask(toolRequest("/webmin/a%20b/c.cgi?x=%26y", alice));
        CHECK(tool.output().find("GET /a%20b/c.cgi?x=%26y ") != std::string::npos);
        CHECK_EQUAL(400, ask(toolRequest("/webmin/x.cgi?v=%0d%0aX-Injected:%201", alice)).status);
        CHECK(tool.output().find("X-Injected") == std::string::npos);

        CHECK_EQUAL(403, ask(toolRequest("/webmin", cookies(plain))).status);
    }

    TEST(AToolThatIsNotThereGives503)
    {
        web_testing::Endpoint endpoint;
        web_testing::RawClient browser(endpoint.port());
        dvrSharedObject<dvrNetwork> const connection = endpoint.next();
        REQUIRE CHECK(connection);
        int closedPort = 0;
        {
            web_testing::Endpoint gone;
            closedPort = gone.port();
        }
        http::HttpRequest request;
        bool end = false;
        request.addHeaderLine(dvr::US("GET /webmin/x.cgi HTTP/1.1"), end);
        dvr::UString path = dvr::US("/x.cgi");
        CHECK(dvr::mirrorPage(dvr::US("127.0.0.1"), closedPort, path, request, *connection, dvr::US("/webmin")));
        CHECK_EQUAL(503, webserver_fixture::readAnswer(browser).status);
    }

    TEST(TargetsAreEncodedAnewAndControlBytesRefused)
    {
        std::map<dvr::UString, dvr::UString> const parameters{{dvr::US("a b"), dvr::US("1&2")}, {dvr::US("c"), {}}};
        CHECK_EQUAL("/x%20y/z.cgi?a%20b=1%262&c",
                    dvr::forwardedTarget(dvr::US("/x y/z.cgi"), parameters).value_or("none"));
        CHECK(!dvr::forwardedTarget(dvr::US("/x\r\nHost: evil"), {}));
        CHECK(!dvr::forwardedTarget(dvr::US("/x"), {{dvr::US("v"), dvr::US("a\nb")}}));
    }
}
