// A new user's first hour as the README gives it: the run command's scripts make the first settings and
// the first login of a fresh home, the daemon says on its standard output what it serves, where its log
// is and how to stop it (and a port it cannot bind and a camera it cannot reach), the printed login
// opens the web server, the password does not stay in the settings file, and a camera added with the
// README's settings lines, the way the README says, records.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tests/local_rtsp_source.h"
#include "store/store_check.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;

namespace {

std::string const project = std::string(VORELT_E2E_SOURCE_DIR) + "/../..";

// A listening socket on a loopback port for the test's life, so that the daemon finds it taken.
class TakenPort {
public:
    explicit TakenPort(int port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        int const on = 1;
        m_taken = m_socket >= 0 && ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                  ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(m_socket, 1) == 0;
    }
    ~TakenPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    TakenPort(TakenPort const&) = delete;
    TakenPort& operator=(TakenPort const&) = delete;
    bool taken() const { return m_taken; }

private:
    int m_socket;
    bool m_taken = false;
};

// The value of "key value" in the login file's lines; empty when missing.
std::string loginValue(std::string const& text, std::string const& key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The indented block of README lines that begins with the text, each line without its indent and
// with the replacements made where a line ends in their first text.
std::vector<std::string> readmeLines(std::string const& first,
                                     std::vector<std::pair<std::string, std::string>> const& replacements = {})
{
    std::string const readme = dvr::e2e::readFile(project + "/README.md");
    std::size_t const start = readme.find("\n    " + first);
    std::vector<std::string> lines;
    if (start == std::string::npos)
        return lines;
    std::istringstream block(readme.substr(start + 1));
    for (std::string line; std::getline(block, line) && line.rfind("    ", 0) == 0;) {
        line = line.substr(4);
        for (auto const& [from, to] : replacements)
            if (line.size() >= from.size() && line.compare(line.size() - from.size(), from.size(), from) == 0)
                line.replace(line.size() - from.size(), from.size(), to);
        lines.push_back(line);
    }
    return lines;
}

// The devices whose video the index holds.
std::set<std::int64_t> recordedDevices(dvr::e2e::DaemonHome const& home)
{
    std::set<std::int64_t> devices;
    for (dvr::StoreRow const& row :
         dvr::StoreCheck(home.captureRoot(), home.index()).readRows().value_or(std::vector<dvr::StoreRow>()))
        if (row.codec == "H264")
            devices.insert(row.camera >> 32);
    return devices;
}

// The daemon with only its standard output captured (its standard error goes to a file of its home).
DaemonProcess::Options standardOutputOnly(dvr::e2e::DaemonHome const& home)
{
    DaemonProcess::Options options = home.options();
    options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>\"$HOME/stderr.txt\""};
    return options;
}

std::string curlStatus(std::string const& login)
{
    return dvr::e2e::shellOutput(
        "curl -s -o /dev/null -w '%{http_code}' " + login + " http://127.0.0.1:8080/settingdump", 30);
}

} // namespace

