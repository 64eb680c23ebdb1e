// Changes the settings page's windows make, asked by hand over the WebSocket by logins that lack the
// rights (web_refusal_client.py, Debian's python3-websockets): a user with only live rights, whose
// settings page shows nothing but the no-rights dialog, and a user with the setup right but none of
// the users, groups, storage, device or restart rights. Each asks the menus for every window that adds
// or removes a user, a group, a member, a device, a camera or a storage unit, answers the storage and
// restart questions and the certificate warning, and sends every click, change and submit to those
// windows by their ids, as an administrator's page would show them. The administrator's page gets the
// same windows from the same requests; the others get none of the dialogs (a camera's settings window
// may be shown to the setup login to read, its changes refused), the settings file stays byte for byte
// as it was and the daemon keeps running.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;

namespace {

std::string const client = std::string(VORELT_E2E_SOURCE_DIR) + "/web_refusal_client.py";

bool hasText(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SUITE(DaemonWebRefusal)
{
    TEST(CraftedChangesOfLoginsWithoutTheRightsAreRefusedAndLeaveTheSettingsAsTheyWere)
    {
        if (!dvr::e2e::runShell("/usr/bin/python3 -c 'import websockets'")) {
            std::printf("Daemon web refusal test skipped: python3-websockets is missing\n");
            return;
        }
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        std::string const server = "c0000000-0000-4000-8000-000000000091";
        std::string const camera = "c0000000-0000-4000-8000-000000000092";
        std::string const watchers = "c0000000-0000-4000-8000-000000000093";
        std::string const setters = "c0000000-0000-4000-8000-000000000094";
        dvr::e2e::DaemonHome home;
        std::string settings = "set global global converteduserstogroups int 1\n"
                               "adddevice httpserver " +
                               server + "\nset device " + server + " protocols int 1\nset device " + server +
                               " requireauth int 1\nset device " + server + " port int " + std::to_string(port) +
                               "\nadduser admin Adm1n-Pass\n";
        for (auto const& [group, rights] :
             {std::pair<std::string, std::string>{watchers, "c_remote c_live"}, {setters, "c_remote c_live c_setup"}}) {
            settings += "addgroup " + group + "\nset group " + group + " permitallcameras int 1\n";
            std::size_t begin = 0;
            while (begin < rights.size()) {
                std::size_t const end = std::min(rights.find(' ', begin), rights.size());
                settings += "set group " + group + " " + rights.substr(begin, end - begin) + " int 1\n";
                begin = end + 1;
            }
        }
        settings += "adduser watch Watch-Pass1\nset user watch group string " + watchers +
                    "\nadduser setter Sett3r-Pass\nset user setter group string " + setters + "\n";
        // A camera that is never reached: its windows are what counts.
        settings += dvr::e2e::localRtspCameraLines({camera, 1});
        REQUIRE CHECK(home.writeSettings(settings + dvr::e2e::recordingSpaceLines()));

        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(port, 30s));

        std::string const common = "/usr/bin/python3 " + client + " --port " + std::to_string(port) +
                                   " --user admin --group " + watchers + " --camera " + camera;
        int status = -1;
        // The administrator's page gets the changing windows from the same requests, so each request
        // reaches its window; the administrator answers none of them.
        std::string const admin =
            dvr::e2e::shellOutput(common + " --login admin:Adm1n-Pass --allowed --probe", 300, &status);
        std::printf("%s", admin.c_str());
        CHECK_EQUAL(0, status);
        for (auto const& [request, window] : {std::pair<char const*, char const*>{"add_user", "adduserdialog"},
                                              {"add_group", "addgroupdialog"},
                                              {"user_settings", "usersettings"},
                                              {"group_settings", "groupsettings"},
                                              {"add_device", "adddevicedialog"},
                                              {"add_network_camera", "addnetworkcameradialog"},
                                              {"camera_settings", "networkcamerasettings"},
                                              {"camera_search", "networkcamerassettings"},
                                              {"network_connections", "networkConnectionSettings"},
                                              {"device_settings", "devicesettings"},
                                              {"add_storage", "addrecordingspacedialog"},
                                              {"storage_ok", "recordingspaceconfirm"},
                                              {"restart", "restart"}}) {
            std::string const prefix = std::string("WINDOW admin:Adm1n-Pass ") + request + " ";
            std::size_t const at = admin.find(prefix);
            std::string const line =
                at == std::string::npos ? std::string() : admin.substr(at, admin.find('\n', at) - at);
            CHECK_EQUAL(true, hasText(line, window));
            if (!hasText(line, window))
                std::printf("%s did not open %s\n", request, window);
        }
        std::string const before = dvr::e2e::readFile(home.settingsFile());
        REQUIRE CHECK(!before.empty());

        struct Login {
            char const* login;
            char const* flags;
        };
        for (Login const& login : {Login{"watch:Watch-Pass1", ""}, Login{"setter:Sett3r-Pass", " --allowed"}}) {
            std::string const output =
                dvr::e2e::shellOutput(common + " --login " + login.login + login.flags, 300, &status);
            std::printf("%s", output.c_str());
            CHECK_EQUAL(0, status);
            CHECK(!hasText(output, "FAIL"));
            // The settings are read after each login, so a change made by one is told apart.
            std::string const after = dvr::e2e::readFile(home.settingsFile());
            CHECK(after == before);
            if (after != before) {
                std::filesystem::path const kept = home.path() / "dvr.conf.before";
                std::FILE* const file = std::fopen(kept.c_str(), "wb");
                if (file != nullptr) {
                    std::fwrite(before.data(), 1, before.size(), file);
                    std::fclose(file);
                }
                std::printf(
                    "Settings changed by %s:\n%s", login.login,
                    dvr::e2e::shellOutput("diff " + kept.string() + " " + home.settingsFile().string(), 10).c_str());
            }
        }
        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
        if (UnitTest::CurrentTest::Results()->GetFailureCount() > 0)
            std::printf("%s", dvr::e2e::shellOutput("tail -n 150 " + daemon.logFile().string(), 10).c_str());
    }
}
