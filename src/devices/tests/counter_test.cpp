// Tests of the counter: its settings, counting, the value per minute in the event database on a
// fixed clock, the report's bounds, the clear button's console command and the removal of the
// history of counters that are gone; and of its proxy for a counter on another recorder.
#include "devices/counter.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/record_source_database.h"
#include "database/recording_index_path.h"
#include "database/tests/database_rights_fake.h"
#include "database/tests/remote_peer_fake.h"
#include "devices/counter_client.h"
#include "devices/device_client.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The core the services name; the tests never look inside it.
class dvrCore {};

namespace {

// Lists the counters the test adds and keeps the queued console commands.
class CounterServices : public devices_fixture::DeviceServicesFake {
public:
    dvrCore* core() override { return withCore ? &m_core : nullptr; }
    void deleteObjectLater(dvrCore&, dvrSharedObject<dvrObject> const& object) override { deleted.push_back(object); }
    dvrSharedObject<dvrObject> object(dvrCore&, dvr::UString const& name) override
    {
        for (dvrSharedObject<dvrObject> const& listed : listed)
            if (listed->getName() == name)
                return listed;
        return {};
    }
    void queueCommand(dvrCommand const& command) override
    {
        std::string line = command.command.getUTF8();
        for (std::uint32_t i = 0; i < command.params; ++i)
            line += " " + command.param[i].getUTF8();
        queued.push_back(line);
    }

    bool withCore = true;
    std::vector<dvrSharedObject<dvrObject>> listed;
    std::vector<std::string> queued;
    std::vector<dvrSharedObject<dvrObject>> deleted;

private:
    dvrCore m_core;
};

// A recording index in a temporary folder, which connections without a path open, with its event
// database beside it; the clock stands 30 s into a minute.
struct CounterFixture {
    CounterFixture()
    {
        auto const db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"), indexPath);
        REQUIRE CHECK(db.isValid());
        dvr::RecordingIndexPath::instance().set(indexPath);
    }
    ~CounterFixture() { dvr::RecordingIndexPath::instance().set(previousPath); }
    CounterFixture(CounterFixture const&) = delete;
    CounterFixture& operator=(CounterFixture const&) = delete;

    // A new counter that the core lists.
    dvrSharedObject<dvrCounter> listedCounter()
    {
        dvrSharedObject<dvrCounter> counter(new dvrCounter);
        services.listed.push_back(counter);
        return counter;
    }
    static void record(dvrCounter const& counter)
    {
        SaveCounterValueTask task(counter.getName());
        task.execute();
    }
    // The stored (time, value) pairs of the counter, in time order.
    std::vector<std::pair<long, int>> stored(dvrCounter const& counter) const
    {
        std::vector<std::pair<long, int>> values;
        for (dvrCounter::ReportData const& row : counter.getReport(0, 2000000000))
            values.emplace_back(std::stol(row.time.getUTF8()), std::stoi(row.value.getUTF8()));
        std::sort(values.begin(), values.end());
        return values;
    }
    long rows(char const* table) const
    {
        auto const db = dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), dvr::UString(), false, false);
        dvrDBCustomQuery query(dvr::UString::fromUTF8(std::string("SELECT count(*) AS n FROM plate.") + table));
        if (!db.isValid() || !db->executeQuery(query) || query.getRows().empty())
            return -1;
        return std::stol(query.getRows()[0].get(dvr::US("n")).getUTF8());
    }

    static constexpr long minute = 1700000040; // a multiple of 60
    dvr::testing::TempFolder folder;
    dvr::UString const indexPath = dvr::UString::fromUTF8((folder.path() / "index.db").string());
    dvr::UString const previousPath = dvr::RecordingIndexPath::instance().get();
    dvr::FixedClock clock{dvrTime(minute + 30, 0)};
    database_fixture::DatabaseRightsFake rights;
    objects_fixture::InstalledCoreServices<> coreServices;
    CounterServices services;
    dvr::ScopedDeviceServices servicesInstalled{services};
};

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

