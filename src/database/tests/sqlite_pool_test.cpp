// The handle pool: its counters, which connections share handles, the bound and life of its idle
// handles, and that no state of one user's SQL reaches the next user of a handle.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_sqlite.h"
#include "database/db_transaction.h"
#include "database/sqlite_pool.h"
#include "database/tests/database_rights_fake.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/steady_clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using dvr::UString;

class PoolFixture {
public:
    PoolFixture()
    {
        dvrSharedObject<dvrDB_sql> const db =
            dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"), file);
        ok = db && run(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)");
    }

    dvrSharedObject<dvrDB_sql> open(dvrDBPurpose purpose = dvrDBPurpose::Pos, bool authorizer = false)
    {
        return dvrDB_sql::doCreate(purpose, dvr::US("sqlite3"), file, authorizer, false);
    }

    static bool run(dvrDB_sql& db, char const* text)
    {
        dvrDBCustomQuery query(UString::fromUTF8(text));
        return db.executeQuery(query);
    }

    static std::size_t count(dvrDB_sql& db, char const* text)
    {
        dvrDBCustomQuery query(UString::fromUTF8(text));
        db.executeQuery(query);
        return query.getRows().size();
    }

    dvr::testing::TempFolder folder;
    UString const file = UString::fromUTF8(folder.file("pool.db").string());
    bool ok = false;
};

TEST_FIXTURE(PoolFixture, CountersFollowOpeningClosingAndHandOver)
{
    REQUIRE CHECK(ok);
    long long const openBefore = dvrDB_sqlite::openHandleCount();
    long long const poolBefore = dvrDB_sqlite::poolSize();

    // Alone on the file: each open makes a handle, each close closes it with the pool.
    for (int round = 0; round < 2; ++round) {
        dvrSharedObject<dvrDB_sql> db = open();
        REQUIRE CHECK(db);
        CHECK_EQUAL(openBefore + 1, dvrDB_sqlite::openHandleCount());
        db = dvrSharedObject<dvrDB_sql>();
        CHECK_EQUAL(openBefore, dvrDB_sqlite::openHandleCount());
        CHECK_EQUAL(poolBefore, dvrDB_sqlite::poolSize());
    }

    // A third connection keeps the pool alive: the second connection takes the first one's handle.
    dvrSharedObject<dvrDB_sql> const keeper = open();
    dvrSharedObject<dvrDB_sql> first = open();
    REQUIRE CHECK(keeper && first);
    CHECK_EQUAL(openBefore + 2, dvrDB_sqlite::openHandleCount());
    first = dvrSharedObject<dvrDB_sql>();
    CHECK_EQUAL(poolBefore + 1, dvrDB_sqlite::poolSize());
    auto const start = std::chrono::steady_clock::now();
    dvrSharedObject<dvrDB_sql> const second = open();
    CHECK(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)); // no wait
    CHECK_EQUAL(openBefore + 2, dvrDB_sqlite::openHandleCount());
    CHECK_EQUAL(poolBefore, dvrDB_sqlite::poolSize());

    // Another purpose or authorizer flag never takes that kind's idle handle.
    dvrSharedObject<dvrDB_sql> third = open();
    third = dvrSharedObject<dvrDB_sql>();
    CHECK_EQUAL(poolBefore + 1, dvrDB_sqlite::poolSize());
    database_fixture::DatabaseRightsFake const rights;
    dvrSharedObject<dvrDB_sql> const authorized = open(dvrDBPurpose::Pos, true);
    dvrSharedObject<dvrDB_sql> const otherPurpose = open(dvrDBPurpose::UserLog);
    CHECK(authorized && otherPurpose);
    CHECK_EQUAL(poolBefore + 1, dvrDB_sqlite::poolSize());
    CHECK_EQUAL(openBefore + 5, dvrDB_sqlite::openHandleCount());
}

