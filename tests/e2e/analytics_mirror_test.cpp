// Two daemons on loopback, each with a home and a /dev/shm of its own: recorder A runs a motion
// detector on its camera of the local GStreamer source, recorder B links to A. B mirrors the
// detector with A's settings; a change made on B's mirror reaches A; stopping B deletes nothing on A.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "server/tests/protocol_client.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::OtherResponses;
using servertest::ProtocolClient;

namespace {

std::string const alicePassword = "Op3n-Sesame";
std::string const bobPassword = "B0b-Key7";

DaemonProcess::Options ownShmIn(std::filesystem::path const& home)
{
    DaemonProcess::Options options = DaemonProcess::Options::inHome(home);
    options.ownShm = true;
    return options;
}

// A logged-in, encrypted protocol client of the daemon on the port; false when either step failed.
bool connectAs(ProtocolClient& client, std::string const& user, std::string const& password)
{
    return dvr::e2e::encrypt(client) && dvr::e2e::passwordLogin(client, user, password, OtherResponses::PassOver) ==
                                            std::string("login successful", 17);
}

// One settings record as the settings stream carries it.
std::string record(std::string const& name, std::string const& type, std::string const& value)
{
    return name + '\0' + type + '\0' + value + '\0';
}

// Asks with fresh requests, each answered once, until the answer holds the text or the time is up.
bool askUntil(ProtocolClient& client, std::uint32_t& id, std::string const& request, std::string const& text,
              std::chrono::seconds limit)
{
    for (auto const end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (dvr::e2e::ask(client, ++id, request, OtherResponses::PassOver).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(300ms);
    }
    return false;
}

} // namespace

SUITE(DaemonAnalyticsMirror)
{
    TEST(ALinkedRecorderMirrorsTheAnalyticsObjectsAndForwardsItsChangesButNoDeletion)
    {
        if (!DaemonProcess::runningAsRoot()) {
            std::printf("Analytics mirror test skipped: two daemons of one user need root for a /dev/shm each\n");
            return;
        }
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 300);
        if (!source.missing().empty()) {
            std::printf("Analytics mirror test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const portA = dvr::e2e::freeLoopbackPort();
        int const portB = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(portA > 0 && portB > 0 && portA != portB);

        // Recorder A: alice, the camera, and a motion detector on the camera's area 0.
        dvr::e2e::DaemonHome homeA;
        std::string const camera = "c0000000-0000-4000-8000-0000000000e2";
        std::string const detector = "c0000000-0000-4000-8000-0000000000e3";
        std::string const set = "set motiondetector " + detector + " ";
        REQUIRE CHECK(homeA.writeSettings(
            "adduser alice " + alicePassword + "\n" + dvr::e2e::recordingSpaceLines() +
            "adddevice server c0000000-0000-4000-8000-0000000000e1\n"
            "set device c0000000-0000-4000-8000-0000000000e1 port int " +
            std::to_string(portA) + "\n" + "set device c0000000-0000-4000-8000-0000000000e1 broadcastonlan int 0\n" +
            dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) + "set camera " + camera +
            " area0 string 0.00,0.00,1.00,0.00,1.00,1.00,0.00,1.00\n"
            "add motiondetector " +
            detector + "\n" + set + "name string Yard\n" + set + "analytic_camera string " + camera + "\n" + set +
            "analytic_area int 0\n" + set + "motiondetector_sensitivity int 55\n" + set + "analytic_enabled int 1\n"));
        DaemonProcess daemonA(homeA.arguments(), ownShmIn(homeA.path()));
        REQUIRE CHECK(daemonA.started());
        REQUIRE CHECK(daemonA.waitForFile(daemonA.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(portA, 30s));

        // Recorder B: bob and a link to A as alice.
        dvr::e2e::DaemonHome homeB;
        std::string const server = "c0000000-0000-4000-8000-0000000000f1";
        std::string const link = "c0000000-0000-4000-8000-0000000000f2";
        std::string const setLink = "set device " + link + " ";
        REQUIRE CHECK(homeB.writeSettings(
            "adduser bob " + bobPassword + "\n" + "adddevice server " + server + "\n" + "set device " + server +
            " port int " + std::to_string(portB) + "\n" + "set device " + server + " broadcastonlan int 0\n" +
            "adddevice client " + link + "\n" + setLink + "name string SiteA\n" + setLink + "host string 127.0.0.1\n" +
            setLink + "port int " + std::to_string(portA) + "\n" + setLink + "username string alice\n" + setLink +
            "encryptionpolicy int 1\n" + setLink + "password string " + alicePassword + "\n" + setLink +
            "autoconnect int 1\n"));
        auto daemonB = std::make_unique<DaemonProcess>(homeB.arguments(), ownShmIn(homeB.path()));
        REQUIRE CHECK(daemonB->started());
        REQUIRE CHECK(daemonB->waitForFile(daemonB->logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(portB, 30s));
        CHECK(daemonB->waitForFile(daemonB->logFile(), "[CLIENT] Login successful!", 120s));

        // B's mirror keeps the detector's name and follows A's settings.
        ProtocolClient clientB(portB);
        REQUIRE CHECK(connectAs(clientB, "bob", bobPassword));
        std::uint32_t idB = 10;
        CHECK(askUntil(clientB, idB, "observesettings " + detector, record("motiondetector_sensitivity", "int", "55"),
                       90s));
        CHECK(askUntil(clientB, idB, "observesettings " + detector, record("name", "string", "Yard"), 10s));

        // A change made on the mirror reaches A's detector.
        REQUIRE CHECK(clientB.sendRaw("\r\nconsole " + set + "motiondetector_sensitivity int 77\r\n"));
        ProtocolClient clientA(portA);
        REQUIRE CHECK(connectAs(clientA, "alice", alicePassword));
        std::uint32_t idA = 10;
        CHECK(askUntil(clientA, idA, "observesettings " + detector, record("motiondetector_sensitivity", "int", "77"),
                       60s));
        CHECK(askUntil(clientB, idB, "observesettings " + detector, record("motiondetector_sensitivity", "int", "77"),
                       10s));

        // B stops, its mirror with it: A's detector stays, with its settings.
        daemonB->signal(SIGTERM);
        CHECK_EQUAL(1, daemonB->wait(120s).value_or(-1));
        daemonB.reset();
        CHECK(askUntil(clientA, idA, "observesettings " + detector, record("name", "string", "Yard"), 10s));
        CHECK(!daemonA.ended());
        daemonA.signal(SIGTERM);
        CHECK_EQUAL(1, daemonA.wait(120s).value_or(-1));
        std::string const settingsA = dvr::e2e::readFile(homeA.settingsFile());
        CHECK(settingsA.find("add motiondetector " + detector) != std::string::npos);
        CHECK(settingsA.find(set + "motiondetector_sensitivity int 77") != std::string::npos);
    }
}
