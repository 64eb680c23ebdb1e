// The database list model: its SELECT texts, its table description, filter events, and its rows
// filled from a real SQLite file, on the calling thread and on the model's own query thread.
#include "models/database_list_model.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "models/database_model_event.h"
#include "models/database_query.h"
#include "models/tests/model_events.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/abort_checker.h"

#include <UnitTest++/UnitTestPP.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace list_model_test {

using dvr::UString;
using models_fixture::ModelEventLog;
using models_fixture::runMainLoopUntil;

UString u(char const* text)
{
    return UString::fromUTF8(text);
}

// One column of the tables below. The collation comes last and has a default, so that a column can
// be written as name and type alone.
struct Column {
    char const* name;
    int type; // KVariant::Type
    int collate = KDatabaseColumn::Binary;
};

// A list over one table whose rows are held in memory.
class TableModel : public KDatabaseListModel {
public:
    // The database may be null: the model can then still write its SQL texts, but select() does
    // nothing. The columns given here are the model's own; additional database columns are set
    // later and are not part of columnCount().
    TableModel(dvrDB_sql* database, char const* table, std::vector<Column> columns)
        : KDatabaseListModel(database), m_table(u(table)), m_columns(std::move(columns))
    {
    }
    ~TableModel() override = default;

    UString tableName() const override { return m_table; }
    int properties() const override { return properties_; }
    int columnCount() const override { return static_cast<int>(m_columns.size()); }
    KVariant columnData(int column, Role) const override { return KVariant(u(m_columns.at(column).name)); }
    // Reads with at(), here and below, so a column or row out of range throws and fails the test
    // instead of reading foreign memory.
    int columnTypeHint(int column) const override { return m_columns.at(column).type; }
    int columnCollateTypeHint(int column) const override { return m_columns.at(column).collate; }
    int rowCount(KModelIndex const&) const override { return static_cast<int>(rows.size()); }
    using KListModel::data;
    KVariant data(int row, int column, Role) const override { return rows.at(row).at(column); }
    using KListModel::setData;
    // Stores first and reports afterwards, so a listener that reads the cell during the event
    // finds the new value. insertRows() and removeRows() keep the same order.
    void setData(int row, int column, KVariant const& value) override
    {
        rows.at(row).at(column) = value;
        rowDataChanged(row, column);
    }
    void insertRows(int position, int count) override
    {
        // New rows hold one unset value per column; select() then fills in the cells through
        // setData().
        rows.insert(rows.begin() + position, count, std::vector<KVariant>(m_columns.size()));
        rowsAdded(position, count);
    }
    void removeRows(int position, int count) override
    {
        // Removes the rows from position up to, but not including, position + count: position 1
        // and count 2 remove rows 1 and 2. The range must lie within the rows, as erase() does not
        // check it.
        rows.erase(rows.begin() + position, rows.begin() + position + count);
        rowsRemoved(position, count);
    }
    bool wantsAdditionalDatabaseColumnData() const override { return wantsAdditional; }
    // Noted as row:column=value, so that "0:4=1" is the value 1 in column 4 of row 0.
    void onAdditionalDatabaseColumnData(int row, int column, KVariant const& value) override
    {
        additional.push_back(std::to_string(row) + ":" + std::to_string(column) + "=" + value.toString().getUTF8());
    }

    // The values of one column, as text, in row order.
    std::string column(int column) const
    {
        // A comma is written only once there is text before it, so empty cells at the start leave
        // no mark: an empty cell followed by "a" reads "a".
        std::string text;
        for (auto const& row : rows)
            text += (text.empty() ? "" : ",") + row.at(column).toString().getUTF8();
        return text;
    }

    // With 14 select() may fill the rows; ASelectNeedsAConnectionAndWritableRows tries values it
    // refuses.
    int properties_ = 14;
    bool wantsAdditional = false;
    std::vector<std::vector<KVariant>> rows;
    std::vector<std::string> additional;

private:
    UString const m_table;
    std::vector<Column> const m_columns;
};

// Column 0 is id and column 1 is title, so the first free index for an additional column is 2.
std::vector<Column> const tauluColumns = {{"id", KVariant::Integer}, {"title", KVariant::Text}};

