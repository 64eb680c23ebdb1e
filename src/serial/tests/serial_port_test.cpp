// Tests of serial ports over a pseudo terminal: opening, non-blocking reads, refused port texts
// and the background write with its line endings.
#include "serial/serial_port.h"
#include "serial/serial_port_task.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "serial/serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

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

// Global settings, empty unless a test adds to them, installed as the ports' settings while it lives
// (in a program without a core).
class GlobalSettings : public dvr::SerialSettings {
public:
    dvrSettingSet const* globalSettings() override { return &settings; }

    objects_fixture::CoreServicesFake withoutCore;
    dvrSettingSet settings;

private:
    dvr::ScopedService<dvr::SerialSettings> const m_installed{this};
};

} // namespace

SUITE(SerialPort)
{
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

    TEST_FIXTURE(GlobalSettings, TheWriteTaskAppendsTheLineEnding)
    {
        struct Case {
            char const* ending;
            char const* expected;
        } const cases[] = {
            {"none", "ping"}, {"cr", "ping\r"}, {"lf", "ping\n"}, {"crlf", "ping\r\n"}, {"unknown", "ping"},
        };
        PseudoTerminal terminal(true);
        for (Case const& c : cases) {
            SerialPortTask task;
            task.setParameters(terminal.path(), dvr::US("ping"), dvr::UString::fromUTF8(c.ending));
            task.execute();
            CHECK_CASE_EQUAL(c.ending, std::string(c.expected), terminal.receive(std::string(c.expected).size()));
        }
    }

    TEST(AWriteToAPortThatCannotBeOpenedIsDropped)
    {
        dvr::testing::LogCapture log;
        SerialPortTask task;
        task.setParameters(dvr::US("/nonexistent/ttyS9"), dvr::US("x"), dvr::US("lf"));
        task.execute();
        CHECK(log.contains("Serial write: port /nonexistent/ttyS9 cannot be opened."));
    }
}