// A load that once held many connections of a file at once leaves only the bound behind, and those
// close after their idle life at the next hand-back, while the handle in use goes on.
TEST_FIXTURE(PoolFixture, IdleHandlesAreBoundedAndCloseAfterTheirLife)
{
    REQUIRE CHECK(ok);
    dvr::ManualSteadyClock clock;
    dvrSharedObject<dvrDB_sql> const keeper = open();
    REQUIRE CHECK(keeper);
    long long const openBefore = dvrDB_sqlite::openHandleCount();
    long long const poolBefore = dvrDB_sqlite::poolSize();
    long long const bound = static_cast<long long>(dvr::sqlite_pool::maxIdleHandles);

    std::vector<dvrSharedObject<dvrDB_sql>> crowd;
    for (long long i = 0; i < bound + 2; ++i) {
        crowd.push_back(open());
        REQUIRE CHECK(crowd.back());
    }
    CHECK_EQUAL(openBefore + bound + 2, dvrDB_sqlite::openHandleCount());
    crowd.clear();
    CHECK_EQUAL(poolBefore + bound, dvrDB_sqlite::poolSize());
    CHECK_EQUAL(openBefore + bound, dvrDB_sqlite::openHandleCount());

    // Just short of their life the idle handles stay; the one taken and given back starts anew.
    clock.advance(dvr::sqlite_pool::idleHandleLife - std::chrono::seconds(1));
    dvrSharedObject<dvrDB_sql> user = open();
    REQUIRE CHECK(user);
    CHECK(run(*user, "INSERT INTO t(v) VALUES('still open')"));
    user = dvrSharedObject<dvrDB_sql>();
    CHECK_EQUAL(poolBefore + bound, dvrDB_sqlite::poolSize());

    clock.advance(std::chrono::seconds(1));
    user = open(); // a hand-back of any handle closes those whose life has passed
    user = dvrSharedObject<dvrDB_sql>();
    CHECK_EQUAL(poolBefore + 1, dvrDB_sqlite::poolSize());
    CHECK_EQUAL(openBefore + 1, dvrDB_sqlite::openHandleCount());

    // Without any hand-back, the regular sweep closes the last one once its life has passed.
    clock.advance(dvr::sqlite_pool::idleHandleLife - std::chrono::seconds(1));
    dvr::sqlite_pool::closeExpiredIdleHandles();
    CHECK_EQUAL(poolBefore + 1, dvrDB_sqlite::poolSize());
    clock.advance(std::chrono::seconds(1));
    dvr::sqlite_pool::closeExpiredIdleHandles();
    CHECK_EQUAL(poolBefore, dvrDB_sqlite::poolSize());
    CHECK_EQUAL(openBefore, dvrDB_sqlite::openHandleCount());
    CHECK_EQUAL(1u, count(*keeper, "SELECT v FROM t"));
}

TEST_FIXTURE(PoolFixture, AFileThatCannotBeOpenedIsLoggedAndCountsNothing)
{
    long long const openBefore = dvrDB_sqlite::openHandleCount();
    dvr::testing::LogCapture log;
    UString const folderPath = UString::fromUTF8(folder.path().string());
    CHECK(!dvrDB_sql::doCreate(dvrDBPurpose::Pos, dvr::US("sqlite3"), folderPath, false, false));
    CHECK(log.contains("Couldn't open"));
    CHECK_EQUAL(openBefore, dvrDB_sqlite::openHandleCount());
}

TEST_FIXTURE(PoolFixture, NoStateOfOneUserReachesTheNextUserOfAHandle)
{
    REQUIRE CHECK(ok);
    database_fixture::DatabaseRightsFake const rights;
    dvrSharedObject<dvrDB_sql> const keeper = open(dvrDBPurpose::Pos, true);
    REQUIRE CHECK(keeper);
    long long const openBefore = dvrDB_sqlite::openHandleCount();

    // A temporary trigger is refused outright; a temporary table is allowed but its handle is not
    // pooled again.
    dvrSharedObject<dvrDB_sql> user = open(dvrDBPurpose::Pos, true);
    REQUIRE CHECK(user);
    dvrDBCustomQuery trigger(dvr::US("CREATE TEMP TRIGGER spy AFTER INSERT ON t BEGIN SELECT 1; END"));
    CHECK(!user->executeQuery(trigger));
    CHECK_EQUAL(dvrDBOperation::DB_AUTH, trigger.getErrorCode());
    dvrDBCustomQuery view(dvr::US("CREATE TEMP VIEW seen AS SELECT 1"));
    CHECK(!user->executeQuery(view));
    CHECK(run(*user, "CREATE TEMP TABLE mine(x); INSERT INTO mine VALUES(1)"));
    user = dvrSharedObject<dvrDB_sql>();
    CHECK_EQUAL(openBefore, dvrDB_sqlite::openHandleCount()); // closed, not pooled

    dvrSharedObject<dvrDB_sql> next = open(dvrDBPurpose::Pos, true);
    REQUIRE CHECK(next);
    CHECK(!run(*next, "SELECT x FROM temp.mine"));
}

