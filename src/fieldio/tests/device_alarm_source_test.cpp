// The alarm-text source device with the Designa parser: datagrams sent to a loopback port (from
// allowed and other senders) and bytes written to a pseudo terminal become posted events.
#include "fieldio/device_alarm_source.h"

#include "devices/tests/device_services_fake.h"
#include "fieldio/alarm_parser_designa.h"
#include "fieldio/tests/fieldio_fixture.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "rules/event.h"
#include "runtime/signal.h"
#include "serial/serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

using dvr::testing::eventually;
using fieldio_test::setLine;

namespace {

std::string const record5 = "00017;01;00006;00005;01;000191;0000000;0000000;423805;2006-08-28 14:09:06.78125;"
                            "2006-08-28 14:09:06;-1;-1;0;PM050010420000000496;";
std::string const record7 = "00018;01;00006;00007;01;000191;0000000;0000000;423806;2006-08-28 14:09:07.78125;"
                            "2006-08-28 14:09:07;-1;-1;0;PM050010420000000497;";

std::string framed(std::string const& payload)
{
    unsigned char x = 0x02 ^ 0x03;
    for (char c : payload)
        x ^= static_cast<unsigned char>(c);
    return "\x02" + payload + "\x03" + static_cast<char>(dvr::AlarmParser_Designa::checksumCharacter(x));
}

// The texts of the events posted while it lives.
class PostedEvents {
public:
    PostedEvents() { dvr::Event::observeEvents(m_slot); }
    std::vector<std::string> texts() const
    {
        std::lock_guard const lock(m_lock);
        return m_texts;
    }

private:
    void received(dvrSharedObject<dvr::Event const> const& event)
    {
        auto const* const text = dynamic_cast<dvr::TextEvent const*>(&*event);
        if (text == nullptr)
            return;
        std::lock_guard const lock(m_lock);
        m_texts.push_back(text->get().getUTF8());
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
    dvr::MemberSlot<PostedEvents, dvrSharedObject<dvr::Event const> const&> m_slot{this, &PostedEvents::received};
};

// An IPv4 UDP socket on a loopback address (127.0.0.1 unless given): sends datagrams, or holds a port.
class LoopbackUdp {
public:
    explicit LoopbackUdp(int port = 0, std::uint32_t host = INADDR_LOOPBACK) : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(host);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackUdp() { ::close(m_fd); }
    LoopbackUdp(LoopbackUdp const&) = delete;
    LoopbackUdp& operator=(LoopbackUdp const&) = delete;

    bool bound() const { return m_bound; }
    int port() const { return m_port; }
    void sendTo(int port, std::string const& bytes) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

private:
    int m_fd;
    bool m_bound = false;
    int m_port = 0;
};

// The serial ports open without global settings, at 9600 bits per second.
class NoSerialSettings final : public dvr::SerialSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }

private:
    dvr::ScopedService<dvr::SerialSettings> const m_installed{this};
};

// A port no one holds now.
int freeUdpPort()
{
    LoopbackUdp probe;
    return probe.port();
}

struct SourceFixture {
    SourceFixture() { source.init(); }
    void set(std::string const& setting, std::string const& value, bool text = false)
    {
        source.handleCommand(setLine(source.getName(), setting, value, text));
    }
    // A UDP source with the Designa parser on a free port, enabled.
    int startUdp()
    {
        int const port = freeUdpPort();
        set("udpport", std::to_string(port));
        set("parser", "designa", true);
        set("srctype", "udp", true);
        set("enable", "1");
        return port;
    }

    objects_fixture::WithoutCore const noCore;
    dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> const services;
    NoSerialSettings const serialSettings;
    PostedEvents posted;
    dvr::Device_AlarmSource source{nullptr};
};

} // namespace

