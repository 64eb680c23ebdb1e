// The process-wide time-lookup layout switch and the statements of both layouts.
#include "database/time_lookup_layout.h"

#include <charconv>

// Builds the SQL text for two ways of keeping time-lookup rows, one table with a level column or
// one table per level, and holds the process-wide flag that tells which is active. The builders do
// not read the flag: the caller passes the layout as an argument and must choose the one whose
// tables exist. They run nothing themselves. The insert template and the function that appends its
// values depend on each other's order and must change together.
std::atomic<bool> dvrTimeLookupLayout::s_separateTimeLookupTables = false;
dvrMutex dvrTimeLookupLayout::s_separateTimeLookupTablesMutex(true);

namespace {

// Signed decimal without the locale: a statement text must not change with LC_NUMERIC.
std::string decimal(std::int64_t value)
{
    // The longest value, the smallest 64-bit number, takes 20 characters with its sign, so the
    // conversion cannot run out of room and the error is not examined.
    char buffer[24];
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

dvr::UString text(std::string const& sql)
{
    return dvr::UString::fromUTF8(sql);
}

} // namespace

std::string dvrTimeLookupLayout::levelSchema(long level)
{
    return "timelookup" + decimal(level);
}

// Level 60 gives TimeLookup60. The capitals matter: SQLite ignores case when it resolves a table
// name, but the presence queries compare the name as text.
std::string dvrTimeLookupLayout::levelTable(long level)
{
    return "TimeLookup" + decimal(level);
}

// The schema must be attached before this runs. The key on time_s and camera is what makes a later
// insert replace the bucket's row instead of adding a second one.
dvr::UString dvrTimeLookupLayout::createLevelTable(long level)
{
    return text("CREATE TABLE IF NOT EXISTS " + levelSchema(level) + "." + levelTable(level) +
                " (\n"
                "    time_s INTEGER NOT NULL,\n"
                "    camera INTEGER NOT NULL,\n"
                "    motion_mask INTEGER NOT NULL,\n"
                "    PRIMARY KEY(time_s, camera)\n"
                ")");
}

dvr::UString dvrTimeLookupLayout::dropLevelTable(long level)
{
    return text("DROP TABLE IF EXISTS " + levelSchema(level) + "." + levelTable(level));
}

// No rows are copied between the layouts, so a switch discards those of the layout left behind.
// Repeating the statements for the layout in place changes nothing.
std::vector<dvr::UString> dvrTimeLookupLayout::schemaStatements(bool separate)
{
    std::vector<dvr::UString> out;
    if (separate) {
        out.push_back(text(sc_dropTimeLookupLevelQuery));
        out.push_back(text(sc_dropTimeLookupQuery));
        // SQLite drops an index along with its table, so this matters only as a leftover check; IF
        // EXISTS lets it pass.
        out.push_back(text(sc_dropSeekNextIndexQuery));
        for (std::int32_t const level : s_defaultLevels)
            out.push_back(createLevelTable(level));
    } else {
        out.push_back(text(sc_createTimeLookupQuery));
        // Must follow the table's creation, since an index cannot be created on a table that does
        // not exist.
        out.push_back(text(sc_createSeekNextIndexQuery));
        for (std::int32_t const level : s_defaultLevels)
            out.push_back(dropLevelTable(level));
    }
    return out;
}

dvr::UString dvrTimeLookupLayout::singleTablePresenceQuery()
{
    return text("SELECT sql FROM sqlite_master WHERE name='TimeLookup'");
}

dvr::UString dvrTimeLookupLayout::levelTablesPresenceQuery()
{
    // The first name stands outside the loop so that OR comes only between names. Without a
    // schema, sqlite_master is the catalogue of main, so tables in attached files are not seen.
    std::string sql = "SELECT sql FROM sqlite_master WHERE name='" + levelTable(s_defaultLevels.front()) + "'";
    for (std::size_t i = 1; i < s_defaultLevels.size(); ++i)
        sql += " OR name='" + levelTable(s_defaultLevels[i]) + "'";
    return text(sql);
}

dvr::UString dvrTimeLookupLayout::presenceQuery(bool separate, long level)
{
    // Each attached database has its own catalogue, so the schema must be named. For the single
    // table the level is ignored: a row tells that the table exists, not that the level has rows.
    std::string const schema = separate ? levelSchema(level) : "main";
    std::string const table = separate ? levelTable(level) : "TimeLookup";
    return text("SELECT sql FROM " + schema + ".sqlite_master WHERE name='" + table + "'");
}

// A bucket's row keeps the bits stored already: the mask written is ORed with the stored one, so
// that a writer that has not met the bucket since it started (after a restart, the start's recovery)
// adds its frames' motion instead of replacing the motion recorded before. The stored mask is read by
// a subquery rather than through a conflict clause, which would need the table's key and refuse every
// row of a table made without it.
dvr::UString dvrTimeLookupLayout::insertRow(bool separate, long level, std::int64_t camera, std::int64_t time,
                                            std::int64_t mask)
{
    // A stored mask 1 and a new mask 2 give 3. Without a stored row the subquery yields NULL,
    // which would turn the whole mask into NULL, hence the coalesce to 0.
    if (separate)
        return text("INSERT OR REPLACE INTO " + levelTable(level) + " (camera, time_s, motion_mask) VALUES (" +
                    decimal(camera) + ", " + decimal(time) + ", " + decimal(mask) +
                    " | coalesce((SELECT motion_mask FROM " + levelTable(level) + " WHERE time_s = " + decimal(time) +
                    " AND camera = " + decimal(camera) + "), 0))");
    // The subquery must name the level too, because one second can start a bucket at several
    // levels: 7200 does at 1, 15, 60 and 3600.
    return text("INSERT OR REPLACE INTO TimeLookup (level, camera, time_s, motion_mask) VALUES (" + decimal(level) +
                ", " + decimal(camera) + ", " + decimal(time) + ", " + decimal(mask) +
                " | coalesce((SELECT motion_mask FROM TimeLookup WHERE level = " + decimal(level) +
                " AND time_s = " + decimal(time) + " AND camera = " + decimal(camera) + "), 0))");
}

// Each plain placeholder takes a value of its own, so the key is bound twice, and the subquery
// asks for time before camera, the reverse of the column list.
dvr::UString dvrTimeLookupLayout::insertRowTemplate(bool separate, long level)
{
    if (separate)
        return text("INSERT OR REPLACE INTO " + levelTable(level) +
                    " (camera, time_s, motion_mask) VALUES (?, ?, ? | coalesce((SELECT motion_mask FROM " +
                    levelTable(level) + " WHERE time_s = ? AND camera = ?), 0))");
    return text("INSERT OR REPLACE INTO TimeLookup (level, camera, time_s, motion_mask) VALUES (?, ?, ?, ? | "
                "coalesce((SELECT motion_mask FROM TimeLookup WHERE level = ? AND time_s = ? AND camera = ?), 0))");
}

// Camera 5, second 120 and mask 1 at level 60 append 5, 120, 1, 120, 5 per level, and 60, 5, 120,
// 1, 60, 120, 5 for the single table.
void dvrTimeLookupLayout::appendInsertValues(std::vector<dvrDBValue>& values, bool separate, long level,
                                             std::int64_t camera, std::int64_t time, std::int64_t mask)
{
    if (!separate)
        values.emplace_back(std::int64_t{level});
    values.insert(values.end(), {dvrDBValue(camera), dvrDBValue(time), dvrDBValue(mask)});
    if (!separate)
        values.emplace_back(std::int64_t{level});
    values.insert(values.end(), {dvrDBValue(time), dvrDBValue(camera)});
}

// Compares the bucket's start, not its end: at level 3600 a limit of 7300 also removes the bucket
// 7200, which reaches to 10800.
dvr::UString dvrTimeLookupLayout::deleteBefore(bool separate, long level, std::int64_t before)
{
    if (separate)
        return text("DELETE FROM " + levelSchema(level) + "." + levelTable(level) + " WHERE time_s<" + decimal(before));
    return text("DELETE FROM main.TimeLookup WHERE level=" + decimal(level) + " AND time_s<" + decimal(before));
}

dvr::UString dvrTimeLookupLayout::earliestSecondQuery(bool separate)
{
    // Only the finest level gives the second itself; a coarser one would give the start of its
    // bucket.
    long const finest = s_defaultLevels.front();
    if (separate)
        return text("SELECT min(time_s) FROM " + levelSchema(finest) + "." + levelTable(finest));
    return text("SELECT min(time_s) FROM main.TimeLookup WHERE level=" + decimal(finest));
}

dvr::UString dvrTimeLookupLayout::earliestBucketQuery(bool separate, long level, std::int64_t camera, bool bounded,
                                                      std::int64_t first, std::int64_t last)
{
    std::string sql = separate ? "SELECT time_s,motion_mask FROM " + levelTable(level) + " WHERE "
                               : "SELECT time_s,motion_mask FROM TimeLookup WHERE level=" + decimal(level) + " AND ";
    // Both bounds are inclusive and apply to the bucket's start: from 100 to 200 at level 60, the
    // bucket at 60 is passed over although it reaches to 120. Unbounded, first and last are
    // ignored.
    if (bounded)
        sql += "time_s BETWEEN " + decimal(first) + " AND " + decimal(last) + " AND ";
    return text(sql + "camera=" + decimal(camera) + " ORDER BY time_s ASC LIMIT 1");
}