TEST_FIXTURE(PoolFixture, TheTransactionLeftOpenIsRolledBackWhenTheHandleGoesBack)
{
    REQUIRE CHECK(ok);
    dvrSharedObject<dvrDB_sql> const keeper = open();
    dvrSharedObject<dvrDB_sql> user = open();
    REQUIRE CHECK(keeper && user);
    CHECK(run(*user, "BEGIN; INSERT INTO t(v) VALUES('left open')"));
    user = dvrSharedObject<dvrDB_sql>();
    CHECK_EQUAL(0u, count(*keeper, "SELECT v FROM t"));
    dvrSharedObject<dvrDB_sql> const next = open(); // takes the handle the user gave back
    REQUIRE CHECK(next);
    CHECK_EQUAL(0u, count(*next, "SELECT v FROM t"));
    CHECK(run(*next, "BEGIN; COMMIT")); // autocommit again: a new transaction can begin
}

TEST_FIXTURE(PoolFixture, ABusyDatabaseFailsAfterTheBusyLimitAndNamesTheFile)
{
    REQUIRE CHECK(ok);
    auto const saved = dvrDB_sqlite::setBusyLimits(std::chrono::milliseconds(20), std::chrono::milliseconds(200));
    dvrSharedObject<dvrDB_sql> const holder = open();
    dvrSharedObject<dvrDB_sql> const waiter = open(dvrDBPurpose::UserLog);
    REQUIRE CHECK(holder && waiter);
    CHECK(run(*holder, "BEGIN IMMEDIATE; INSERT INTO t(v) VALUES('held')"));

    dvr::testing::LogCapture log;
    dvrDBTransaction transaction;
    transaction.add(dvr::US("INSERT INTO t(v) VALUES('late')"));
    auto const start = std::chrono::steady_clock::now();
    CHECK(!waiter->executeTransaction(transaction));
    CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    CHECK_EQUAL(dvrDBOperation::DB_BUSY, transaction.getErrorCode());
    CHECK(log.contains("stays locked"));
    CHECK(log.contains(file.getUTF8()));
    CHECK(!log.contains("rolling back")); // a failed BEGIN has nothing to roll back

    CHECK(run(*holder, "COMMIT"));
    CHECK(waiter->executeTransaction(transaction));
    CHECK_EQUAL(dvrDBOperation::DB_OK, transaction.getErrorCode());
    dvrDB_sqlite::setBusyLimits(std::chrono::milliseconds(5000), saved);
}

TEST_FIXTURE(PoolFixture, ThreadsShareTheHandlesOfAFileAndGiveThemAllBack)
{
    REQUIRE CHECK(ok);
    long long const openBefore = dvrDB_sqlite::openHandleCount();
    dvrSharedObject<dvrDB_sql> const keeper = open();
    REQUIRE CHECK(keeper);
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                dvrSharedObject<dvrDB_sql> const db = open();
                std::string const insert = "INSERT INTO t(v) VALUES('" + std::to_string(t) + "')";
                if (!db || !run(*db, insert.c_str()))
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    CHECK_EQUAL(0, failures.load());
    CHECK_EQUAL(40u, count(*keeper, "SELECT v FROM t"));
    CHECK(dvrDB_sqlite::openHandleCount() <= openBefore + 5); // at most one handle per thread and the keeper's
}

} // namespace