TEST(SelectTexts)
{
    using Num = KDatabaseNumCompareFilter;
    // The cases' lambdas capture this by reference, so it has to live as long as the table of
    // cases.
    KRelation const taulu2(u("taulu2"), u("id"));
    struct Case {
        char const* name;
        std::function<void(TableModel&)> shape;
        char const* sql;
    };
    std::vector<Case> const cases = {
        {"plain", [](TableModel&) {}, "SELECT taulu.* FROM taulu"},
        {"join, filter, sort and limit",
         [&](TableModel& m) {
             // The join starts from the model's column 1, title, and leads to the relation's
             // column: taulu.title = taulu2.id.
             m.addJoin(KJoin(1, taulu2, KJoin::Inner));
             // The last argument tells whether to select at once. It is false in these cases,
             // where only the text matters and there is no database.
             m.addFilter(0, KVariant(5), false);
             m.sort(0, KItemModel::Descending);
             m.setLimit(10);
         },
         "SELECT taulu.* FROM taulu INNER JOIN taulu2 ON taulu.title = taulu2.id WHERE (taulu.id = 5) "
         "ORDER BY taulu.id DESC LIMIT 10"},
        {"two filters",
         [](TableModel& m) {
             // Filters added to the model are joined by AND, unlike the members of a
             // KDatabaseFilterSet, which are joined by OR.
             m.addFilter(0, KVariant(5), false);
             m.addFilter(0, wxLongLong(3), Num::Less, false);
         },
         "SELECT taulu.* FROM taulu WHERE (taulu.id = 5 AND taulu.id < 3)"},
        {"an invalid filter is left out",
         [](TableModel& m) {
             // An unset value has no literal, so its term would end after the equals sign and
             // spoil the whole statement.
             m.addFilter(0, KVariant(), false);
             m.addFilter(1, KVariant(u("it's")), false);
         },
         "SELECT taulu.* FROM taulu WHERE (taulu.title = 'it''s')"},
        {"only invalid filters", [](TableModel& m) { m.addFilter(new KDatabaseMultiFilter(u("id"), u("taulu"))); },
         "SELECT taulu.* FROM taulu"},
        {"ascending sort, grouping, left join",
         [&](TableModel& m) {
             m.addJoin(KJoin(0, taulu2, KJoin::Left));
             m.setGroupBy(1);
             m.sort(1, KItemModel::Ascending);
         },
         "SELECT taulu.* FROM taulu LEFT JOIN taulu2 ON taulu.id = taulu2.id GROUP BY taulu.title "
         "ORDER BY taulu.title"},
        {"an equal join is added once, another type again",
         [&](TableModel& m) {
             m.addJoin(KJoin(1, taulu2, KJoin::Inner));
             m.addJoin(KJoin(1, taulu2, KJoin::Inner));
             // The type is part of the comparison: the same column and relation with another type
             // count as a new join.
             m.addJoin(KJoin(1, taulu2, static_cast<KJoin::Type>(2)));
         },
         "SELECT taulu.* FROM taulu INNER JOIN taulu2 ON taulu.title = taulu2.id "
         "LEFT JOIN taulu2 ON taulu.title = taulu2.id"},
        {"a sort past the columns keeps the previous one",
         [](TableModel& m) {
             m.sort(1, KItemModel::Descending);
             // There are two columns, so 2 is the first index past the end. It is ignored, and so
             // is -2; only -1 removes the sort.
             m.sort(m.totalColumnCount(), KItemModel::Ascending);
             m.sort(-2, KItemModel::Ascending);
         },
         "SELECT taulu.* FROM taulu ORDER BY taulu.title DESC"},
        {"sort -1 removes the sort",
         [](TableModel& m) {
             m.sort(1, KItemModel::Descending);
             m.sort(-1, KItemModel::Ascending);
         },
         "SELECT taulu.* FROM taulu"},
        {"sort and group by an additional column",
         [](TableModel& m) {
             m.setAdditionalDatabaseColumns({{2, KDatabaseListColumn(u("extra"), KVariant::Integer)}});
             // Set before the grouping, yet written after it: the order of the clauses is fixed
             // and does not follow the calls.
             m.sort(2, KItemModel::Descending);
             m.setGroupBy(2);
             // Columns end at 2, so this call is ignored and the grouping by extra stays.
             m.setGroupBy(3);
         },
         "SELECT taulu.* FROM taulu GROUP BY taulu.extra ORDER BY taulu.extra DESC"},
        {"clearing filters and sort order keeps the limit",
         [&](TableModel& m) {
             m.setJoin(1, taulu2);
             m.addFilter(0, KVariant(1), false);
             m.setGroupBy(0);
             m.sort(0, KItemModel::Descending);
             m.setLimit(3);
             // Takes the join and the grouping away too, not just what its name lists; only the
             // limit is left in the text.
             m.clearFiltersAndSortOrder(false);
         },
         "SELECT taulu.* FROM taulu LIMIT 3"},
        {"setJoin replaces every join",
         [&](TableModel& m) {
             m.addJoin(KJoin(0, taulu2, KJoin::Left));
             m.setJoin(1, KRelation(u("taulu3"), u("x")));
         },
         "SELECT taulu.* FROM taulu INNER JOIN taulu3 ON taulu.title = taulu3.x"},
    };
    for (Case const& c : cases) {
        // A fresh model for each case, so no join, filter or sort carries over. It needs no
        // connection, as selectQuery() only builds text.
        TableModel model(nullptr, "taulu", tauluColumns);
        c.shape(model);
        CHECK_CASE_EQUAL(c.name, std::string(c.sql), model.selectQuery().getUTF8());
    }
}

