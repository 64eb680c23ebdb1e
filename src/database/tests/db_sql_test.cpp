// SQL connections: opening and creating files, scripts with rows, transactions, the connection's own
// insert id, quoting of text in statements, stopping a running statement and the table-rights check.
#include "database/db_sql.h"

#include "database/db_query.h"
#include "database/db_transaction.h"
#include "database/sql_task.h"
#include "runtime/observer.h"
#include "database/tests/database_rights_fake.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/abort_checker.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <map>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using dvr::UString;

// Only builds the path and creates no file, so a test can name a database that does not exist yet.
UString pathOf(dvr::testing::TempFolder const& folder, char const* name)
{
    return UString::fromUTF8(folder.file(name).string());
}

// The last argument is the create flag. With it false, a missing file gives an empty object
// instead of a new database, so the result can be tested like a bool.
dvrSharedObject<dvrDB_sql> open(UString const& path, bool authorizer = false)
{
    return dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"), path, authorizer, false);
}

// The query is local, so its rows and error code are lost on return. Tests that check those build
// their own query.
bool run(dvrDB_sql& db, char const* text)
{
    dvrDBCustomQuery query(UString::fromUTF8(text));
    return db.executeQuery(query);
}

// The result of executeQuery is ignored here: a failing statement shows up only as missing rows,
// which is why callers compare the size. The rows are returned by value because the query ends
// with this function.
std::vector<dvrDBRow> rows(dvrDB_sql& db, char const* text)
{
    dvrDBCustomQuery query(UString::fromUTF8(text));
    db.executeQuery(query);
    return query.getRows();
}

TEST(OpenAndCreateFollowTheCreateFlag)
{
    dvr::testing::TempFolder folder;
    UString const file = pathOf(folder, "a.db");

    // This has to run before the file is created below. The next check then shows that the failed
    // opening did not leave an empty file behind.
    CHECK_CASE("opening a missing file fails and makes nothing", !open(file));
    CHECK_CASE("nothing was made", !std::filesystem::exists(folder.file("a.db")));
    CHECK_CASE("creating a missing file works",
               dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), file));
    CHECK_CASE("creating an existing file fails",
               !dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), file));
    CHECK_CASE("opening the existing file works", open(file));
    CHECK_CASE("an empty path gives nothing", !open(UString()));
    CHECK_CASE("a missing folder gives nothing",
               !dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"),
                                                  pathOf(folder, "no/such.db")));

    // The file exists by now, so only the type name can cause the refusal. The comparison is
    // exact: "SQLite3" differs from the accepted name in case alone and is still turned down. Each
    // round has its own log capture, so a message from an earlier type cannot satisfy the check.
    for (char const* type : {"mysql", "SQLite3", "sqlite"}) {
        dvr::testing::LogCapture log;
        CHECK_CASE(type, !dvrDB_sql::doCreate(dvrDBPurpose::UserLog, UString::fromUTF8(type), file, false, false));
        CHECK_CASE(type, log.contains(std::string("Unknown database type ") + type + "."));
    }
}

TEST(ScriptsHandOverRowsAndStopAtTheFirstFailure)
{
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(db);

    // Six statements go through one executeQuery call, with line breaks and tabs between them.
    // Only the final SELECT yields rows, so the script ends up with exactly two.
    dvrDBCustomQuery script(dvr::US("\nBEGIN TRANSACTION;\nCREATE TABLE t(\n\tid INTEGER,\n\tv STRING\n);\n"
                                    "INSERT INTO t VALUES(1, 'one');\nINSERT INTO t VALUES(2, NULL);\nCOMMIT;\n"
                                    "SELECT id, v FROM t ORDER BY id;\n"));
    CHECK(db->executeQuery(script));
    REQUIRE CHECK_EQUAL(2u, script.getRows().size());
    CHECK_EQUAL("1", script.getRows()[0].get(dvr::US("id")));
    CHECK_EQUAL("one", script.getRows()[0].get(dvr::US("v")));
    // A NULL value and a missing column are told apart: find gives nothing for the NULL in row 2,
    // while has still reports the column v.
    CHECK(!script.getRows()[1].find(dvr::US("v")));
    CHECK(script.getRows()[1].has(dvr::US("v")));

    // A script that fails inside its transaction leaves nothing of it behind and the connection usable.
    CHECK(!run(*db, "BEGIN TRANSACTION; INSERT INTO t VALUES(3, 'x'); INSERT INTO nowhere VALUES(1); COMMIT;"));
    // Row 3 went in before the failing statement, and this connection would see its own
    // uncommitted row. A count of 2 therefore means that the transaction was rolled back, not just
    // that the script stopped before COMMIT.
    CHECK_EQUAL(2u, rows(*db, "SELECT id FROM t").size());
    CHECK(run(*db, "INSERT INTO t VALUES(4, 'y')"));

    // Foreign keys are enforced on every connection.
    CHECK(run(*db, "CREATE TABLE p(id INTEGER PRIMARY KEY); CREATE TABLE c(p INT REFERENCES p(id));"));
    auto again = open(pathOf(folder, "a.db"));
    // Table p is empty, so 7 refers to no row. SQLite normally keeps enforcement as a setting of
    // each connection and not of the file, hence the check on a second connection.
    CHECK(!run(*again, "INSERT INTO c VALUES(7)"));
}

