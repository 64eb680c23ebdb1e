// The Modbus I/O device against Debian's pymodbus as the unit on 127.0.0.1, and against raw peers
// that never answer or answer with an exception code the protocol does not define.
#include "fieldio/device_modbus.h"

#include "fieldio/tests/fieldio_fixture.h"
#include "fieldio/tests/python_peer.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/observer.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;
using fieldio_test::setLine;

namespace {

// Keeps every value "connectionstate" took and counts the device's change notifications.
class Watcher : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (flag == DVR_NOTIFY_CHANGED) {
            ++changes;
            return;
        }
        auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
        if (flag != DVR_NOTIFY_SETTING_CHANGE || changed == nullptr || changed->getName() != dvr::US("connectionstate"))
            return;
        std::lock_guard const lock(m_lock);
        m_states.push_back(changed->getS().getUTF8());
    }
    bool saw(std::string const& state) const
    {
        std::lock_guard const lock(m_lock);
        return std::find(m_states.begin(), m_states.end(), state) != m_states.end();
    }
    std::vector<std::string> states() const
    {
        std::lock_guard const lock(m_lock);
        return m_states;
    }

    std::atomic<int> changes = 0;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_states;
};

// A loopback listener that accepts connections and answers each Modbus request with the exception
// code given, or never answers (code 0).
class RawUnit {
public:
    explicit RawUnit(int exceptionCode) : m_code(exceptionCode), m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawUnit()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    RawUnit(RawUnit const&) = delete;
    RawUnit& operator=(RawUnit const&) = delete;
    int port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    void serve()
    {
        std::vector<int> peers;
        while (!m_stop) {
            std::vector<pollfd> waiting{{m_fd, POLLIN, 0}};
            for (int peer : peers)
                waiting.push_back({peer, POLLIN, 0});
            if (::poll(waiting.data(), waiting.size(), 20) <= 0)
                continue;
            if ((waiting[0].revents & POLLIN) != 0)
                peers.push_back(::accept(m_fd, nullptr, nullptr));
            for (std::size_t i = 1; i < waiting.size(); ++i)
                if ((waiting[i].revents & (POLLIN | POLLHUP)) != 0)
                    answer(waiting[i].fd);
        }
        for (int peer : peers)
            ::close(peer);
    }
    void answer(int peer)
    {
        unsigned char request[260];
        ssize_t const count = ::recv(peer, request, sizeof request, 0);
        if (count < 8)
            return;
        ++m_requests;
        if (m_code == 0)
            return;
        // Transaction and protocol id as asked, length 3, the unit, the function with its high bit, the code.
        unsigned char const reply[9] = {request[0],
                                        request[1],
                                        0,
                                        0,
                                        0,
                                        3,
                                        request[6],
                                        static_cast<unsigned char>(request[7] | 0x80),
                                        static_cast<unsigned char>(m_code)};
        ::send(peer, reply, sizeof reply, MSG_NOSIGNAL);
    }

    int const m_code;
    int const m_fd;
    int m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_requests = 0;
    std::thread m_thread;
};

struct ModbusFixture {
    ModbusFixture()
    {
        device.addObserver(&watcher, DVR_NOTIFY_CHANGED);
        device.getSettingSet()->addObserver(&watcher, DVR_NOTIFY_SETTING_CHANGE);
    }
    ~ModbusFixture()
    {
        device.removeObserver(&watcher, DVR_NOTIFY_CHANGED);
        device.getSettingSet()->removeObserver(&watcher, DVR_NOTIFY_SETTING_CHANGE);
    }
    void set(std::string const& setting, std::string const& value, bool text = false)
    {
        device.handleCommand(setLine(device.getName(), setting, value, text));
    }
    void connectTo(int port)
    {
        set("port", std::to_string(port));
        set("host", "127.0.0.1", true);
    }
    std::string state() const { return device.getSettingSet()->getS(dvr::US("connectionstate")).getUTF8(); }

    fieldio_test::Scheduler scheduler;
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler.get()};
    dvr::Installed<dvr::DeviceServices, fieldio_test::QueuedCommands> const services;
    Watcher watcher;
    dvrDevice_modbus device;
};

} // namespace