SUITE(DaemonFirstHour)
{
    TEST(AFreshRunHomeGetsAPrintedLoginTheBannerAndTheReadmesCamera)
    {
        dvr::testing::LocalRtspSource source("digest", 0, "demo", "demo", false, 400);
        if (!source.missing().empty()) {
            std::printf("first-hour test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const rtspPort = dvr::e2e::freeLoopbackPort();
        int const nobodyPort = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(rtspPort > 0 && nobodyPort > 0);
        dvr::e2e::DaemonHome home;
        std::string const settings = home.settingsFile().string();
        std::filesystem::path const loginFile = home.path() / "first-login.txt";
        std::string const firstLogin = "'" + project + "/scripts/first-login.sh' '" + settings + "' '" +
                                       loginFile.string() + "' http://127.0.0.1:8080/";

        // The run command's two steps on a fresh home, and a camera nobody answers for.
        int status = -1;
        dvr::e2e::shellOutput("'" + project + "/scripts/demo-settings.sh' '" + settings + "' " +
                                  std::to_string(source.port()) + " " + std::to_string(rtspPort),
                              30, &status);
        REQUIRE CHECK_EQUAL(0, status);
        std::string const printed = dvr::e2e::shellOutput(firstLogin, 30, &status);
        REQUIRE CHECK_EQUAL(0, status);
        std::string const login = dvr::e2e::readFile(loginFile);
        std::string const password = loginValue(login, "password");
        CHECK_EQUAL("admin", loginValue(login, "user"));
        CHECK_EQUAL("http://127.0.0.1:8080/", loginValue(login, "address"));
        REQUIRE CHECK_EQUAL(20u, password.size());
        CHECK(printed.find("password: " + password + "\n") != std::string::npos);
        struct stat mode {};
        REQUIRE CHECK_EQUAL(0, ::stat(loginFile.c_str(), &mode));
        CHECK_EQUAL(0600, mode.st_mode & 0777);
        REQUIRE CHECK_EQUAL(0, ::stat(settings.c_str(), &mode));
        CHECK_EQUAL(0600, mode.st_mode & 0777);
        {
            std::ofstream file(settings, std::ios::app);
            file << dvr::e2e::localRtspCameraLines(
                {.id = "c0000000-0000-4000-8000-0000000000f1", .port = nobodyPort, .name = "Nobody"});
        }

        {
            // The HTTPS port taken by another program: the daemon says so on the console and runs on.
            TakenPort const https(8443);
            REQUIRE CHECK(https.taken());
            DaemonProcess daemon(home.arguments(), standardOutputOnly(home));
            REQUIRE CHECK(daemon.started());
            REQUIRE CHECK(daemon.waitForOutput("Stop it with Ctrl-C", 180s));
            std::string const& out = daemon.output();
            CHECK(out.find("  web:                http://127.0.0.1:8080/") != std::string::npos);
            CHECK(out.find("  RTSP:               rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/") !=
                  std::string::npos);
            CHECK(out.find("  log file:           " + daemon.logFile().string() + "\n") != std::string::npos);
            CHECK(out.find("The web server cannot listen on port 8443 (setting \"sslport\")") != std::string::npos);
            CHECK(out.find("HTTPS:") == std::string::npos);
            CHECK(out.find("No user exists yet") == std::string::npos);

            // The printed login opens the settings dump; nobody else does.
            CHECK_EQUAL("200", curlStatus("-u 'admin:" + password + "'"));
            CHECK_EQUAL("401", curlStatus(""));
            CHECK_EQUAL("401", curlStatus("-u 'admin:" + password + "x'"));
            // The daemon writes the settings back with the passwords scrambled.
            CHECK(dvr::testing::eventually("the settings file without the passwords in the clear", [&] {
                std::string const text = dvr::e2e::readFile(settings);
                return text.find("adduser ") != std::string::npos && text.find(password) == std::string::npos &&
                       text.find("password string demo") == std::string::npos;
            }));

            // The camera nobody answers for is said once, and the log has the folders, not the console.
            CHECK(daemon.waitForOutput("Camera \"Nobody\" (c0000000-0000-4000-8000-0000000000f1) cannot be reached",
                                       120s));
            CHECK(daemon.waitForFile(daemon.logFile(), "Debug: " + home.path().string(), 10s));
            daemon.signal(SIGTERM);
            CHECK(daemon.wait(60s).has_value());
            CHECK(out.find("Debug:") == std::string::npos);
            std::size_t said = 0;
            for (std::size_t at = out.find("\"Nobody\""); at != std::string::npos; at = out.find("\"Nobody\"", at + 1))
                ++said;
            CHECK_EQUAL(1u, said);
        }
        for (std::filesystem::directory_entry const& entry :
             std::filesystem::directory_iterator(home.path() / ".vorelt"))
            if (entry.is_regular_file())
                CHECK_CASE_EQUAL(entry.path().string(), std::string::npos,
                                 dvr::e2e::readFile(entry.path()).find(password));

        // The README's way of adding a camera: with the daemon stopped, its lines at the end of the
        // settings file and the checksum file written again.
        // The camera's address and login put in for the local source.
        std::vector<std::string> const camera =
            readmeLines("adddevice rtsp ", {{"host string 192.0.2.10", "host string 127.0.0.1"},
                                            {"rtsp_port int 554", "rtsp_port int " + std::to_string(source.port())},
                                            {"rtsp_path string stream1", "rtsp_path string h264"},
                                            {"user string viewer", "user string demo"},
                                            {"password string secret", "password string demo"}});
        REQUIRE CHECK(camera.size() >= 5u);
        CHECK(std::count_if(camera.begin(), camera.end(), [](std::string const& line) {
                  return line.find(" 127.0.0.1") != std::string::npos || line.find("string demo") != std::string::npos;
              }) == 3);
        // The README's user who may watch every camera, added the same way.
        std::vector<std::string> const viewer = readmeLines("addgroup ");
        REQUIRE CHECK(viewer.size() >= 3u);
        std::string const viewerLogin = "viewer:Choose-A-Password";
        CHECK(std::count(viewer.begin(), viewer.end(), "adduser viewer Choose-A-Password") == 1);
        {
            std::ofstream file(settings, std::ios::app);
            for (std::string const& line : camera)
                file << line << "\n";
            for (std::string const& line : viewer)
                file << line << "\n";
        }
        REQUIRE CHECK(dvr::e2e::runShell("cd '" + home.settingsFile().parent_path().string() +
                                         "' && sha1sum dvr.conf > .dvr.conf.SHA1SUM"));
        // A later start makes no new login: it says where the kept one is.
        std::string const again = dvr::e2e::shellOutput(firstLogin, 30, &status);
        CHECK_EQUAL(0, status);
        CHECK(again.find(loginFile.string()) != std::string::npos);
        CHECK_EQUAL(std::string::npos, again.find("password"));
        CHECK_EQUAL(login, dvr::e2e::readFile(loginFile));

        DaemonProcess daemon(home.arguments(), standardOutputOnly(home));
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForOutput("Stop it with Ctrl-C", 180s));
        CHECK(daemon.output().find("  HTTPS:              https://127.0.0.1:8443/") != std::string::npos);
        CHECK_EQUAL(std::string::npos, daemon.output().find("Configuration file possibly corrupted"));
        // The demo camera and the README's camera both record.
        CHECK(dvr::testing::eventually(
            "two cameras recorded", [&] { return recordedDevices(home).size() >= 2; }, 180s));
        CHECK_EQUAL("200", curlStatus("-u 'admin:" + password + "'"));
        // The README's user watches the demo camera over RTSP.
        std::string const probed = dvr::e2e::shellOutput(
            "ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name -of csv=p=0 'rtsp://" + viewerLogin +
                "@127.0.0.1:" + std::to_string(rtspPort) + "/d0000000-0000-4000-8000-00000000de70?live=true'",
            30, &status);
        CHECK_EQUAL("h264\n", probed);
        CHECK_EQUAL(0, status);
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
        std::string const errors = dvr::e2e::readFile(home.path() / "stderr.txt");
        CHECK_EQUAL(std::string::npos, errors.find("corrupt"));
        CHECK_EQUAL(std::string::npos, errors.find("Debug:"));
    }
}