// A statement that a step prepares again, because another connection changed the schema after this
// one last read it, hands its rows over under the columns it has now.
TEST(RowsOfAStatementPreparedAgainCarryTheNewColumns)
{
    dvr::testing::TempFolder folder;
    auto reader = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(reader);
    CHECK(run(*reader, "CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1);"));
    // This read makes the reader load the old schema. Without it the SELECT further down would be
    // prepared against the new table from the start and nothing would be prepared again.
    CHECK_EQUAL(1u, rows(*reader, "SELECT * FROM t").size());

    auto writer = open(pathOf(folder, "a.db"));
    REQUIRE CHECK(writer);
    // One column becomes two and the first name grows much longer, so a column count or a name
    // kept from the first preparation would give wrong rows below.
    CHECK(run(*writer, "DROP TABLE t; CREATE TABLE t(a_column_with_a_longer_name INTEGER, second TEXT);"
                       "INSERT INTO t VALUES(7, 'seven');"));

    std::vector<dvrDBRow> const after = rows(*reader, "SELECT * FROM t");
    REQUIRE CHECK_EQUAL(1u, after.size());
    CHECK_EQUAL("7", after[0].get(dvr::US("a_column_with_a_longer_name")));
    CHECK_EQUAL("seven", after[0].get(dvr::US("second")));
    CHECK(!after[0].has(dvr::US("a")));
}

