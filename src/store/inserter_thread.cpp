// The index writer's cycle: frame rows, time-lookup rows, queued statements and retention, committed
// together.
#include "store/inserter_thread.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"
#include "objects/error.h"
#include "runtime/mutex.h"
#include "store/file_calls.h"
#include "store/file_system.h"
#include "store/index_repair.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Statements that recycle a page start with this; they must never be dropped.
constexpr std::string_view recyclePrefix = "DELETE FROM Datum WHERE phys_fn";

// SQLite's code for a database file that cannot be opened.
constexpr int sqliteCantOpen = 14;

dvr::UString inserterText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

// The test goes by the statement's exact beginning. Whoever builds these DELETEs must keep that
// spelling, or a failed one would be treated as an ordinary statement and could be dropped.
bool isRecycle(dvr::UString const& statement)
{
    return statement.getUTF8().starts_with(recyclePrefix);
}

// The value of a query whose one column is named v, as a 64-bit number; none when the query fails,
// gives no row, NULL or no number.
boost::optional<std::int64_t> queryNumber(dvrDB_sql& db, std::string const& sql)
{
    dvrDBCustomQuery query{inserterText(sql)};
    if (!db.executeQuery(query) || query.getRows().empty())
        return boost::none;
    std::string const text = query.getRows()[0].get(inserterText("v")).getUTF8();
    std::int64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12x" or "12.5" gives none, not 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return boost::none;
    return value;
}

} // namespace

// Gives the first and the last second that the frame touches, both inclusive.
std::pair<std::int32_t, std::int32_t> getTimelineInterval(dvrTime const& time, std::int32_t durationMs)
{
    // The last millisecond counted is the one before the end: 1000 ms from 5000 reach 5999, so the
    // frame stays within second 5. A duration of zero or less counts as the start alone.
    std::int64_t const endMs = time.toMilliSeconds() + std::max(durationMs - 1, 0);
    // Rounds down for times before 1970 too: -1 ms gives second -1, where plain integer division
    // would give 0.
    std::int64_t const endSecs = endMs >= 0 ? endMs / 1000 : -((-endMs + 999) / 1000);
    return {time.secs(), static_cast<std::int32_t>(endSecs)};
}

dvrInserterThread::dvrInserterThread(dvrFileSystem& store, int cycleSeconds)
    : m_store(store), m_cycleSeconds(cycleSeconds)
{
}

dvrInserterThread::~dvrInserterThread()
{
    stop();
}

void dvrInserterThread::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { entry(); });
}

// The thread keeps running cycles until both queues are empty, so what was queued before the stop
// still gets an attempt, provided the database can be opened.
void dvrInserterThread::stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the mutex the thread waits with; otherwise the flags could change between its
        // check and its sleep, and the notification would be missed.
        std::lock_guard lock(m_queueMutex);
        m_stop = true;
        m_wake = true;
    }
    m_wakeCondition.notify_all();
    m_thread.join();
}

// Only queues the frame, without waking the thread: it goes in with the next cycle that takes the
// queues.
void dvrInserterThread::insert(dvrWrittenFrame const& frame)
{
    std::lock_guard lock(m_queueMutex);
    m_pendingFrames.push_back(frame);
}

void dvrInserterThread::insert(dvr::UString const& statement)
{
    std::lock_guard lock(m_queueMutex);
    m_pendingTransaction.add(statement);
}

// One lock covers frames and statement, so the same cycle takes both. Within that cycle the
// statement runs before the rows of these frames.
void dvrInserterThread::insertBatch(std::vector<dvrWrittenFrame> const& frames, dvr::UString const& statement)
{
    std::lock_guard lock(m_queueMutex);
    m_pendingFrames.insert(m_pendingFrames.end(), frames.begin(), frames.end());
    if (!statement.empty())
        m_pendingTransaction.add(statement);
}

