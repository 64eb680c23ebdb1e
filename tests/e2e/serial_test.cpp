// Serial lines on the daemon, each a pseudo terminal the daemon's user may open:
// - a rule's "serialwrite" writes its text and line end to the line;
// - a rule's "dome" ptz line reaches a camera's Pelco-D dome on the line as its frame.
#include "daemon_home.h"
#include "daemon_process.h"

#include "serial/tests/pseudo_terminal.h"

#include <UnitTest++/UnitTestPP.h>

#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

using namespace std::chrono_literals;

// Named, not anonymous: the unity files join this file with others whose helpers have plain names.
namespace serial_e2e {

std::string const cameraId = "c0000000-0000-4000-8000-0000000000b1";
std::string const always = std::string(168, 'A');

// The daemon's user may open the line (the tests run as root, the daemon as "vorelt").
void handToDaemon(std::string const& path)
{
    if (passwd const* const user = ::getpwnam("vorelt"))
        CHECK(::chown(path.c_str(), user->pw_uid, user->pw_gid) == 0);
}

// The path percent-encoded, as the parameter strings of "serialwrite" carry it.
std::string encoded(std::string const& path)
{
    std::string text;
    for (char const c : path)
        text += c == '/' ? std::string("%2F") : std::string(1, c);
    return text;
}

// The daemon in its home with the settings lines, started and waited for.
struct SerialDaemon {
    explicit SerialDaemon(std::string const& lines)
    {
        ready = home.writeSettings(dvr::e2e::recordingSpaceLines() + lines);
        if (!ready)
            return;
        daemon.emplace(home.arguments(), home.options());
        ready = daemon->started() && daemon->waitForFile(daemon->logFile(), dvr::e2e::startedLine, 120s);
    }
    ~SerialDaemon()
    {
        if (daemon && daemon->started()) {
            daemon->signal(SIGTERM);
            daemon->wait(120s);
        }
    }
    SerialDaemon(SerialDaemon const&) = delete;
    SerialDaemon& operator=(SerialDaemon const&) = delete;

    dvr::e2e::DaemonHome home;
    std::optional<dvr::e2e::DaemonProcess> daemon;
    bool ready = false;
};

} // namespace serial_e2e

SUITE(DaemonSerial)
{
    using namespace serial_e2e;

    TEST(ARulesSerialWriteReachesTheLineWithItsLineEnd)
    {
        dvr::testing::PseudoTerminal line(true);
        handToDaemon(line.pathText());
        SerialDaemon running("addrule Port\naddrulenode Port 4 0 0 0 " + always +
                             "\naddrulenode Port 30 0 0 0 serialwrite port=" + encoded(line.pathText()) +
                             " text=ABC eol=CRLF\n");
        REQUIRE CHECK(running.ready);
        CHECK_EQUAL("ABC\r\n", line.receive(5, 60000).substr(0, 5));
    }

    TEST(ARulesDomeLineMovesACamerasPelcoDomeOnTheLine)
    {
        dvr::testing::PseudoTerminal line(true);
        handToDaemon(line.pathText());
        dvr::e2e::LocalRtspCamera const camera{cameraId, 1};
        std::string const set = "set device " + cameraId + " ";
        SerialDaemon running(dvr::e2e::localRtspCameraLines(camera) + set + "dometype string pelcod\n" + set +
                             "domeaddr int 1\n" + set + "domecom string " + line.pathText() + "\n" + set +
                             "domexspeed int 10\n" + set + "domeyspeed int 10\n" + set + "domezspeed int 10\n" +
                             "addrule Turn\naddrulenode Turn 4 0 0 0 " + always + "\naddrulenode Turn 30 0 0 0 dome " +
                             cameraId + " ptz 100 100 100\n");
        REQUIRE CHECK(running.ready);
        CHECK(std::string("\xff\x01\x00\x32\x3f\x3f\xb1", 7) == line.receive(7, 60000).substr(0, 7));
    }
}