TEST(TransactionsAreAllOrNothing)
{
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(db && run(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY)"));

    dvrDBTransaction good;
    good.add(dvr::US("INSERT INTO t VALUES(1)"));
    good.add(dvr::US("INSERT INTO t VALUES(2)"));
    CHECK(db->executeTransaction(good));

    dvrDBTransaction bad;
    bad.add(dvr::US("INSERT INTO t VALUES(3)"));
    bad.add(dvr::US("INSERT INTO t VALUES(1)")); // duplicate key
    CHECK(!db->executeTransaction(bad));
    CHECK_EQUAL(dvrDBOperation::DB_CONSTRAINT, bad.getErrorCode()); // the statement's, not the rollback's
    CHECK_EQUAL("UNIQUE constraint failed: t.id", bad.getErrorText().getUTF8());
    // Row 3 is valid by itself and was inserted before the duplicate key. The count stays at 2
    // only because the failure of the second statement also undoes the first.
    CHECK_EQUAL(2u, rows(*db, "SELECT id FROM t").size());
    // A transaction without statements counts as a success.
    CHECK(db->executeTransaction(dvrDBTransaction()));
    // The transaction object keeps its statements after a run, so it can be executed again. This
    // time key 1 is already taken and the first statement fails.
    CHECK(db->executeTransaction(good) == false); // the rows exist: no partial effect either
    CHECK_EQUAL(2u, rows(*db, "SELECT id FROM t").size());
}

TEST(BoundRowsRunInTheTransactionInOrderAndAllOrNothing)
{
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(db && run(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, weight REAL, note TEXT)"));

    // The first member is the number of values in a row and the flat list is cut by it: eight
    // values at four a row make two rows. The texts hold a quote, a question mark and comment
    // marks, which would break the statement if they were pasted into it instead of bound.
    dvrDBBoundRows values{4, {std::int64_t{1}, std::string("it's"), 0.5, nullptr,                 //
                              std::int64_t{2}, std::string("?--/*"), -1e300, std::string("x")}};
    dvrDBTransaction good;
    good.add(dvr::US("INSERT INTO t VALUES(0, 'first', 0, NULL)"));
    good.addRows(dvr::US("INSERT INTO t VALUES(?, ?, ?, ?)"), values);
    // This only has an effect if the bound row with id 2 is already there, so the note read back
    // below proves that statements and bound rows run in the order they were added.
    good.add(dvr::US("UPDATE t SET note = 'after' WHERE id = 2"));
    CHECK(db->executeTransaction(good));
    // Joining the columns in SQL checks a whole row with one comparison. IFNULL is needed because
    // joining with a NULL makes the whole text NULL. The value -1e300 comes back in SQLite's own
    // spelling, -1.0e+300.
    std::vector<dvrDBRow> const stored = rows(*db, "SELECT id || '|' || name || '|' || weight || '|' || "
                                                   "IFNULL(note, 'null') AS r FROM t ORDER BY id");
    REQUIRE CHECK_EQUAL(3u, stored.size());
    CHECK_EQUAL("1|it's|0.5|null", stored[1].get(dvr::US("r")).getUTF8());
    CHECK_EQUAL("2|?--/*|-1.0e+300|after", stored[2].get(dvr::US("r")).getUTF8());

    // A failing row rolls back the rows before it and the statements around it.
    dvrDBTransaction bad;
    bad.add(dvr::US("INSERT INTO t VALUES(5, 'five', 0, NULL)"));
    // With one value a row this inserts 6 and then 1. Key 1 is taken, so the bound row 6 and the
    // plain row 5 both have to disappear again and the count stays at 3.
    bad.addRows(dvr::US("INSERT INTO t(id) VALUES(?)"), {1, {std::int64_t{6}, std::int64_t{1}}});
    CHECK(!db->executeTransaction(bad));
    CHECK_EQUAL(dvrDBOperation::DB_CONSTRAINT, bad.getErrorCode());
    CHECK_EQUAL(3u, rows(*db, "SELECT id FROM t").size());

    // Placeholders that do not match a row's values are refused before anything runs.
    dvrDBTransaction mismatch;
    // Key 7 is free and the name may be NULL, so the mismatch of two placeholders against one
    // value a row is the only reason for this to fail. It shows as DB_RANGE and not as a
    // constraint error.
    mismatch.addRows(dvr::US("INSERT INTO t(id, name) VALUES(?, ?)"), {1, {std::int64_t{7}}});
    CHECK(!db->executeTransaction(mismatch));
    CHECK_EQUAL(dvrDBOperation::DB_RANGE, mismatch.getErrorCode());
    CHECK_EQUAL(3u, rows(*db, "SELECT id FROM t").size());
}

TEST(BoundRowsWrittenInAsLiteralsQuoteTextAndSkipQuotedMarks)
{
    dvrDBTransaction transaction;
    transaction.add(dvr::US("DELETE FROM t"));
    // Of the four question marks only two are placeholders; the one in quotes and the one in the
    // comment must stay as they are. Four values at two a row give two statements, the first from
    // -3 and a'b, the second from NULL and 2.5.
    transaction.addRows(dvr::US("INSERT INTO t VALUES(?, '?', ?) -- ?"),
                        {2, {std::int64_t{-3}, std::string("a'b"), nullptr, 2.5}});
    // One value cannot fill a row of two, so this entry has no whole row. It still counts in
    // size() but yields no literal statement.
    transaction.addRows(dvr::US("INSERT INTO t VALUES(?, ?)"), {2, {std::int64_t{1}}}); // only whole rows count
    REQUIRE CHECK_EQUAL(3u, transaction.size());
    CHECK(transaction.literalStatements(2).empty());
    // A null pointer marks an entry added as plain text. Its literal form is the statement itself,
    // as a list of one.
    CHECK(transaction.boundRows(0) == nullptr);
    CHECK((transaction.literalStatements(0) == std::vector<UString>{dvr::US("DELETE FROM t")}));
    CHECK((transaction.literalStatements(1) ==
           std::vector<UString>{dvr::US("INSERT INTO t VALUES(-3, '?', 'a''b') -- ?"),
                                dvr::US("INSERT INTO t VALUES(NULL, '?', 2.5) -- ?")}));
}

TEST(LastInsertIdBelongsToTheConnection)
{
    dvr::testing::TempFolder folder;
    UString const file = pathOf(folder, "a.db");
    auto first = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), file);
    REQUIRE CHECK(first && run(*first, "CREATE TABLE t(id INTEGER PRIMARY KEY, name STRING UNIQUE)"));
    auto second = open(file);
    REQUIRE CHECK(second);

    CHECK(run(*first, "INSERT INTO t(name) VALUES('a')"));
    CHECK(run(*second, "INSERT INTO t(name) VALUES('b')"));
    CHECK(run(*second, "INSERT INTO t(name) VALUES('c')"));
    // The ids run over the shared table: a is 1, b is 2 and c is 3. The first connection still
    // reports 1 although the second one added rows later, so the value cannot come from the
    // largest id in the table.
    CHECK_EQUAL(1, first->lastInsertId());
    CHECK_EQUAL(3, second->lastInsertId());
    // A failed insert changes nothing: the id still names the connection's last added row.
    CHECK(!run(*first, "INSERT INTO t(name) VALUES('c')"));
    CHECK_EQUAL(1, first->lastInsertId());
}

