// Field I/O on the daemon, each device against its python peer on loopback (src/fieldio/tests/data):
// - a pymodbus unit's discrete input raises a rule that switches a coil of the same unit;
// - a fire-alarm panel (the same pymodbus unit with the panel's input registers) whose FireUnit
//   register changes gives its linked camera an event in the recording index;
// - a Designa alarm text sent over UDP to an alarm-text source becomes a text event in the index;
// - a rule switching output 3 of the own I/O unit sends "A03" to its vlx.cgi.
#include "daemon_home.h"
#include "daemon_process.h"

#include "fieldio/tests/python_peer.h"
#include "testing/eventually.h"
#include "tools/base64.h"

#include <UnitTest++/UnitTestPP.h>
#include <sqlite3.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Named, not anonymous: the unity files join this file with others whose helpers have plain names.
namespace fieldio_e2e {

std::string const peers = VORELT_FIELDIO_PEERS;
std::string const modbusId = "c0000000-0000-4000-8000-0000000000a1";
std::string const panelId = "c0000000-0000-4000-8000-0000000000a2";
std::string const cameraId = "c0000000-0000-4000-8000-0000000000a3";
std::string const sourceId = "c0000000-0000-4000-8000-0000000000a4";
std::string const vlxId = "c0000000-0000-4000-8000-0000000000a5";
std::string const always = std::string(168, 'A');

// The daemon in its home with the settings lines, started and waited for.
struct RunningDaemon {
    explicit RunningDaemon(std::string const& lines)
    {
        ready = home.writeSettings(dvr::e2e::recordingSpaceLines() + lines);
        if (!ready)
            return;
        daemon.emplace(home.arguments(), home.options());
        ready = daemon->started() && daemon->waitForFile(daemon->logFile(), dvr::e2e::startedLine, 120s);
    }
    ~RunningDaemon()
    {
        if (daemon && daemon->started()) {
            daemon->signal(SIGTERM);
            daemon->wait(120s);
        }
    }
    RunningDaemon(RunningDaemon const&) = delete;
    RunningDaemon& operator=(RunningDaemon const&) = delete;

    // The TextEvent rows of the recording index as "data|extradata"; none while it cannot be read.
    std::vector<std::string> textEvents() const
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(home.index().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT data, extradata FROM TextEvent ORDER BY id", -1, &statement, nullptr) ==
                SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    auto const column = [statement](int i) {
                        unsigned char const* const text = sqlite3_column_text(statement, i);
                        return std::string(text != nullptr ? reinterpret_cast<char const*>(text) : "");
                    };
                    rows.push_back(column(0) + "|" + column(1));
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return rows;
    }
    bool hasTextEvent(std::string const& row) const
    {
        for (std::string const& found : textEvents())
            if (found == row)
                return true;
        return false;
    }

    dvr::e2e::DaemonHome home;
    std::optional<dvr::e2e::DaemonProcess> daemon;
    bool ready = false;
};

std::string base64(std::string const& text)
{
    return dvr::base64encode(text.data(), static_cast<unsigned>(text.size()));
}

// The Modbus device of a unit on loopback at the port: its settings lines.
std::string modbusLines(std::string const& type, std::string const& id, int port)
{
    return "adddevice " + type + " " + id + "\nset device " + id + " host string 127.0.0.1\nset device " + id +
           " port int " + std::to_string(port) + "\n";
}

// One Designa record framed: STX, the record, ETX and the checksum character of their XOR.
std::string designaFrame(std::string const& record)
{
    unsigned x = 0x02 ^ 0x03;
    for (char const c : record)
        x ^= static_cast<unsigned char>(c);
    return "\x02" + record + "\x03" + static_cast<char>(x < 200 ? x + 32 : x - 168);
}

void sendDatagram(int port, std::string const& bytes)
{
    int const fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
}

} // namespace fieldio_e2e

