// Tests of the proxy for a counter on another recorder: what it mirrors, what it forwards, its
// hand-over when the link is lost, and its report read from the remote recorder.
#include "link/counter_client.h"

#include "database/record_source_database.h"
#include "database/tests/remote_peer_fake.h"
#include "devices/tests/counter_fixture.h"
#include "link/device_client.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using counter_fixture::CounterFixture;

// A unit the link sent: the text of a request frame, or a command line without its CR LF frame.
std::string unframed(std::string const& bytes)
{
    if (bytes.rfind("\r\nrequest ", 0) == 0) {
        std::size_t const text = bytes.find("\r\n", 2);
        return text == std::string::npos ? bytes : bytes.substr(text + 2);
    }
    return bytes.size() >= 4 ? bytes.substr(2, bytes.size() - 4) : bytes;
}

// A connection whose state the test sets; keeps the lines sent, without their CR LF frame.
class FakeConnection : public dvrConnection {
public:
    // Sends nowhere, so it needs no socket or thread in any state.
    bool isConsistent() const override { return true; }
    State getState() const override { return state; }
    bool sendBytes(std::string const& bytes) override
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        sent.push_back(unframed(bytes));
        return true;
    }
    // The lines sent since the last look.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        return std::exchange(sent, {});
    }

    State state = State::Connected;

private:
    std::mutex m_lock;
    std::vector<std::string> sent;
};

// The remote recorder's SQL reached through the link of the given name.
class SiteLinks final : public dvr::RemoteSqlLinks {
public:
    explicit SiteLinks(dvr::UString name) : m_name(std::move(name)) {}
    dvrRemoteSqlLink* findLink(dvr::UString const& location) override { return location == m_name ? &peer : nullptr; }

    database_fixture::ScriptedPeer peer;

private:
    dvr::UString const m_name;
    dvr::ScopedService<dvr::RemoteSqlLinks> const m_installed{this};
};

// A connected link to another recorder.
struct ProxyFixture : CounterFixture {
    ProxyFixture()
    {
        link.parseId(dvr::US("site"));
        link.setConnection(connection);
    }

    // Applies an answer of the observe request: name, type and value of each setting, each ended by NUL.
    static void receive(dvrCounter_client& proxy, std::initializer_list<char const*> texts)
    {
        std::string bytes;
        for (char const* part : texts)
            bytes.append(part).push_back('\0');
        proxy.receiveSettings(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                              1);
    }

    dvrSharedObject<FakeConnection> connection{new FakeConnection};
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
};

} // namespace

