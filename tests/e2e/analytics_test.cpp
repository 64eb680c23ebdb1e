// The daemon's analytics on a camera of the local GStreamer source (a ball moving over a black
// picture): two motion detectors on an area that covers the whole picture, set up in the settings
// file as a user writes them. A client observing "analytics_responses" over the protocol sees the
// detector with its default settings detect, while the one whose noise filter ignores every
// difference never does.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "server/tests/protocol_client.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using servertest::ProtocolClient;
using servertest::Response;

namespace {

std::string const userPassword = "Op3n-Sesame";

// The settings lines of an enabled motion detector on the camera's area 0, with more settings.
std::string detectorLines(std::string const& id, std::string const& camera, std::string const& more = "")
{
    std::string const set = "set motiondetector " + id + " ";
    return "add motiondetector " + id + "\n" + set + "analytic_camera string " + camera + "\n" + set +
           "analytic_area int 0\n" + more + set + "analytic_enabled int 1\n";
}

// Whether the observed changes set the property of the response of the analytics object.
bool tells(std::string const& observed, std::string const& object, std::string const& property)
{
    std::string const prefix = "=analytics_responses/" + object + "@";
    for (std::size_t at = observed.find(prefix); at != std::string::npos; at = observed.find(prefix, at + 1)) {
        std::size_t const end = observed.find('\n', at);
        std::string const line = observed.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.size() >= property.size() &&
            line.compare(line.size() - property.size(), property.size(), property) == 0)
            return true;
    }
    return false;
}

} // namespace

SUITE(DaemonAnalytics)
{
    TEST(AMotionDetectorOnAnAreaPublishesItsDetectionToObservers)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 180);
        if (!source.missing().empty()) {
            std::printf("Daemon analytics test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);

        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000071";
        std::string const camera = "c0000000-0000-4000-8000-000000000072";
        std::string const watcher = "c0000000-0000-4000-8000-000000000073";
        std::string const deaf = "c0000000-0000-4000-8000-000000000074";
        REQUIRE CHECK(home.writeSettings(
            "adduser alice " + userPassword + "\n" + dvr::e2e::recordingSpaceLines() + "adddevice server " + server +
            "\n"
            "set device " +
            server + " port int " + std::to_string(port) +
            "\n"
            "set device " +
            server + " broadcastonlan int 0\n" + dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) +
            "set camera " + camera + " area0 string 0.00,0.00,1.00,0.00,1.00,1.00,0.00,1.00\n" +
            detectorLines(watcher, camera) +
            detectorLines(deaf, camera, "set motiondetector " + deaf + " motiondetector_noisefilter int 100\n")));

        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(port, 30s));

        ProtocolClient client(port);
        REQUIRE CHECK(dvr::e2e::encrypt(client));
        REQUIRE CHECK_EQUAL(std::string("login successful", 17),
                            dvr::e2e::passwordLogin(client, "alice", userPassword));
        REQUIRE CHECK(client.request(4, 200, "observeentity analytics_responses"));

        // The first reply holds the responses as they are, later ones their changes.
        std::string observed;
        auto const deadline = std::chrono::steady_clock::now() + 90s;
        while (!tells(observed, watcher, "/detected=1") && std::chrono::steady_clock::now() < deadline) {
            std::optional<Response> const reply = client.readResponse(20s);
            REQUIRE CHECK(reply.has_value());
            CHECK_EQUAL(4u, reply->id);
            observed += reply->payload;
        }
        CHECK(tells(observed, watcher, "/detected=1"));
        CHECK(tells(observed, watcher, "/areaId=0"));
        CHECK(tells(observed, watcher, "/cameraId=" + camera));
        CHECK(tells(observed, deaf, "/areaId=0"));
        CHECK(!tells(observed, deaf, "/detected=1"));
        CHECK(tells(observed, deaf, "/detectedint=0"));
        CHECK(!daemon.ended());

        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
    }
}