// Wakes the thread and blocks until a cycle that includes everything queued so far has finished.
bool dvrInserterThread::flush()
{
    if (!m_thread.joinable())
        return false;
    std::uint64_t target = 0;
    {
        std::lock_guard queue(m_queueMutex);
        // With 7 cycles taken, the seventh may still be running without the newest entries, so the
        // wait is for number 8.
        target = m_taken + 1; // the next cycle to take the queues takes what is queued now
        m_wake = true;
    }
    m_wakeCondition.notify_all();
    std::unique_lock cycle(m_cycleMutex);
    // The two flags end the wait when no further cycle may come, as the count would then never
    // reach the target.
    m_cycleDone.wait(cycle, [&] { return m_cycles >= target || m_ended || m_noDatabase; });
    // Failed cycles are counted as well, so the count proves only an attempt. A recycling DELETE
    // still waiting for its retry means that a page's rows are not gone, which makes the result
    // false.
    return !m_ended && !m_noDatabase && m_cycles >= target &&
           std::none_of(m_retryStatements.begin(), m_retryStatements.end(), isRecycle);
}

std::size_t dvrInserterThread::retryFrameCount()
{
    // A cycle holds this mutex while it runs, so the call waits for the running one to finish.
    std::lock_guard cycle(m_cycleMutex);
    return m_retryFrames.size();
}

void dvrInserterThread::discardPending()
{
    // Same order as in runCycle, queue before cycle; the reverse could deadlock with it.
    std::lock_guard queue(m_queueMutex);
    std::lock_guard cycle(m_cycleMutex);
    m_pendingFrames.clear();
    m_pendingTransaction = dvrDBTransaction();
    m_retryFrames.clear();
    // Recycling DELETEs left from failed cycles stay: the rows they should remove are still in the
    // index.
    std::erase_if(m_retryStatements, [](dvr::UString const& statement) { return !isRecycle(statement); });
}

// The number to hand to isCommitted later: whatever was queued before this call is taken by that
// cycle or an earlier one.
std::uint64_t dvrInserterThread::nextCycle()
{
    std::lock_guard queue(m_queueMutex);
    return m_taken + 1;
}

bool dvrInserterThread::isCommitted(std::uint64_t cycle)
{
    std::lock_guard lock(m_cycleMutex);
    // The same test as at the end of flush, but without waiting for a cycle that has not begun.
    return m_cycles >= cycle && !m_ended && !m_noDatabase &&
           std::none_of(m_retryStatements.begin(), m_retryStatements.end(), isRecycle);
}

void dvrInserterThread::entry()
{
    dvrSharedObject<dvrDB_sql> db;
    while (true) {
        // Taken before the work, so the period runs from the start of one cycle to the start of
        // the next and does not grow by the time a cycle takes.
        auto const start = dvrSteadyClock::now();
        bool stopping = false;
        {
            std::lock_guard lock(m_queueMutex);
            // Only the queues count. Rows kept for a retry do not, so a database that keeps
            // failing cannot hold up the stop.
            stopping = m_stop && m_pendingFrames.empty() && m_pendingTransaction.empty();
        }
        if (stopping) {
            // The writer has ended: what is left of a repair goes on, as long as a start's rebuild may.
            if (db && m_repair && !m_repair->finished()) {
                // The time is checked between pages, so the last step may run past it.
                auto const deadline = start + std::chrono::seconds(m_store.getOptions().startScanSeconds);
                while (!m_repair->finished() && dvrSteadyClock::now() < deadline) {
                    dvrReadOnlyMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex);
                    m_repair->step(*db);
                }
                if (m_repair->finished())
                    wxLogMessage("The recording index was rebuilt: %s.", m_repair->summary().c_str());
            }
            end();
            return;
        }
        // Opened on this thread and kept for the later cycles; after a failure each pass of the
        // loop tries again.
        if (!db)
            db = m_store.openIndexDatabase();
        {
            std::lock_guard cycle(m_cycleMutex);
            bool const missing = !db;
            // Logged only when the state changes, so a database that stays closed does not fill
            // the log at every attempt.
            if (missing != m_noDatabase) {
                m_noDatabase = missing;
                if (missing)
                    wxLogError("The recording index %s cannot be opened: frames are written but not indexed.",
                               m_store.indexPath().getWX());
                else
                    wxLogMessage("The recording index is open again.");
            }
            // Waiters for a cycle hear that none can run.
            m_cycleDone.notify_all();
        }
        if (!db) {
            dvr::systemError(inserterText("recordingdb"), inserterText("Failed to open database."),
                             m_store.getFolder());
            // Without a database the queues can never empty, so the stopping test above would
            // never hold and stop would wait in its join forever.
            if (m_stop) {
                end();
                return;
            }
            std::unique_lock lock(m_queueMutex);
            // Tries again after a second, or sooner when a flush or a stop wakes it.
            m_wakeCondition.wait_for(lock, std::chrono::seconds(1), [&] { return m_wake || m_stop.load(); });
            m_wake = false;
            continue;
        }
        // The repair starts once runCycle has returned and released its locks, as startRepair
        // takes the layout lock itself.
        if (runCycle(*db) == CycleOutcome::Malformed)
            startRepair(*db);
        // Rebuilding uses what is left of the period; the wait below covers the rest.
        repairUntilDue(*db, start + std::chrono::seconds(m_cycleSeconds));
        std::unique_lock lock(m_queueMutex);
        // The predicate also catches a wake that was set while the cycle ran, so that flush is
        // served at once. With a period of 5 seconds and 2 spent, the wait is at most 3; after an
        // overrun there is none.
        m_wakeCondition.wait_until(lock, start + std::chrono::seconds(m_cycleSeconds),
                                   [&] { return m_wake || m_stop; });
        m_wake = false;
    }
}

