// Tests of the proxy for a software push button on another recorder: the ids it accepts, what it
// mirrors and forwards, and its hand-over when the link is lost.
#include "link/internal_button_client.h"

#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "link/device_client.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/notifier.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The core lies above this area; the proxy tests only need its address.
class dvrCore {};

namespace {

dvrCommand setLine(dvrObject const& object, char const* setting, char const* type, std::string const& value)
{
    dvrCommand command(dvr::US("set"));
    command << object.getSettingSet()->getID() << object.getName() << dvr::UString::fromASCII(setting)
            << dvr::UString::fromASCII(type) << dvr::UString::fromUTF8(value);
    return command;
}

std::string text(dvrObject const& object, char const* setting)
{
    return object.getSettingSet()->getS(dvr::UString::fromASCII(setting)).getUTF8();
}

int number(dvrObject const& object, char const* setting)
{
    return object.getSettingSet()->getI(dvr::UString::fromASCII(setting));
}

// A unit the link sent: the text of a request frame, or a command line without its CR LF frame.
std::string unframed(std::string const& bytes)
{
    if (bytes.rfind("\r\nrequest ", 0) == 0) {
        std::size_t const text = bytes.find("\r\n", 2);
        return text == std::string::npos ? bytes : bytes.substr(text + 2);
    }
    return bytes.size() >= 4 ? bytes.substr(2, bytes.size() - 4) : bytes;
}

// A connection whose state the test sets; keeps the bytes sent.
class FakeConnection : public dvrConnection {
public:
    // Sends nowhere, so it needs no socket or thread in any state.
    bool isConsistent() const override { return true; }
    State getState() const override
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        return state;
    }
    bool sendBytes(std::string const& bytes) override
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        sent.push_back(bytes);
        return true;
    }
    // The lines sent since the last look, without their CR LF frame.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        std::vector<std::string> lines;
        for (std::string const& bytes : std::exchange(sent, {}))
            lines.push_back(unframed(bytes));
        return lines;
    }

    State state = State::Connected;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> sent;
};

// Notes the objects handed over for deletion.
class DeletionServices : public devices_fixture::DeviceServicesFake {
public:
    dvrCore* core() override { return &m_core; }
    void deleteObjectLater(dvrCore&, dvrSharedObject<dvrObject> const& object) override { deleted.push_back(object); }

    std::vector<dvrSharedObject<dvrObject>> deleted;

private:
    dvrCore m_core;
};

// A program without a core whose main loop ticks on `tick`.
struct ButtonFixture {
    objects_fixture::WithoutCore withoutCore;
    dvrNotifier tick;
    objects_fixture::MainLoopFake mainLoop{&tick};

    void tickOnce() { tick.notify(DVR_NOTIFY_REFRESH); }
};

// A link to another recorder, connected, and the device services that note deletions.
struct ProxyFixture : ButtonFixture {
    ProxyFixture()
    {
        link.parseId(dvr::US("site"));
        link.setConnection(connection);
    }

    // The answer of an observe request: name, type and value of each setting, each ended by NUL.
    static std::string answer(std::initializer_list<char const*> texts)
    {
        std::string bytes;
        for (char const* part : texts)
            bytes.append(part).push_back('\0');
        return bytes;
    }
    void receive(dvrInternalButton_client& proxy, std::string const& bytes)
    {
        proxy.receiveSettings(reinterpret_cast<unsigned char const*>(bytes.data()),
                              static_cast<unsigned>(bytes.size()), 1);
    }

    DeletionServices services;
    dvr::ScopedDeviceServices servicesInstalled{services};
    dvrSharedObject<FakeConnection> connection{new FakeConnection};
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
};

} // namespace

