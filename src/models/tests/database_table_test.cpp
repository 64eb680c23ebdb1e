// Table descriptions: the CREATE TABLE text, the key lookup, and the texts run on a real SQLite file.
#include "models/database_table.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace table_test {

using dvr::UString;

UString u(char const* text)
{
    return UString::fromUTF8(text);
}

// Builds the column set through its own add functions, in the order of the list; unique
// constraints refer to columns by that order. A column that is neither integer nor text is left
// out, and the collation is passed on for text only.
KDatabaseColumns columnsOf(std::vector<KDatabaseColumn> const& list)
{
    KDatabaseColumns columns;
    for (KDatabaseColumn const& column : list) {
        if (column.type() == KDatabaseColumn::Integer)
            columns.addIntegerColumn(column.name());
        else if (column.type() == KDatabaseColumn::Text)
            columns.addTextColumn(column.name(), column.collate());
    }
    return columns;
}

// The default Binary collation adds no COLLATE clause to the expected texts, so only cases that
// name another collation show one.
KDatabaseColumn textColumn(char const* name, KDatabaseColumn::Collate collate = KDatabaseColumn::Binary)
{
    return KDatabaseColumn(KDatabaseColumn::Text, u(name), collate);
}

KDatabaseColumn integerColumn(char const* name)
{
    return KDatabaseColumn(KDatabaseColumn::Integer, u(name), KDatabaseColumn::Binary);
}

// Only the pure operations: the schema comes from the base.
class BareTable : public KAbstractDatabaseTable {
public:
    UString tableName() const override { return UString("bare"); }
    // A single column and no key, so the expected text is just "bare(id INTEGER)".
    KDatabaseColumns tableColumns() const override { return columnsOf({integerColumn("id")}); }
    std::vector<KPrimaryKey> tablePrimaryKeys() const override { return {}; }
    std::vector<KForeignKey> tableForeignKeys() const override { return {}; }
    std::vector<std::uint32_t> tableUniqueConstraintColumns() const override { return {}; }
};

