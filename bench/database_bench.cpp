// Timing of the SQL layer on a recording index beside the same work through the sqlite3 C API.
//
// Usage: bench_database [folder]   builds its files in the folder (default: a new one under /tmp) and
// prints: rows per second of frame-row inserts through dvrDB_sql::executeTransaction, with bound rows
// and with texts of 500 rows each, beside one prepared INSERT bound per row in one transaction (goal:
// the bound rows at least 0.8 of the raw rate) and beside sqlite3_exec of the same statement texts
// (what SQLite's text path costs by itself); and the
// milliseconds per record-search query (dvrDBDatumQuery over 1,000,000 frame rows, 100 rows of one
// camera in a time window) beside the same statement stepped through the C API (goal: under 10 ms).
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/record_search_query.h"

#include <sqlite3.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

namespace {

// IF NOT EXISTS lets this text run on a file that already holds the table, as when openRaw reopens
// the search database that the layer filled. Both indexes are in place before the first row, so
// each insert rate includes the cost of keeping them up to date. Rows leave out id and
// motion_mask, so SQLite numbers them itself and stores -1 as the mask.
constexpr char schema[] = "CREATE TABLE IF NOT EXISTS Datum(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, "
                          "bytes INTEGER, flags INTEGER, conditions INTEGER, codec TEXT, camera INTEGER NOT NULL, "
                          "phys_partition TEXT, phys_fn INTEGER, phys_offset INTEGER, motion_mask INTEGER DEFAULT -1);"
                          "CREATE INDEX IF NOT EXISTS idx_datum_camera_time ON Datum(camera, time_ms);"
                          "CREATE INDEX IF NOT EXISTS idx_datum_time ON Datum(time_ms);";
constexpr int cameras = 8;
// A whole number of seconds, so searchAt can divide by 1000 without loss, and the quotient
// 1,700,000,000 still fits the 32-bit seconds it passes to dvrTime.
constexpr std::int64_t baseMs = 1'700'000'000'000;

// Frame i: cameras interleaved, 25 frames per second each.
struct Frame {
    std::int64_t time;
    std::int64_t camera;
    int bytes;
    // 1 on the first of each 25 frames of a camera, otherwise 0.
    int flags;
};
// Computes the row from i alone, so the raw, text and bound runs store the same data without a
// shared table in memory. Row 17 gives 17 / 8 = 2 steps of 40 ms, so baseMs + 80, camera (1 << 32)
// + 1, 1017 bytes and flag 0; rows 200 to 207 are the next to carry flag 1 after rows 0 to 7.
Frame frame(std::int64_t i)
{
    return {baseMs + (i / cameras) * 40, (std::int64_t{1} << 32) + i % cameras, 1000 + static_cast<int>(i % 5000),
            (i / cameras) % 25 == 0 ? 1 : 0};
}

double seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// The caller owns the handle and closes it. The journal mode is set outside a transaction, since
// SQLite cannot switch to or from WAL inside one.
sqlite3* openRaw(std::string const& path)
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, schema, nullptr, nullptr, nullptr);
    return handle;
}

// The reference rate for the bound rows. Opening the file and compiling the statement stay outside
// the clock; BEGIN, the row loop and COMMIT are inside it. Conditions, codec and partition are
// literals in the SQL, so six values are bound per row here against nine in layerBoundInsertRate.
double rawInsertRate(std::string const& path, std::int64_t rows)
{
    sqlite3* const handle = openRaw(path);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO Datum(time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
                       "phys_offset) VALUES (?, ?, ?, 0, 'H264', ?, 'A', ?, ?)",
                       -1, &insert, nullptr);
    auto const start = std::chrono::steady_clock::now();
    // One transaction around all rows keeps the cost of a commit from being paid per row, and
    // IMMEDIATE takes the write lock now rather than at the first insert.
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (std::int64_t i = 0; i < rows; ++i) {
        Frame const f = frame(i);
        sqlite3_bind_int64(insert, 1, f.time);
        sqlite3_bind_int(insert, 2, f.bytes);
        sqlite3_bind_int(insert, 3, f.flags);
        sqlite3_bind_int64(insert, 4, f.camera);
        // Rows are spread as 1000 slots of 4096 bytes per file number: row 12,345 gets number 12
        // and offset 345 * 4096 = 1,413,120.
        sqlite3_bind_int(insert, 5, static_cast<int>(i / 1000));
        sqlite3_bind_int(insert, 6, static_cast<int>(i % 1000) * 4096);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it. The old bindings
        // survive the reset, but the loop overwrites all six.
        sqlite3_reset(insert);
    }
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    double const rate = static_cast<double>(rows) / seconds(std::chrono::steady_clock::now() - start);
    // Finalize comes first because sqlite3_close refuses to close a connection that still has a
    // prepared statement.
    sqlite3_finalize(insert);
    sqlite3_close(handle);
    return rate;
}