SUITE(CounterClient)
{
    TEST_FIXTURE(ProxyFixture, TheProxyMirrorsTheRemoteCounterAndForwardsWhatChangesHere)
    {
        CHECK(!dvrCounter_client::makeProxy(link, dvr::US("hall counter")));
        CHECK(connection->take().empty());
        dvrSharedObject<dvrCounter_client> const proxy = dvrCounter_client::makeProxy(link, dvr::US("hall"));
        REQUIRE CHECK(proxy);
        CHECK_EQUAL("internalcounter_client", proxy->getType().getUTF8());
        std::string const linkName = link.getName().getUTF8();
        CHECK(proxy->nameMatches(dvr::UString::fromUTF8("hall_" + linkName)));
        CHECK_EQUAL(linkName, proxy->getDeviceHost().getUTF8());
        CHECK((std::vector<std::string>{"observesettings hall"}) == connection->take());

        receive(*proxy, {"count", "int", "7", "name", "string", "Entrance", "original", "string", "elsewhere", "count",
                         "int", "12ab"});
        CHECK_EQUAL(7, proxy->getCount());
        CHECK_EQUAL("Entrance", proxy->getSettingSet()->getS(dvr::US("name")).getUTF8());
        CHECK_EQUAL("hall", proxy->getSettingSet()->getS(dvr::US("original")).getUTF8());
        // What came through the mirror is not sent back.
        CHECK(connection->take().empty());

        struct Case {
            char const* name;
            void (*change)(dvrCounter_client&);
            std::vector<std::string> sent;
            int count;
        } const cases[] = {
            {"clearing asks the remote counter",
             [](dvrCounter_client& p) { p.clearCount(); },
             {"console set internalcounter hall clearcountbutton int 1"},
             7},
            {"an increment does nothing", [](dvrCounter_client& p) { p.increment(5); }, {}, 7},
            {"a value is set on both sides",
             [](dvrCounter_client& p) { p.setValue(4); },
             {"console set internalcounter hall count int 4"},
             4},
            {"a renaming is forwarded",
             [](dvrCounter_client& p) { p.getSettingSet()->setS(dvr::US("name"), dvr::US("Main door")); },
             {"console set internalcounter hall name string Main door"},
             4},
            {"a value with a line break is not",
             [](dvrCounter_client& p) { p.getSettingSet()->setS(dvr::US("name"), dvr::US("two\nlines")); },
             {},
             4},
        };
        for (Case const& c : cases) {
            c.change(*proxy);
            CHECK_CASE(c.name, c.sent == connection->take());
            CHECK_CASE_EQUAL(c.name, c.count, proxy->getCount());
        }
        receive(*proxy, {"count", "int", "0"});
        CHECK_EQUAL(0, proxy->getCount());
    }

    TEST_FIXTURE(ProxyFixture, ALostLinkHandsTheProxyOverForDeletionByItsHandle)
    {
        dvrSharedObject<dvrCounter_client> const proxy =
            dvrCounter_client::makeProxy(link, dvr::US("c0770000-0000-4000-8000-000000000007"));
        REQUIRE CHECK(proxy);
        CHECK_EQUAL("c0770000-0000-4000-8000-000000000007", proxy->getName().getUTF8());
        REQUIRE CHECK(link.getRequest(1) != nullptr);
        link.connectionStateChanged.signal(dvrConnection::State::LostConnecting);
        CHECK(services.deleted.empty());
        link.connectionStateChanged.signal(dvrConnection::State::Disconnected);
        REQUIRE CHECK_EQUAL(1u, services.deleted.size());
        CHECK(services.deleted[0] == proxy);
        CHECK(link.getRequest(1) == nullptr);
    }

    TEST_FIXTURE(ProxyFixture, TheReportOfAProxyIsReadFromTheRemoteRecorder)
    {
        dvrSharedObject<dvrCounter_client> const proxy = dvrCounter_client::makeProxy(link, dvr::US("gate"));
        REQUIRE CHECK(proxy);
        // Without a recorder that answers for the link there is nothing to read.
        CHECK(proxy->getReport(0, 2000000000).empty());

        rights.godMode = true;
        SiteLinks links(link.getName());
        std::string asked;
        links.peer.onSend = [&links, &asked](unsigned, std::string const& text) {
            asked = text;
            links.peer.script[text] = {
                {database_fixture::rowChunk("0 2 3", {"value", "time", "name", "5", "1700000040", "x"})}, {"done"}};
        };
        // The remote recorder's index is opened only for a login with the right to recordings.
        CHECK(proxy->getReport(1700000000, 1700000100).empty());
        CHECK(asked.empty());
        database_fixture::DatabaseRightsFake recordings([](dvr::UString const& right) { return right == dvr::US("c_rec"); });
        recordings.godMode = true;
        std::vector<dvrCounter::ReportData> const report = proxy->getReport(1700000000, 1700000100);
        REQUIRE CHECK_EQUAL(1u, report.size());
        CHECK_EQUAL("5", report[0].value.getUTF8());
        CHECK_EQUAL("1700000040", report[0].time.getUTF8());
        CHECK_EQUAL(proxy->getName().getUTF8(), report[0].name.getUTF8());
        // Selected by the proxy's own name, within the bounds.
        CHECK(asked.find("plate.Counter_Object.name = '" + proxy->getName().getUTF8() + "'") != std::string::npos);
        CHECK(asked.find(">= 1700000000") != std::string::npos && asked.find("<= 1700000100") != std::string::npos);
    }
}