// Only texts are compared here, so a case may hold a statement SQLite would refuse, such as one
// with two column-level primary keys. CreatedTablesWorkInSQLite runs the real ones.
TEST(CreateTableTexts)
{
    // The first flag is read back as setByDatabase() and the second as preventReuse(). With both
    // off the column gets a bare PRIMARY KEY; with both on, as in autoId, AUTOINCREMENT follows.
    KPrimaryKey const plainId(UString("id"), false, false);
    KPrimaryKey const autoId(UString("id"), true, true);
    // Reads as column "name" of the table pointing to taulu2(id). The cascade is not asked for
    // here but is on by default.
    KForeignKey const toTaulu2(UString("name"), UString("taulu2"), UString("id"));
    struct Case {
        char const* name;
        KDatabaseTable table;
        char const* sql;
    };
    // Keys are matched to columns by name: a key that names no column adds nothing, and of two
    // keys for one column the first wins. Unique constraints go by position instead, so {0, 1}
    // becomes UNIQUE(id, title). A table without a name or without columns gives an empty text.
    std::vector<Case> const cases = {
        {"text key", KDatabaseTable(UString("taulu"), columnsOf({textColumn("id")}), {plainId}, {}),
         "CREATE TABLE IF NOT EXISTS taulu(id TEXT PRIMARY KEY)"},
        {"schema", KDatabaseTable(UString("taulu"), columnsOf({textColumn("id")}), {plainId}, {}, UString("scheema")),
         "CREATE TABLE IF NOT EXISTS scheema.taulu(id TEXT PRIMARY KEY)"},
        {"autoincrement", KDatabaseTable(UString("taulu"), columnsOf({integerColumn("id"), integerColumn("title")}), {autoId}, {}),
         "CREATE TABLE IF NOT EXISTS taulu(id INTEGER PRIMARY KEY AUTOINCREMENT, title INTEGER)"},
        {"collation and foreign key",
         KDatabaseTable(UString("taulu"), columnsOf({textColumn("id"), integerColumn("time"), textColumn("name", KDatabaseColumn::NoCase)}),
                        {plainId}, {toTaulu2}),
         "CREATE TABLE IF NOT EXISTS taulu(id TEXT PRIMARY KEY, time INTEGER, name TEXT COLLATE NOCASE, "
         "FOREIGN KEY(name) REFERENCES taulu2(id) ON DELETE CASCADE)"},
        {"unique", KDatabaseTable(UString("taulu"), columnsOf({integerColumn("id"), integerColumn("title")}), {autoId}, {}, UString(), {0, 1}),
         "CREATE TABLE IF NOT EXISTS taulu(id INTEGER PRIMARY KEY AUTOINCREMENT, title INTEGER, UNIQUE(id, title))"},
        {"key naming no column", KDatabaseTable(UString("taulu"), columnsOf({integerColumn("a")}), {plainId}, {}),
         "CREATE TABLE IF NOT EXISTS taulu(a INTEGER)"},
        {"first of two keys on a column decides",
         KDatabaseTable(UString("taulu"), columnsOf({integerColumn("id")}), {plainId, autoId}, {}),
         "CREATE TABLE IF NOT EXISTS taulu(id INTEGER PRIMARY KEY)"},
        {"keys on two columns",
         KDatabaseTable(UString("taulu"), columnsOf({integerColumn("id"), textColumn("b", KDatabaseColumn::RTrim)}),
                        {plainId, KPrimaryKey(UString("b"), false, false)}, {}),
         "CREATE TABLE IF NOT EXISTS taulu(id INTEGER PRIMARY KEY, b TEXT PRIMARY KEY COLLATE RTRIM)"},
        {"posLike collation", KDatabaseTable(UString("taulu"), columnsOf({textColumn("p", KDatabaseColumn::PosLike)}), {}, {}),
         "CREATE TABLE IF NOT EXISTS taulu(p TEXT COLLATE posLike)"},
        {"invalid foreign key written as it is",
         KDatabaseTable(UString("taulu"), columnsOf({integerColumn("a")}), {}, {KForeignKey(UString(), UString(), UString())}),
         "CREATE TABLE IF NOT EXISTS taulu(a INTEGER, FOREIGN KEY() REFERENCES () ON DELETE CASCADE)"},
        {"no columns", KDatabaseTable(UString("taulu"), KDatabaseColumns(), {plainId}, {}), ""},
        {"no name", KDatabaseTable(UString(), columnsOf({integerColumn("id")}), {plainId}, {}), ""},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, std::string(c.sql), c.table.sqlCreateQuery().getUTF8());
}

TEST(ColumnsKeysAndOddDescriptions)
{
    KDatabaseColumns const columns = columnsOf({integerColumn("a")});
    // There is one column, at index 0, so 1 is the first index past the end.
    CHECK_THROW(columns.at(1), std::out_of_range);
    CHECK_EQUAL("", KDatabaseColumn().name().getUTF8());
    CHECK_EQUAL(KDatabaseColumn::Invalid, KDatabaseColumn().type());
    // 7 here and 9 below are cast from plain numbers to stand for values outside the enumerations;
    // both must give an empty name.
    CHECK_EQUAL("", KDatabaseColumn::toSQLname(static_cast<KDatabaseColumn::Type>(7)).getUTF8());
    // Binary does have a name, although the CREATE TABLE texts leave it out.
    CHECK_EQUAL("BINARY", KDatabaseColumn::toSQLname(KDatabaseColumn::Binary).getUTF8());
    CHECK_EQUAL("", KDatabaseColumn::toSQLname(static_cast<KDatabaseColumn::Collate>(9)).getUTF8());

    KForeignKey const none{UString(), UString(), UString()};
    // A key made of empty names is reported as invalid, yet sqlCreateQuery() still writes it out,
    // as the case "invalid foreign key written as it is" shows.
    CHECK(!none.isValid());
    CHECK(none.cascadeOnDelete());
    CHECK(KForeignKey(UString("a"), UString("b"), UString("c")).isValid());
    // BareTable does not override the schema, so this is the base's default, and an empty schema
    // puts no prefix before the table name.
    CHECK(BareTable().schemaName().empty());

    KDatabaseTable const table(UString("t"), columns, {KPrimaryKey(UString("a"), true, false)}, {});
    // The lookup compares names exactly, so "A" does not find the key on "a".
    CHECK(!table.primaryKeyInfo(UString("A")));
    // Has to stop the test on failure, because the next two lines dereference the result.
    REQUIRE CHECK(table.primaryKeyInfo(UString("a")));
    CHECK(table.primaryKeyInfo(UString("a"))->setByDatabase());
    CHECK(!table.primaryKeyInfo(UString("a"))->preventReuse());

    CHECK_EQUAL("CREATE TABLE IF NOT EXISTS bare(id INTEGER)", BareTable().sqlCreateQuery().getUTF8());

    // A unique-constraint index past the columns is a broken description: no text, and a report.
    KDatabaseTable const broken(UString("t"), columns, {}, {}, UString(), {1});
    // Must exist before sqlCreateQuery() is called, so that the report is caught and counted. The
    // table has one column, so the constraint's index 1 points just past it.
    dvr::testing::ExpectAsserts asserts;
    CHECK_EQUAL("", broken.sqlCreateQuery().getUTF8());
    CHECK_EQUAL(1u, asserts.count());
}