SUITE(InternalButtonClient)
{
    TEST_FIXTURE(ProxyFixture, RemoteIdsWithSpacesOrControlCharactersAreRefused)
    {
        for (char const* id : {"", "a b", "a\tb", "a\rb", "a\nb", "a\x01", "a\x7f", "a\xc2\x85"}) {
            CHECK_CASE(id, !dvrInternalButton_client::makeProxy(link, dvr::UString::fromUTF8(id)));
        }
        CHECK(connection->take().empty());

        std::string const linkName = link.getName().getUTF8();
        struct Case {
            char const* id;
            std::string name;
        } const cases[] = {
            {"b0770000-0000-4000-8000-000000000007", "b0770000-0000-4000-8000-000000000007"},
            {"lobby", "lobby_" + linkName},
        };
        for (Case const& c : cases) {
            dvrSharedObject<dvrInternalButton_client> const proxy =
                dvrInternalButton_client::makeProxy(link, dvr::UString::fromUTF8(c.id));
            REQUIRE CHECK_CASE(c.id, proxy);
            CHECK_CASE(c.id, proxy->nameMatches(dvr::UString::fromUTF8(c.name)));
            CHECK_CASE_EQUAL(c.id, std::string(c.id), text(*proxy, "original"));
            CHECK_CASE_EQUAL(c.id, linkName, proxy->getDeviceHost().getUTF8());
            CHECK_CASE_EQUAL(c.id, -1, proxy->getPressCount());
            CHECK_CASE(c.id, !proxy->isButtonPressed());
            CHECK_CASE(c.id, (std::vector<std::string>{std::string("observesettings ") + c.id}) == connection->take());
        }
    }

    TEST_FIXTURE(ProxyFixture, TheProxyMirrorsTheRemoteButtonAndForwardsLocalChanges)
    {
        dvrSharedObject<dvrInternalButton_client> const proxy = dvrInternalButton_client::makeProxy(link, dvr::US("lobby"));
        REQUIRE CHECK(proxy);
        connection->take();

        receive(*proxy, answer({"name", "string", "Gate", "state", "int", "1", "presscounter", "int", "12ab",
                                "press", "int", "1", "original", "string", "elsewhere", "automaticrelease", "int",
                                "0"}));
        CHECK_EQUAL("Gate", text(*proxy, "name"));
        CHECK_EQUAL(1, number(*proxy, "state"));
        CHECK_EQUAL(-1, number(*proxy, "presscounter"));
        CHECK_EQUAL(0, number(*proxy, "automaticrelease"));
        CHECK_EQUAL("lobby", text(*proxy, "original"));
        receive(*proxy, answer({"presscounter", "int", "12"}));
        CHECK_EQUAL(12, proxy->getPressCount());
        // What came through the mirror is not sent back.
        CHECK(connection->take().empty());

        proxy->getSettingSet()->setS(dvr::US("name"), dvr::US("Front gate"));
        CHECK((std::vector<std::string>{"console set internalbutton lobby name string Front gate"}) ==
              connection->take());
        // A line break would make two lines: stored here, not forwarded.
        proxy->getSettingSet()->setS(dvr::US("description"), dvr::US("two\nlines"));
        CHECK_EQUAL("two\nlines", text(*proxy, "description"));
        CHECK(connection->take().empty());

        // A press goes to the remote button only; "press" with another value than 1 is a setting.
        proxy->handleCommand(setLine(*proxy, "press", "int", "1"));
        CHECK((std::vector<std::string>{"console pressbutton lobby"}) == connection->take());
        CHECK_EQUAL(12, proxy->getPressCount());
        proxy->handleCommand(setLine(*proxy, "press", "int", "0"));
        CHECK((std::vector<std::string>{"console set internalbutton lobby press int 0"}) == connection->take());
    }

    TEST_FIXTURE(ProxyFixture, AnOriginalWithALineBreakForwardsNothing)
    {
        dvrSharedObject<dvrInternalButton_client> const proxy = dvrInternalButton_client::makeProxy(link, dvr::US("lobby"));
        REQUIRE CHECK(proxy);
        connection->take();
        proxy->getSettingSet()->setSn(dvr::US("original"), dvr::US("lobby\r\ndel everything"));
        proxy->press();
        proxy->getSettingSet()->setS(dvr::US("name"), dvr::US("x"));
        CHECK(connection->take().empty());
    }

    TEST_FIXTURE(ProxyFixture, ALostLinkHandsTheProxyOverForDeletionByItsHandle)
    {
        dvrSharedObject<dvrInternalButton_client> const proxy =
            dvrInternalButton_client::makeProxy(link, dvr::US("lobby name"));
        CHECK(!proxy);
        dvrSharedObject<dvrInternalButton_client> const kept = dvrInternalButton_client::makeProxy(link, dvr::US("lobby"));
        REQUIRE CHECK(kept);
        REQUIRE CHECK(link.getRequest(1) != nullptr);

        for (dvrConnection::State state : {dvrConnection::State::Connecting, dvrConnection::State::LostConnecting})
            link.connectionStateChanged.signal(state);
        CHECK(services.deleted.empty());
        CHECK(link.getRequest(1) != nullptr);

        link.connectionStateChanged.signal(dvrConnection::State::LostDisconnected);
        REQUIRE CHECK_EQUAL(1u, services.deleted.size());
        CHECK(services.deleted[0] == kept);
        // The observe request is dropped with it.
        CHECK(link.getRequest(1) == nullptr);
    }

    TEST_FIXTURE(ProxyFixture, AProxyOnALinkThatCarriesNoLinesMirrorsNothing)
    {
        connection->state = dvrConnection::State::Connecting;
        dvrSharedObject<dvrInternalButton_client> const proxy = dvrInternalButton_client::makeProxy(link, dvr::US("lobby"));
        REQUIRE CHECK(proxy);
        CHECK(link.getRequest(1) == nullptr);
        proxy->press();
        CHECK(connection->take().empty());
    }
}