TEST(QuotedTextStaysInsideItsLiteral)
{
    // The sanitized text is what belongs between the quotes of a literal, without the surrounding
    // quotes themselves.
    struct Case {
        char const* name;
        char const* text;
        char const* sanitized;
    };
    Case const cases[] = {
        {"plain", "camera 1", "camera 1"},
        {"one quote", "Bob's", "Bob''s"},
        {"quotes at the ends", "'x'", "''x''"},
        {"statement end", "x'); DROP TABLE t; --", "x''); DROP TABLE t; --"},
        {"not ASCII", "Kamera \xc3\xa4'", "Kamera \xc3\xa4''"},
        {"empty", "", ""},
    };
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(db && run(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v STRING)"));
    for (Case const& c : cases) {
        UString const text = UString::fromUTF8(c.text);
        // The second argument is the character to protect and the third is the one put in front of
        // it. Passing the quote for both doubles it, which is how SQL writes a quote inside a
        // literal.
        CHECK_CASE_EQUAL(c.name, c.sanitized, dvrDB_sql::sanitize(text, '\'', '\'').getUTF8());
        // %q doubles the quotes in the text but adds none around it, so the format has to bring
        // its own pair.
        dvrDBCustomQuery insert(dvrDB_sql::formatStatement("INSERT INTO t(v) VALUES('%q')", text));
        CHECK_CASE(c.name, db->executeQuery(insert));
        // Reads back exactly the row just inserted. The cast makes the argument match %lld
        // whatever integer type lastInsertId returns.
        dvrDBCustomQuery select(
            dvrDB_sql::formatStatement("SELECT v FROM t WHERE id = %lld", static_cast<long long>(db->lastInsertId())));
        db->executeQuery(select);
        // The comparison is with the raw text and not with the sanitized one: the doubled quotes
        // belong to the SQL spelling and must be gone from the stored value.
        CHECK_CASE(c.name, select.getRows().size() == 1 && select.getRows()[0].get(dvr::US("v")) == text);
    }
    // One row for each of the six cases. The count also shows that the table outlived the text
    // containing DROP TABLE.
    CHECK_EQUAL(6u, rows(*db, "SELECT id FROM t").size());
    // With a different pair of characters the protected one is prefixed instead of doubled: a"b
    // becomes a\"b.
    CHECK_EQUAL("a\\\"b", dvrDB_sql::sanitize(dvr::US("a\"b"), '"', '\\').getUTF8());
    CHECK_EQUAL("'x''y' 100% 7", dvrDB_sql::formatStatement("'%q' 100%% %d", dvr::US("x'y"), 7).getUTF8());
}

// Answers true once asked after stop is set.
class StopFlag : public dvrAbortChecker {
public:
    bool checkForAbort() override { return stop.load(); }
    std::atomic<bool> stop{false};
};

TEST(RunningStatementsCanBeStopped)
{
    dvr::testing::TempFolder folder;
    UString const file = pathOf(folder, "a.db");
    REQUIRE CHECK(dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), file));
    // The recursion has no end condition and count(*) would deliver its row only after the last
    // step. No row ever reaches the query, so the statement has to be stopped from outside.
    char const* const endless = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                "SELECT count(*) FROM n";

    // By interrupt from another thread.
    auto db = open(file);
    std::atomic<bool> done{false};
    // A plain bool is enough here because the worker writes it and the test reads it only after
    // join. The loop below looks at the atomic done instead.
    bool result = true;
    dvrDBCustomQuery interrupted(UString::fromUTF8(endless));
    std::thread worker([&] {
        result = db->executeQuery(interrupted);
        done = true;
    });
    // An interrupt that arrives before the statement has started is lost, and the test cannot know
    // when the worker gets that far. It therefore repeats the call every 5 ms until the worker
    // reports its end, for at most 2000 rounds or about ten seconds.
    for (int i = 0; i < 2000 && !done; ++i) {
        db->interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    CHECK(!result);
    CHECK_EQUAL(dvrDBOperation::DB_INTERRUPT, interrupted.getErrorCode());
    CHECK_EQUAL("Interrupted", interrupted.getErrorText().getUTF8());

    // By the abort checker given at opening.
    StopFlag flag;
    auto checked = dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"), file, false, false, &flag);
    REQUIRE CHECK(checked);
    // Set only after the opening has succeeded, so that it is the statement and not the opening
    // that gets stopped.
    flag.stop = true;
    CHECK(!run(*checked, endless));

    // An interrupt while nothing runs does not reach the next query.
    db->interrupt();
    dvrDBCustomQuery after(dvr::US("SELECT 1 AS one"));
    CHECK(db->executeQuery(after));
    CHECK_EQUAL(dvrDBOperation::DB_OK, after.getErrorCode());
}