TEST(TheModelDescribesItsTable)
{
    TableModel model(nullptr, "people",
                     {{"id", KVariant::Integer},
                      {"name", KVariant::Text, KDatabaseColumn::NoCase},
                      {"born", KVariant::DateTime},
                      {"big", KVariant::LongLong},
                      {"flag", KVariant::Boolean}});
    // The keys continue the model's own columns, 0 to 4, so the table has 7 columns in all,
    // numbered 0 to 6.
    model.setAdditionalDatabaseColumns({{5, KDatabaseListColumn(u("note"), KVariant::Text)},
                                        {6, KDatabaseListColumn(u("team"), KVariant::Integer)}});
    // An empty map is ignored: note and team are still in the statement expected below.
    model.setAdditionalDatabaseColumns({});
    model.setPrimaryKey(KPrimaryKey(u("id"), true, true));
    model.setForeignKeys({KForeignKey(u("team"), u("teams"), u("id"))});
    // Mixes an own column (1, name) with an additional one (5, note), since the indexes run over
    // both kinds.
    model.setTableUniqueConstraintColumns({1, 5});
    model.setSchemaName(u("pos"));
    // Date-times and 64-bit integers are both declared INTEGER, as sqlLiteral() writes them as
    // whole numbers. A collation appears only where it is not Binary.
    CHECK_EQUAL("CREATE TABLE IF NOT EXISTS pos.people(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE, "
                "born INTEGER, big INTEGER, flag TEXT, note TEXT, team INTEGER, "
                "FOREIGN KEY(team) REFERENCES teams(id) ON DELETE CASCADE, UNIQUE(name, note))",
                model.sqlCreateQuery().getUTF8());
    CHECK_EQUAL(7, model.totalColumnCount());
    CHECK_EQUAL("team", model.columnName(6).getUTF8());
    // Past the last column columnName() answers an empty text, whereas
    // additionalDatabaseColumnName() throws for an index it does not hold, such as 4, the last own
    // column.
    CHECK_EQUAL("", model.columnName(7).getUTF8());
    CHECK_EQUAL("note", model.additionalDatabaseColumnName(5).getUTF8());
    CHECK_EQUAL(KVariant::Integer, model.additionalDatabaseColumnType(6));
    CHECK_THROW(model.additionalDatabaseColumnName(4), std::out_of_range);
    CHECK_EQUAL("teams", model.foreignKey(6).targetTable().getUTF8());
    CHECK(!model.foreignKey(0).isValid());
    // Replaces the earlier key rather than adding to it, so id is no longer found as a primary
    // key.
    model.setPrimaryKeys({KPrimaryKey(u("name"), false, false)});
    CHECK_EQUAL(1u, model.tablePrimaryKeys().size());
    CHECK(!model.primaryKeyInfo(u("id")));

    // No foreign key: the call is refused and the filters stay.
    KDatabaseSimpleFilter* const kept = model.addFilter(1, KVariant(u("a")), false);
    CHECK(model.setFilterInForeignKeyTable(0, u("name"), KVariant(1), false) == nullptr);
    REQUIRE CHECK_EQUAL(1u, model.filters().size());
    CHECK(model.filters()[0] == kept);
}

