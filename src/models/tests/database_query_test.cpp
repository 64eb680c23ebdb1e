// Statement builders: exact INSERT, UPDATE and DELETE texts, the same statements on a real SQLite
// file (texts with quotes intact, empty lists refused) and the last inserted row id.
#include "models/database_query.h"

#include "database/db_sql.h"
#include "models/database_table.h"
#include "models/last_insert_id_query.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <boost/optional.hpp>

#include <memory>
#include <string>
#include <vector>

namespace query_test {

using dvr::UString;

UString u(char const* text)
{
    return UString::fromUTF8(text);
}

// No expected text depends on the column list, since the inserts name no columns and the update
// and delete cases take their column names from the pairs they are given. That is why one or two
// values for three columns still make a valid case: StatementTexts compares texts and never runs
// them.
KDatabaseTable taulu()
{
    KDatabaseColumns columns;
    columns.addTextColumn(UString("id"), KDatabaseColumn::Binary);
    columns.addTextColumn(UString("name"), KDatabaseColumn::Binary);
    columns.addTextColumn(UString("comment"), KDatabaseColumn::Binary);
    return KDatabaseTable(UString("taulu"), columns, {KPrimaryKey(UString("id"), false, false)}, {});
}

// One column with its value. The update builder turns it into an assignment or into its condition,
// and the delete builder joins several of them with AND.
KDatabaseColumnValue pair(char const* column, KVariant value)
{
    return KDatabaseColumnValue{u(column), std::move(value)};
}

// Gives a text variant, which the builders write between single quotes; a number such as
// KVariant(100) is written bare.
KVariant text(char const* value)
{
    return KVariant(u(value));
}

TEST(StatementTexts)
{
    // The builders are handed this table's address, so it is declared before the cases and
    // outlives them.
    KDatabaseTable const table = taulu();
    // A shared pointer to the common base lets insert, update and delete builders share one list.
    // It also has to be copyable, because a vector filled from a braced list copies its elements.
    struct Case {
        char const* name;
        std::shared_ptr<KDatabaseQuery> query;
        char const* sql;
    };
    // The last argument of an insert puts NULL in front of the values, so 100 and 'aaa' become
    // (NULL, 100, 'aaa') with true and (100, 'aaa') with false. Only the update texts end in a
    // semicolon. In the last case single quotes are doubled while percent signs and double quotes
    // stay as they are, and -9000000000 needs more than 32 bits.
    std::vector<Case> const cases = {
        {"insert with the key from the database",
         std::make_shared<KDatabaseInsertQuery>(&table, KVariants(KVariant(100), text("aaa")), true),
         "INSERT INTO taulu VALUES(NULL, 100, 'aaa')"},
        {"insert", std::make_shared<KDatabaseInsertQuery>(&table, KVariants(KVariant(100), text("aaa")), false),
         "INSERT INTO taulu VALUES(100, 'aaa')"},
        {"insert of one value", std::make_shared<KDatabaseInsertQuery>(&table, KVariants(KVariant(100)), false),
         "INSERT INTO taulu VALUES(100)"},
        {"insert of the key alone", std::make_shared<KDatabaseInsertQuery>(&table, KVariants(), true),
         "INSERT INTO taulu VALUES(NULL)"},
        {"insert of nothing", std::make_shared<KDatabaseInsertQuery>(&table, KVariants(), false),
         "INSERT INTO taulu VALUES()"},
        {"update",
         std::make_shared<KDatabaseUpdateQuery>(
             &table, std::vector<KDatabaseColumnValue>{pair("name", text("aaa")), pair("comment", text("bbb"))},
             pair("id", KVariant(100))),
         "UPDATE taulu SET name='aaa', comment='bbb' WHERE id=100;"},
        {"update of a boolean leaves its place empty",
         std::make_shared<KDatabaseUpdateQuery>(&table,
                                                std::vector<KDatabaseColumnValue>{pair("name", KVariant::makeBoolean(true))},
                                                pair("id", KVariant(1))),
         "UPDATE taulu SET name= WHERE id=1;"},
        {"update of nothing keeps its condition",
         std::make_shared<KDatabaseUpdateQuery>(&table, std::vector<KDatabaseColumnValue>{}, pair("id", KVariant(1))),
         "UPDATE taulu SET  WHERE id=1;"},
        {"delete",
         std::make_shared<KDatabaseDeleteQuery>(
             &table, std::vector<KDatabaseColumnValue>{pair("id", KVariant(100)), pair("name", text("aaaaaaa"))}),
         "DELETE FROM taulu WHERE id=100 AND name='aaaaaaa'"},
        {"delete without conditions keeps its WHERE",
         std::make_shared<KDatabaseDeleteQuery>(&table, std::vector<KDatabaseColumnValue>{}),
         "DELETE FROM taulu WHERE "},
        {"percent signs and quotes in names and values",
         std::make_shared<KDatabaseUpdateQuery>(&table,
                                                std::vector<KDatabaseColumnValue>{pair("name", text("100%s 'x' \"y\""))},
                                                pair("id", KVariant(wxLongLong(-9000000000LL)))),
         "UPDATE taulu SET name='100%s ''x'' \"y\"' WHERE id=-9000000000;"},
    };
    // Each text is read both through query() and through getQueryText(), so the two must stay
    // identical.
    for (Case const& c : cases) {
        CHECK_CASE_EQUAL(c.name, std::string(c.sql), c.query->query().getUTF8());
        CHECK_CASE_EQUAL(c.name, std::string(c.sql), c.query->getQueryText().getUTF8());
    }
}

class Database {
public:
    // The handle may come back empty, and run() and rows() use it without checking. Each test
    // therefore requires db to be set before its first statement.
    Database()
        : db(dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"),
                                               UString::fromUTF8(folder.file("q.db").string())))
    {
    }