void dvrInserterThread::end()
{
    if (m_repair && !m_repair->finished())
        wxLogError("The recording index was not rebuilt to the end before the stop: %s.", m_repair->summary().c_str());
    // Set under the cycle mutex, so a flush about to wait cannot miss it. From here on flush and
    // isCommitted return false.
    std::lock_guard cycle(m_cycleMutex);
    m_ended = true;
    m_cycleDone.notify_all();
}

dvrInserterThread::CycleOutcome dvrInserterThread::runCycle(dvrDB_sql& db)
{
    // Held until the cycle mutex is taken: emptying the queues, numbering the cycle and starting
    // the next cache form one step, and neither an insert nor discardPending can come in between.
    // After that, writers can queue again while the database works.
    std::unique_lock queue(m_queueMutex);
    std::vector<dvrWrittenFrame> frames;
    frames.swap(m_pendingFrames);
    dvrDBTransaction queued = std::move(m_pendingTransaction);
    m_pendingTransaction = dvrDBTransaction();
    std::uint64_t const taken = ++m_taken;
    // Still under the queue mutex, so no frame can be queued between the taking of the batch and
    // the start of the next cache.
    m_store.frameCacheOwner().beginCycle();
    std::unique_lock cycle(m_cycleMutex);
    queue.unlock();

    // The layout cannot change until the cycle's statements are committed: the time-lookup filler
    // switches it under the write lock.
    dvrReadOnlyMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex);
    // Only a store on the default folders can use per-level tables; one with a folder of its own
    // keeps the single table.
    bool const separate = m_store.getFolder().empty() && dvrTimeLookupLayout::s_separateTimeLookupTables.load();
    // What failed before goes first, in the order it was queued: a page recycled later must find
    // the rows of the frames written on it before.
    std::vector<dvr::UString> statements = std::move(m_retryStatements);
    m_retryStatements.clear();
    std::vector<dvrWrittenFrame> retried = std::move(m_retryFrames);
    m_retryFrames.clear();
    if (m_repair) {
        // Their records were indexed by a repair's step.
        auto const covered = [&](dvrWrittenFrame const& frame) { return m_repair->covers(frame); };
        // The INSERT into Datum gives no id, so nothing in the table would reject a second row for
        // the same record.
        std::erase_if(retried, covered);
        std::erase_if(frames, covered);
    }
    // Building the queries updates the remembered slots as if their rows were already stored. A
    // failed transaction needs the former state back, or later frames would be skipped for rows
    // that do not exist.
    LastSlots const slotsBefore = m_lastSlots;
    dvrDBTransaction transaction;
    for (dvr::UString const& statement : statements)
        transaction.add(statement);
    // Say a kept frame lies on page 7 and the queue holds the DELETE for page 7: the old row goes
    // in first, the DELETE removes it, and the new frames' rows follow. In another order the stale
    // row would survive or the new ones would be lost.
    createFrameQueries(retried, transaction, separate, m_lastSlots);
    for (dvr::UString const& statement : queued.getStatements()) {
        transaction.add(statement);
        // The list holds the retried and the new statements in execution order, for noteCommitted
        // or keepForRetry afterwards.
        statements.push_back(statement);
    }
    createFrameQueries(frames, transaction, separate, m_lastSlots);
    // Its queries run now, ahead of the transaction, so the minimums do not include this cycle's
    // rows. Retention statements are not added to the list above: after a failure they are
    // computed anew, not retried.
    appendRetention(db, transaction, separate);
    appendPlateRetention(transaction);

    bool const ok = transaction.empty() || db.executeTransaction(transaction);
    bool malformed = false;
    if (ok) {
        dvr::resolveSystemError(inserterText("recordingdb"));
        if (!transaction.empty())
            dvr::service<dvr::StoreFileCalls>().indexCommitted(m_store.indexPath().getUTF8().c_str());
        noteCommitted(statements, retried);
        // Comes after the statements were noted: a page recycled and written again in this cycle
        // is marked first and then unmarked.
        noteCommitted({}, frames);
    } else {
        dvr::systemError(inserterText("recordingdb"), inserterText("Database write failed."),
                         transaction.getErrorText());
        int const code = static_cast<int>(transaction.getErrorCode());
        if (code == sqliteCantOpen) {
            wxLogError("Recording has been compromised, crashing...");
            // _Exit runs no destructors and no exit handlers, so the log has to be flushed by hand
            // first.
            wxLog::FlushActive();
            std::_Exit(EXIT_FAILURE);
        }
        m_lastSlots = slotsBefore;
        malformed = code == dvrDBOperation::DB_CORRUPT || code == dvrDBOperation::DB_NOTADB;
        if (malformed) {
            // The repair that follows indexes every record written so far and stores the position
            // anew; what was queued besides goes into the rebuilt index.
            std::erase_if(statements, [](dvr::UString const& statement) {
                return statement.getUTF8().starts_with("UPDATE Pointer ");
            });
        }
        // Errors that a later attempt may get past. Under any other code the ordinary statements
        // would probably fail again and are dropped, while the frames are kept either way.
        bool const transient = malformed || code == dvrDBOperation::DB_BUSY || code == dvrDBOperation::DB_LOCKED ||
                               code == dvrDBOperation::DB_FULL || code == dvrDBOperation::DB_IOERR;
        keepForRetry(db, std::move(statements), std::move(retried), std::move(frames), transient);
    }
    // Counted after a failure too, so that flush returns instead of waiting for a success.
    m_cycles = taken;
    m_cycleDone.notify_all();
    cycle.unlock();
    // The published cache now holds only the entries whose rows a later cycle commits; after a
    // failure it keeps those of the frames kept for the next cycle too.
    if (ok)
        m_store.frameCacheOwner().endCycle();
    else
        m_store.frameCacheOwner().abandonCycle();
    return ok ? CycleOutcome::Committed : malformed ? CycleOutcome::Malformed : CycleOutcome::Failed;
}