TEST(FilterChangesArePostedAsEvents)
{
    TableModel model(nullptr, "taulu", tauluColumns);
    // The filter pointers are only compared as addresses, never followed, so it does not matter
    // whether a filter still exists when its event arrives.
    std::vector<std::pair<std::string, KDatabaseListFilter const*>> seen;
    auto record = [&seen](char const* name) {
        return [&seen, name](KDatabaseListModelEvent& event) { seen.emplace_back(name, event.filter()); };
    };
    model.Bind(dvrEVT_MODEL_FILTER_ADDED, record("added"));
    model.Bind(dvrEVT_MODEL_FILTER_REMOVED, record("removed"));

    KDatabaseSimpleFilter* const first = model.addFilter(0, KVariant(1), false);
    KDatabaseNumCompareFilter* const second = model.addFilter(0, wxLongLong(5), KDatabaseNumCompareFilter::Less, false);
    CHECK(seen.empty()); // never processed at once
    // Replaces both filters: it posts a removal for each, in the order they were added, and then
    // the addition.
    KDatabaseSimpleFilter* const replacement = model.setFilter(1, KVariant(u("x")), false);
    // Was never added, so removing it must post nothing and must not take ownership of an object
    // on the stack.
    KDatabaseMultiFilter stranger(u("id"), u("taulu"));
    model.removeFilter(&stranger);
    model.removeFilter(replacement); // ownership comes back
    std::unique_ptr<KDatabaseListFilter> const owned(replacement);
    // Three additions and three removals make six events. They arrive only while the main loop
    // runs.
    runMainLoopUntil([&seen] { return seen.size() >= 6; });

    std::vector<std::pair<std::string, KDatabaseListFilter const*>> const expected = {
        {"added", first},      {"added", second},       {"removed", first},
        {"removed", second},   {"added", replacement},  {"removed", replacement}};
    CHECK(seen == expected);
    CHECK(model.filters().empty());
    CHECK_EQUAL("taulu.title = 'x'", owned->toString().getUTF8());
}

// A SQLite file in a temporary folder with a table of people made from the model's description.
class PeopleFile {
public:
    // If the database cannot be opened, db stays empty and no table is made, so each test checks
    // db before using it.
    explicit PeopleFile(dvrAbortChecker* checker = nullptr)
    {
        UString const path = UString::fromUTF8(folder.file("people.db").string());
        dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), path);
        db = dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"), path, false, false, checker);
        if (db)
            run("CREATE TABLE teams(id INTEGER PRIMARY KEY, title TEXT)");
    }

    // The model gets a plain pointer to the connection and must be destroyed before the
    // PeopleFile. The tests therefore declare it after the file.
    std::unique_ptr<TableModel> model()
    {
        auto model = std::make_unique<TableModel>(db.operator->(), "people",
                                                  std::vector<Column>{{"id", KVariant::Integer},
                                                                      {"name", KVariant::Text, KDatabaseColumn::NoCase},
                                                                      {"born", KVariant::DateTime},
                                                                      {"big", KVariant::LongLong}});
        model->setPrimaryKey(KPrimaryKey(u("id"), true, true));
        // Column 4 follows the four own columns. It is stored in the table, but the rows in memory
        // have no cell for it.
        model->setAdditionalDatabaseColumns({{4, KDatabaseListColumn(u("team"), KVariant::Integer)}});
        model->setForeignKeys({KForeignKey(u("team"), u("teams"), u("id"))});
        return model;
    }

    // The text may hold several statements separated by semicolons. The result is false when it
    // fails.
    bool run(char const* sql)
    {
        dvrDBCustomQuery query(u(sql));
        return db->executeQuery(query);
    }

    // Declared before db because members are destroyed in reverse order: the connection is let go
    // before its folder is removed.
    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
};