SUITE(DaemonFieldIO)
{
    using namespace fieldio_e2e;

    TEST(AModbusInputRaisesARuleThatSwitchesACoilOfTheSameUnit)
    {
        fieldio_test::PythonPeer unit(peers + "/modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        RunningDaemon running(modbusLines("modbus", modbusId, unit.port()) +
                              "addrule Gate\n"
                              "addrulenode Gate 5 0 1 0 " +
                              modbusId +
                              "\n"
                              "addrulenode Gate 30 0 0 0 set device " +
                              modbusId + " DIO_on int 2\n");
        REQUIRE CHECK(running.ready);
        CHECK_EQUAL("coils 000000", unit.ask("coils 6"));
        CHECK_EQUAL("ok", unit.ask("di 0 1"));
        CHECK(dvr::testing::eventually(
            "coil 2 set", [&] { return unit.ask("coils 6") == "coils 001000"; }, 60s));
    }

    TEST(AFirePanelsChangedFireStatusGivesItsLinkedCameraAnEvent)
    {
        fieldio_test::PythonPeer unit(peers + "/modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        CHECK_EQUAL("ok", unit.ask("ir 10 0"));
        // The camera has no pictures: the event carries none.
        std::string const lines =
            dvr::e2e::localRtspCameraLines({.id = cameraId, .port = dvr::e2e::freeLoopbackPort()}) +
            modbusLines("mervicacruise", panelId, unit.port()) + "set device " + panelId + " readconfig string " +
            base64("1;4;30011;FireUnit;12;;;;1;;;1;;SMOKE HEAT;loop 1;\n") + "\nset device " + panelId +
            " readcameramap string " + base64("1;1;" + cameraId + ";\n") + "\n";
        RunningDaemon running(lines);
        REQUIRE CHECK(running.ready);
        // The first value read is the baseline; the change after it gives the event.
        REQUIRE CHECK(dvr::testing::eventually(
            "the baseline read", [&] { return unit.ask("reads") != "reads 0"; }, 60s));
        CHECK_EQUAL("ok", unit.ask("ir 10 2"));
        CHECK(dvr::testing::eventually(
            "the panel's event", [&] { return running.hasTextEvent("1 1: SMOKE HEAT\nFire Smoke|" + cameraId); }, 60s));
    }

    TEST(ADesignaAlarmTextOverUdpBecomesATextEvent)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        std::string const set = "set device " + sourceId + " ";
        RunningDaemon running("adddevice alarmsource " + sourceId + "\n" + set + "srctype string udp\n" + set +
                              "udpmode string unicast\n" + set + "udpport int " + std::to_string(port) + "\n" + set +
                              "parser string designa\n" + set + "enable int 1\n");
        REQUIRE CHECK(running.ready);
        std::string const record = "00017;01;00006;00005;01;000191;0000000;0000000;423805;2006-08-28 14:09:06.78125;"
                                   "2006-08-28 14:09:06;-1;-1;0;PM050010420000000496;";
        CHECK(dvr::testing::eventually(
            "the alarm text's event",
            [&] {
                sendDatagram(port, designaFrame(record));
                return running.hasTextEvent(record + "|");
            },
            60s));
    }

    TEST(ARuleSwitchingOutputThreeOfTheOwnIoUnitSendsA03)
    {
        fieldio_test::PythonPeer unit(peers + "/vlx_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        RunningDaemon running("adddevice vlxdio " + vlxId + "\nset device " + vlxId + " host string 127.0.0.1\n" +
                              "set device " + vlxId + " port int " + std::to_string(unit.port()) + "\n" +
                              "addrule Light\naddrulenode Light 4 0 0 0 " + always + "\n" +
                              "addrulenode Light 30 0 0 0 set device " + vlxId + " DIO_on int 2\n");
        REQUIRE CHECK(running.ready);
        CHECK(dvr::testing::eventually(
            "the term A03", [&] { return unit.ask("terms").find("A03") != std::string::npos; }, 60s));
    }
}
