// The user log database: its path, creating and upgrading the file, the label cache and its writes,
// manual clearing, and the automatic clearing with its arming rules (also after a restart).
#include "users/user_log_database.h"

#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "tools/clock.h"
#include "users/tests/user_log_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using dvr::UString;
using user_log_fixture::LogEnvironment;

constexpr std::int32_t start = 1700000000; // a multiple of 60 plus 20 s
constexpr std::int32_t halfDay = 43200;

TEST(TheLogLiesBesideTheRecordingIndex)
{
    LogEnvironment log;
    struct Case {
        char const* databasePath;
        char const* logPath;
    };
    Case const cases[] = {
        {"/data/rec/index.db", "/data/rec/logs.db"},
        {"rel/index.db", "rel/logs.db"},
        {"index.db", ""},
        {"/index.db", ""},
        {"", ""},
    };
    for (Case const& c : cases) {
        log.setDatabasePath(UString::fromUTF8(c.databasePath));
        CHECK_CASE_EQUAL(c.databasePath, std::string(c.logPath), userLogDatabasePath().getUTF8());
    }
}

std::vector<std::string> schemaObjects(LogEnvironment const& log)
{
    std::vector<std::string> names;
    for (dvrDBRow const& row : log.rows("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"))
        names.push_back(row.get(dvr::US("name")).getUTF8());
    return names;
}

TEST(CreatingMakesOrUpgradesTheFile)
{
    std::vector<std::string> const full{"Object",         "UserLog",          "UserLogTarget",
                                        "idx_object_name", "idx_userlog_time", "idx_userlog_user"};
    {
        LogEnvironment log;
        LogManager manager;
        manager.createDb();
        CHECK(manager.isReady());
        CHECK(full == schemaObjects(log));
    }
    {
        // An older file without the index on the object names, holding an entry.
        LogEnvironment log;
        log.createLog();
        CHECK(log.run("DROP INDEX idx_object_name; INSERT INTO Object(name, label, type) VALUES('u', 'U', 0);"));
        LogManager manager;
        manager.createDb();
        CHECK(manager.isReady());
        CHECK(full == schemaObjects(log));
        CHECK_EQUAL(1u, log.rows("SELECT id FROM Object").size());
    }
    {
        // No folder for the file: the log stays off, and starting it observes nothing.
        LogEnvironment log;
        log.setDatabasePath(UString::fromUTF8(log.folder.file("missing/index.db").string()));
        log.globals.setIn(dvr::US("userlogautomaticclear"), 1);
        LogManager manager;
        manager.createDb();
        CHECK(!manager.isReady());
        manager.start();
        CHECK(!manager.nextClearTime());
        log.globals.setIn(dvr::US("userlogkeepdates"), 7);
        CHECK(!manager.nextClearTime());
    }
    {
        LogEnvironment log;
        log.setDatabasePath(UString());
        LogManager manager;
        manager.createDb();
        CHECK(!manager.isReady());
        CHECK(!std::filesystem::exists(log.folder.file("logs.db")));
    }
}

// Entries at the given times, each with one target row.
void addEntries(LogEnvironment const& log, std::vector<std::int32_t> const& times)
{
    CHECK(log.run("INSERT OR IGNORE INTO Object(id, name, label, type) VALUES(1, 'u', 'U', 0), (2, 'c', 'C', 2)"));
    for (std::int32_t const time : times) {
        std::string const sql = "INSERT INTO UserLog(time, action, actionsource, user) VALUES(" + std::to_string(time) +
                                ", 3, 1, 1); INSERT INTO UserLogTarget(logentry, target) VALUES(last_insert_rowid(), 2);";
        CHECK(log.run(sql.c_str()));
    }
}

std::size_t count(LogEnvironment const& log, char const* table)
{
    return log.rows((std::string("SELECT id FROM ") + table).c_str()).size();
}

TEST(AutomaticClearingIsArmedBySettingsAndAtStart)
{
    struct Case {
        char const* name;
        int storedClear;            // "userlogautomaticclear" before the start
        int changeClear;            // -1: unchanged; else the new value an hour after start
        bool changeKeepDays;        // "userlogkeepdates" changed an hour after start
        std::int32_t expectedNext;  // 0: unarmed
    };
    Case const cases[] = {
        {"stored off", 0, -1, false, 0},
        {"stored on: armed at start", 1, -1, false, start + halfDay},
        {"switched on", 0, 1, false, start + 3600 + halfDay},
        {"switched off", 1, 0, false, 0},
        {"days changed while off", 0, -1, true, 0},
        {"days changed while on restart the wait", 1, -1, true, start + 3600 + halfDay},
    };
    for (Case const& c : cases) {
        dvr::FixedClock clock(start);
        LogEnvironment log;
        log.globals.setIn(dvr::US("userlogautomaticclear"), c.storedClear);
        LogManager manager;
        manager.createDb();
        manager.start();
        clock.advance(3600);
        if (c.changeClear >= 0)
            log.globals.setIn(dvr::US("userlogautomaticclear"), c.changeClear);
        if (c.changeKeepDays)
            log.globals.setIn(dvr::US("userlogkeepdates"), 10);
        CHECK_CASE_EQUAL(c.name, c.expectedNext, manager.nextClearTime().value_or(0));
    }
}