TEST(ASelectFillsTheRowsFromTheDatabase)
{
    PeopleFile file;
    REQUIRE CHECK(file.db);
    std::unique_ptr<TableModel> const model = file.model();
    // The table is made from the model's own statement, so its columns stand in the order in which
    // the model reads them.
    dvrDBCustomQuery create(model->sqlCreateQuery());
    REQUIRE CHECK(file.db->executeQuery(create));
    REQUIRE CHECK(file.run("INSERT INTO teams VALUES(1, 'red'); INSERT INTO teams VALUES(2, 'blue')"));

    UString const quoted("O'Brien \"Bob\"");
    std::vector<KVariants> const people = {
        KVariants(KVariant(quoted), KVariant(wxDateTime(wxLongLong(0))), KVariant(wxLongLong(-9000000000LL)),
                  KVariant(1)),
        KVariants(KVariant(u("anna")), KVariant(wxDateTime(wxLongLong(-5000))), KVariant(wxLongLong(7)), KVariant(2)),
    };
    // Each set of values starts at name; the database numbers id itself, giving 1 and 2. The last
    // value goes to the additional column team. Anna's date lies before 1970, so it is stored as
    // -1 and comes back as an invalid date-time.
    for (KVariants const& values : people) {
        KDatabaseInsertQuery insert(model.get(), values, true);
        CHECK(file.db->executeQuery(insert));
    }
    std::optional<wxLongLong> const id = model->lastInsertId();
    REQUIRE CHECK(id);
    CHECK_EQUAL(2, id->GetValue());
    // Cells the database holds in forms the columns do not expect.
    REQUIRE CHECK(file.run("INSERT INTO people VALUES(NULL, 'carl', NULL, 'many', 1);"
                           "INSERT INTO people VALUES(NULL, 'dora', '', NULL, NULL)"));

    ModelEventLog log(*model);
    KDatabaseListModel::AdditionalValues additional;
    // Only sets the order: the log below shows a single reset, the one of select(). The order also
    // stays in force for the later selects.
    model->sort(0, KItemModel::Ascending);
    model->wantsAdditional = true;
    model->select(&additional);

    // The four rows are added in one event, then each cell that gets a value reports a change.
    // Cells left unset report none, so there are fewer changes than the 16 cells.
    CHECK_EQUAL("aboutToReset added changed changed changed changed changed changed changed changed changed changed "
                "changed changed reset",
                log.typesSeen());
    CHECK_EQUAL("1,2,3,4", model->column(0));
    CHECK_EQUAL("O'Brien \"Bob\",anna,carl,dora", model->column(1));
    CHECK_EQUAL(-9000000000LL, model->rows[0][3].longLong().GetValue());
    CHECK(model->rows[0][2].dateTime() == wxDateTime(wxLongLong(0)));
    CHECK(model->rows[1][2].isDateTime() && !model->rows[1][2].dateTime().IsValid()); // stored as -1
    CHECK(!model->rows[2][2].isValid());                                               // NULL stays unset
    CHECK(!model->rows[2][3].isValid());                                               // "many" is no number
    CHECK(!model->rows[3][2].isValid());                                               // nor is the empty text
    // One map per row, keyed by column index, so at(4) is the team.
    REQUIRE CHECK_EQUAL(4u, additional.size());
    CHECK_EQUAL(2, additional[1].at(4).integer());
    CHECK_EQUAL(0, additional[3].at(4).integer()); // NULL reads as 0 in an integer column
    CHECK_EQUAL(4u, model->additional.size());
    CHECK_EQUAL("0:4=1", model->additional[0]);

    // The quoted name reaches the filter intact; a numeric filter; a filter in the joined table.
    log.clear();
    // With true as last argument the filter selects at once. The old rows are removed, one row is
    // added and its four cells are set.
    model->setFilter(1, KVariant(quoted), true);
    CHECK_EQUAL("1", model->column(0));
    CHECK_EQUAL("aboutToReset removed added changed changed changed changed reset", log.typesSeen());
    // Does not select, so the rows are rebuilt just once, by the next line.
    model->clearFilters(false);
    model->addFilter(0, wxLongLong(2), KDatabaseNumCompareFilter::GreaterOrEqual, true);
    CHECK_EQUAL("2,3,4", model->column(0));
    // Column 4 has a foreign key to teams, which supplies the join. The earlier filter id >= 2 is
    // replaced, as the text below shows; only Anna is in team 2, blue.
    KDatabaseSimpleFilter const* const inTeams = model->setFilterInForeignKeyTable(4, u("title"), KVariant(u("blue")), true);
    REQUIRE CHECK(inTeams != nullptr);
    CHECK_EQUAL("2", model->column(0));
    CHECK_EQUAL("SELECT people.* FROM people INNER JOIN teams ON people.team = teams.id WHERE (teams.title = 'blue') "
                "ORDER BY people.id",
                model->selectQuery().getUTF8());

    // An empty result still resets; a failed query leaves no rows.
    log.clear();
    model->setFilter(1, KVariant(u("nobody")), true);
    CHECK_EQUAL("aboutToReset removed reset", log.typesSeen());
    // Brings one row back first. After the empty result above, finding no rows would say nothing
    // about the failed query.
    model->setFilter(1, KVariant(u("anna")), true);
    REQUIRE CHECK(file.run("DROP TABLE people"));
    {
        dvr::testing::LogCapture quiet;
        model->select(nullptr);
    }
    CHECK(model->rows.empty());
    // The condition is never met, so the loop runs its full 10 ms and delivers the queued filter
    // events while the model still exists.
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(10)); // the filter events
}

