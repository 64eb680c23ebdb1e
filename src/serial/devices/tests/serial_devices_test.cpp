// Tests of the serial devices: the IP serial device against socat as the serial server, announced as
// a port that other users reach by its name, and the pass-through between two pseudo terminals with
// its recording.
#include "serial/devices/device_ipserial.h"
#include "serial/devices/device_serial_passthrough.h"

#include "fieldio/tests/fieldio_fixture.h"
#include "objects/setting_set.h"
#include "serial/tests/no_serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "serial/tests/recording_port.h"
#include "serial/tests/socat_peer.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using dvr::testing::eventually;
using dvr::testing::PseudoTerminal;
using fieldio_test::setLine;

int sendBytes(dvr::SerialPort* port, std::string const& bytes)
{
    return port->sendData(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

std::string fileText(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct DeviceFixture {
    fieldio_test::Scheduler scheduler;
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler.get()};
    dvr::Installed<dvr::DeviceServices, fieldio_test::QueuedCommands> services;
    fieldio_test::ProcessErrors errors;
    dvr::testing::NoSerialSettings const settings;
};

// The far end of the line behind socat's pseudo terminal.
int openFarEnd(std::string const& link)
{
    eventually([&] { return std::filesystem::exists(link); });
    return ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

std::string readFd(int fd, std::size_t expected)
{
    std::string received;
    eventually([&] {
        pollfd waiting{fd, POLLIN, 0};
        char buffer[256];
        if (::poll(&waiting, 1, 20) > 0) {
            ssize_t const count = ::read(fd, buffer, sizeof buffer);
            if (count > 0)
                received.append(buffer, static_cast<std::size_t>(count));
        }
        return received.size() >= expected;
    });
    return received;
}

} // namespace

SUITE(SerialDevices)
{
    TEST_FIXTURE(DeviceFixture, AnIPSerialDeviceIsAPortByItsNameBeforeAndAfterItConnects)
    {
        auto device = std::make_unique<dvr::Device_ipserial>();
        CHECK_EQUAL(4001, device->getSettingSet()->getI(dvr::US("port")));
        dvr::UString const name = device->getName();
        device->init();
        dvr::SerialPort* const port = dvr::SerialPort::create(name); // announced, not yet connected
        REQUIRE CHECK(port != nullptr);
        unsigned char buffer[64];
        CHECK_EQUAL(0, sendBytes(port, "0123456789"));
        CHECK_EQUAL(0, port->recvData(buffer, sizeof buffer));

        dvr::testing::TempFolder folder;
        std::string const link = (folder.path() / "line").string();
        int const tcpPort = dvr::testing::freeLoopbackPort();
        dvr::testing::SocatPeer socat(dvr::testing::SocatPeer::serialServer(link, tcpPort));
        int const farEnd = openFarEnd(link);
        REQUIRE CHECK(farEnd >= 0);
        device->handleCommand(setLine(name, "host", "127.0.0.1", true));
        device->handleCommand(setLine(name, "port", std::to_string(tcpPort)));
        device->handleCommand(setLine(name, "reconnect", "1"));
        CHECK(eventually([&] { return static_cast<bool>(device->getConnection()); }));

        CHECK_EQUAL(5, sendBytes(port, std::string("\xff\x01\x00\x0a\x13", 5)));
        CHECK(std::string("\xff\x01\x00\x0a\x13", 5) == readFd(farEnd, 5));
        CHECK_EQUAL(0, port->recvData(buffer, sizeof buffer));
        CHECK(::write(farEnd, "back", 4) == 4);
        std::string received;
        CHECK(eventually([&] {
            int const count = port->recvData(buffer, sizeof buffer);
            if (count > 0)
                received.append(reinterpret_cast<char const*>(buffer), static_cast<std::size_t>(count));
            return received == "back";
        }));

        // The server goes: the next read finds the line closed, and the device drops it to connect again.
        socat.stop();
        CHECK(eventually([&] {
            port->recvData(buffer, sizeof buffer);
            return !device->getConnection();
        }));
        CHECK(device->isCapturing());

        device.reset(); // denounces: the user's pointer stays, its writes fail
        CHECK_EQUAL(-1, sendBytes(port, "x"));
        CHECK(dvr::SerialPort::create(name) == nullptr);
        ::close(farEnd);
    }

    TEST_FIXTURE(DeviceFixture, ThePassThroughCarriesBytesBothWaysAndRecordsThem)
    {
        dvr::FixedClock clock(dvrTime(1'700'000'000, 0));
        PseudoTerminal left(true);
        PseudoTerminal right(true);
        dvr::testing::TempFolder logs;
        dvr::Device_serialPassthrough device;
        device.setLogFolder(logs.path().string());
        device.init();
        CHECK(device.isBroken());
        CHECK(device.getSettingSet()->getS(dvr::US("port0status")) == dvr::US("Failed to open"));

        device.handleCommand(setLine(device.getName(), "port0", left.pathText(), true));
        device.handleCommand(setLine(device.getName(), "port1", right.pathText(), true));
        CHECK(device.getSettingSet()->getS(dvr::US("port0status")) == dvr::US("Ok"));
        CHECK(device.getSettingSet()->getS(dvr::US("port1status")) == dvr::US("Ok"));
        CHECK(!device.isBroken());

        device.refresh(); // nothing waits: nothing moves
        CHECK_EQUAL("", right.receive(1, 50));

        std::string const block(3716, 'q');
        right.send(block);
        left.send("\x41\x42\x43");
        std::string toLeft;
        std::string toRight;
        CHECK(eventually([&] {
            device.refresh();
            toLeft += left.receive(1, 20);
            toRight += right.receive(1, 20);
            return toLeft.size() >= block.size() && toRight.size() >= 3;
        }));
        CHECK(block == toLeft);
        CHECK_EQUAL("ABC", toRight);

        device.handleCommand(setLine(device.getName(), "recorddata", "1"));
        clock.advance(dvrTime(0, 250));
        left.send("ABC");
        CHECK(eventually([&] {
            device.refresh();
            return device.getSettingSet()->getS(dvr::US("recorddatastatus")) == dvr::US("3 B / 0 B");
        }));
        clock.advance(dvrTime(1, 0));
        left.send("\r\n");
        CHECK(eventually([&] {
            device.refresh();
            return device.getSettingSet()->getS(dvr::US("recorddatastatus")) == dvr::US("5 B / 0 B");
        }));
        CHECK_EQUAL("0:\t 41 42 43\n1000:\t 0D 0A", fileText(logs.file("serialpassthrough1.log")));
        CHECK_EQUAL("ABC\r\n", right.receive(5));
    }

    TEST_FIXTURE(DeviceFixture, APortAnnouncedLaterIsPickedUpAndOneWithdrawnStopsThePassing)
    {
        PseudoTerminal left(true);
        dvr::Device_serialPassthrough device;
        device.init();
        device.handleCommand(setLine(device.getName(), "port0", left.pathText(), true));
        device.handleCommand(setLine(device.getName(), "port1", "passthrough-peer-device", true));
        CHECK(device.getSettingSet()->getS(dvr::US("port1status")) == dvr::US("Failed to open"));
        CHECK(device.isBroken());

        dvr::testing::RecordingPort peer("passthrough-peer-device");
        dvr::announceSerialPort(&peer);
        CHECK(device.getSettingSet()->getS(dvr::US("port1status")) == dvr::US("Ok"));
        CHECK(!device.isBroken());
        left.send("hi");
        CHECK(eventually([&] {
            device.refresh();
            return peer.written() == "68 69" || peer.written() == "68 | 69";
        }));

        dvr::denounceSerialPort(&peer);
        CHECK(device.getSettingSet()->getS(dvr::US("port1status")) == dvr::US("Failed to open"));
        CHECK(device.isBroken());
    }
}
