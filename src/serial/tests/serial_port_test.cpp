// Tests of serial ports over a pseudo terminal: opening with the speed and parity of the global
// settings, non-blocking reads, refused port texts and the background write with its line endings.
#include "serial/serial_port.h"
#include "serial/serial_port_task.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "serial/serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::testing::PseudoTerminal;

// Reads what the port has within the time, without blocking in recvData.
std::string readPort(dvr::SerialPort& port, std::size_t expected)
{
    std::string received;
    for (int attempt = 0; attempt < 200 && received.size() < expected; ++attempt) {
        char buffer[64];
        int const count = port.recvData(buffer, sizeof buffer);
        if (count > 0)
            received.append(buffer, static_cast<std::size_t>(count));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return received;
}

// The serial ports' services: the given settings.
class SettingsOnly final : public dvr::SerialSettings {
public:
    explicit SettingsOnly(dvrSettingSet const& settings) : m_settings(settings) {}
    dvrSettingSet const* globalSettings() override { return &m_settings; }

private:
    dvrSettingSet const& m_settings;
    dvr::ScopedService<dvr::SerialSettings> const m_installed{this};
};

// Global settings, empty unless a test adds to them, installed as the ports' settings while it lives
// (in a program without a core).
struct GlobalSettings {
    objects_fixture::WithoutCore withoutCore;
    dvrSettingSet settings;
    SettingsOnly services{settings};
};

// The speed (bits per second) the line at the path is set to now, as another opener of the line sees
// it; -1 when it cannot be read or is none of 9600, 19200 and 115200.
int lineSpeed(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios mode{};
    bool const read = fd >= 0 && ::tcgetattr(fd, &mode) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!read)
        return -1;
    speed_t const speed = ::cfgetospeed(&mode);
    if (speed == B9600)
        return 9600;
    if (speed == B19200)
        return 19200;
    if (speed == B115200)
        return 115200;
    return -1;
}

} // namespace

SUITE(SerialPort)
{
    // A pseudo terminal keeps the speed a port sets but always reports 8 bits without parity, so only
    // the speed shows here; the parity comes from the same settings.
    TEST(APortTakesItsSpeedFromTheGlobalSettings)
    {
        struct Case {
            char const* name;
            int speed; // the setting named after the port; 0: none
            int expected;
        } const cases[] = {
            {"no setting", 0, 9600},
            {"19200", 19200, 19200},
            {"115200", 115200, 115200},
            {"not a standard speed", 12345, 9600},
        };
        for (Case const& c : cases) {
            PseudoTerminal terminal(true);
            GlobalSettings global;
            if (c.speed != 0) {
                global.settings.add(terminal.path(), dvr::US("Speed"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
                global.settings.setIn(terminal.path(), c.speed);
            }
            std::unique_ptr<dvr::SerialPort> const port(dvr::SerialPort::create(terminal.path()));
            REQUIRE CHECK_CASE(c.name, port != nullptr);
            CHECK_CASE_EQUAL(c.name, c.expected, lineSpeed(terminal.pathText()));
        }
    }

    TEST_FIXTURE(GlobalSettings, ReadsWhatArrivesWithoutWaiting)
    {
        PseudoTerminal terminal;
        std::unique_ptr<dvr::SerialPort> port(dvr::SerialPort::create(terminal.path()));
        REQUIRE CHECK(port != nullptr);

        char buffer[16];
        CHECK(port->recvData(buffer, sizeof buffer) <= 0);
        terminal.send("alarm 1\n");
        CHECK_EQUAL("alarm 1\n", readPort(*port, 8));
    }

    TEST_FIXTURE(GlobalSettings, RefusesWhatItCannotOpen)
    {
        for (char const* portSpec : {"", "/nonexistent/ttyS9", "rfc2217://127.0.0.1:7000", "ttyS0", "/dev/null"})
            CHECK_CASE(portSpec, dvr::SerialPort::create(dvr::UString::fromUTF8(portSpec)) == nullptr);
    }

    TEST_FIXTURE(GlobalSettings, TheWriteTaskAppendsTheLineEndingOfItsShortName)
    {
        struct Case {
            char const* ending;
            char const* text;
            std::string expected;
        } const cases[] = {
            {"CRLF", "ABC", "ABC\r\n"},
            {"LF", "ABC", "ABC\n"},
            {"CR", "ABC", "ABC\r"},
            {"US", "ABC", "ABC\x1f"},
            {"ETX", "", std::string("\x03")},
            // Case counts, and no key means no line ending.
            {"lf", "ABC", "ABC"},
            {"", "ABC", "ABC"},
            {"none", "ABC", "ABC"},
            {"\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        };
        PseudoTerminal terminal(true);
        for (Case const& c : cases) {
            SerialPortTask task;
            task.setParameters(terminal.path(), dvr::UString::fromUTF8(c.text), dvr::UString::fromUTF8(c.ending));
            task.execute();
            CHECK_CASE_EQUAL(c.ending, c.expected, terminal.receive(c.expected.size()));
        }
    }

    TEST(TheLineEndingsAreTheElevenShortNamesAndTheOldKeysReadAsThem)
    {
        std::vector<SerialLineEnd> const ends = SerialPortTask::getLineEnders();
        std::string keys;
        for (SerialLineEnd const& end : ends)
            keys += end.key.getUTF8() + " ";
        CHECK_EQUAL("ETX EOT LF FF CR CRLF DLE ESC GS RS US ", keys);
        REQUIRE CHECK_EQUAL(11u, ends.size());
        CHECK_EQUAL("Carriage return & New line", ends[5].label.getUTF8());

        struct Case {
            char const* stored;
            char const* current;
        } const cases[] = {
            {"none", ""}, {"cr", "CR"}, {"lf", "LF"}, {"crlf", "CRLF"},
            {"LF", "LF"}, {"ETX", "ETX"}, {"Lf", "Lf"}, {"", ""},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.stored, std::string(c.current),
                             SerialPortTask::currentLineEndKey(dvr::UString::fromUTF8(c.stored)).getUTF8());
    }

    TEST(AWriteToAPortThatCannotBeOpenedIsDropped)
    {
        dvr::testing::LogCapture log;
        SerialPortTask task;
        task.setParameters(dvr::US("/nonexistent/ttyS9"), dvr::US("x"), dvr::US("LF"));
        task.execute();
        CHECK(log.contains("Serial write: port /nonexistent/ttyS9 cannot be opened."));
    }
}