TEST(ASelectNeedsAConnectionAndWritableRows)
{
    PeopleFile file;
    REQUIRE CHECK(file.db);
    std::unique_ptr<TableModel> const model = file.model();
    dvrDBCustomQuery create(model->sqlCreateQuery());
    REQUIRE CHECK(file.db->executeQuery(create));
    REQUIRE CHECK(file.run("INSERT INTO people VALUES(1, 'a', 0, 0, NULL)"));
    ModelEventLog log(*model);
    // Each value lacks at least one of the bits 2, 4 and 8, and 6, 10 and 12 lack exactly one, so
    // the loop shows that select() needs all three. 14 is their sum.
    for (int properties : {0, 2, 6, 10, 12}) {
        model->properties_ = properties;
        model->select(nullptr);
    }
    TableModel detached(nullptr, "people", tauluColumns);
    detached.select(nullptr);
    CHECK(!detached.lastInsertId());
    // A refused select emits nothing at all, not even the event before a reset.
    CHECK(log.events().empty());
    // The cross-check: the same model and table now give the row, so the refusals above came from
    // the properties alone.
    model->properties_ = 14;
    model->select(nullptr);
    CHECK_EQUAL(1u, model->rows.size());
}

// Holds the statement that asks it until released, once armed.
class Gate : public dvrAbortChecker {
public:
    // Runs on the thread that executes the statement. It returns false on every path, so it delays
    // a statement but does not abort it.
    bool checkForAbort() override
    {
        std::unique_lock lock(m_mutex);
        if (!m_armed)
            return false;
        // Disarmed before waiting, so the gate holds a statement once and its later checks pass
        // straight through.
        m_armed = false;
        m_entered = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, which lets release() and waitUntilEntered() lock it from the
        // other thread.
        m_changed.wait(lock, [this] { return m_released; });
        return false;
    }
    // Call it before the select to be held. It also clears the marks of the previous round;
    // otherwise waitUntilEntered() would return at once and the statement would not be held.
    void arm()
    {
        std::lock_guard const lock(m_mutex);
        m_armed = true;
        m_entered = false;
        m_released = false;
    }
    bool waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        // The time limit turns a query that does not reach the gate into a failed check instead of
        // a test that hangs.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void release()
    {
        std::lock_guard const lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_entered = false;
    bool m_released = true;
};

// Enough rows that a query over them asks the gate (the connection asks every 1000 steps).
void fillPeople(PeopleFile& file, TableModel& model)
{
    dvrDBCustomQuery create(model.sqlCreateQuery());
    file.db->executeQuery(create);
    // Row i holds i as id, born and big, so the newest rows by big are also the highest ids. The
    // gate is not yet armed here and lets the filling pass.
    file.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
             "INSERT INTO people SELECT i, 'p' || i, i, i, NULL FROM n");
}