// Counts the notifications it hears, by flag.
class FlagCounter : public dvrObserver {
public:
    // The body of the destructor runs before the members are destroyed, so the observer is
    // detached while the map can still take a notification.
    ~FlagCounter() override { detachNotifiers(); }
    // Indexing the map creates a count of 0 for a new flag. The tests rely on this when they ask
    // for a flag that was not heard.
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override { ++heard[flag]; }
    std::map<dvrNotifyFlag, int> heard;
};

// Keeps the first row and asks for no more.
class FirstRowQuery : public dvrDBCustomQuery {
public:
    using dvrDBCustomQuery::dvrDBCustomQuery;
    void processRow(dvrDBRow const& row) override
    {
        // The base class stores the row. Without this call the query would stop with an empty
        // result.
        dvrDBCustomQuery::processRow(row);
        stopAfterThisRow();
    }
};

TEST(QueriesCarryTheirOutcomeAndAnnounceTheirEnd)
{
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(db);
    // The result is what executeQuery returns, while the code and message are what the query
    // object keeps afterwards. Success has a text too, SQLite's "not an error".
    struct Case {
        char const* name;
        char const* text;
        bool result;
        dvrDBOperation::ErrorCode code;
        char const* message;
    };
    Case const cases[] = {
        {"success", "SELECT 1", true, dvrDBOperation::DB_OK, "not an error"},
        {"syntax error", "SELEKT 1", false, dvrDBOperation::DB_ERROR, "near \"SELEKT\": syntax error"},
        {"missing table", "SELECT x FROM nowhere", false, dvrDBOperation::DB_ERROR, "no such table: nowhere"},
    };
    for (Case const& c : cases) {
        // Lives outside the inner block so that it outlasts the query and can hear the
        // notification sent by the query's destruction.
        FlagCounter observer;
        {
            dvrDBCustomQuery query(UString::fromUTF8(c.text));
            query.addObserver(&observer, DVR_NOTIFY_QUERY_DONE);
            query.addObserver(&observer, DVR_NOTIFY_DESTROYED);
            CHECK_CASE(c.name, db->executeQuery(query) == c.result);
            CHECK_CASE(c.name, query.isFinished());
            CHECK_CASE_EQUAL(c.name, c.code, query.getErrorCode());
            CHECK_CASE_EQUAL(c.name, c.message, query.getErrorText().getUTF8());
            CHECK_CASE_EQUAL(c.name, 1, observer.heard[DVR_NOTIFY_QUERY_DONE]);
            // While the query is still in scope only its end has been announced. The matching
            // count of 1 is checked after the block closes.
            CHECK_CASE_EQUAL(c.name, 0, observer.heard[DVR_NOTIFY_DESTROYED]);
        }
        CHECK_CASE_EQUAL(c.name, 1, observer.heard[DVR_NOTIFY_DESTROYED]);
    }

    // A row callback that stops the statement: a success with DB_ABORT, nothing logged.
    dvr::testing::LogCapture log;
    // This recursion hands over one row at a time and has no end, so executeQuery can return only
    // because the query asks to stop after the first row.
    FirstRowQuery first(dvr::US("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n"));
    CHECK(db->executeQuery(first));
    CHECK_EQUAL(dvrDBOperation::DB_ABORT, first.getErrorCode());
    CHECK_EQUAL(1u, first.getRows().size());
    CHECK(!log.contains("[DB]"));

    // A copy keeps the finished flag but not the outcome or the observers.
    dvrDBCustomQuery const copy(first);
    CHECK(copy.isFinished());
    CHECK_EQUAL(dvrDBOperation::DB_OK, copy.getErrorCode());
    CHECK(copy.getErrorText().empty());
}

