// The counter tests' fixture: device services that list the counters a test adds, and a recording
// index in a temporary folder on a fixed clock. The counter's own tests and those of its proxy on a
// link share it.
#pragma once

#include "devices/counter.h"
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "database/tests/database_rights_fake.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The core the services name; the tests never look inside it. A test file that includes this
// header stays out of the unity batches.
class dvrCore {};

namespace counter_fixture {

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

} // namespace counter_fixture
