// Helpers for the tests of the user action log: a core with a recording index path in a temporary
// folder, a one-worker task scheduler that the tests wait on, a main-loop tick, and plain SQL access
// to "logs.db".
#pragma once

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/tests/database_rights_fake.h"
#include "objects/entity_link.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "testing/temp_folder.h"
#include "users/tests/users_fixture.h"
#include "users/user_log.h"
#include "users/user_log_database.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace user_log_fixture {

// Runs once and fulfils a promise: pushed behind the tasks under test, at a lower priority, on a
// one-worker scheduler, it runs after all of them have.
class Sentinel : public dvr::Task {
public:
    Sentinel() : dvr::Task(-1) {}
    void execute() override { done.set_value(); }
    std::promise<void> done;
};

// A linked recorder's client device that keeps the messages queued for it.
class Recorder : public users_fixture::Device, public dvrEntityLinkDevice {
public:
    explicit Recorder(dvr::UString const& name) : Device(dvr::US("client"), name) {}
    dvrNotifier& getDeviceNotifier() override { return *this; }
    dvrNotifier& getSettingsNotifier() override { return *getSettingSet(); }
    int getServerSerial() const override { return 0; }
    bool hasReceivedCameras() const override { return true; }
    boost::optional<int> getLinkState() const override { return 4; }
    unsigned processRequest(dvrSharedObject<dvrResponseHandler> const&, dvr::UString const&, int, bool, bool,
                            bool) override
    {
        return 0;
    }
    bool deleteRequests(unsigned) override { return false; }
    bool queueMessage(dvr::UString const& message, dvr::UString const& key) override
    {
        messages.push_back(message.getUTF8());
        keys.push_back(key.getUTF8());
        return true;
    }

    std::vector<std::string> messages;
    std::vector<std::string> keys;
};

// The users' environment with what the user log asks for besides: the core's database path
// "<folder>/index.db", the task scheduler, the main-loop tick, a database where nobody holds a right
// and the two global settings of the log.
class LogEnvironment : public users_fixture::Environment {
public:
    LogEnvironment()
    {
        databasePath = dvr::UString::fromUTF8(folder.file("index.db").string());
        globals.add(dvr::US("userlogautomaticclear"), dvr::US("Clear"), dvr::UString(),
                    {DVR_CHECKBOX, DVR_VALUE_INT});
        globals.add(dvr::US("userlogkeepdates"), dvr::US("Days"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
        globals.setIn(dvr::US("userlogkeepdates"), 30);
    }

    ~LogEnvironment()
    {
        m_schedulerInstalled.reset();
        m_scheduler->destroy();
    }

    // Waits (at most 10 s) until every task pushed so far has run.
    void drain()
    {
        auto* const sentinel = new Sentinel;
        std::future<void> done = sentinel->done.get_future();
        dvrSharedObject<dvr::Task> const handle(sentinel);
        CHECK(m_scheduler->pushTask(handle));
        CHECK(done.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    }

    dvr::UString logPath() const { return dvr::UString::fromUTF8(folder.file("logs.db").string()); }
    void setDatabasePath(dvr::UString const& path) { databasePath = path; }

    // A connection to "logs.db" without the rights check; empty when the file is missing.
    dvrSharedObject<dvrDB_sql> database() const
    {
        return dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"), logPath(), false, false);
    }

    // The rows of a query on "logs.db" (none when it cannot run).
    std::vector<dvrDBRow> rows(char const* sql) const
    {
        dvrDBCustomQuery query(dvr::UString::fromUTF8(sql));
        if (dvrSharedObject<dvrDB_sql> const db = database())
            db->executeQuery(query);
        return query.getRows();
    }
    bool run(char const* sql) const
    {
        dvrDBCustomQuery query(dvr::UString::fromUTF8(sql));
        dvrSharedObject<dvrDB_sql> const db = database();
        return db && db->executeQuery(query);
    }

    // "logs.db" made with its schema, as the start-up does.
    void createLog() const
    {
        auto const db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), logPath());
        REQUIRE CHECK(db);
        dvrDBCustomQuery schema(dvr::userlog::schemaScript());
        CHECK(db->executeQuery(schema));
    }

    dvr::testing::TempFolder folder;
    dvrNotifier tick;

private:
    dvr::TaskScheduler* const m_scheduler = new dvr::TaskScheduler(1);
    std::optional<objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake>> m_schedulerInstalled{std::in_place, m_scheduler};
    objects_fixture::MainLoopFake m_tickInstalled{&tick};
    database_fixture::DatabaseRightsFake m_nobodyHasRights;
};

// Records one random sample entry by the user: an action from 2 to 11; for an action about objects,
// the directory's cameras in order as targets, each with random extra numbers (the first in
// 1500000..11499999, the second in 200000000..209999999), the walk ending after each camera with
// even odds. Draws from std::rand.
inline void generateRandomLog(dvrSharedObject<dvrUser> const& user)
{
    dvr::UserAction const action = dvr::UserActionFromDB(std::rand() % 10 + 2);
    if (!dvr::UserActionRequiresTarget(action)) {
        dvr::logUserAction(action, dvr::SourceDesktop, user);
        return;
    }
    std::vector<dvrSharedObject<dvrObject>> targets;
    std::vector<dvr::LogMessageExtraData> extraData;
    for (dvrSharedObject<dvrObject> const& camera : dvr::directory().cameras()) {
        targets.push_back(camera);
        int const r1 = std::rand();
        int const r2 = std::rand();
        extraData.push_back({r2 % 10000000 + 1500000, r1 % 10000000 + 200000000});
        if (std::rand() % 100 > 50)
            break;
    }
    if (targets.empty())
        dvr::logUserAction(action, dvr::SourceDesktop, user);
    else
        dvr::logUserAction(action, dvr::SourceDesktop, user, targets, extraData);
}

} // namespace user_log_fixture