TEST(AnSqlTaskRunsItsQueryWhenItHasAConnection)
{
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"), pathOf(folder, "a.db"));
    REQUIRE CHECK(db);
    FlagCounter observer;
    // Shared ownership lets the test go on reading the query after handing it to a task, and lets
    // a second task take the same query below.
    dvrSharedObject<dvrDBQuery> const query(new dvrDBCustomQuery(dvr::US("SELECT 42 AS answer")));
    query->addObserver(&observer, DVR_NOTIFY_QUERY_DONE);
    dvrSQLTask task(db, query);
    task.execute();
    CHECK_EQUAL(1, observer.heard[DVR_NOTIFY_QUERY_DONE]);
    // The query is held through its base type, while getRows is reached through the custom query,
    // hence the cast.
    auto const* const custom = dynamic_cast<dvrDBCustomQuery const*>(&*query);
    REQUIRE CHECK(custom != nullptr && custom->getRows().size() == 1);
    CHECK_EQUAL("42", custom->getRows()[0].get(dvr::US("answer")));

    // Without a connection execute leaves the query alone: the count stays at the 1 from the first
    // task. Calling abort on such a task is accepted as well.
    dvrSQLTask empty(dvrSharedObject<dvrDB_sql>(), query);
    empty.execute();
    empty.abort();
    CHECK_EQUAL(1, observer.heard[DVR_NOTIFY_QUERY_DONE]);
}

// Kept outside the test so that the lambda given to the rights fake can read it without a capture,
// and the test can change the answer between two statements.
bool s_userMayViewLog = false;

TEST(UserLogTablesNeedTheRightToViewTheLogAndOnlyTheSystemWritesThem)
{
    dvr::testing::TempFolder folder;
    UString const file = pathOf(folder, "a.db");
    auto plain = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), file);
    REQUIRE CHECK(plain && run(*plain, "CREATE TABLE UserLog(id INTEGER); CREATE TABLE Object(id INTEGER); "
                                       "CREATE TABLE UserLogTarget(id INTEGER); CREATE TABLE other(id INTEGER);"));
    // The second argument turns on the authorizer. The other connection to the same file works
    // without it, so it can create the tables and serve as the comparison.
    auto checked = open(file, true);
    REQUIRE CHECK(checked);
    database_fixture::DatabaseRightsFake const rights(
        [](UString const& right) { return s_userMayViewLog && right == "c_viewuserlog"; });

    struct Case {
        char const* name;
        char const* statement;
        bool withRight; // allowed to a user holding "c_viewuserlog"
    };
    // The right opens reads of UserLog and Object, whatever the letter case or schema prefix.
    // Reading a different table and the three kinds of writes stay refused even to a user holding
    // it.
    Case const guarded[] = {
        {"read UserLog", "SELECT id FROM UserLog", true},
        {"read Object, written in another case", "SELECT id FROM oBJECT", true},
        {"read under the schema name", "SELECT id FROM main.UserLog", true},
        {"read another table", "SELECT id FROM other", false},
        {"insert UserLogTarget", "INSERT INTO UserLogTarget VALUES(1)", false},
        {"update Object", "UPDATE Object SET id = 2", false},
        {"delete UserLog", "DELETE FROM UserLog WHERE id = 1", false},
    };
    for (Case const& c : guarded) {
        s_userMayViewLog = false;
        dvrDBCustomQuery refused(UString::fromUTF8(c.statement));
        CHECK_CASE(c.name, !checked->executeQuery(refused));
        CHECK_CASE_EQUAL(c.name, dvrDBOperation::DB_AUTH, refused.getErrorCode());
        // Shows that the statement itself is valid, so the refusal just before came from the
        // authorizer and not from a mistake in the SQL.
        CHECK_CASE(c.name, run(*plain, c.statement)); // without the authorizer
        s_userMayViewLog = true;
        CHECK_CASE(c.name, run(*checked, c.statement) == c.withRight);
        // The right is taken away again before the system scope begins, so that the last success
        // can only be due to the scope. The scope ends with the loop body, and the next case
        // starts without it.
        s_userMayViewLog = false;
        dvr::LoginState::SystemScope const system;
        CHECK_CASE(c.name, run(*checked, c.statement));
    }
}

} // namespace
