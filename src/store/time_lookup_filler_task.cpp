// The time-lookup filler: the switch between the two layouts and the rebuild of the rows from the
// Datum rows, newest first.
#include "store/time_lookup_filler_task.h"

#include "database/db_query.h"
#include "database/db_row.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/record_search_query.h"
#include "image/image.h"
#include "records/record_source.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/mutex.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/store_settings.h"
#include "tools/camera_id.h"
#include "tools/image_headers.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dvr {

namespace {

// A whole text read as one signed 64-bit decimal number; none for NULL, empty or anything else.
std::optional<std::int64_t> wholeNumber(UString const& text)
{
    std::string const& bytes = text.getUTF8();
    std::int64_t value = 0;
    char const* const end = bytes.data() + bytes.size();
    auto const [at, error] = std::from_chars(bytes.data(), end, value);
    if (bytes.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// The bucket of a second at a level, rounded down also before 1970 (a record's own time may lie
// there).
std::int64_t bucketOf(std::int64_t second, std::int64_t level)
{
    std::int64_t const quotient = second / level;
    return (quotient - (second % level < 0 ? 1 : 0)) * level;
}

struct QueryResult {
    bool ok = false;
    std::vector<dvrDBRow> rows;
};

QueryResult runQuery(dvrDB_sql& db, UString const& sql)
{
    dvrDBCustomQuery query{sql};
    QueryResult result;
    result.ok = db.executeQuery(query);
    result.rows = query.getRows();
    return result;
}

} // namespace

std::recursive_mutex MultiFillerBlocker::s_runningInstanceCS;
std::recursive_mutex MultiFillerBlocker::s_runningSection;
Abortable* MultiFillerBlocker::s_runningInstance = nullptr;

MultiFillerBlocker::MultiFillerBlocker(Abortable* filler)
{
    static std::recursive_mutex constructorSection;
    std::lock_guard const constructing(constructorSection);
    {
        std::lock_guard const instance(s_runningInstanceCS);
        if (s_runningInstance != nullptr)
            s_runningInstance->abort();
    }
    s_runningSection.lock();
    std::lock_guard const instance(s_runningInstanceCS);
    s_runningInstance = filler;
}

MultiFillerBlocker::~MultiFillerBlocker()
{
    std::lock_guard const instance(s_runningInstanceCS);
    s_runningInstance = nullptr;
    s_runningSection.unlock();
}

// Level -> stream -> bucket start -> mask.
using BucketMasks = std::map<std::int64_t, std::map<dvrCameraID, std::map<std::int64_t, std::int64_t>>>;

// The working data and steps of one execute.
class TimeLookupFillerTask::Run {
public:
    Run(TimeLookupFillerTask& task, dvrDB_sql& db) : m_task(task), m_db(db), m_separate(task.m_separate) {}

    void erase();
    bool switchLayout();
    std::optional<std::int64_t> startPoint();
    void preloadBoundary();
    void fillBatches(std::int64_t end);

private:
    bool aborted() const { return m_task.m_aborted.load(); }
    // Waits while the running store's writer has frames queued; false when aborted meanwhile.
    bool waitForStore() const;
    static void progress(char const* format, std::int64_t second);
    // Adds the frames of one Datum row to the batch masks.
    void addRow(dvrDatum const& row, BucketMasks& batch);
    // Merges the batch into the boundary; drops from the batch what is stored as it is.
    void mergeBoundary(BucketMasks& batch);

    TimeLookupFillerTask& m_task;
    dvrDB_sql& m_db;
    bool const m_separate;
    BucketMasks m_boundary;
    dvrSharedObject<dvrDynamicBuffer<unsigned char>> m_buffer{new dvrDynamicBuffer<unsigned char>(1024)};
};

bool TimeLookupFillerTask::Run::waitForStore() const
{
    while (dvrFileSystem* const store = runningStore()) {
        if (store->waitUntilIdle(1000))
            break;
        if (aborted())
            break;
    }
    return !aborted();
}

void TimeLookupFillerTask::Run::progress(char const* format, std::int64_t second)
{
    service<StoreSettings>().setTimeLookupRebuildState(progressText(format, second));
}

void TimeLookupFillerTask::Run::erase()
{
    bool const old = !m_separate;
    std::vector<long> levels;
    if (old)
        levels.assign(dvrTimeLookupLayout::s_defaultLevels.begin(), dvrTimeLookupLayout::s_defaultLevels.end());
    else
        levels.push_back(0);
    for (long const level : levels) {
        QueryResult const present = runQuery(m_db, dvrTimeLookupLayout::presenceQuery(old, level));
        if (!present.ok || present.rows.empty())
            return;
    }
    while (!aborted()) {
        QueryResult const oldest = runQuery(m_db, dvrTimeLookupLayout::earliestSecondQuery(old));
        if (!oldest.ok || oldest.rows.empty())
            return;
        std::optional<std::int64_t> const first = wholeNumber(oldest.rows.front().get(US("min(time_s)")));
        if (!first)
            return;
        progress(wxTRANSLATE("Erasing %s..."), *first);
        if (!waitForStore())
            return;
        dvrDBTransaction chunk;
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
            chunk.add(dvrTimeLookupLayout::deleteBefore(old, level, *first + sc_eraseSeconds));
        if (!m_db.executeTransaction(chunk))
            return;
    }
}

bool TimeLookupFillerTask::Run::switchLayout()
{
    dvrDBTransaction schema;
    for (UString const& statement : dvrTimeLookupLayout::schemaStatements(m_separate))
        schema.add(statement);
    // Readers and the indexer hold the lock for reading while they run a statement, so none sees the
    // flag change under it. The flag names the new layout only once its tables exist: a failed
    // transaction leaves the old layout's tables and the flag that points at them.
    dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
    if (!m_db.executeTransaction(schema))
        return false;
    dvrTimeLookupLayout::s_separateTimeLookupTables = m_separate;
    return true;
}

std::optional<std::int64_t> TimeLookupFillerTask::Run::startPoint()
{
    QueryResult const earliest = runQuery(m_db, dvrTimeLookupLayout::earliestSecondQuery(m_separate));
    if (!earliest.ok)
        return std::nullopt;
    if (!earliest.rows.empty()) {
        UString const value = earliest.rows.front().get(US("min(time_s)"));
        if (!value.empty()) {
            std::optional<std::int64_t> const second = wholeNumber(value);
            if (!second)
                return std::nullopt;
            return *second + 1;
        }
    }
    QueryResult const newest = runQuery(m_db, US("SELECT max(time_ms) FROM Datum"));
    if (!newest.ok || newest.rows.empty())
        return std::nullopt;
    std::optional<std::int64_t> const ms = wholeNumber(newest.rows.front().get(US("max(time_ms)")));
    if (!ms)
        return std::nullopt;
    return *ms / 1000 + 1;
}

void TimeLookupFillerTask::Run::preloadBoundary()
{
    // Every stream of the index, audio tracks too: each has rows of its own, whose masks the first
    // batch must merge with, not replace.
    QueryResult const present = runQuery(m_db, US("SELECT DISTINCT camera FROM Datum"));
    std::set<dvrCameraID> streams;
    for (dvrDBRow const& row : present.rows)
        if (std::optional<std::int64_t> const id = wholeNumber(row.get(US("camera"))))
            streams.insert(dvrCameraID::fromInt64(*id));
    for (dvrCameraID const& stream : streams) {
        if (aborted())
            return;
        bool bounded = false;
        std::int64_t first = 0;
        std::int64_t last = 0;
        for (auto level = dvrTimeLookupLayout::s_defaultLevels.rbegin();
             level != dvrTimeLookupLayout::s_defaultLevels.rend(); ++level) {
            if (aborted())
                return;
            QueryResult const bucket = runQuery(m_db, dvrTimeLookupLayout::earliestBucketQuery(
                                                          m_separate, *level, stream.toInt64(), bounded, first, last));
            if (!bucket.ok || bucket.rows.empty())
                break;
            std::optional<std::int64_t> const time = wholeNumber(bucket.rows.front().get(US("time_s")));
            std::optional<std::int64_t> const mask = wholeNumber(bucket.rows.front().get(US("motion_mask")));
            if (!time || !mask)
                break;
            m_boundary[*level][stream][*time] = *mask;
            bounded = true;
            first = *time;
            last = *time + *level - 1;
        }
    }
}

void TimeLookupFillerTask::Run::addRow(dvrDatum const& row, BucketMasks& batch)
{
    dvrCameraID const stream = dvrCameraID::fromInt64(row.camera);
    // (capture time in ms, mask) per distinct time of the row's records.
    std::map<std::int64_t, std::int64_t> frames;
    if ((static_cast<std::uint32_t>(row.flags) & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0) {
        std::vector<dvrRecordSource::FrameReader::Frame> read;
        bool valid = false;
        dvrRecordSource::FrameReader reader;
        reader.partition = row.phys_partition[0];
        reader.file = row.phys_fn;
        reader.offset = static_cast<std::uint32_t>(row.phys_offset);
        reader.frames = &read;
        reader.ok = &valid;
        reader.timeMs = row.time_ms;
        m_buffer->setSize(0);
        if (dvrRecordSource(UString(), UString()).readFrames(m_buffer, {reader}, &m_task) && valid) {
            for (dvrRecordSource::FrameReader::Frame const& frame : read) {
                std::int64_t const ms = frame.captureTime().toMilliSeconds();
                // The first frame of a capture time stands for the others of the same time.
                frames.emplace(ms, static_cast<std::int64_t>(dvrImage::getSearchArea(frame.header.motion.data())));
            }
        }
    }
    if (frames.empty())
        frames.emplace(row.time_ms, row.motion_mask);
    for (auto const& [ms, mask] : frames) {
        std::int64_t const second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
            batch[level][stream][bucketOf(second, level)] |= mask;
    }
}

void TimeLookupFillerTask::Run::mergeBoundary(BucketMasks& batch)
{
    for (auto& [level, streams] : batch)
        for (auto& [stream, buckets] : streams) {
            auto& stored = m_boundary[level][stream];
            for (auto bucket = buckets.begin(); bucket != buckets.end();) {
                auto const found = stored.find(bucket->first);
                if (found == stored.end()) {
                    stored.emplace(bucket->first, bucket->second);
                } else if ((found->second | bucket->second) == found->second) {
                    // Stored already with every bit the batch adds: not written again.
                    bucket = buckets.erase(bucket);
                    continue;
                } else {
                    found->second = bucket->second = found->second | bucket->second;
                }
                ++bucket;
            }
        }
}

void TimeLookupFillerTask::Run::fillBatches(std::int64_t end)
{
    std::uint32_t limit = sc_initialBatchRows;
    bool more = true;
    while (more) {
        progress(wxTRANSLATE("Writing %s..."), end);
        if (!waitForStore())
            return;
        dvrRecordSearch search;
        // A second beyond what a time can hold (a damaged row) reads as no bound.
        search.end = dvrTime(static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, INT32_MAX)), 0);
        std::optional<dvrDBDatumQuery> query;
        for (;;) {
            query.emplace(search, BACKWARD, true);
            query->m_allCameras = true;
            query->m_limit = limit;
            m_db.executeQuery(*query);
            if (query->getErrorCode() != dvrDBOperation::DB_OK) {
                wxLogMessage("Failed to construct TimeLookup table: Query failed");
                return;
            }
            // An abort that came while the query ran (or just before, when it could not interrupt
            // it) ends the run before anything of the batch is written.
            if (aborted())
                return;
            std::deque<dvrDatum> const& rows = query->m_data;
            if (rows.size() == limit && rows.front().time_ms / 1000 == rows.back().time_ms / 1000 &&
                limit <= UINT32_MAX / 2) {
                limit *= 2;
                continue;
            }
            break;
        }
        std::deque<dvrDatum> const& rows = query->m_data;
        if (rows.empty())
            return;
        end = rows.front().time_ms / 1000 + 1;
        BucketMasks batch;
        for (dvrDatum const& row : rows)
            addRow(row, batch);
        mergeBoundary(batch);
        dvrDBTransaction transaction;
        for (auto const& [level, streams] : batch) {
            std::vector<dvrDBValue> values;
            for (auto const& [stream, buckets] : streams)
                for (auto const& [bucket, mask] : buckets)
                    dvrTimeLookupLayout::appendInsertValues(values, m_separate, level, stream.toInt64(), bucket, mask);
            if (!values.empty())
                transaction.addRows(dvrTimeLookupLayout::insertRowTemplate(m_separate, level),
                                    dvrDBBoundRows(dvrTimeLookupLayout::insertColumns(m_separate), std::move(values)));
        }
        // Between batches only the earliest bucket per level and stream can meet more frames.
        for (auto& [level, streams] : m_boundary)
            for (auto& [stream, buckets] : streams)
                if (buckets.size() > 1)
                    buckets.erase(std::next(buckets.begin()), buckets.end());
        if (!transaction.empty() && !m_db.executeTransaction(transaction)) {
            wxLogError("Failed to construct TimeLookup table: %s", transaction.getErrorText().getWX());
            return;
        }
        more = rows.size() == limit && !aborted();
    }
}

TimeLookupFillerTask::TimeLookupFillerTask(dvrSharedObject<dvrDB_sql> database, bool separate)
    : Task(0), m_database(std::move(database)), m_separate(separate)
{
}

TimeLookupFillerTask::~TimeLookupFillerTask() = default;

void TimeLookupFillerTask::execute()
{
    MultiFillerBlocker const blocker(this);
    StoreSettings& settings = service<StoreSettings>();
    settings.setTimeLookupFillerExecuting(true);
    if (m_database) {
        Run run(*this, *m_database);
        run.erase();
        if (!m_aborted && run.switchLayout() && !m_aborted) {
            if (std::optional<std::int64_t> const start = run.startPoint()) {
                run.preloadBoundary();
                run.fillBatches(*start);
            }
        }
    }
    settings.setTimeLookupFillerExecuting(false);
}

void TimeLookupFillerTask::abort()
{
    m_aborted = true;
    if (m_database)
        m_database->interrupt();
}

bool TimeLookupFillerTask::checkForAbort()
{
    return m_aborted.load();
}

UString TimeLookupFillerTask::progressText(char const* format, std::int64_t second)
{
    std::time_t const time = static_cast<std::time_t>(second);
    std::tm local{};
    char when[128] = {};
    if (localtime_r(&time, &local) == nullptr || std::strftime(when, sizeof when, "%x %X", &local) == 0)
        std::snprintf(when, sizeof when, "%lld", static_cast<long long>(second));
    return UString::fromWX(wxString::Format(wxGetTranslation(format), wxString(when, wxConvLibc)));
}

} // namespace dvr