    bool run(dvrDBQuery& query) { return db->executeQuery(query); }
    bool run(char const* sql)
    {
        dvrDBCustomQuery query(u(sql));
        return db->executeQuery(query);
    }
    // The outcome of the SELECT is not passed on, so callers have to check the number of rows
    // before they index into them.
    std::vector<dvrDBRow> rows(char const* sql)
    {
        dvrDBCustomQuery query(u(sql));
        db->executeQuery(query);
        return query.getRows();
    }

    // Must stay above db: members are initialised in order of declaration, and the path given to
    // the database comes from this folder. On destruction the order is reversed, so the database
    // handle is released first.
    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
};

// The steps build on each other: two rows go in, the first is renamed and then deleted, and the
// second has to survive everything that follows.
TEST(QuotedTextsReachTheDatabaseIntactThroughEveryBuilder)
{
    Database database;
    REQUIRE CHECK(database.db);
    KDatabaseColumns columns;
    columns.addIntegerColumn(UString("id"));
    columns.addTextColumn(UString("name"), KDatabaseColumn::Binary);
    // With both flags set the key becomes INTEGER PRIMARY KEY AUTOINCREMENT, so SQLite fills in
    // the id when an insert passes NULL.
    KDatabaseTable const table(UString("people"), columns, {KPrimaryKey(UString("id"), true, true)}, {});
    dvrDBCustomQuery create(table.sqlCreateQuery());
    REQUIRE CHECK(database.run(create));

    // If the single quotes were not doubled, the literal would end right after the O and the rest
    // would be read as SQL. Written correctly, the whole text comes back unchanged as one value.
    UString const tricky("O'Brien \"the\" 100% 'sure'); DROP TABLE people; --");
    // The leading NULL lets SQLite number the rows 1 and 2 in the order of insertion. ORDER BY id
    // therefore puts this text in rows[0] and "plain" in rows[1].
    KDatabaseInsertQuery insert(&table, KVariants(KVariant(tricky)), true);
    CHECK(database.run(insert));
    KDatabaseInsertQuery plain(&table, KVariants(KVariant(UString("plain"))), true);
    CHECK(database.run(plain));
    std::vector<dvrDBRow> rows = database.rows("SELECT name FROM people ORDER BY id");
    REQUIRE CHECK_EQUAL(2u, rows.size());
    CHECK_EQUAL(tricky.getUTF8(), rows[0].get(UString("name")).getUTF8());

    UString const renamed("it's \"renamed\"");
    // The quoted text now stands in the condition as well. SQLite counts an UPDATE that matches no
    // row as a success, so only reading the rows back proves that the condition matched.
    KDatabaseUpdateQuery update(&table, {KDatabaseColumnValue{UString("name"), KVariant(renamed)}},
                                KDatabaseColumnValue{UString("name"), KVariant(tricky)});
    CHECK(database.run(update));
    rows = database.rows("SELECT name FROM people ORDER BY id");
    REQUIRE CHECK_EQUAL(2u, rows.size());
    CHECK_EQUAL(renamed.getUTF8(), rows[0].get(UString("name")).getUTF8());
    CHECK_EQUAL("plain", rows[1].get(UString("name")).getUTF8());

    // Here too a condition that matched nothing would succeed, so the count of one remaining row
    // is what shows the deletion.
    KDatabaseDeleteQuery remove(&table, {KDatabaseColumnValue{UString("name"), KVariant(renamed)}});
    CHECK(database.run(remove));
    rows = database.rows("SELECT name FROM people");
    REQUIRE CHECK_EQUAL(1u, rows.size());
    CHECK_EQUAL("plain", rows[0].get(UString("name")).getUTF8());

    // Empty lists and values without a literal give statements the database refuses, and no row goes.
    KDatabaseDeleteQuery removeAll(&table, {});
    // The text stops after WHERE, which is a syntax error. Without that dangling word the
    // statement would empty the table.
    CHECK(!database.run(removeAll));
    // Id 2 belongs to the surviving row "plain", so the condition itself would match; it is the
    // empty SET list that makes SQLite refuse the statement.
    KDatabaseUpdateQuery updateNothing(&table, {}, KDatabaseColumnValue{UString("id"), KVariant(2)});
    CHECK(!database.run(updateNothing));
    // A boolean is written as nothing, which leaves "WHERE id=;" and so a syntax error instead of
    // a changed row.
    KDatabaseUpdateQuery updateByBoolean(&table, {KDatabaseColumnValue{UString("name"), KVariant(UString("x"))}},
                                         KDatabaseColumnValue{UString("id"), KVariant::makeBoolean(true)});
    CHECK(!database.run(updateByBoolean));
    // Without values and without the key the text ends in "VALUES()", which SQLite does not
    // accept.
    KDatabaseInsertQuery insertNothing(&table, KVariants(), false);
    CHECK(!database.run(insertNothing));
    rows = database.rows("SELECT name FROM people");
    REQUIRE CHECK_EQUAL(1u, rows.size());
    CHECK_EQUAL("plain", rows[0].get(UString("name")).getUTF8());

    // Running a builder twice runs the same text twice.
    KDatabaseInsertQuery again(&table, KVariants(KVariant(UString("again"))), true);
    // The repeated text does not collide with itself, because its NULL key gets a new id on each
    // run.
    CHECK(database.run(again));
    CHECK(database.run(again));
    CHECK_EQUAL(2u, database.rows("SELECT id FROM people WHERE name = 'again'").size());
}

