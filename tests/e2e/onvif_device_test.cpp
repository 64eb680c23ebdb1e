// The daemon as an ONVIF device for the npm package onvif: two cameras on the local GStreamer
// source, one with a network dome; the client connects with a WS-Security login, lists the profiles,
// plays the stream address with ffprobe, fetches the snapshot address, moves the dome, calls a
// preset and pulls motion events from a pull point it renews and ends. A user without the PTZ right
// gets a fault; the dome's settings, read over the protocol, show alice's commands and none of bob's.
// Raw requests show the statuses of bad input.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tests/local_rtsp_source.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;

namespace onvife2e {

std::string const dome = "c0000000-0000-4000-8000-0000000000f1";
std::string const still = "c0000000-0000-4000-8000-0000000000f2";
std::string const web = "c0000000-0000-4000-8000-0000000000f3";
std::string const rtsp = "c0000000-0000-4000-8000-0000000000f4";
std::string const onvif = "c0000000-0000-4000-8000-0000000000f5";
std::string const alice = "c0000000-0000-4000-8000-0000000000f6";
std::string const bob = "c0000000-0000-4000-8000-0000000000f7";
std::string const viewers = "c0000000-0000-4000-8000-0000000000f8";
std::string const protocol = "c0000000-0000-4000-8000-0000000000f9";
std::string const password = "Op3n-Sesame";

std::string settingsLines(int webPort, int rtspPort, int sourcePort, int protocolPort)
{
    std::string lines = "set global global converteduserstogroups int 1\n"
                        "adduser " +
                        alice + " " + password + "\nset user " + alice +
                        " loginname string alice\n"
                        "addgroup " +
                        viewers + "\nset group " + viewers + " permitallcameras int 1\n";
    for (char const* right : {"c_live", "c_rec", "c_remote"})
        lines += "set group " + viewers + " " + right + " int 1\n";
    lines += "adduser " + bob + " " + password + "\nset user " + bob +
             " loginname string bob\n"
             "set user " +
             bob + " group string " + viewers + "\n";
    lines += dvr::e2e::recordingSpaceLines();
    lines += "adddevice httpserver " + web + "\nset device " + web + " protocols int 1\nset device " + web +
             " requireauth int 1\nset device " + web + " port int " + std::to_string(webPort) + "\n";
    lines += "adddevice rtspserver " + rtsp + "\nset device " + rtsp + " port int " + std::to_string(rtspPort) + "\n";
    lines += "adddevice onvifdevice " + onvif + "\nset device " + onvif + " discoverable int 0\n";
    lines += "adddevice server " + protocol + "\nset device " + protocol + " port int " + std::to_string(protocolPort) +
             "\nset device " + protocol + " broadcastonlan int 0\n";
    lines += dvr::e2e::localRtspCameraLines({.id = dome, .port = sourcePort, .name = "Dome"});
    lines += "set camera " + dome + " dometype string network\n";
    lines += dvr::e2e::localRtspCameraLines({.id = still, .port = sourcePort, .name = "Still"});
    return lines;
}

Json::Value runClient(int port, std::string const& user, std::string const& mode)
{
    std::string const command = "env NODE_PATH='" VORELT_BROWSER_DIR
                                "/node_modules' timeout 120 node '" VORELT_E2E_SOURCE_DIR "/onvif_client.js' " +
                                std::to_string(port) + " " + user + " " + password + " " + dome + " " + mode;
    std::string const output = dvr::e2e::shellOutput(command, 130);
    std::size_t const start = output.rfind("\n{");
    Json::Value result;
    Json::Reader().parse(start == std::string::npos ? output : output.substr(start + 1), result);
    if (result.isNull())
        std::printf("onvif client said: %s\n", output.c_str());
    return result;
}

// One record of the protocol's settings stream.
std::string record(std::string const& name, std::string const& type, std::string const& value)
{
    return name + '\0' + type + '\0' + value + '\0';
}

// Whether the camera's settings, as alice's protocol client reads them, come to hold every record
// within 20 s.
bool settingsHold(int port, std::vector<std::string> const& records)
{
    servertest::ProtocolClient client(port);
    if (!dvr::e2e::encrypt(client) ||
        dvr::e2e::passwordLogin(client, "alice", password, dvr::e2e::OtherResponses::PassOver) !=
            std::string("login successful", 17))
        return false;
    std::uint32_t id = 1;
    // The connection numbers the cameras of its list, so the list comes first.
    dvr::e2e::ask(client, ++id, "listcameras", dvr::e2e::OtherResponses::PassOver);
    for (auto const end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
        std::string const settings =
            dvr::e2e::ask(client, ++id, "observesettings camera 0", dvr::e2e::OtherResponses::PassOver);
        bool all = true;
        for (std::string const& wanted : records)
            all = all && settings.find(wanted) != std::string::npos;
        if (all)
            return true;
        std::this_thread::sleep_for(300ms);
    }
    return false;
}

// The answer of a raw POST to the device service: the HTTP status.
std::string post(int port, std::string const& body)
{
    std::filesystem::path const file = std::filesystem::temp_directory_path() / "onvif_e2e_body.xml";
    std::ofstream(file, std::ios::binary) << body;
    return dvr::e2e::shellOutput("curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: application/soap+xml' "
                                 "--data-binary @" +
                                     file.string() + " http://127.0.0.1:" + std::to_string(port) +
                                     "/onvif/device_service",
                                 30);
}

// Whether this process has a network of its own with the loopback interface alone, where multicast
// may be switched on without any datagram leaving the machine.
bool ownLoopbackNetwork()
{
    // /proc/net/dev lists the interfaces of this process's network (/sys/class/net may show another's):
    // two heading lines, then one line per interface.
    std::ifstream devices("/proc/net/dev");
    std::vector<std::string> names;
    std::string line;
    for (int heading = 0; heading < 2 && std::getline(devices, line); ++heading) {
    }
    while (std::getline(devices, line)) {
        std::size_t const start = line.find_first_not_of(' ');
        std::size_t const colon = line.find(':');
        if (start != std::string::npos && colon != std::string::npos)
            names.push_back(line.substr(start, colon - start));
    }
    return names.size() == 1 && names[0] == "lo";
}

} // namespace onvife2e

