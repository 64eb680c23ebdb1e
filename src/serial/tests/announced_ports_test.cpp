// Tests of the ports other devices announce: the list, the port list that puts them first, and the
// signals raised for them.
#include "serial/serial_port.h"

#include "runtime/signal.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace announced_ports_test {

// A port of a device, without a line behind it.
class DevicePort : public dvr::SerialPort {
public:
    explicit DevicePort(char const* name) : dvr::SerialPort(dvr::UString::fromUTF8(name), -1) {}
};

// Records the names the two signals carry, "+" for an announcement and "-" for a denouncement.
class Listener {
public:
    Listener()
    {
        dvr::SerialPort::s_serialPortAnnouncedSignal.connect(m_announced);
        dvr::SerialPort::s_serialPortDenouncedSignal.connect(m_denounced);
    }
    ~Listener()
    {
        m_announced.disconnectAll(dvr::WaitMode::Wait);
        m_denounced.disconnectAll(dvr::WaitMode::Wait);
    }

    std::vector<std::string> seen;

private:
    void announced(dvr::SerialPort* port) { seen.push_back("+" + port->getSpecification().getUTF8()); }
    void denounced(dvr::SerialPort* port) { seen.push_back("-" + port->getSpecification().getUTF8()); }

    dvr::MemberSlot<Listener, dvr::SerialPort*> m_announced{this, &Listener::announced};
    dvr::MemberSlot<Listener, dvr::SerialPort*> m_denounced{this, &Listener::denounced};
};

std::vector<std::string> names(std::vector<dvr::UString> const& list)
{
    std::vector<std::string> out;
    for (dvr::UString const& name : list)
        out.push_back(name.getUTF8());
    return out;
}

} // namespace announced_ports_test

using namespace announced_ports_test;

SUITE(AnnouncedSerialPorts)
{
    TEST(AnnouncedPortsAreListedFirstUntilDenounced)
    {
        CHECK(dvr::announcedSerialPorts().empty());
        Listener listener;
        DevicePort gate("gate-unit:1");
        DevicePort dome("dome-line");
        DevicePort sameName("gate-unit:1");

        CHECK(dvr::announceSerialPort(&gate));
        CHECK(dvr::announceSerialPort(&dome));
        // A name keeps its first port.
        CHECK(!dvr::announceSerialPort(&sameName));
        CHECK(!dvr::announceSerialPort(nullptr));
        CHECK((names(dvr::announcedSerialPorts()) == std::vector<std::string>{"gate-unit:1", "dome-line"}));

        std::vector<dvr::SerialPort::Info> list;
        dvr::SerialPort::getList(&list);
        REQUIRE CHECK(list.size() >= 2);
        CHECK_EQUAL("gate-unit:1", list[0].name.getUTF8());
        CHECK(list[0].readable && list[0].writable);
        CHECK_EQUAL("dome-line", list[1].name.getUTF8());

        // Only the port announced under the name takes it away.
        CHECK(!dvr::denounceSerialPort(&sameName));
        CHECK(dvr::denounceSerialPort(&gate));
        CHECK(!dvr::denounceSerialPort(&gate));
        CHECK(dvr::denounceSerialPort(&dome));
        CHECK(dvr::announcedSerialPorts().empty());
        CHECK((listener.seen == std::vector<std::string>{"+gate-unit:1", "+dome-line", "-gate-unit:1", "-dome-line"}));
    }

    TEST(TheFillerIsMadeOnce)
    {
        CHECK_EQUAL(&dvr::SerialPortFiller::getInstance(), &dvr::SerialPortFiller::getInstance());
    }
}