TEST(TheQueryThreadDeliversToTheMainLoopAndTheNewestRequestWins)
{
    // Declared before the file, whose connection keeps a pointer to it, and therefore destroyed
    // after it.
    Gate gate;
    PeopleFile file(&gate);
    REQUIRE CHECK(file.db);
    std::unique_ptr<TableModel> const model = file.model();
    fillPeople(file, *model);

    int finished = 0;
    model->Bind(dvrEVT_DATABASE_LIST_MODEL_QUERY_FINISHED, [&finished](KDatabaseModelEvent& event) {
        ++finished;
        event.Skip();
    });
    // Joined before the check, so the call has certainly been made and refused when the mode is
    // read.
    std::thread([&model] { model->setAsynchronousMode(true); }).join(); // only on the main thread
    CHECK(!model->asynchronousMode());
    model->setAsynchronousMode(true);
    model->setAsynchronousMode(true);
    CHECK(model->asynchronousMode());

    ModelEventLog log(*model);
    // The table has no index on big, so SQLite has to read all 3000 rows before it can give the
    // first one, even with a limit.
    model->sort(3, KItemModel::Descending);
    model->setLimit(5);
    model->select(nullptr);
    // The rows are filled by an event on the main loop, so they cannot appear until it runs.
    CHECK(runMainLoopUntil([&] { return !model->rows.empty(); }));
    CHECK_EQUAL("3000,2999,2998,2997,2996", model->column(0));
    CHECK_EQUAL(1, finished);
    CHECK(!log.events().empty() && log.events().front().onMainThread);

    // Three selects while a query runs: one further query, of the last text, and one event for it.
    model->clearLimit();
    gate.arm();
    model->select(nullptr);
    // From here the first query is held on its thread, so the three selects below are certain to
    // arrive while it runs.
    REQUIRE CHECK(gate.waitUntilEntered());
    for (int limit : {1, 2, 3}) {
        model->setLimit(limit);
        model->select(nullptr);
    }
    gate.release();
    // The count goes from 1 to 2, not 3: the held query was overtaken, and its result is dropped
    // without an event.
    CHECK(runMainLoopUntil([&] { return finished == 2; }));
    // Gives a surplus event 50 ms to arrive before the count is checked again.
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    CHECK_EQUAL(2, finished);
    CHECK_EQUAL("3000,2999,2998", model->column(0));

    // A listener may select again from inside the rebuild.
    bool reselected = false;
    log.onEvent = [&](models_fixture::SeenEvent const& event) {
        // The flag limits this to one extra select. Without it each rebuild would ask for another,
        // without end.
        if (event.type == "reset" && !reselected) {
            reselected = true;
            model->setLimit(1);
            model->select(nullptr);
        }
    };
    model->setLimit(2);
    model->select(nullptr);
    // Two more queries finish: the one with limit 2 and the one with limit 1 requested during its
    // rebuild. The rows are those of the latter.
    CHECK(runMainLoopUntil([&] { return finished == 4; }));
    CHECK_EQUAL("3000", model->column(0));
    // The callback refers to reselected, which is destroyed before log, so it is taken out while
    // both exist.
    log.onEvent = nullptr;
}

TEST(DestroyingTheModelWaitsForItsQueryAndDropsItsResult)
{
    Gate gate;
    PeopleFile file(&gate);
    REQUIRE CHECK(file.db);
    std::unique_ptr<TableModel> model = file.model();
    fillPeople(file, *model);
    model->setAsynchronousMode(true);
    model->sort(3, KItemModel::Descending);
    gate.arm();
    model->select(nullptr);
    // Makes sure that the query is running, not merely requested, when the model is destroyed.
    REQUIRE CHECK(gate.waitUntilEntered());
    // Another thread has to open the gate, because reset() below blocks this one until the query
    // ends. The 20 ms let the destruction begin while the query is still held.
    std::thread releaser([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.release();
    });
    model.reset();
    // The thread uses gate by reference and must end before gate does; destroying a thread that
    // was not joined would also terminate the program.
    releaser.join();
    // Nothing is left queued for the destroyed model (the sanitizer would see it delivered).
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(50));
}

} // namespace list_model_test