SUITE(DaemonOnvif)
{
    using namespace onvife2e;

    TEST(AnOnvifClientSeesTheCamerasMovesTheDomeAndPullsMotion)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 300);
        if (!source.missing().empty()) {
            std::printf("skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const webPort = dvr::e2e::freeLoopbackPort();
        int const rtspPort = dvr::e2e::freeLoopbackPort();
        int const protocolPort = dvr::e2e::freeLoopbackPort();
        dvr::e2e::DaemonHome home;
        REQUIRE CHECK(home.writeSettings(settingsLines(webPort, rtspPort, source.port(), protocolPort)));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(webPort, 30s));

        Json::Value const seen = runClient(webPort, "alice", "full");
        Json::Value const& steps = seen["steps"];
        for (char const* name :
             {"connect", "getDeviceInformation", "getProfiles", "getStreamUri", "getSnapshotUri", "getNodes",
              "getConfigurations", "getPresets", "gotoPreset", "continuousMove", "stop", "getEventProperties",
              "createPullPointSubscription", "pullMessages", "renew", "unsubscribe"})
            CHECK_CASE(std::string(name) + ": " + steps[name].toStyledString(), steps[name]["ok"].asBool());
        CHECK(steps["relativeMove"].isMember("error"));
        REQUIRE CHECK_EQUAL(2u, seen["profiles"].size());
        CHECK_EQUAL(dome, seen["profiles"][0]["token"].asString());
        CHECK(seen["profiles"][0]["ptz"].asBool());
        CHECK(!seen["profiles"][1]["ptz"].asBool());
        CHECK_EQUAL(100, seen["presets"].asInt());
        CHECK_EQUAL(1u, seen["nodes"].size());

        std::string const stream = seen["streamUris"][still].asString();
        CHECK_EQUAL("rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/" + still, stream);
        std::string const withLogin = "rtsp://alice:" + password + "@" + stream.substr(7);
        // The profile's encoder is MPEG-4: the address is the recorder's own rendering of the camera.
        CHECK_EQUAL("mpeg4\n", dvr::e2e::shellOutput("ffprobe -v error -rtsp_transport tcp -show_entries "
                                                     "stream=codec_name -of csv=p=0 \"" +
                                                         withLogin + "\"",
                                                     90));
        CHECK_EQUAL("", dvr::e2e::shellOutput("timeout 30 ffmpeg -nostdin -v error -rtsp_transport tcp -i \"" +
                                                  withLogin + "\" -frames:v 10 -f null - 2>&1",
                                              60));
        std::string const snapshot = seen["snapshotUris"][still].asString();
        CHECK_EQUAL("http://127.0.0.1:" + std::to_string(webPort) + "/camera/?id=" + still, snapshot);
        std::filesystem::path const picture = home.path() / "snapshot.jpg";
        dvr::e2e::shellOutput("curl -s -u alice:" + password + " -o '" + picture.string() + "' '" + snapshot + "'", 30);
        CHECK_EQUAL("mjpeg\n",
                    dvr::e2e::shellOutput(
                        "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + picture.string() + "'", 30));

        CHECK(!seen["motion"].isNull());
        if (!seen["motion"].isNull())
            CHECK(seen["motion"]["text"].asString().find(dome) != std::string::npos);

        // bob may watch but not steer: a fault, and the dome keeps still.
        Json::Value const limited = runClient(webPort, "bob", "limited");
        CHECK(limited["steps"]["connect"]["ok"].asBool());
        CHECK(limited["steps"]["continuousMove"].isMember("error"));
        // The dome took alice's preset call and her last move, and nothing of bob's.
        CHECK(settingsHold(protocolPort, {record("ptz_pan", "int", "30"), record("rt_preset", "int", "3")}));

        std::string const scopes =
            "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><GetSystemDateAndTime "
            "xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
        struct Case {
            char const* name;
            std::string body;
            char const* status;
        } const cases[] = {
            {"answered without login", scopes, "200"},
            {"not XML", "hello", "400"},
            {"invalid UTF-8", "<a>\xC3\x28</a>", "400"},
            {"login needed",
             "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><GetScopes "
             "xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>",
             "401"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.status), post(webPort, c.body));
    }

    TEST(AProbeInsideThePrivateNetworkFindsTheRecorderWithItsScopes)
    {
        if (!ownLoopbackNetwork()) {
            std::printf("skipped: discovery runs only in a network namespace of its own\n");
            return;
        }
        // Multicast over the namespace's loopback interface, so that the group's datagrams stay in it.
        int status = -1;
        dvr::e2e::shellOutput("sh -c 'ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo'", 10, &status);
        REQUIRE CHECK_EQUAL(0, status);
        int const webPort = dvr::e2e::freeLoopbackPort();
        dvr::e2e::DaemonHome home;
        REQUIRE CHECK(home.writeSettings("adddevice httpserver " + web + "\nset device " + web + " port int " +
                                         std::to_string(webPort) + "\nadddevice onvifdevice " + onvif + "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        std::string const output =
            dvr::e2e::shellOutput("env NODE_PATH='" VORELT_BROWSER_DIR "/node_modules' node '" VORELT_E2E_SOURCE_DIR
                                  "/onvif_client.js' discover",
                                  30);
        Json::Value probed;
        Json::Reader().parse(output.substr(output.rfind('{') == std::string::npos ? 0 : output.find("{\"error")),
                             probed);
        REQUIRE CHECK_EQUAL(1u, probed["found"].size());
        Json::Value const& found = probed["found"][0];
        std::string const address = found["address"].asString();
        CHECK(address.rfind("urn:uuid:", 0) == 0 && address.size() == 45);
        CHECK(address != "urn:uuid:00000000-0000-0000-0000-100000000000000");
        CHECK_EQUAL("http://127.0.0.1:" + std::to_string(webPort) + "/onvif/device_service",
                    found["xaddrs"].asString());
        std::string const scopes = found["scopes"].asString();
        CHECK(scopes.find("onvif://www.onvif.org/type/network_video_transmitter") != std::string::npos);
        CHECK(scopes.find("onvif://www.onvif.org/location/finland") != std::string::npos);
    }
}