TEST(AutomaticClearingDeletesOldEntriesWithTheirTargets)
{
    dvr::FixedClock clock(start);
    LogEnvironment log;
    log.createLog();
    std::int32_t const day = 86400;
    addEntries(log, {start - 40 * day, start - 31 * day, start - 29 * day, start});
    LogManager manager;
    manager.createDb();
    manager.start();
    log.globals.setIn(dvr::US("userlogautomaticclear"), 1);

    clock.advance(halfDay); // not yet: the clearing time must lie strictly before now
    log.tick.notify(DVR_NOTIFY_REFRESH);
    log.drain();
    CHECK_EQUAL(4u, count(log, "UserLog"));

    clock.advance(1);
    log.tick.notify(DVR_NOTIFY_REFRESH);
    log.drain();
    // 30 days back from the clearing's moment, which is half a day after the start.
    CHECK_EQUAL(2u, count(log, "UserLog"));
    CHECK_EQUAL(2u, count(log, "UserLogTarget"));
    CHECK_EQUAL(2u, count(log, "Object"));
    CHECK_EQUAL(start + 2 * halfDay + 1, manager.nextClearTime().value_or(0));
}

TEST(ManualClearingNeedsAReadyLog)
{
    LogEnvironment log;
    log.createLog();
    addEntries(log, {start - 10, start, start + 10});
    dvr::clearUserLogs(start + 1); // the process-wide manager never made the log ready here
    log.drain();
    CHECK_EQUAL(3u, count(log, "UserLog"));

    LogManager manager;
    manager.createDb();
    manager.clearLogs(start + 1);
    log.drain();
    CHECK_EQUAL(1u, count(log, "UserLog"));
}

TEST(ChangedLabelsAreWrittenOncePerMinute)
{
    dvr::FixedClock clock(start);
    LogEnvironment log;
    log.createLog();
    auto const user = log.userManager->addUser(dvr::US("anna"), dvr::US("pw"), boost::none);
    dvrSharedObject<dvrObject> const cam1 = users_fixture::camera(dvr::US("cam1"));
    dvrSharedObject<dvrObject> const cam2 = users_fixture::camera(dvr::US("cam2"));
    dvrSharedObject<dvrObject> const unknown = users_fixture::camera(dvr::US("cam9"));
    log.cameras = {cam1, cam2, unknown};
    std::string const insert = "INSERT INTO Object(name, label, type) VALUES('cam1', 'cam1', 2), ('cam2', 'cam2', 2), ('" +
                               user->getName().getUTF8() + "', 'old', 0)";
    CHECK(log.run(insert.c_str()));

    LogManager manager;
    manager.createDb();
    manager.start(); // the user's label changed while the program was not running
    log.drain();
    CHECK_EQUAL(user->getLabel(), manager.cachedLabel(user->getName()).value_or(UString()));
    CHECK(!manager.cachedLabel(dvr::US("cam9")));

    cam1->getSettingSet()->setSn(dvr::US("name"), dvr::US("Bob's door"));
    cam2->getSettingSet()->setSn(dvr::US("name"), dvr::US("Yard"));
    unknown->getSettingSet()->setSn(dvr::US("name"), dvr::US("Shed"));
    log.tick.notify(DVR_NOTIFY_REFRESH); // 20 s past the minute: nothing yet
    log.drain();
    CHECK_EQUAL(1u, log.rows("SELECT id FROM Object WHERE label = 'cam1'").size());

    clock.advance(40);
    log.tick.notify(DVR_NOTIFY_REFRESH);
    log.tick.notify(DVR_NOTIFY_REFRESH);
    log.drain();
    std::map<std::string, std::string> labels;
    for (dvrDBRow const& row : log.rows("SELECT name, label FROM Object"))
        labels[row.get(dvr::US("name")).getUTF8()] = row.get(dvr::US("label")).getUTF8();
    CHECK_EQUAL(3u, labels.size());
    CHECK_EQUAL("Bob's door", labels["cam1"]);
    CHECK_EQUAL("Yard", labels["cam2"]);
    CHECK_EQUAL(user->getLabel().getUTF8(), labels[user->getName().getUTF8()]);
    CHECK(log.rows("SELECT id FROM Object WHERE name = 'cam9'").empty());
}

} // namespace
