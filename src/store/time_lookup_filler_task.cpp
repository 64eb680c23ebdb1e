// The rebuild of the time-lookup rows from the Datum rows.
#include "store/time_lookup_filler_task.h"

#include "database/db_query.h"
#include "database/db_row.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"
#include "runtime/mutex.h"
#include "store/index_schema.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

dvr::UString fillerText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

std::int64_t numberOf(char const* text)
{
    std::int64_t value = 0;
    if (text != nullptr)
        std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

constexpr std::size_t levelCount = dvrTimeLookupLayout::s_defaultLevels.size();

dvrDBTransaction deletions(bool external)
{
    dvrDBTransaction out;
    if (external)
        for (std::int32_t level : dvrTimeLookupLayout::s_defaultLevels)
            out.add(fillerText("DELETE FROM timelookup" + std::to_string(level) + ".TimeLookup" + std::to_string(level)));
    else
        out.add(fillerText("DELETE FROM main.TimeLookup"));
    return out;
}

// Reads the Datum rows of one camera in time order and appends its time-lookup rows to a
// transaction: per level, one row for each slot holding rows, with the OR of their masks.
class CameraSlots : public dvrDBQuery {
public:
    CameraSlots(std::int64_t camera, bool external, dvrDBTransaction& out)
        : m_camera(camera), m_external(external), m_out(out)
    {
    }

    dvr::UString getQueryText() const override
    {
        return fillerText("SELECT time_ms, motion_mask FROM Datum WHERE camera = " + std::to_string(m_camera) +
                          " ORDER BY time_ms");
    }

    int rowCallback(unsigned count, char const* const*, char const* const* values) override
    {
        if (count < 2)
            return 0;
        std::int64_t const timeMs = numberOf(values[0]);
        std::int64_t const mask = values[1] != nullptr ? numberOf(values[1]) : -1;
        std::int64_t const second = timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000);
        for (std::size_t i = 0; i < levelCount; ++i) {
            std::int64_t const level = dvrTimeLookupLayout::s_defaultLevels[i];
            std::int64_t const slot = level * (second >= 0 ? second / level : -((-second + level - 1) / level));
            Open& open = m_open[i];
            if (open.valid && open.slot == slot) {
                open.mask |= mask;
                continue;
            }
            emit(i);
            open = {true, slot, mask};
        }
        return 0;
    }

    // Appends the rows of the slots still open.
    void finish()
    {
        for (std::size_t i = 0; i < levelCount; ++i) {
            emit(i);
            m_open[i] = {};
        }
    }

private:
    struct Open {
        bool valid = false;
        std::int64_t slot = 0;
        std::int64_t mask = 0;
    };

    void emit(std::size_t i)
    {
        Open const& open = m_open[i];
        if (!open.valid)
            return;
        long long const level = dvrTimeLookupLayout::s_defaultLevels[i];
        char buffer[1024];
        if (m_external)
            std::snprintf(buffer, sizeof buffer,
                          "INSERT OR REPLACE INTO timelookup%lld.TimeLookup%lld (camera, time_s, motion_mask) VALUES "
                          "(%lld, %lld, %lld)",
                          level, level, static_cast<long long>(m_camera), static_cast<long long>(open.slot),
                          static_cast<long long>(open.mask));
        else
            std::snprintf(buffer, sizeof buffer,
                          "INSERT OR REPLACE INTO main.TimeLookup (level, camera, time_s, motion_mask) VALUES (%lld, "
                          "%lld, %lld, %lld)",
                          level, static_cast<long long>(m_camera), static_cast<long long>(open.slot),
                          static_cast<long long>(open.mask));
        m_out.add(fillerText(buffer));
    }

    std::int64_t const m_camera;
    bool const m_external;
    dvrDBTransaction& m_out;
    std::array<Open, levelCount> m_open{};
};

void createTables(dvrDB_sql& db, bool external)
{
    std::vector<dvr::UString> statements;
    if (external)
        for (std::int32_t level : dvrTimeLookupLayout::s_defaultLevels)
            statements.push_back(fillerText("CREATE TABLE IF NOT EXISTS timelookup" + std::to_string(level) +
                                            ".TimeLookup" + std::to_string(level) +
                                            " (\n    camera INTEGER NOT NULL,\n    time_s INTEGER NOT NULL,\n"
                                            "    motion_mask INTEGER NOT NULL,\n    PRIMARY KEY(time_s, camera)\n)"));
    else
        statements.push_back(dvrIndexSchema::createTimeLookupQuery());
    for (dvr::UString const& statement : statements) {
        dvrDBCustomQuery query{statement};
        db.executeQuery(query);
    }
}

} // namespace

namespace dvr {

TimeLookupFillerTask::TimeLookupFillerTask(dvrSharedObject<dvrDB_sql> db, bool external)
    : Task(0), m_db(std::move(db)), m_external(external)
{
}

void TimeLookupFillerTask::execute()
{
    if (m_db)
        fill(*m_db, m_external);
}

bool TimeLookupFillerTask::fill(dvrDB_sql& db, bool external)
{
    createTables(db, external);
    dvrDBCustomQuery cameras{fillerText("SELECT DISTINCT camera AS camera FROM Datum")};
    if (!db.executeQuery(cameras))
        return false;
    dvrDBTransaction transaction = deletions(external);
    for (dvrDBRow const& row : cameras.getRows()) {
        CameraSlots slots(numberOf(row.get(fillerText("camera")).getUTF8().c_str()), external, transaction);
        if (!db.executeQuery(slots))
            return false;
        slots.finish();
        if (!db.executeTransaction(transaction))
            return false;
        transaction = dvrDBTransaction();
    }
    if (!transaction.empty() && !db.executeTransaction(transaction))
        return false;
    dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
    dvrTimeLookupLayout::s_separateTimeLookupTables = external;
    return true;
}

} // namespace dvr