SUITE(Counter)
{
    TEST_FIXTURE(CounterFixture, ANewCounterHasItsSettingsAndAUuidName)
    {
        dvrCounter counter;
        dvrSettingSet const& settings = *counter.getSettingSet();
        CHECK_EQUAL("internalcounter", counter.getType().getUTF8());
        CHECK_EQUAL(0, counter.getCount());
        CHECK_EQUAL("Counter", settings.getS(dvr::US("name")).getUTF8());
        CHECK(dvrObject::isValidUUID(counter.getName()));
        char const* const order[] = {"name", "count", "textcolorhint", "backgroundcolorhint", "clearcountbutton"};
        // After the identity settings every object has, in this order.
        int const first = settings.getNum(dvr::US("name"));
        for (int i = 0; i < 5; ++i)
            CHECK_CASE_EQUAL(order[i], first + i, settings.getNum(dvr::UString::fromUTF8(order[i])));
        counter.setTextColorHint(dvr::US("#ff0000"));
        counter.setBackgroundColorHint(dvr::US("anything"));
        CHECK_EQUAL("#ff0000", counter.getTextColorHint().getUTF8());
        CHECK_EQUAL("anything", counter.getBackgroundColorHint().getUTF8());
    }

    TEST_FIXTURE(CounterFixture, EachMinuteKeepsTheLastRecordedCount)
    {
        dvrSharedObject<dvrCounter> const counter = listedCounter();
        struct Step {
            char const* name;
            long advance; // seconds before the change
            int increment;
            std::vector<std::pair<long, int>> stored;
        };
        Step const steps[] = {
            {"up by 5 from 0", 0, 5, {{minute, 5}}},
            {"down by 2 in the same minute", 10, -2, {{minute, 3}}},
            {"up by 4 at the minute's last second", 19, 4, {{minute, 7}}},
            {"the next minute adds a row", 1, 1, {{minute, 7}, {minute + 60, 8}}},
        };
        for (Step const& step : steps) {
            clock.advance(dvrTime(static_cast<std::int32_t>(step.advance), 0));
            counter->increment(step.increment);
            record(*counter);
            CHECK_CASE(step.name, step.stored == stored(*counter));
        }
        CHECK_EQUAL(8, counter->getCount());
    }

    TEST_FIXTURE(CounterFixture, TheTaskStoresTheCountWhenItRuns)
    {
        dvrSharedObject<dvrCounter> const counter = listedCounter();
        SaveCounterValueTask queued(counter->getName());
        counter->setValue(3);
        counter->setValue(9);
        queued.execute();
        CHECK((std::vector<std::pair<long, int>>{{minute, 9}}) == stored(*counter));
    }

    TEST_FIXTURE(CounterFixture, ReportBoundsAreInclusiveAndQuotesStayInsideTheLiterals)
    {
        dvrSharedObject<dvrCounter> const quoted = listedCounter();
        quoted->parseId(dvr::US("it's 'counted'"));
        quoted->getSettingSet()->setSn(dvr::US("uuid"), dvr::UString());
        REQUIRE CHECK_EQUAL("it's 'counted'", quoted->getName().getUTF8());
        quoted->setValue(4);
        record(*quoted);
        clock.advance(dvrTime(60, 0));
        quoted->setValue(6);
        record(*quoted);

        struct Case {
            char const* name;
            long from;
            long to;
            std::size_t rows;
        };
        Case const cases[] = {
            {"both bounds on the first row", minute, minute, 1},
            {"from the second row on", minute + 60, minute + 60, 1},
            {"both rows", minute, minute + 60, 2},
            {"between the rows", minute + 1, minute + 59, 0},
        };
        for (Case const& c : cases) {
            std::vector<dvrCounter::ReportData> const report = quoted->getReport(c.from, c.to);
            CHECK_CASE_EQUAL(c.name, c.rows, report.size());
            for (dvrCounter::ReportData const& row : report)
                CHECK_CASE_EQUAL(c.name, std::string("it's 'counted'"), row.name.getUTF8());
        }
        CHECK(quoted->doGetReport(dvrSharedObject<dvrDB_sql>(), 0, 2000000000).empty());
    }

    TEST_FIXTURE(CounterFixture, ClearButtonQueuesTheConsoleClearAndTheClearLineClears)
    {
        dvrSharedObject<dvrCounter> const counter = listedCounter();
        counter->setValue(12);
        counter->getSettingSet()->setI(dvr::US("clearcountbutton"), 1);
        REQUIRE CHECK_EQUAL(1u, services.queued.size());
        CHECK_EQUAL("clearcounter counter=" + counter->getName().getUTF8(), services.queued[0]);
        CHECK_EQUAL(12, counter->getCount());

        dvrCommand clear(dvr::US("set"));
        clear << dvr::US("internalcounter") << counter->getName() << dvr::US("clearcounter") << dvr::US("int")
              << dvr::US("1");
        counter->handleCommand(clear);
        CHECK_EQUAL(0, counter->getCount());
        record(*counter);
        CHECK((std::vector<std::pair<long, int>>{{minute, 0}}) == stored(*counter));
    }

    TEST_FIXTURE(CounterFixture, HistoryOfCountersThatAreGoneIsRemoved)
    {
        dvrSharedObject<dvrCounter> const kept = listedCounter();
        dvrSharedObject<dvrCounter> const gone = listedCounter();
        kept->setValue(1);
        gone->setValue(2);
        record(*kept);
        record(*gone);
        clock.advance(dvrTime(60, 0));
        record(*gone);
        CHECK_EQUAL(3, rows("Counter_Value"));

        services.listed.erase(services.listed.begin() + 1);
        // A counter deleted before its task ran gets its name row but no value.
        record(*gone);
        CHECK_EQUAL(3, rows("Counter_Value"));

        services.withCore = false;
        DeleteCounterValuesTask().execute();
        CHECK_EQUAL(2, rows("Counter_Object"));
        services.withCore = true;
        DeleteCounterValuesTask().execute();
        CHECK_EQUAL(1, rows("Counter_Object"));
        CHECK_EQUAL(1, rows("Counter_Value"));
        CHECK_EQUAL(1u, stored(*kept).size());
    }

    TEST_FIXTURE(CounterFixture, ChangesAreRecordedOnTheCoreScheduler)
    {
        dvr::TaskScheduler* const scheduler = new dvr::TaskScheduler(1);
        {
            objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake> const withScheduler(scheduler);
            dvrSharedObject<dvrCounter> const counter = listedCounter();
            counter->increment(5);
            dvr::testing::eventually("the worker's run", [&] { return !stored(*counter).empty(); });
            CHECK((std::vector<std::pair<long, int>>{{minute, 5}}) == stored(*counter));
        }
        scheduler->destroy();
    }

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
