// Tests of serial lines over TCP, against socat bridging a pseudo terminal to a loopback listener:
// the port text, the unchanged bytes both ways, a line that goes down, and a connect that runs on a
// scheduler worker and is tried again by a later use of the text.
#include "serial/serial_port_rfc2217.h"

#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "serial/tests/no_serial_settings.h"
#include "serial/tests/socat_peer.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using dvr::testing::eventually;
using dvr::testing::SocatPeer;

// A port made from a host and port text is one end of the line, and socat, which turns the TCP
// connection into a pseudo terminal, is the other. FarEnd opens that terminal and plays the
// device, so bytes sent with sendTcp come out of FarEnd::receive, and those of FarEnd::send out of
// receiveTcp. Connecting and delivery take time, so the helpers poll through eventually instead of
// expecting a result at once. One test connects within create, the other on a scheduler worker.
std::string spec(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

int sendTcp(dvr::SerialPort* port, std::string const& bytes)
{
    return port->sendData(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

// What the port delivers until the count is reached or the wait ends.
std::string receiveTcp(dvr::SerialPort* port, std::size_t expected)
{
    std::string received;
    // The result of the wait is ignored on purpose: after a timeout the caller gets the shorter
    // text, and its comparison fails. A count of 0 (nothing yet) and -1 (line down) both just lead
    // to another try.
    eventually([&] {
        unsigned char buffer[256];
        int const count = port->recvData(buffer, sizeof buffer);
        if (count > 0)
            received.append(reinterpret_cast<char const*>(buffer), static_cast<std::size_t>(count));
        return received.size() >= expected;
    });
    return received;
}

// The device end of socat's pseudo terminal, once socat made it.
class FarEnd {
public:
    explicit FarEnd(std::string const& link)
    {
        // socat creates the link only some time after its start; an open before that would fail.
        eventually([&] { return std::filesystem::exists(link); });
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        m_fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~FarEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    FarEnd(FarEnd const&) = delete;
    FarEnd& operator=(FarEnd const&) = delete;

    bool open() const { return m_fd >= 0; }
    void send(std::string const& bytes) const { CHECK(::write(m_fd, bytes.data(), bytes.size()) > 0); }
    std::string receive(std::size_t expected) const
    {
        std::string received;
        eventually([&] {
            pollfd waiting{m_fd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) > 0) {
                char buffer[256];
                ssize_t const count = ::read(m_fd, buffer, sizeof buffer);
                if (count > 0)
                    received.append(buffer, static_cast<std::size_t>(count));
            }
            return received.size() >= expected;
        });
        return received;
    }

private:
    int m_fd = -1;
};

} // namespace

SUITE(SerialLineOverTcp)
{
    TEST(ThePortTextIsTheHostAndAWholeNumberAfterTheFirstColon)
    {
        // The number must fill the rest of the text or the port falls back to 23: a trailing blank
        // or a letter inside spoils it, while a leading blank is accepted. Only the first colon
        // counts, so "fe80::1:80" leaves ":1:80", which is no number.
        struct Case {
            char const* spec;
            char const* host;
            int port;
        } const cases[] = {
            {"192.168.1.20:4001", "192.168.1.20", 4001},
            {"server:", "server", 23},
            {"server:4001 ", "server", 23},
            {"server: 4001", "server", 4001},
            {"server:40x1", "server", 23},
            {"fe80::1:80", "fe80", 23},
            {":7000", "", 7000},
        };
        for (Case const& c : cases) {
            dvr::SerialPort_rfc2217 const port(dvr::UString::fromUTF8(c.spec));
            CHECK_CASE_EQUAL(c.spec, std::string(c.host), port.host().getUTF8());
            CHECK_CASE_EQUAL(c.spec, c.port, port.port());
        }
    }

    TEST(BytesPassUnchangedBothWaysUntilTheServerGoes)
    {
        objects_fixture::WithoutCore const withoutScheduler; // the connect runs here
        dvr::testing::NoSerialSettings const settings;
        dvr::testing::TempFolder folder;
        std::string const link = (folder.path() / "line").string();
        int const tcpPort = dvr::testing::freeLoopbackPort();
        SocatPeer socat(SocatPeer::serialServer(link, tcpPort));
        FarEnd const device(link);
        REQUIRE CHECK(device.open());
        dvr::SerialPort* port = nullptr;
        // Without a scheduler create connects within the call and returns null when that fails, so
        // it is repeated until the listener is up.
        CHECK(eventually([&] { return (port = dvr::SerialPort::create(dvr::UString::fromUTF8(spec(tcpPort)))); }));
        REQUIRE CHECK(port != nullptr);

        // The length is given because the frame contains a zero byte, at which a plain literal
        // would end. FF is the escape byte of telnet and must arrive single, not doubled.
        std::string const frame("\xff\x01\x00\x32\x3f\x3f\xb1\xff\x0a", 9);
        CHECK_EQUAL(9, sendTcp(port, frame));
        CHECK(frame == device.receive(frame.size()));
        unsigned char buffer[1024];
        CHECK_EQUAL(0, port->recvData(buffer, sizeof buffer)); // nothing waiting: at once
        device.send(std::string("\x00\xff\x13reply", 8));
        CHECK(std::string("\x00\xff\x13reply", 8) == receiveTcp(port, 8));

        socat.stop();
        // 0 means an open line with nothing waiting, -1 a line that is down. The close takes a
        // moment to arrive, hence the wait; after it, sending fails too.
        CHECK(eventually([&] { return port->recvData(buffer, sizeof buffer) == -1; }));
        CHECK_EQUAL(-1, sendTcp(port, "x"));
    }

    TEST(TheConnectRunsOnAWorkerAndALaterUseTriesAgain)
    {
        // The inner block ends first, so the core that refers to the scheduler is gone before
        // destroy is called.
        dvr::TaskScheduler* const scheduler = new dvr::TaskScheduler(1);
        {
            dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler};
            dvr::testing::NoSerialSettings const settings;
            int const tcpPort = dvr::testing::freeLoopbackPort();
            dvr::UString const text = dvr::UString::fromUTF8(spec(tcpPort));
            // With a scheduler create returns the port at once and leaves the connect to the
            // worker, so a port that is not null says nothing about the line.
            dvr::SerialPort* const port = dvr::SerialPort::create(text); // nobody listens yet
            REQUIRE CHECK(port != nullptr);
            CHECK_EQUAL(-1, sendTcp(port, "lost")); // connecting, then down

            dvr::testing::TempFolder folder;
            std::string const link = (folder.path() / "line").string();
            SocatPeer socat(SocatPeer::serialServer(link, tcpPort));
            FarEnd const device(link);
            REQUIRE CHECK(device.open());
            // Each round asks for the port by its text again, since that use is what starts a new
            // connect. It must give the same object, so that pointers already handed out stay
            // valid.
            CHECK(eventually([&] {
                CHECK(dvr::SerialPort::create(text) == port);
                return sendTcp(port, "ok") == 2;
            }));
            // "lost" was refused while the line was down and must not turn up later in front of
            // "ok".
            CHECK_EQUAL("ok", device.receive(2));
        }
        scheduler->destroy();
    }
}