// Keeps the set of pages whose rows were deleted and that have had no committed frame since. A
// repair is given this set, because old records still lying in such a page must not be indexed
// again.
void dvrInserterThread::noteCommitted(std::vector<dvr::UString> const& statements,
                                      std::vector<dvrWrittenFrame> const& frames)
{
    for (dvr::UString const& statement : statements) {
        int page = -1;
        char letter = 0;
        // Only a DELETE from which both page and letter can be read counts. The range test comes
        // before the narrowing, where page 65536 would turn into 0.
        if (!isRecycle(statement) ||
            std::sscanf(statement.getUTF8().c_str(), "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                        &page, &letter) != 2 ||
            page < 0 || page > 0xFFFF)
            continue;
        m_recycledUnwritten.insert({letter, static_cast<std::uint16_t>(page)});
        // A running repair drops what it noted for the page, so new frames there are no longer
        // taken for records it has indexed.
        if (m_repair)
            m_repair->recycled(letter, static_cast<std::uint16_t>(page));
    }
    for (dvrWrittenFrame const& frame : frames)
        m_recycledUnwritten.erase({frame.mountpoint, frame.page});
}

void dvrInserterThread::startRepair(dvrDB_sql& db)
{
    auto const began = dvrSteadyClock::now();
    // While the index stays malformed, each failing cycle leads here again; after a failed begin
    // the next attempt waits out this interval.
    if (m_repairFailedAt && began - *m_repairFailedAt < std::chrono::seconds(repairRetrySeconds))
        return;
    dvrReadOnlyMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex);
    bool const separate = m_store.getFolder().empty() && dvrTimeLookupLayout::s_separateTimeLookupTables.load();
    dvr::UString const path = m_store.indexPath();
    wxLogError("The recording index %s is malformed: it is emptied and rebuilt from the page files while recording "
               "goes on.",
               path.getWX());
    auto repair = std::make_unique<dvrIndexRepair>(m_store.partitionTable(), m_store.getFolder(), separate,
                                                   m_store.getOptions().startScanSeconds, m_recycledUnwritten);
    if (!repair->begin(db, path)) {
        wxLogError("The malformed recording index %s cannot be rebuilt now: frames are written but not indexed.",
                   path.getWX());
        m_repairFailedAt = began;
        return;
    }
    m_repairFailedAt.reset();
    // The time-lookup rows of the slots met so far went with the old index.
    m_lastSlots.clear();
    // The first page is done at once, before the next cycle, so the rebuilt index soon has its
    // newest rows and the write position.
    repair->step(db);
    // Installed only after begin succeeded; on the failure path above, an earlier repair object
    // stays in place.
    m_repair = std::move(repair);
    auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(dvrSteadyClock::now() - began).count();
    std::string const details =
        (m_repair->keptCopy().empty() ? std::string()
                                      : "The damaged index was copied to " + m_repair->keptCopy() + ". ") +
        "The newest page was indexed again after " + std::to_string(ms) +
        " ms; the older pages follow between the index updates.";
    wxLogError("%s", details.c_str());
    dvr::systemError(inserterText("recordingindex"),
                     inserterText("The recording index was damaged and is rebuilt from the page files."),
                     inserterText(details));
    if (m_repair->finished())
        wxLogMessage("The recording index was rebuilt: %s.", m_repair->summary().c_str());
}