// Runs the generated texts and then provokes each constraint in turn, to show that SQLite enforces
// what the descriptions ask for.
TEST(CreatedTablesWorkInSQLite)
{
    dvr::testing::TempFolder folder;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"),
                                                UString::fromUTF8(folder.file("t.db").string()));
    REQUIRE CHECK(db);
    // The foreign key needs a unique column to point to, and the primary key on this id provides
    // it.
    KDatabaseTable const parent(UString("taulu2"), columnsOf({textColumn("id")}), {KPrimaryKey(UString("id"), false, false)}, {});
    // The positions {1, 2} name time and name, so the constraint is UNIQUE(time, name); the id
    // stays out of it.
    KDatabaseTable const child(UString("taulu"),
                               columnsOf({integerColumn("id"), integerColumn("time"), textColumn("name", KDatabaseColumn::NoCase)}),
                               {KPrimaryKey(UString("id"), true, true)},
                               {KForeignKey(UString("name"), UString("taulu2"), UString("id"))}, UString(), {1, 2});
    for (KAbstractDatabaseTable const* table : std::vector<KAbstractDatabaseTable const*>{&parent, &child}) {
        dvrDBCustomQuery create(table->sqlCreateQuery());
        // The same query object is run twice: the first run creates the table, and the second must
        // succeed although the table is already there.
        CHECK(db->executeQuery(create));
        CHECK(db->executeQuery(create)); // IF NOT EXISTS
    }
    auto run = [&](char const* sql) {
        dvrDBCustomQuery query(u(sql));
        return db->executeQuery(query);
    };
    // The parent row has to go in first, or the foreign key would refuse the child.
    CHECK(run("INSERT INTO taulu2 VALUES('a'); INSERT INTO taulu VALUES(NULL, 1, 'a')"));
    // The NULL key gets a new id, so the repeated pair (1, 'a') is the only thing that can fail.
    CHECK(!run("INSERT INTO taulu VALUES(NULL, 1, 'a')"));  // the unique constraint
    // Time 2 keeps the pair unique, so only the missing parent 'zz' can cause the refusal. SQLite
    // normally leaves foreign keys unenforced until a connection turns them on, so this also shows
    // that the connection does.
    CHECK(!run("INSERT INTO taulu VALUES(NULL, 2, 'zz')")); // the foreign key
    // Touches the parent table alone; the child row must disappear through the cascade, which the
    // count below confirms.
    CHECK(run("DELETE FROM taulu2"));
    // The alias n gives the count a fixed column name for the lookup by name below.
    dvrDBCustomQuery left{UString("SELECT count(*) AS n FROM taulu")};
    CHECK(db->executeQuery(left));
    REQUIRE CHECK_EQUAL(1u, left.getRows().size());
    CHECK_EQUAL("0", left.getRows()[0].get(UString("n")).getUTF8()); // ON DELETE CASCADE
}

} // namespace table_test