// The same statement texts as the layer's, run by sqlite3_exec in one transaction.
double rawTextInsertRate(std::string const& path, std::int64_t rows, std::int64_t rowsPerStatement)
{
    // The text must stay the same as in layerInsertRate, otherwise the ratio of the two no longer
    // shows what the layer adds to SQLite's own parsing and inserting.
    sqlite3* const handle = openRaw(path);
    auto const start = std::chrono::steady_clock::now();
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string statement;
    // The longest row at the sizes main uses is 58 characters, so 200 leaves ample room; snprintf
    // would cut a longer one and spoil the SQL.
    char values[200];
    for (std::int64_t i = 0; i < rows; ++i) {
        if (statement.empty())
            statement = "INSERT INTO Datum(time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
                        "phys_offset) VALUES ";
        else
            statement += ',';
        Frame const f = frame(i);
        std::snprintf(values, sizeof values, "(%lld,%d,%d,0,'H264',%lld,'A',%d,%d)", static_cast<long long>(f.time),
                      f.bytes, f.flags, static_cast<long long>(f.camera), static_cast<int>(i / 1000),
                      static_cast<int>(i % 1000) * 4096);
        statement += values;
        // The second condition sends the last, partly filled statement: 1,200 rows at 500 each
        // would run as 500, 500 and 200. Clearing the text afterwards makes the next row start a
        // new INSERT instead of adding a comma.
        if ((i + 1) % rowsPerStatement == 0 || i + 1 == rows) {
            sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, nullptr);
            statement.clear();
        }
    }
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    double const rate = static_cast<double>(rows) / seconds(std::chrono::steady_clock::now() - start);
    sqlite3_close(handle);
    return rate;
}

// A new index database through the layer, with the frame table and its indexes.
dvrSharedObject<dvrDB_sql> openLayerIndex(std::string const& path)
{
    // Callers do this before starting their clock, so creating the file, table and indexes does
    // not count towards the insert rate.
    dvrSharedObject<dvrDB_sql> const db =
        dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"), dvr::UString::fromUTF8(path));
    dvrDBCustomQuery create{dvr::UString::fromUTF8(schema)};
    db->executeQuery(create);
    return db;
}

// The inserter's way: statements of many rows each, in one transaction.
double layerInsertRate(std::string const& path, std::int64_t rows, std::int64_t rowsPerStatement)
{
    dvrSharedObject<dvrDB_sql> const db = openLayerIndex(path);
    auto const start = std::chrono::steady_clock::now();
    // Collects the statements while the loop builds them; the database work starts only at
    // executeTransaction. Both parts are timed, and the texts of the whole run are handed over
    // together.
    dvrDBTransaction transaction;
    std::string statement;
    char values[200];
    for (std::int64_t i = 0; i < rows; ++i) {
        if (statement.empty())
            statement = "INSERT INTO Datum(time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
                        "phys_offset) VALUES ";
        else
            statement += ',';
        Frame const f = frame(i);
        std::snprintf(values, sizeof values, "(%lld,%d,%d,0,'H264',%lld,'A',%d,%d)", static_cast<long long>(f.time),
                      f.bytes, f.flags, static_cast<long long>(f.camera), static_cast<int>(i / 1000),
                      static_cast<int>(i % 1000) * 4096);
        statement += values;
        if ((i + 1) % rowsPerStatement == 0 || i + 1 == rows) {
            transaction.add(dvr::UString::fromUTF8(statement));
            statement.clear();
        }
    }
    bool const ok = db->executeTransaction(transaction);
    double const rate = static_cast<double>(rows) / seconds(std::chrono::steady_clock::now() - start);
    // A failed transaction counts as rate 0, so it loses to any successful round in main's
    // std::max.
    return ok ? rate : 0;
}