void dvrInserterThread::repairUntilDue(dvrDB_sql& db, std::chrono::steady_clock::time_point due)
{
    while (m_repair && !m_repair->finished()) {
        {
            // Checked between pages: a wake, a stop or the due time ends the work after the
            // current page. The wake flag is left set, so the wait in entry returns at once. The
            // mutex is released before the step, so that writers can queue meanwhile.
            std::lock_guard lock(m_queueMutex);
            if (m_wake || m_stop || dvrSteadyClock::now() >= due)
                return;
        }
        {
            // Taken for each page anew, which lets a change of the layout in between two steps.
            dvrReadOnlyMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex);
            m_repair->step(db);
        }
        if (m_repair->finished())
            wxLogMessage("The recording index was rebuilt: %s.", m_repair->summary().c_str());
    }
}

// Sorts what a failed cycle leaves behind: frames holds those kept from earlier cycles, fresh the
// cycle's own. What is to be tried again ends up in the two retry lists, which the next cycle puts
// first.
void dvrInserterThread::keepForRetry(dvrDB_sql& db, std::vector<dvr::UString> statements,
                                     std::vector<dvrWrittenFrame> frames, std::vector<dvrWrittenFrame> const& fresh,
                                     bool transient)
{
    // A page must never be written while rows point into it: its DELETE is tried on its own at once.
    dvrDBTransaction deletes;
    for (dvr::UString const& statement : statements)
        if (isRecycle(statement))
            deletes.add(statement);
    // False as well when there was nothing to delete; the loops below then meet no recycling
    // statement.
    bool const deleted = !deletes.empty() && db.executeTransaction(deletes);
    if (deleted)
        noteCommitted(deletes.getStatements(), {});
    if (deleted) {
        // Frames kept from earlier cycles that lay on a recycled page went with it. The cycle's own
        // frames were written after the DELETEs it carries were queued.
        for (dvr::UString const& statement : deletes.getStatements()) {
            int page = -1;
            char letter = 0;
            if (std::sscanf(statement.getUTF8().c_str(), "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                            &page, &letter) == 2)
                std::erase_if(frames, [&](dvrWrittenFrame const& frame) {
                    // A row for such a frame would point at a place that newer records overwrite.
                    return frame.page == page && frame.mountpoint == letter;
                });
        }
    }
    // Oldest first, so the bound below cuts the oldest.
    frames.insert(frames.end(), fresh.begin(), fresh.end());
    std::size_t dropped = 0;
    std::size_t kept = 0;
    // Adds 1 for each ordinary statement worth a retry; after a lasting error the count stays 0.
    for (dvr::UString const& statement : statements)
        kept += !isRecycle(statement) && transient;
    // Beyond the bound the oldest statements go first; a recycling DELETE never does.
    std::size_t excess = kept > maxRetryStatements ? kept - maxRetryStatements : 0;
    for (dvr::UString& statement : statements) {
        bool const recycle = isRecycle(statement);
        // A recycling DELETE is kept unless the separate transaction has just done it. An ordinary
        // statement is kept only after a transient error and once the excess is used up: with 3
        // over the bound, the first 3 are dropped and the rest stay in order.
        if (recycle ? !deleted : (transient && excess == 0))
            m_retryStatements.push_back(std::move(statement));
        else if (!recycle) {
            ++dropped;
            if (transient && excess > 0)
                --excess;
        }
    }
    if (dropped > 0)
        wxLogError("The recording index dropped %lu statements of a failed update.",
                   static_cast<unsigned long>(dropped));
    // Applies after every kind of failure, so memory stays bounded while the database does not
    // accept rows. With 5 frames over the limit, the 5 at the front go.
    if (frames.size() > maxRetryFrames) {
        std::size_t const over = frames.size() - maxRetryFrames;
        wxLogError("The recording index cannot keep up: the rows of %lu recorded frames are lost.",
                   static_cast<unsigned long>(over));
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(over));
    }
    m_retryFrames = std::move(frames);
}

void dvrInserterThread::createFrameQueries(std::vector<dvrWrittenFrame> const& frames, dvrDBTransaction& out,
                                           bool separate, LastSlots& lastSlots)
{
    // One statement per table, compiled once and run once per row. A time-lookup slot met again
    // replaces its row, so each table's rows keep the frames' order.
    std::vector<dvrDBValue> datum;
    // With separate tables each level needs its own statement; in the single table the level is
    // part of the row, so one statement takes them all.
    std::map<long, std::vector<dvrDBValue>> lookups; // by level; the one table of all levels under 0
    for (dvrWrittenFrame const& frame : frames) {
        std::int64_t const camera = frame.camera.toInt64();
        // A frame not marked as indexed gets no Datum row but still counts for the time lookup
        // below.
        if (frame.indexed) {
            // The length is bounded by the array, as a code that fills it completely has no
            // terminating zero.
            std::string const codec(frame.codec, strnlen(frame.codec, sizeof frame.codec));
            // A flat list of ten values per frame, in the order of the INSERT's columns. The
            // column list, the placeholders and the row width of 10 below must change together
            // with it.
            datum.insert(datum.end(),
                         {dvrDBValue(static_cast<std::int64_t>(frame.t.toMilliSeconds())),
                          dvrDBValue(std::int64_t{frame.bytes}), dvrDBValue(std::int64_t{frame.flags}),
                          dvrDBValue(std::int64_t{frame.conditions}), dvrDBValue(inserterText(codec).getUTF8()),
                          dvrDBValue(camera), dvrDBValue(std::string(1, frame.mountpoint)),
                          dvrDBValue(std::int64_t{frame.page}), dvrDBValue(std::int64_t{frame.pointer}),
                          dvrDBValue(std::int64_t{frame.motionMask})});
        }
        auto const [first, last] = getTimelineInterval(frame.t, frame.durationMs);
        for (long level : dvrTimeLookupLayout::s_defaultLevels) {
            // Slots start at multiples of the level. With a level of 3600, a frame from second
            // 7199 to 7200 touches the slots 3600 and 7200 and is entered in both.
            for (long slot = level * (first / level); slot <= level * (last / level); slot += level) {
                auto& entries = lastSlots[level];
                auto found = entries.find(frame.camera);
                std::int64_t mask = frame.motionMask;
                // The camera's last slot on this level again: a row is needed only when the mask
                // gains a bit. With 5 remembered, a frame of mask 1 changes nothing and is
                // skipped, while mask 2 gives 7 and is written. A remembered -1 has all bits set
                // already.
                if (found != entries.end() && found->second.first == slot) {
                    std::int64_t const merged = found->second.second | frame.motionMask;
                    if (frame.motionMask == 0 || found->second.second == -1 || merged == found->second.second)
                        continue;
                    mask = found->second.second = merged;
                } else {
                    // The first frame met in a slot is written even with mask 0, so the slot gets
                    // a row without motion too.
                    entries[frame.camera] = {slot, mask};
                }
                dvrTimeLookupLayout::appendInsertValues(lookups[separate ? level : 0], separate, level, camera, slot,
                                                        mask);
            }
        }
    }
    if (!datum.empty())
        out.addRows(inserterText("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
                                 "phys_fn, phys_offset, motion_mask) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    dvrDBBoundRows(10, std::move(datum)));
    // Bound one after the other, each row reads as the layout's insert statement of that bucket.
    for (auto& [level, rows] : lookups)
        out.addRows(dvrTimeLookupLayout::insertRowTemplate(separate, level),
                    dvrDBBoundRows(dvrTimeLookupLayout::insertColumns(separate), std::move(rows)));
}

void dvrInserterThread::appendRetention(dvrDB_sql& db, dvrDBTransaction& out, bool separate) const
{
    // The texts read "FROM TimeLookup WHERE level=3600" for the single table and "FROM
    // TimeLookup3600" for separate ones.
    boost::optional<std::int64_t> const minLookup = queryNumber(
        db, std::string("SELECT min(time_s) AS v FROM TimeLookup") + (separate ? "" : " WHERE level=") + "3600");
    boost::optional<std::int64_t> const minDatumMs = queryNumber(db, "SELECT min(time_ms) AS v FROM Datum");
    // Without a frame row there is no age to go by, so nothing at all is deleted, text events
    // included.
    if (!minDatumMs)
        return;
    std::int64_t oldest = *minDatumMs / 1000;
    int const maxRecordDays = m_store.maxRecordDays();
    if (maxRecordDays > 0) {
        std::int64_t const now = dvrTime::now().secs();
        // One cycle moves the bound at most 1000 seconds past the oldest row, which spreads a
        // large backlog over many cycles: with the oldest at 5000 and the limit at 900000, only
        // rows before 6000 go. An hour is kept beyond the configured days.
        std::int64_t const cutoff =
            std::min<std::int64_t>(now - 3600 - std::int64_t{maxRecordDays} * 86400, oldest + 1000);
        if (oldest < cutoff) {
            out.add(inserterText("DELETE FROM Datum WHERE time_ms < " + std::to_string(cutoff * 1000)));
            oldest = cutoff;
        }
    }
    if (minLookup) {
        // Never beyond the oldest frame kept, and at most an hour past the oldest hourly bucket in
        // one cycle.
        std::int64_t const end = std::min(oldest, *minLookup + 3600);
        // A bucket goes once it ends by the bound: its start lies before end - level + 1.
        for (long level : dvrTimeLookupLayout::s_defaultLevels)
            out.add(dvrTimeLookupLayout::deleteBefore(separate, level, end - level + 1));
    }
    // Text events outlast the oldest frame by 604800 seconds, that is 7 days.
    out.add(inserterText("DELETE FROM TextEvent WHERE time < " + std::to_string(oldest - 604800)));
}

void dvrInserterThread::appendPlateRetention(dvrDBTransaction& out) const
{
    if (!m_store.getFolder().empty())
        return;
    int const days = m_store.maxPlateDays();
    // Zero or a negative number sets no limit, and the plate rows stay.
    if (days <= 0)
        return;
    // Widened before the multiplication, as days * 86400 exceeds 32 bits from 24856 days on.
    std::string const cutoff = std::to_string(dvrTime::now().secs() - std::int64_t{days} * 86400);
    out.add(inserterText("DELETE FROM PlateEvent WHERE time < " + cutoff));
    out.add(inserterText("DELETE FROM Plate_AreaStay WHERE entertime < " + cutoff));
}