TEST(LastInsertedRowId)
{
    Database database;
    REQUIRE CHECK(database.db);
    DBLastInsertIdQuery before;
    CHECK(database.run(before));
    // On a connection that has not inserted anything last_insert_rowid() is 0, and 0 counts as
    // having no id.
    CHECK(!before.hasId());

    REQUIRE CHECK(database.run("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"));
    // One query text carries both statements. The explicit 41 becomes the largest id, so
    // AUTOINCREMENT gives the second row 42.
    REQUIRE CHECK(database.run("INSERT INTO t VALUES(41, 'a'); INSERT INTO t VALUES(NULL, 'b')"));
    DBLastInsertIdQuery after;
    // SQLite keeps this value per connection, so the query has to run on the same database object
    // as the inserts.
    CHECK(database.run(after));
    CHECK(after.hasId());
    CHECK_EQUAL(42, after.id().GetValue());

    struct Case {
        char const* name;
        boost::optional<UString> value;
        std::int64_t id;
    };
    // The value has to be a whole number in full: "12abc" gives 0, not 12. 9223372036854775808 is
    // one more than a signed 64-bit integer can hold and gives 0 as well.
    std::vector<Case> const cases = {
        {"a number", UString("42"), 42},
        {"zero", UString("0"), 0},
        {"null", boost::none, 0},
        {"not a whole number", UString("12abc"), 0},
        {"empty", UString(""), 0},
        {"beyond 64 bits", UString("9223372036854775808"), 0},
        {"negative", UString("-3"), -3},
    };
    for (Case const& c : cases) {
        DBLastInsertIdQuery query;
        // Starting from 99 shows that a value that can't be used resets the id to 0 instead of
        // leaving the earlier one in place.
        query.setId(99);
        dvrDBRow row;
        row.add(UString("last_insert_rowid()"), c.value);
        query.processRow(row);
        CHECK_CASE_EQUAL(c.name, c.id, query.id().GetValue());
        // Any id other than 0 counts as present, so -3 does too.
        CHECK_CASE_EQUAL(c.name, c.id != 0, query.hasId());
    }
}

} // namespace query_test
