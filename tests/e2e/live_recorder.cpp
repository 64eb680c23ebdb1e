// The recorder the live view's end-to-end tests watch.
#include "live_recorder.h"

#include "protocol_session.h"

#include "server/tests/protocol_client.h"

#include <sys/wait.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace dvr::e2e {

// Runs a daemon that records a local RTSP camera, and posts text events to it while a test's own
// command runs. The constructor works in a fixed order: source, ports, settings, daemon, then a
// wait for recordings to build up. Each failed step returns early, so m_started is set only once
// all of them have passed, and m_skipReason tells missing source programs from a real failure.
// runUntilReadyThenPost calls postTextEvent, which logs in on the protocol port with the admin
// account the constructor wrote into the settings.
LiveRecorder::LiveRecorder()
{
    m_source = std::make_unique<testing::LocalRtspSource>("none", 0, "admin", "secret", false, 400);
    if (!m_source->missing().empty()) {
        m_skipReason = m_source->missing();
        return;
    }
    m_port = freeLoopbackPort();
    m_protocolPort = freeLoopbackPort();
    // The ports come from two separate calls, so they are also compared: the web server and the
    // protocol server need one each.
    if (m_source->port() <= 0 || m_port <= 0 || m_protocolPort <= 0 || m_port == m_protocolPort)
        return;
    std::string const http = "c0000000-0000-4000-8000-000000000061";
    std::string const server = "c0000000-0000-4000-8000-000000000062";
    std::string const cameraId = camera;
    std::string const watchers = "c0000000-0000-4000-8000-000000000064";
    // This group gets neither c_live nor c_rec, so peek differs from watch in just those two
    // rights.
    std::string const blind = "c0000000-0000-4000-8000-000000000065";
    // The accounts are of groups already, so no group is made for each at the start.
    bool const written = m_home.writeSettings(
        "set global global converteduserstogroups int 1\n"
        "adduser admin Adm1n-Pass\n"
        "addgroup " + watchers + "\n"
        "set group " + watchers + " c_remote int 1\n"
        "set group " + watchers + " c_live int 1\n"
        "set group " + watchers + " c_rec int 1\n"
        "set group " + watchers + " permitallcameras int 1\n"
        "addgroup " + blind + "\n"
        "set group " + blind + " c_remote int 1\n"
        "set group " + blind + " permitallcameras int 1\n"
        "adduser watch Watch-Pass1\n"
        "set user watch group string " + watchers + "\n"
        "adduser peek Peek-Pass1\n"
        "set user peek group string " + blind + "\n" + recordingSpaceLines() +
        "adddevice httpserver " + http + "\n"
        "set device " + http + " protocols int 1\n"
        "set device " + http + " requireauth int 1\n"
        "set device " + http + " port int " + std::to_string(m_port) + "\n"
        "adddevice server " + server + "\n"
        "set device " + server + " port int " + std::to_string(m_protocolPort) + "\n"
        "set device " + server + " broadcastonlan int 0\n" +
        localRtspCameraLines({.id = cameraId, .port = m_source->port(), .name = cameraLabel}));
    if (!written)
        return;
    m_daemon = std::make_unique<DaemonProcess>(m_home.arguments(), m_home.options());
    // When a wait fails here m_daemon stays set, so the destructor still stops the process.
    if (!m_daemon->started() || !m_daemon->waitForFile(m_daemon->logFile(), startedLine, 120s) ||
        !waitForListener(m_port, 30s))
        return;
    // Recordings to seek into.
    std::this_thread::sleep_for(25s);
    m_started = true;
}

LiveRecorder::~LiveRecorder()
{
    // stop() uses m_daemon unchecked, so a constructor that returned before making it must be
    // caught here.
    if (m_daemon && !m_daemon->ended())
        stop();
}

bool LiveRecorder::postTextEvent(std::string const& text)
{
    servertest::ProtocolClient console(m_protocolPort);
    // The length 17 takes in the 16 characters and the terminating zero, which the reply must hold
    // too.
    if (!encrypt(console) || passwordLogin(console, "admin", "Adm1n-Pass") != std::string("login successful", 17))
        return false;
    // A plate first: the pages' logins here may not read plates, so only the text reaches them.
    bool const sent = console.sendLine("console event plate web x 0000FF AB_123") &&
                      console.sendLine("console event text web x 00FF00 " + text);
    // The line is read before the connection closes: the server's answer to a ping comes after it.
    console.sendLine("ping");
    console.readLine();
    return sent;
}

// Returns the command's output, with its exit code in status: exit 3 gives 3, while a failed popen
// or an end by signal leaves -1. A failed post shows only as a FAIL line in the output.
std::string LiveRecorder::runUntilReadyThenPost(std::string const& command, std::string const& text, int& status)
{
    status = -1;
    FILE* const child = ::popen((command + " 2>&1").c_str(), "r");
    if (child == nullptr)
        return {};
    std::string output;
    char line[1024];
    bool posted = false;
    while (std::fgets(line, sizeof line, child) != nullptr) {
        output += line;
        if (!posted && std::string(line).starts_with("READY")) {
            // Set before the attempt, so a second READY line never posts again.
            posted = true;
            if (!postTextEvent(text))
                output += "FAIL the event could not be posted\n";
        }
    }
    int const ended = ::pclose(child);
    if (WIFEXITED(ended))
        status = WEXITSTATUS(ended);
    return output;
}

int LiveRecorder::stop()
{
    m_daemon->signal(SIGTERM);
    // -1 stands for a wait that gave no exit code within 120 seconds.
    return m_daemon->wait(120s).value_or(-1);
}

} // namespace dvr::e2e