// Frames handed to the layer as bound rows, each value made when the connection asks for it.
class FrameRows : public dvrDBRows {
public:
    explicit FrameRows(std::int64_t rows) : m_rows(rows) {}
    std::size_t columns() const override { return 9; }
    std::size_t rows() const override { return static_cast<std::size_t>(m_rows); }
    // The column numbers must follow the column list of the INSERT in layerBoundInsertRate, and
    // columns() must equal its count of placeholders. The text values view string literals, which
    // live as long as the program, so no view outlasts its data.
    dvrDBValueView value(std::size_t row, std::size_t column) const override
    {
        std::int64_t const i = static_cast<std::int64_t>(row);
        Frame const f = frame(i);
        switch (column) {
        case 0: return f.time;
        case 1: return std::int64_t{f.bytes};
        case 2: return std::int64_t{f.flags};
        case 3: return std::int64_t{0};
        case 4: return std::string_view("H264");
        case 5: return f.camera;
        case 6: return std::string_view("A");
        case 7: return i / 1000;
        // Column 8, phys_offset, by the same rule as in the raw insert.
        default: return (i % 1000) * 4096;
        }
    }

private:
    std::int64_t m_rows;
};

// The inserter's bound form: one statement compiled once, each frame's values bound to it, in one
// transaction.
double layerBoundInsertRate(std::string const& path, std::int64_t rows)
{
    dvrSharedObject<dvrDB_sql> const db = openLayerIndex(path);
    auto const start = std::chrono::steady_clock::now();
    dvrDBTransaction transaction;
    // Only the statement and a small generator object are handed over; the row values are computed
    // inside executeTransaction, so their making is timed here as it is in the raw loop.
    transaction.addRows(dvr::US("INSERT INTO Datum(time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
                                "phys_fn, phys_offset) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        std::make_shared<FrameRows const>(rows));
    bool const ok = db->executeTransaction(transaction);
    double const rate = static_cast<double>(rows) / seconds(std::chrono::steady_clock::now() - start);
    return ok ? rate : 0;
}

// Window is an offset from baseMs in milliseconds; the search covers the hour from there. An
// offset of 3,919,000 begins at second 1,700,003,919 and ends 3,600 seconds later.
dvrRecordSearch searchAt(std::int64_t window)
{
    dvrRecordSearch search;
    search.begin = dvrTime(static_cast<std::int32_t>((baseMs + window) / 1000), 0);
    search.end = dvrTime(static_cast<std::int32_t>((baseMs + window) / 1000 + 3600), 0);
    // The subscript is used for its effect on the camera collection, so its result is dropped.
    search.getCameras()[dvrCameraID(1, 3)];
    return search;
}

} // namespace

int main(int argc, char** argv)
{
    // The layer asks wx for installation paths and logs through it.
    wxInitializer const initializer;
    std::filesystem::path const folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / ("vorelt-db-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::int64_t const insertRows = 200'000;
    std::int64_t const searchRows = 1'000'000;

    // The best of three rounds each, interleaved, so that a busy moment of the machine hits no side alone.
    double raw = 0;
    double layer = 0;
    double rawText = 0;
    double bound = 0;
    for (int round = 0; round < 3; ++round) {
        // Gives each round new, empty databases, so no round inserts into indexes grown by an
        // earlier one. This also deletes anything else under "insert" in a folder given by the
        // user.
        std::filesystem::remove_all(folder / "insert");
        std::filesystem::create_directories(folder / "insert" / "layer");
        raw = std::max(raw, rawInsertRate((folder / "insert" / "raw.db").string(), insertRows));
        layer = std::max(layer, layerInsertRate((folder / "insert" / "layer" / "index.db").string(), insertRows, 500));
        rawText = std::max(rawText, rawTextInsertRate((folder / "insert" / "text.db").string(), insertRows, 500));
        bound = std::max(bound, layerBoundInsertRate((folder / "insert" / "layer" / "bound.db").string(), insertRows));
    }
    std::printf("%-34s %12.0f rows/s   %-28s %12.0f rows/s   x%.2f (goal >= 0.80)\n", "insert, bound rows",
                bound, "raw prepared insert", raw, raw > 0 ? bound / raw : 0.0);
    std::printf("%-34s %12.0f rows/s   %-28s %12.0f rows/s   x%.2f\n", "insert, 500 rows per statement",
                layer, "raw prepared insert", raw, raw > 0 ? layer / raw : 0.0);
    // Compares the layer with sqlite3_exec on equal texts, which separates the layer's own cost
    // from the price of parsing SQL text that the line above includes.
    std::printf("%-34s %12.0f rows/s   %-28s %12.0f rows/s   x%.2f\n", "", layer,
                "raw sqlite3_exec, same texts", rawText, rawText > 0 ? layer / rawText : 0.0);

    std::filesystem::create_directories(folder / "search");
    std::string const searchPath = (folder / "search" / "index.db").string();
    // Used here only to fill the file, so the rate is dropped. A million rows over 8 cameras make
    // 125,000 steps of 40 ms, which is 5,000 seconds of recording.
    layerInsertRate(searchPath, searchRows, 1000);
    dvrSharedObject<dvrDB_sql> const db = dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"),
                                                              dvr::UString::fromUTF8(searchPath), false, false);
    int const queries = 200;
    std::size_t layerRows = 0;
    auto start = std::chrono::steady_clock::now();
    for (int q = 0; q < queries; ++q) {
        // Multiplying by 7919 scatters the windows over the recording: q = 0, 1, 2 start at
        // seconds 0, 3919 and 3838. The latest possible start, 3999, still leaves about 1,000
        // seconds, or some 25,000 frames of the camera, so the limit of 100 can be filled.
        dvrDBDatumQuery query(searchAt((q * 7919 % 4000) * 1000), FORWARD);
        query.m_limit = 100;
        db->executeQuery(query);
        layerRows += query.m_data.size();
    }
    double const layerMs = seconds(std::chrono::steady_clock::now() - start) * 1000 / queries;

    sqlite3* const handle = openRaw(searchPath);
    std::size_t rawRows = 0;
    start = std::chrono::steady_clock::now();
    for (int q = 0; q < queries; ++q) {
        dvrDBDatumQuery query(searchAt((q * 7919 % 4000) * 1000), FORWARD);
        query.m_limit = 100;
        // Taking the text from the same query class keeps both sides on identical SQL. Building it
        // is timed on both sides, and it is prepared anew each time because the window in it
        // changes.
        std::string const text = query.generateQuery().getUTF8();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, text.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            dvrDatum datum;
            datum.id = sqlite3_column_int(statement, 0);
            datum.time_ms = sqlite3_column_int64(statement, 1);
            datum.bytes = sqlite3_column_int(statement, 2);
            // Columns are read by position, so a change to the order of the columns in the
            // generated statement has to be followed here.
            datum.camera = sqlite3_column_int64(statement, 6);
            // Frame cameras start at 1 << 32, so each row read counts. The total is printed beside
            // layerRows to show whether both sides fetched the same amount; 200 full queries give
            // 20,000.
            rawRows += datum.camera != 0 ? 1 : 0;
        }
        sqlite3_finalize(statement);
    }
    double const rawMs = seconds(std::chrono::steady_clock::now() - start) * 1000 / queries;
    sqlite3_close(handle);
    std::printf("%-34s %12.3f ms/query %-28s %12.3f ms/query x%.2f (goal < 10 ms; %zu and %zu rows)\n",
                "record search, 1,000,000 rows", layerMs, "same statement, C API", rawMs,
                rawMs > 0 ? layerMs / rawMs : 0.0, layerRows, rawRows);
    // A folder named by the user is kept with its databases; only the one made for this process is
    // removed.
    if (argc <= 1)
        std::filesystem::remove_all(folder);
    return 0;
}
