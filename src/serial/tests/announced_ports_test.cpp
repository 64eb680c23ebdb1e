// Tests of the ports devices announce: the link users get by name, the signals, the list and the
// filler, and a denounce that waits for a transfer still inside the device's port.
#include "serial/serial_port.h"

#include "objects/tests/core_services_fake.h"
#include "runtime/signal.h"
#include "serial/tests/no_serial_settings.h"
#include "serial/tests/recording_port.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::testing::RecordingPort;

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
        // The signals are static and outlive the listener, so both slots are disconnected before
        // its members are destroyed.
        m_announced.disconnectAll(dvr::WaitMode::Wait);
        m_denounced.disconnectAll(dvr::WaitMode::Wait);
    }

    // Has no lock: the tests with a Listener announce, denounce and read this on one thread. They
    // read it right after the calls, so they rely on the signals being delivered before those
    // calls return.
    std::vector<std::string> seen;

private:
    void announced(dvr::SerialPort* port) { seen.push_back("+" + port->getName().getUTF8()); }
    void denounced(dvr::SerialPort* port) { seen.push_back("-" + port->getName().getUTF8()); }

    dvr::MemberSlot<Listener, dvr::SerialPort*> m_announced{this, &Listener::announced};
    dvr::MemberSlot<Listener, dvr::SerialPort*> m_denounced{this, &Listener::denounced};
};

// A device's port whose send waits until the test lets it go.
class HeldPort final : public dvr::SerialPort {
public:
    dvr::UString getName() const override { return dvr::US("held-port"); }
    void letGo()
    {
        // The flag is set under the lock and tested by the wait's condition, so a letGo that comes
        // before the send reaches its wait is not lost.
        std::lock_guard const lock(m_lock);
        m_go = true;
        m_changed.notify_all();
    }
    // Atomic because the test thread polls it without taking m_lock.
    std::atomic<bool> sending{false};

protected:
    int doRecvData(unsigned char*, unsigned) override { return 0; }
    int doSendData(unsigned char const*, unsigned length) override
    {
        // Set before the wait, so that true means the transfer is inside the port and stays there
        // until letGo.
        sending = true;
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_go; });
        return static_cast<int>(length);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_go = false;
};

int sendThrough(dvr::SerialPort* port, std::string const& bytes)
{
    return port->sendData(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

} // namespace

SUITE(AnnouncedSerialPorts)
{
    TEST(UsersReachAnAnnouncedPortByNameUntilItsDeviceDenouncesIt)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvr::testing::NoSerialSettings const settings;
        // Has to be connected before the first announcement, or the first "+" entry would be
        // missing from seen.
        Listener listener;
        RecordingPort device("ipserial-device-1");
        dvr::announceSerialPort(&device);
        dvr::SerialPort* const link = dvr::SerialPort::create(dvr::US("ipserial-device-1"));
        REQUIRE CHECK(link != nullptr);
        // Asking for the same name twice must give the same link, not a second port object.
        CHECK(link == dvr::SerialPort::create(dvr::US("ipserial-device-1")));
        CHECK_EQUAL(3, sendThrough(link, "abc"));
        CHECK_EQUAL("61 62 63", device.written());

        dvr::denounceSerialPort(&device);
        CHECK_EQUAL(-1, sendThrough(link, "x")); // the user's pointer stays valid, its writes fail
        CHECK(dvr::SerialPort::create(dvr::US("ipserial-device-1")) == nullptr);
        dvr::denounceSerialPort(&device); // not announced: no signal

        // Announcing the name again revives the link the user already holds; no new create is
        // needed before the write below.
        dvr::announceSerialPort(&device);
        CHECK_EQUAL(1, sendThrough(link, "y"));
        dvr::denounceSerialPort(&device);
        // Four entries from five calls: the second denounce in a row added none.
        CHECK((std::vector<std::string>{"+ipserial-device-1", "-ipserial-device-1", "+ipserial-device-1",
                                        "-ipserial-device-1"}) == listener.seen);
    }

    TEST(AnnouncingANameAgainWithdrawsTheFirstPortAndListsTheNameOnce)
    {
        objects_fixture::WithoutCore const withoutCore;
        Listener listener;
        RecordingPort first("device-a");
        RecordingPort second("device-a");
        RecordingPort other("device-b");
        dvr::announceSerialPort(&first);
        dvr::announceSerialPort(&other);
        // The name is still held by first here, so this call has to withdraw first before it lists
        // second.
        dvr::announceSerialPort(&second);
        CHECK((std::vector<std::string>{"+device-a", "+device-b", "-device-a", "+device-a"}) == listener.seen);
        // The name counts as newly announced and moves behind "device-b", although it was there
        // first.
        CHECK((std::vector<dvr::UString>{dvr::US("device-b"), dvr::US("device-a")}) == dvr::announcedSerialPorts());
        CHECK_EQUAL(1, sendThrough(dvr::SerialPort::create(dvr::US("device-a")), "z"));
        CHECK_EQUAL(0u, first.writes());
        CHECK_EQUAL(1u, second.writes());

        std::vector<dvr::SerialPort::Info> list;
        dvr::SerialPort::getList(&list);
        // A lower bound only, as the list may go on with other ports; the announced ones are
        // expected at its front.
        REQUIRE CHECK(list.size() >= 2);
        CHECK(list[0].name == dvr::US("device-b") && list[0].readable && list[0].writable);
        CHECK(list[1].name == dvr::US("device-a"));

        dvr::ChoiceList choices;
        dvr::SerialPortFiller::getInstance().fill(choices);
        // One entry with an empty value comes first, then the two announced ports, which makes at
        // least three.
        REQUIRE CHECK(choices.size() >= 3);
        CHECK(choices[0].second.empty());
        CHECK(choices[1].second == dvr::US("device-b"));
        // The port first needs no denounce, because announcing second already withdrew it. The
        // other two must go before the test ends, since they live on its stack.
        dvr::denounceSerialPort(&second);
        dvr::denounceSerialPort(&other);
        CHECK(dvr::announcedSerialPorts().empty());
    }

    TEST(ADenounceWaitsForATransferStillInsideThePort)
    {
        objects_fixture::WithoutCore const withoutCore;
        HeldPort device;
        dvr::announceSerialPort(&device);
        dvr::SerialPort* const link = dvr::SerialPort::create(dvr::US("held-port"));
        REQUIRE CHECK(link != nullptr);
        // The send needs a thread of its own, because it blocks inside the port until letGo.
        std::thread writer([link] { sendThrough(link, "held"); });
        // Without this wait the denounce could run before the send has entered the port, and
        // nothing would be left for it to wait for. CHECK goes on after a failure, so the threads
        // are still joined; leaving the test here would destroy a running std::thread and end the
        // program.
        CHECK(dvr::testing::eventually([&] { return device.sending.load(); }));
        // Set only after denounceSerialPort has returned, so it tells whether the call is still
        // waiting.
        std::atomic<bool> denounced{false};
        std::thread denouncer([&] {
            dvr::denounceSerialPort(&device);
            denounced = true;
        });
        // The denounce cannot return while the send is inside the port; the send's end lets it.
        CHECK(!denounced.load());
        // Has to come before both joins: the writer ends only after letGo, and the denouncer waits
        // for the writer's transfer.
        device.letGo();
        writer.join();
        denouncer.join();
        CHECK(denounced.load());
        CHECK_EQUAL(-1, sendThrough(link, "after"));
    }
}