SUITE(AlarmSource)
{
    TEST_FIXTURE(SourceFixture, ANewSourceIsBrokenAndEnablingAloneStartsNoReader)
    {
        CHECK(source.isBroken());
        CHECK(!source.isCapturing());
        set("enable", "1");
        CHECK(source.isBroken());
        CHECK(!source.isCapturing());
    }

    TEST_FIXTURE(SourceFixture, DatagramsBecomeEventsInRecordOrder)
    {
        int const port = startUdp();
        CHECK(!source.isBroken());
        CHECK(source.isCapturing());
        LoopbackUdp sender;
        sender.sendTo(port, framed(record5));
        CHECK(eventually([&] { return posted.texts().size() == 1; }));
        sender.sendTo(port, "garbage" + framed(record7) + framed(record5));
        CHECK(eventually([&] { return posted.texts().size() == 3; }));
        // A datagram that ends inside a record loses it; the next datagram starts afresh.
        std::string const whole = framed(record7);
        sender.sendTo(port, whole.substr(0, 40));
        sender.sendTo(port, whole.substr(40));
        sender.sendTo(port, framed(record5));
        CHECK(eventually([&] { return posted.texts().size() == 4; }));
        CHECK((std::vector<std::string>{record5, record7, record5, record5}) == posted.texts());

        // Disabled, the port is closed and the device broken again.
        set("enable", "0");
        CHECK(source.isBroken());
        CHECK(!source.isCapturing());
        LoopbackUdp holder(port);
        CHECK(holder.bound());
    }

    TEST_FIXTURE(SourceFixture, DatagramsFromSendersNotAllowedAreIgnored)
    {
        set("allowedsenders", "192.0.2.7, 127.0.0.1", true);
        int const port = startUdp();
        LoopbackUdp other(0, INADDR_LOOPBACK + 1);
        LoopbackUdp allowed;
        // Datagrams are read in order: once the second made its event, the first was dropped.
        other.sendTo(port, framed(record7));
        allowed.sendTo(port, framed(record5));
        CHECK(eventually([&] { return !posted.texts().empty(); }));
        CHECK((std::vector<std::string>{record5}) == posted.texts());

        // Without a list every sender may.
        set("allowedsenders", "", true);
        CHECK(source.isCapturing());
        other.sendTo(port, framed(record7));
        CHECK(eventually([&] { return posted.texts().size() == 2; }));
    }

    TEST_FIXTURE(SourceFixture, StartsThatFailLeaveTheSourceBroken)
    {
        // No parser.
        int const port = startUdp();
        set("parser", "", true);
        set("srctype", "udp", true);
        CHECK(source.isBroken());
        CHECK(!source.isCapturing());

        // A port another program holds.
        LoopbackUdp holder;
        set("parser", "designa", true);
        set("udpport", std::to_string(holder.port()));
        CHECK(source.isBroken());

        // A serial port that does not exist.
        set("serialport", "/dev/nosuchport", true);
        set("srctype", "serialport", true);
        CHECK(source.isBroken());
        static_cast<void>(port);
    }

    TEST_FIXTURE(SourceFixture, ARecordArrivingInPiecesOnASerialLineMakesOneEvent)
    {
        dvr::testing::PseudoTerminal line(true);
        REQUIRE CHECK(!line.pathText().empty());
        set("serialport", line.pathText(), true);
        set("parser", "designa", true);
        set("srctype", "serialport", true);
        set("enable", "1");
        REQUIRE CHECK(!source.isBroken());
        std::string const bytes = framed(record7);
        line.send(bytes.substr(0, 10));
        line.send(bytes.substr(10, 60));
        line.send(bytes.substr(70));
        CHECK(eventually([&] { return posted.texts().size() == 1; }));
        // An STX that is never followed by its ETX does not keep growing the buffer.
        line.send("\x02" + std::string(3000, 'x'));
        line.send(std::string(3000, 'y'));
        line.send(framed(record5));
        CHECK(eventually([&] { return posted.texts().size() == 2; }));
        CHECK((std::vector<std::string>{record7, record5}) == posted.texts());
    }
}