SUITE(ModbusDevice)
{
    TEST_FIXTURE(ModbusFixture, InputsAndChangedOutputsAreExchangedWithTheUnit)
    {
        ModbusRegisterValue const unread = device.readInputRegister(3);
        CHECK(!unread.valid);
        CHECK_EQUAL(0, unread.value);

        fieldio_test::PythonPeer unit("modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        connectTo(unit.port());
        device.init();
        CHECK(eventually([&] { return state() == "Ok"; }));
        // The state starts empty, so the first attempt shows the parenthesis after a blank.
        CHECK(watcher.saw(" (Connecting...)"));

        CHECK_EQUAL("ok", unit.ask("di 1 0 1 0 0 1"));
        CHECK(eventually([&] { return device.readDIOInput(0) && device.readDIOInput(2) && device.readDIOInput(5); }));
        CHECK(!device.readDIOInput(1));
        CHECK_EQUAL(1, watcher.changes.load());

        device.writeDIOOutput(1, true);
        device.writeDIOOutput(4, true);
        device.writeDIOOutput(6, true); // beyond "outputcount": ignored
        CHECK(eventually([&] { return unit.ask("coils 8") == "coils 01001000"; }));
        // Unchanged outputs are not written again: after another input change was seen, still one write.
        CHECK_EQUAL("ok", unit.ask("di 0 0 1 0 0 1"));
        CHECK(eventually([&] { return !device.readDIOInput(0); }));
        CHECK_EQUAL("writes 1", unit.ask("writes"));

        // Inversion turns every stored input at once, with one notification.
        int const before = watcher.changes.load();
        set("invertinputs", "1");
        CHECK(eventually([&] { return device.readDIOInput(0) && device.readDIOInput(1) && !device.readDIOInput(2); }));
        CHECK_EQUAL(before + 1, watcher.changes.load());
    }

    TEST_FIXTURE(ModbusFixture, AUnitThatGoesAwayIsReconnectedAndGetsTheOutputsSwitchedMeanwhile)
    {
        fieldio_test::PythonPeer unit("modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        connectTo(unit.port());
        device.init();
        CHECK(eventually([&] { return state() == "Ok"; }));

        CHECK_EQUAL("stopped", unit.ask("stop"));
        CHECK(eventually([&] { return state() == "Connection failed"; }));
        CHECK(watcher.saw("Disconnected"));
        CHECK(watcher.saw("Disconnected (Connecting...)"));
        CHECK(!device.getSettingSet()->getS(dvr::US("lasterror")).empty());
        device.writeDIOOutput(2, true);

        CHECK_EQUAL("started", unit.ask("start"));
        CHECK(eventually([&] { return state() == "Ok"; }));
        CHECK(watcher.saw("Connection failed (Connecting...)"));
        CHECK(eventually([&] { return unit.ask("coils 6") == "coils 001000"; }));
    }

    TEST_FIXTURE(ModbusFixture, AWriteThatGotNoAnswerIsSentAgainOnTheNextConnection)
    {
        RawUnit silent(0);
        set("response_timeout", "100");
        set("inputcount", "0");
        connectTo(silent.port());
        device.init();
        CHECK(eventually([&] { return state() == "Ok"; }));
        device.writeDIOOutput(3, true);
        CHECK(eventually([&] { return silent.requests() >= 1; }));
        // The unanswered write ends the connection; nothing is held.
        CHECK(eventually([&] { return watcher.saw("Disconnected"); }));
        CHECK(device.getSettingSet()->getS(dvr::US("lasterror")) != dvr::US("Success"));

        fieldio_test::PythonPeer unit("modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        set("port", std::to_string(unit.port()));
        CHECK(eventually([&] { return unit.ask("coils 6") == "coils 000100"; }));
    }

    TEST_FIXTURE(ModbusFixture, AnUndefinedExceptionCodeShowsAsTheLastErrorAndKeepsTheInputs)
    {
        RawUnit odd(0x55);
        set("response_timeout", "200");
        connectTo(odd.port());
        device.init();
        CHECK(eventually([&] { return odd.requests() >= 2; }));
        CHECK(eventually([&] { return watcher.saw("Disconnected"); }));
        CHECK(!device.readDIOInput(0));
        CHECK_EQUAL(0, watcher.changes.load());
        CHECK(!device.getSettingSet()->getS(dvr::US("lasterror")).empty());
    }

    TEST_FIXTURE(ModbusFixture, CountsOutOfRangeAreTakenAsZeroToThirtyTwo)
    {
        struct Case {
            char const* value;
            unsigned expected;
        } const cases[] = {{"40", 32}, {"32", 32}, {"7", 7}, {"0", 0}, {"-5", 0}};
        for (Case const& c : cases) {
            set("inputcount", c.value);
            set("outputcount", c.value);
            CHECK_EQUAL(c.expected, device.numDIOInputs());
            CHECK_EQUAL(c.expected, device.numDIOOutputs());
        }

        // 40 inputs and outputs go over the wire as 32 of each.
        fieldio_test::PythonPeer unit("modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        set("inputcount", "40");
        set("outputcount", "40");
        connectTo(unit.port());
        device.init();
        std::string inputs = "di";
        for (int i = 0; i < 40; ++i)
            inputs += i == 31 || i == 35 ? " 1" : " 0";
        CHECK_EQUAL("ok", unit.ask(inputs));
        CHECK(eventually([&] { return device.readDIOInput(31); }));
        CHECK(!device.readDIOInput(35));
        device.writeDIOOutput(31, true);
        device.writeDIOOutput(33, true);
        CHECK(eventually(
            [&] { return unit.ask("coils 40") == "coils " + std::string(31, '0') + "1" + std::string(8, '0'); }));
    }
}
