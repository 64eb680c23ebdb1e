// The recording store: building, cursor, frame queue and the text-event queue.
#include "store/file_system.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/recording_index_path.h"
#include "database/time_lookup_layout.h"
#include "objects/core_services.h"
#include "objects/error.h"
#include "records/page_file_reader.h"
#include "runtime/statistic.h"
#include "runtime/task_scheduler.h"
#include "store/file.h"
#include "store/file_thread.h"
#include "store/inserter_thread.h"
#include "store/start_recovery.h"
#include "store/store_settings.h"
#include "store/text_event_task.h"
#include "store/time_lookup_filler_task.h"
#include "tools/path.h"

#include <wx/log.h>

#include <boost/optional/optional.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <thread>

// Keeps the write cursor of a ring of page files and carries frames from callers to the writer
// thread. Construction first settles the cursor from the index and the page files, then fills the
// block pool, then starts the inserter and writer threads. pushFile copies a frame into pool
// blocks and puts it in the main queue or in its camera's group queue, which doFlushGOP later
// moves to the main queue in one piece. Where several locks are held here, m_cursorLock is taken
// first, then m_batchLock, then m_queueLock.
dvr::UString const dvrFileSystem::sc_recordingConfigurationError = dvr::US("recordingconf");

namespace {

dvr::UString storeText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

// Empty or non-numeric text leaves the 0 set here, so a NULL from max() on no rows reads as 0.
// Callers that must tell the two apart test the text for being empty first.
std::int64_t rowNumber(dvrDBRow const& row, char const* column)
{
    std::string const text = row.get(storeText(column)).getUTF8();
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The record that ends exactly at end, found by walking the page's records from offset from on; none
// when the walk meets no valid header or passes end.
struct PageRecord {
    std::uint32_t offset = 0;
    dvrImageHeader head;
    dvrExtendedImageHeader extended;
};

// With records at 0 to 400 and 400 to 1000, an end of 1000 yields the second record and an end of
// 900 yields none. The walk must start on a record boundary, and from at or past end also gives
// none.
boost::optional<PageRecord> recordEndingAt(dvr::UString const& path, std::uint32_t from, std::uint32_t end)
{
    dvrPageFileReader file;
    if (!file.open(path.getUTF8()))
        return boost::none;
    std::uint32_t offset = from;
    while (offset < end) {
        dvrPageFileReader::Headers const headers = file.readHeaders(offset);
        if (!headers.isRecord())
            return boost::none;
        PageRecord record{offset, headers.record.head, headers.record.extended};
        // Held in 64 bits and narrowed only once it is known to lie below end, which itself fits
        // in 32 bits.
        std::uint64_t const next = headers.end();
        if (next == end)
            return record;
        if (next > end)
            return boost::none;
        offset = static_cast<std::uint32_t>(next);
    }
    return boost::none;
}

// The seconds are widened before the multiplication, so the product cannot overflow 32 bits; 12 s
// and 345678 µs give 12345.
std::int64_t recordTimeMs(dvrExtendedImageHeader const& extended)
{
    return std::int64_t{extended.timestamp.tv_sec} * 1000 + extended.timestamp.tv_usec / 1000;
}

// The free blocks of the main store's write queue, set at every frame queued.
dvr::Statistic& freeBlocksStatistic()
{
    static dvr::Statistic statistic(dvr::US("The number of free blocks in write queue"), dvr::UString(), 0);
    return statistic;
}

} // namespace

dvrFileSystem::dvrFileSystem() = default;

dvrFileSystem::dvrFileSystem(dvrFileSystemPointer const& pointer, dvr::UString const& folder,
                             dvrStoreOptions const& options)
    : m_options(options), m_folder(folder), m_cursor(pointer)
{
    // Comes before startFileWrite because recovery reads and changes the cursor and the index,
    // which the threads work on once they run.
    initCursorPosition();
    // The blocks are one uncleared allocation, so that the pool's pages become resident only once a
    // frame is first queued in them: the pool costs memory for the blocks a recorder's queue really
    // reaches, not for its bound (separate blocks would each have their first page touched by the
    // allocator's own bookkeeping).
    m_blockStore = std::make_unique_for_overwrite<char[]>(std::size_t{m_options.poolBlocks} * s_queueBlockSize);
    // As many records as blocks are enough, because a queued frame takes one record and at least
    // one block.
    for (std::uint32_t i = 0; i < m_options.poolBlocks; ++i) {
        m_recordStore.push_back(std::make_unique<dvrFileQueueData>());
        m_freeRecords.push_back(m_recordStore.back().get());
        m_freeData.push_back(m_blockStore.get() + std::size_t{i} * s_queueBlockSize);
    }
    startFileWrite();
}

// The threads work on this object's queue and pool, so they are stopped before the members are
// destroyed.
dvrFileSystem::~dvrFileSystem()
{
    stopFileWrite();
}

// The table holds the letters a to y with 10000 pages each. The caller owns the returned store.
dvrFileSystem* dvrFileSystem::createBackup(dvr::UString const& folder, dvrStoreOptions const& options)
{
    dvrFileSystemPointer pointer;
    pointer.count = 25;
    for (int i = 0; i < 25; ++i)
        pointer.partitions[static_cast<std::size_t>(i)] = {static_cast<char>('a' + i), 10000};
    return new dvrFileSystem(pointer, folder, options);
}

// An empty folder marks the main store, whose index has its own purpose and no path given here; a
// backup store keeps index.db in its folder.
dvrSharedObject<dvrDB_sql> dvrFileSystem::openIndexDatabase() const
{
    if (m_folder.empty())
        return dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), {}, false, false);
    return dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE),
                               storeText(m_folder.getUTF8() + "/index.db"), false, false);
}

// min() over an empty table still returns one row, holding NULL, so the value is tested as well as
// the row count.
std::optional<std::int64_t> dvrFileSystem::oldestDatumTime() const
{
    dvrSharedObject<dvrDB_sql> const db = openIndexDatabase();
    if (!db.isValid())
        return std::nullopt;
    dvrDBCustomQuery oldest{storeText("SELECT min(time_ms) AS v FROM Datum")};
    if (!db->executeQuery(oldest) || oldest.getRows().empty() || oldest.getRows()[0].get(storeText("v")).empty())
        return std::nullopt;
    return rowNumber(oldest.getRows()[0], "v");
}

// Must name the file that openIndexDatabase opens, because recovery prepares this path just before
// the database is opened.
dvr::UString dvrFileSystem::indexPath() const
{
    if (m_folder.empty())
        return dvr::RecordingIndexPath::instance().get();
    return storeText(m_folder.getUTF8() + "/index.db");
}

// Holds m_cursorLock during the whole recovery, then publishes the result in m_table under that
// table's own lock.
void dvrFileSystem::initCursorPosition()
{
    std::lock_guard cursor(m_cursorLock);
    findCursorPosition();
    std::lock_guard table(m_tableLock);
    m_table = m_cursor;
}

// Reads the separate copy, so a caller does not wait for m_cursorLock, which can be held for long
// during recovery.
dvrFileSystemPointer dvrFileSystem::partitionTable() const
{
    std::lock_guard table(m_tableLock);
    return m_table;
}

// Takes the position stored in the index, checks it against the page files and rebuilds from those
// when the index is behind. With neither a stored position nor a rebuild result, the main store
// starts on the page changed longest ago. The caller holds m_cursorLock.
void dvrFileSystem::findCursorPosition()
{
    bool const separate = m_folder.empty() && dvrTimeLookupLayout::s_separateTimeLookupTables.load();
    dvrStartRecovery recovery(m_cursor, m_folder, separate, m_options.startScanSeconds, m_options.rowCheckSeconds);
    dvr::UString const path = indexPath();
    // The state of the index file is settled before it is opened; Unavailable leaves db unset and
    // leads into the branch below.
    dvrStartRecovery::IndexFile const file = recovery.prepareIndex(path);
    dvrSharedObject<dvrDB_sql> db;
    if (file != dvrStartRecovery::IndexFile::Unavailable)
        db = openIndexDatabase();
    if (!db) {
        // Nothing can be indexed, but the writer must still not start on recordings.
        if (std::optional<dvrFileSystemPointer> const resume = recovery.rebuild(nullptr, std::nullopt))
            m_cursor = *resume;
        else if (m_folder.empty())
            m_cursor = leastRecentlyChangedPage(m_cursor, {});
        m_cursor = thisOrNextFS(m_cursor);
        wxLogError("The recording index %s cannot be opened: recording goes on behind the newest recording found, "
                   "unindexed.", path.getWX());
        dvr::systemError(storeText("recordingindex"),
                         storeText("The recording index cannot be opened; new recordings are not indexed."), path);
        return;
    }
    bool const positioned = resumeFromIndex(*db);
    // Read after resumeFromIndex, which may have added rows for recovered records or deleted stale
    // ones; an earlier value could misjudge the page ahead.
    std::optional<std::int64_t> const newest = newestRowMs(*db);
    // Any one of three signs is enough: the file was not healthy, the index gave no position, or
    // the page after the cursor holds newer records than the index knows.
    bool const behind = file != dvrStartRecovery::IndexFile::Healthy || !positioned ||
                        recovery.pageAheadIsNewer(m_cursor, newest);
    std::optional<dvrFileSystemPointer> const resume = behind ? recovery.rebuild(&*db, newest) : std::nullopt;
    if (resume) {
        m_cursor = thisOrNextFS(*resume);
        // Stale rows and the old position go and the new position comes in one transaction, so a
        // crash cannot leave the index with rows from one state and a position from the other. The
        // position is deleted and inserted because a rebuilt index may have no row to update.
        dvrDBTransaction transaction;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer,
                      "DELETE FROM Datum WHERE phys_partition = '%c' AND phys_fn = %u AND phys_offset >= %u",
                      m_cursor.currentLetter(), unsigned{m_cursor.current.page}, m_cursor.current_pos);
        transaction.add(storeText(buffer));
        transaction.add(storeText("DELETE FROM Pointer WHERE type LIKE 'record_store'"));
        transaction.add(insertPointerStatement(m_cursor));
        db->executeTransaction(transaction);
        std::string const details =
            (recovery.movedTo().empty() ? std::string() : "The damaged index was moved to " + recovery.movedTo().getUTF8() + ". ") +
            std::to_string(recovery.indexedFrames()) + " recorded frames of " + std::to_string(recovery.pagesIndexed()) +
            " pages were indexed from the page files" + (recovery.incomplete() ? "; older pages were left unindexed" : "") +
            ". Recording resumes on " + getCaptureFilePath(m_cursor.currentLetter(), m_cursor.current.page, m_folder).getUTF8() +
            " at byte " + std::to_string(m_cursor.current_pos) + ".";
        wxLogError("The recording index was behind the recordings or damaged: %s", details.c_str());
        dvr::systemError(storeText("recordingindex"),
                         storeText("The recording index lacked recordings and was rebuilt from the page files."),
                         storeText(details));
    } else if (!positioned) {
        // Nothing tells where recording stopped, so the main store begins where the least recent
        // data should be lost. A backup store keeps the position it was constructed with.
        if (m_folder.empty())
            m_cursor = leastRecentlyChangedPage(m_cursor, {});
        m_cursor = thisOrNextFS(m_cursor);
        // Later position changes are updates, which would change nothing without this row.
        dvrDBCustomQuery insert{insertPointerStatement(m_cursor)};
        db->executeQuery(insert);
    }
    // Runs last, when the cursor is final, and on each path that has a database.
    recovery.dropBrokenRows(*db, m_cursor);
}

// Uses the Pointer row if there is one, otherwise the newest Datum row, and returns false when
// neither exists. Only the first case knows the exact byte, so only there are records behind the
// position looked for.
bool dvrFileSystem::resumeFromIndex(dvrDB_sql& db)
{
    char buffer[1024];
    dvrDBCustomQuery pointerRow{storeText("SELECT id, phys_partition, phys_fn, phys_offset FROM Pointer WHERE type LIKE "
                                          "'record_store'")};
    if (db.executeQuery(pointerRow) && !pointerRow.getRows().empty()) {
        dvrDBRow const& row = pointerRow.getRows()[0];
        std::string const letter = row.get(storeText("phys_partition")).getUTF8();
        m_cursor.current.fs = static_cast<std::uint8_t>(m_cursor.findIndexByLetter(letter.empty() ? 0 : letter[0]));
        m_cursor.current.page = static_cast<std::uint16_t>(rowNumber(row, "phys_fn"));
        m_cursor.current_pos = static_cast<std::uint32_t>(rowNumber(row, "phys_offset"));
        m_cursor = thisOrNextFS(m_cursor);
        // Rows at or after the resume position point at bytes that are about to be overwritten.
        std::snprintf(buffer, sizeof buffer,
                      "DELETE FROM Datum WHERE phys_partition = '%c' AND phys_fn = %u AND phys_offset >= %u",
                      m_cursor.currentLetter(), unsigned{m_cursor.current.page}, m_cursor.current_pos);
        dvrDBCustomQuery stale{storeText(buffer)};
        db.executeQuery(stale);
        // A letter of 0 means that no partition is usable, and then there is no page to examine.
        if (m_cursor.currentLetter() != 0) {
            // The highest indexed offset is a known record boundary, so the walk to the cursor can
            // begin there and not at the page's start. Without rows max() is NULL, which rowNumber
            // turns into 0, the start of the page.
            std::snprintf(buffer, sizeof buffer,
                          "SELECT max(phys_offset) AS v FROM Datum WHERE phys_partition = '%c' AND phys_fn = %u",
                          m_cursor.currentLetter(), unsigned{m_cursor.current.page});
            dvrDBCustomQuery last{storeText(buffer)};
            std::uint32_t from = 0;
            if (db.executeQuery(last) && !last.getRows().empty())
                from = static_cast<std::uint32_t>(rowNumber(last.getRows()[0], "v"));
            // Comes before closing the group because it may take in further records and move the
            // cursor, and a group counts as cut short only if nothing more of it is found.
            recoverUnindexedRecords(db, from);
            closeGroupAtCursor(db, from);
        }
        return true;
    }
    dvrDBCustomQuery newest{storeText("SELECT phys_partition, phys_fn, phys_offset FROM Datum ORDER BY time_ms DESC LIMIT 1")};
    if (!db.executeQuery(newest) || newest.getRows().empty())
        return false;
    // The row gives where the newest group starts, not where it ends: resume on the next page.
    dvrDBRow const& row = newest.getRows()[0];
    std::string const letter = row.get(storeText("phys_partition")).getUTF8();
    m_cursor.current.fs = static_cast<std::uint8_t>(m_cursor.findIndexByLetter(letter.empty() ? 0 : letter[0]));
    m_cursor.current.page = static_cast<std::uint16_t>(rowNumber(row, "phys_fn"));
    // A newest row on page 7 leads to page 8: resuming on page 7 at the row's offset would
    // overwrite the group that the row names.
    m_cursor = nextFS(thisOrNextFS(m_cursor));
    m_cursor = thisOrNextFS(m_cursor);
    // This branch found no position row, so one is inserted for the later updates to act on.
    dvrDBCustomQuery insert{insertPointerStatement(m_cursor)};
    db.executeQuery(insert);
    return true;
}

// Keeps an empty index (none) apart from a row at time 0, which rowNumber alone could not do.
std::optional<std::int64_t> dvrFileSystem::newestRowMs(dvrDB_sql& db)
{
    dvrDBCustomQuery newest{storeText("SELECT max(time_ms) AS v FROM Datum")};
    if (!db.executeQuery(newest) || newest.getRows().empty() || newest.getRows()[0].get(storeText("v")).empty())
        return std::nullopt;
    return rowNumber(newest.getRows()[0], "v");
}

// For use when no record_store row exists or it has just been deleted; pointerStatement changes an
// existing one.
dvr::UString dvrFileSystem::insertPointerStatement(dvrFileSystemPointer const& position)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "INSERT INTO Pointer (id, type, phys_partition, phys_fn, phys_offset) VALUES (0, 'record_store', "
                  "'%c', %d, %u)",
                  position.currentLetter(), int{position.current.page}, position.current_pos);
    return storeText(buffer);
}

// Indexes records that reached the page files after the last commit. It learns the time and group
// state of the record before the cursor, walks from there over at most two pages, and commits the
// new rows together with the new position. On any failure m_cursor stays as it was.
void dvrFileSystem::recoverUnindexedRecords(dvrDB_sql& db, std::uint32_t lastRow)
{
    // What lies behind the stored position is either what the writer put there after the last commit
    // or an older record of the page's previous round, which recycling left in place. The records
    // taken must follow on in time: an older round is at least a whole ring of pages older.
    std::int64_t newestMs = 0;
    bool continuesGroup = false;
    if (m_cursor.current_pos > 0) {
        dvr::UString const path = getCaptureFilePath(m_cursor.currentLetter(), m_cursor.current.page, m_folder);
        if (dvrFile::getFileSize(path) < m_cursor.current_pos)
            return; // also when the page file does not exist
        // Without a readable record that ends exactly at the cursor there is no time to compare
        // with, so nothing behind it is taken.
        boost::optional<PageRecord> const before = recordEndingAt(path, lastRow, m_cursor.current_pos);
        if (!before)
            return;
        newestMs = recordTimeMs(before->extended);
        // Tells the walk that the first record it finds may continue a group that began before the
        // cursor.
        continuesGroup = (before->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0;
    } else {
        // At position 0 the page has no earlier record to compare with, so the newest time in the
        // whole index takes its place. Without rows the limit is the present time less
        // recoveryWithoutRowsMs.
        dvrDBCustomQuery newest{storeText("SELECT max(time_ms) AS v FROM Datum")};
        if (db.executeQuery(newest) && !newest.getRows().empty() &&
            !newest.getRows()[0].get(storeText("v")).empty())
            newestMs = rowNumber(newest.getRows()[0], "v");
        else
            newestMs = dvrTime::now().toMilliSeconds() - std::int64_t{recoveryWithoutRowsMs};
    }

    // The writer may have gone on onto the next page, whose rows it deleted before.
    std::vector<dvrWrittenFrame> frames;
    std::vector<dvrFile> files;
    dvrFileSystemPointer resumed = m_cursor;
    dvrFileSystemPointer page = m_cursor;
    // The second page is tried even if the first adds nothing, because the last commit may have
    // fallen just where the writer changed page.
    for (int pages = 0; pages < 2; ++pages) {
        dvr::UString const path = getCaptureFilePath(page.currentLetter(), page.current.page, m_folder);
        std::size_t const before = frames.size();
        // The time limit lies recoveryBackstepMs before the newest record so far, which leaves
        // room for records that were written slightly out of time order.
        dvrStartRecovery::Walk const walk =
            dvrStartRecovery::walkPage(path, page.currentLetter(), page.current.page, page.current_pos,
                                       newestMs - std::int64_t{recoveryBackstepMs}, continuesGroup);
        frames.insert(frames.end(), walk.frames.begin(), walk.frames.end());
        if (!walk.frames.empty()) {
            files.push_back(dvrFile(path, false));
            // The maximum keeps a page with slightly older records from lowering the limit for the
            // next page.
            newestMs = std::max(newestMs, walk.newestMs);
        }
        // A second page without new records must not become the resume position, so resumed stays
        // at the end of the first.
        if (pages > 0 && frames.size() == before)
            break;
        // For example, the cursor is on page 5 at byte 8000, that walk ends at 9500, and page 6
        // holds new records up to byte 3000: resumed is first page 5 at 9500, then page 6 at 3000.
        resumed = page;
        resumed.current_pos = walk.end;
        dvrFileSystemPointer const next = nextFS(page);
        // Stops when there is no usable partition, or when the ring has one page and the next
        // would be the cursor's own page again.
        if (next.currentLetter() == 0 || next.current == m_cursor.current)
            break;
        page = next;
        continuesGroup = false; // a group never crosses a page
    }
    if (frames.empty())
        return;
    // Like the writer: the bytes are on the disk before the rows that name them are committed.
    for (dvrFile& file : files)
        if (!file.sync())
            return;
    dvrDBTransaction transaction;
    // Rows of the page's previous round may still be there if their deletion was never committed.
    // The delete has to stand before the new rows in the transaction, or it would remove them too.
    if (!(resumed.current == m_cursor.current)) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                      int{resumed.current.page}, resumed.currentLetter());
        transaction.add(storeText(buffer));
    }
    dvrInserterThread::LastSlots slots;
    dvrInserterThread::createFrameQueries(frames, transaction, m_folder.empty() &&
                                                                   dvrTimeLookupLayout::s_separateTimeLookupTables.load(),
                                          slots);
    // Committed with the rows: if the position stayed behind, the next start would delete these
    // rows as lying at or after it.
    transaction.add(pointerStatement(resumed));
    if (!db.executeTransaction(transaction))
        return;
    wxLogMessage("Indexed %lu recorded frames that were written after the last index update.",
                 static_cast<unsigned long>(frames.size()));
    // Moves only after the commit, so cursor and index agree whether or not the transaction
    // succeeds.
    m_cursor = resumed;
}

// When the last record before the cursor announces a following frame, clears that flag in the
// index and in the page file. Otherwise the next frame written there would be read as part of the
// old group.
void dvrFileSystem::closeGroupAtCursor(dvrDB_sql& db, std::uint32_t from)
{
    if (m_cursor.current_pos == 0)
        return;
    dvr::UString const path = getCaptureFilePath(m_cursor.currentLetter(), m_cursor.current.page, m_folder);
    if (dvrFile::getFileSize(path) < m_cursor.current_pos)
        return;
    boost::optional<PageRecord> record = recordEndingAt(path, from, m_cursor.current_pos);
    if (!record || (record->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) == 0)
        return;
    dvrFile file(path, false);
    if (!file.ok())
        return;
    // The group was cut short and frames of other cameras will follow it. Its row, when the record is
    // the group's first, is corrected before the file, so that a crash in between is mended next time.
    record->head.flags &= ~dvrImageHeader::NEXT_FRAME_FOLLOWS;
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "UPDATE Datum SET flags = %u WHERE phys_partition = '%c' AND phys_fn = %u AND phys_offset = %u",
                  record->head.flags, m_cursor.currentLetter(), unsigned{m_cursor.current.page}, record->offset);
    dvrDBCustomQuery update{storeText(buffer)};
    db.executeQuery(update);
    std::array<unsigned char, dvrImageHeader::SIZE> bytes{};
    // Only the fixed-size header is written back in place, so the payload and the offsets of the
    // other records do not change.
    record->head.serialize(bytes.data());
    if (file.write(bytes.data(), bytes.size(), record->offset) == static_cast<std::int32_t>(bytes.size()))
        file.sync();
}

// A value in the options wins, even 0, because the test is whether it is set; otherwise the
// settings are asked anew at each call.
int dvrFileSystem::maxRecordDays() const
{
    return m_options.maxRecordDays ? *m_options.maxRecordDays : dvr::service<dvr::StoreSettings>().maxRecordDays();
}

int dvrFileSystem::maxPlateDays() const
{
    return m_options.maxPlateDays ? *m_options.maxPlateDays : dvr::service<dvr::StoreSettings>().maxPlateDays();
}

// An option explicitly set to false also overrides a setting of true.
bool dvrFileSystem::gopIndex() const
{
    return m_options.gopIndex ? *m_options.gopIndex : dvr::service<dvr::StoreSettings>().gopIndex();
}

// One pointer answers for both threads, as they are created and reset under the same lock.
bool dvrFileSystem::hasThreads() const
{
    std::lock_guard threads(m_threadsLock);
    return m_inserter != nullptr;
}

void dvrFileSystem::startFileWrite()
{
    stopFileWrite();
    // Set after stopFileWrite, which clears it; the other way round pushFile would refuse all
    // frames.
    m_writing = true;
    std::lock_guard threads(m_threadsLock);
    // Both objects are made before either thread starts, so a running thread does not meet a null
    // pointer to the other.
    m_inserter = std::make_unique<dvrInserterThread>(*this, m_options.cycleSeconds);
    m_writer = std::make_unique<dvrFileThread>(*this);
    m_inserter->start();
    m_writer->start();
}

// New frames are refused first, then the writer stops, and the inserter last, since it takes in
// the rows for what the writer has written. Calling this without threads does no harm beyond
// clearing m_writing.
void dvrFileSystem::stopFileWrite()
{
    m_writing.store(false);
    if (m_writer)
        m_writer->stop();
    if (m_inserter)
        m_inserter->stop();
    // Taken only after both stops, so that callers of hasThreads and enqueueSQL are not held up
    // while the threads finish.
    std::lock_guard threads(m_threadsLock);
    m_writer.reset();
    m_inserter.reset();
}

// Takes m_cursorLock itself; code that already holds it, such as recovery, passes a position to
// the overload below.
dvr::UString dvrFileSystem::pointerStatement() const
{
    std::lock_guard cursor(m_cursorLock);
    return pointerStatement(m_cursor);
}

// An UPDATE only, so it relies on start-up having left a record_store row in the index.
dvr::UString dvrFileSystem::pointerStatement(dvrFileSystemPointer const& position)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "UPDATE Pointer SET phys_partition = '%c', phys_fn = %d, phys_offset = %u WHERE type LIKE "
                  "'record_store'",
                  position.currentLetter(), int{position.current.page}, position.current_pos);
    return storeText(buffer);
}

dvrFileSystemPointer dvrFileSystem::getFileSystemPointerCopy() const
{
    std::lock_guard cursor(m_cursorLock);
    return m_cursor;
}

// Moves the cursor and discards what was meant for the old position: the main queue, the pending
// rows and the writer's notes on written and recycled pages. Frames waiting in m_gopQueues are
// kept and later go to the new position.
void dvrFileSystem::setFileSystemPointer(dvrFileSystemPointer const& pointer)
{
    std::lock_guard cursor(m_cursorLock);
    std::lock_guard batch(m_batchLock);
    {
        std::lock_guard queue(m_queueLock);
        while (!m_mainQueue.empty()) {
            WriteQueue::Frame& frame = m_mainQueue.front();
            // Record and blocks go back to the free lists before pop drops the frame that names
            // them; otherwise the pool would shrink for good.
            m_freeRecords.push_back(frame.info());
            for (char* block : frame.blocks())
                m_freeData.push_back(block);
            m_mainQueue.pop();
        }
    }
    if (m_inserter)
        m_inserter->discardPending();
    if (m_writer) {
        m_writer->forgetRecycledAhead();
        m_writer->discardWritten();
    }
    m_cursor = pointer;
    std::lock_guard table(m_tableLock);
    m_table = m_cursor;
}

// Replaces the partition table but stays on the current page if its letter and page number still
// exist. On letter b, page 120, a new table with 200 pages for b keeps page and byte, even if b
// now has another index; with 100 pages the page is gone.
void dvrFileSystem::applyLayout(dvrFileSystemPointer const& layout)
{
    std::lock_guard cursor(m_cursorLock);
    std::lock_guard batch(m_batchLock);
    char const letter = m_cursor.currentLetter();
    dvrFileSystemPointer next = layout;
    int const index = letter != 0 ? layout.findIndexByLetter(letter) : 0;
    auto const& partition = layout.partitions[static_cast<std::size_t>(index)];
    // The letter is compared again because the index alone does not prove that the partition was
    // found.
    if (letter != 0 && partition.letter == letter && m_cursor.current.page < partition.pages) {
        next.current = {static_cast<std::uint8_t>(index), m_cursor.current.page};
        next.current_pos = m_cursor.current_pos;
    } else {
        // The page written so far is gone from the table. The cursor is put at the end of the new
        // table's first page, so that the writer changes page, and so recycles it, before writing.
        next = thisOrNextFS(layout);
        next.current_pos = m_options.fillLimit;
    }
    m_cursor = next;
    std::lock_guard table(m_tableLock);
    m_table = m_cursor;
}

// Without an inserter thread the statement is dropped silently.
void dvrFileSystem::enqueueSQL(dvr::UString const& statement)
{
    std::lock_guard threads(m_threadsLock);
    if (m_inserter)
        m_inserter->insert(statement);
}

// The cursor lock comes before the threads lock; other code that needs both has to keep this order
// to avoid a deadlock.
void dvrFileSystem::flushWrites()
{
    std::lock_guard cursor(m_cursorLock);
    std::lock_guard threads(m_threadsLock);
    if (m_writer)
        m_writer->flushWritten();
}

// The writes are flushed first so that their rows have reached the inserter when it is flushed in
// turn. Returns false when there is no inserter.
bool dvrFileSystem::flushDbQueue()
{
    flushWrites();
    return m_inserter && m_inserter->flush();
}

// Idle means that the main queue is empty; frames held back in m_gopQueues do not count. A timeout
// of 0 or less only tests the state, and no timeout waits without limit.
bool dvrFileSystem::waitUntilIdle(std::optional<int> timeoutMs)
{
    std::unique_lock queue(m_queueLock);
    auto const idle = [&] { return m_mainQueue.empty(); };
    if (!timeoutMs) {
        m_idleSignal.wait(queue, idle);
        return true;
    }
    return m_idleSignal.wait_for(queue, std::chrono::milliseconds(std::max(*timeoutMs, 0)), idle);
}

// The result says whether the caller is done with the frame, not whether it was stored: true also
// for a frame dropped for good, false when the store is not writing or the pool is short, which a
// later try may change.
bool dvrFileSystem::pushFile(unsigned char const* data, dvrFileQueueData const& idx)
{
    std::uint32_t const length = idx.head.length;
    // Rounds up: one byte or exactly one block's worth needs 1 block, one byte more needs 2.
    std::size_t const need = (std::size_t{length} + s_queueBlockSize - 1) / s_queueBlockSize;
    if (!m_writing.load())
        return false;
    // A frame that can never fit is dropped before the pool is looked at: reported as too slow, it
    // would be retried for nothing.
    if (length == 0 || length > maxPayload || need > m_options.poolBlocks) {
        wxLogError("The compressed image was too large: %u", length);
        dvr::systemError(storeText("recording_toolarge"), storeText("Compressed image was too large for saving."),
                         storeText(std::to_string(length)));
        // Resolved at once because the error concerns a single frame and not a lasting condition.
        dvr::resolveSystemError(storeText("recording_toolarge"));
        return true;
    }
    std::unique_lock queue(m_queueLock);
    bool const mainStore = m_options.raiseSystemErrors;
    if (mainStore)
        freeBlocksStatistic() = static_cast<long long>(m_freeData.size());
    if (m_freeRecords.empty() || m_freeData.size() < need) {
        // The lock is released before the report, so that raising the error does not hold up the
        // writer, which has to free blocks.
        queue.unlock();
        if (mainStore)
            dvr::systemError(storeText("recording_tooslow"), storeText("Trying to write more than can be handled."), {});
        return false;
    }
    if (mainStore)
        dvr::resolveSystemError(storeText("recording_tooslow"));
    if (idx.time.secs() < 0) {
        // The index holds times from 1970 on; a row with an earlier time would fail the whole cycle.
        queue.unlock();
        wxLogError("A frame captured before 1970 was dropped.");
        return true;
    }
    // The main store collects video in a queue per camera while the group index is on and sends
    // the rest directly. A backup store collects only groups that their flags announce; a single
    // frame goes directly to the main queue.
    WriteQueue* target = &m_mainQueue;
    bool const group = (idx.head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0;
    auto const gop = m_gopQueues.find(idx.camera);
    if (m_folder.empty() && (idx.camera.getType() != dvr::VIDEO || !gopIndex())) {
        // A group may still be waiting from before the index was switched off; it goes ahead so
        // that the camera's frames stay in order.
        if (gop != m_gopQueues.end()) {
            doFlushGOP(gop->second);
            m_gopQueues.erase(gop);
        }
    } else if (m_folder.empty()) {
        WriteQueue& queueOfCamera = m_gopQueues[idx.camera];
        if (!queueOfCamera.empty()) {
            // Half the pool is shared among the cameras that have a queue: with 1000 blocks and 5
            // cameras each may hold 100. The lookup above has already added this camera, so the
            // divisor is at least 1.
            std::uint32_t const share = (m_options.poolBlocks / 2) / static_cast<std::uint32_t>(m_gopQueues.size());
            // A group over its share is flushed early, so that waiting groups do not starve the
            // writer of blocks. Otherwise it closes when a key frame arrives that mayCloseGOP
            // accepts, and that key frame opens the next group.
            if (queueOfCamera.blockCount() > share ||
                ((idx.head.flags & dvrImageHeader::KEY) != 0 && mayCloseGOP(*queueOfCamera.front().info(), idx.time)))
                doFlushGOP(queueOfCamera);
        }
        target = &queueOfCamera;
    } else if (gop != m_gopQueues.end()) {
        target = &gop->second;
    } else if (group) {
        target = &m_gopQueues[idx.camera];
    }
    dvrFileQueueData* const record = m_freeRecords.front();
    m_freeRecords.pop_front();
    std::vector<char*> blocks(m_freeData.begin(), m_freeData.begin() + static_cast<std::ptrdiff_t>(need));
    m_freeData.erase(m_freeData.begin(), m_freeData.begin() + static_cast<std::ptrdiff_t>(need));
    // Record and blocks are now out of the free lists and belong to this call, so the payload is
    // copied without blocking other callers or the writer.
    queue.unlock();

    unsigned block = 0;
    unsigned offset = 0;
    fillPages(blocks, block, offset, data, length);
    *record = idx;

    queue.lock();
    // Read before the push, since signalWriter needs to know whether the writer could have been
    // waiting on an empty queue.
    bool const wasEmpty = m_mainQueue.empty();
    target->push(WriteQueue::Frame(record, std::move(blocks)));
    if (target == &m_mainQueue) {
        ++m_queuePosts;
        signalWriter(wasEmpty);
    } else if (!m_folder.empty() && !group) {
        // In a backup store a frame without the flag ends its group: of three frames flagged yes,
        // yes, no, the first two wait and the third sends all three on.
        auto const closed = m_gopQueues.find(idx.camera);
        doFlushGOP(closed->second);
        m_gopQueues.erase(closed);
    }
    return true;
}

// count is the number of retries after the first attempt: 3 means up to four attempts and three
// pauses, about 15 ms; 0 or less means one attempt.
bool dvrFileSystem::tryPushFile(unsigned char const* data, dvrFileQueueData const& idx, int count)
{
    while (true) {
        if (pushFile(data, idx))
            return true;
        if (count-- <= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Returns false only when the given time is too early to close the group. A null time forces the
// flush, and a camera without a queue counts as flushed.
bool dvrFileSystem::flushGOP(dvrCameraID const& camera, dvrTime const* time)
{
    std::lock_guard queue(m_queueLock);
    auto const gop = m_gopQueues.find(camera);
    if (gop == m_gopQueues.end())
        return true;
    if (time != nullptr && !gop->second.empty() && !mayCloseGOP(*gop->second.front().info(), *time))
        return false;
    doFlushGOP(gop->second);
    m_gopQueues.erase(gop);
    return true;
}

// Wakes the writer when the queue stops being empty or holds enough blocks for a large write, not
// for each frame between. The caller holds m_queueLock.
void dvrFileSystem::signalWriter(bool wasEmpty)
{
    if (wasEmpty || m_mainQueue.blockCount() >= dvrFileThread::gatherBlocks)
        m_queueSignal.notify_all();
}

// Moves a whole group to the main queue under the caller's m_queueLock, so no other camera's frame
// gets in between. It empties the queue but leaves it in m_gopQueues; callers erase it if it is no
// longer needed.
void dvrFileSystem::doFlushGOP(WriteQueue& gop)
{
    bool const wasEmpty = m_mainQueue.empty();
    while (!gop.empty()) {
        WriteQueue::Frame frame = std::move(gop.front());
        gop.pop();
        // Tested after the pop, so it is true for the last frame. The flags are rewritten whatever
        // they were: three frames get set, set, clear, and a single frame gets clear.
        if (gop.empty())
            frame.info()->head.flags &= ~dvrImageHeader::NEXT_FRAME_FOLLOWS;
        else
            frame.info()->head.flags |= dvrImageHeader::NEXT_FRAME_FOLLOWS;
        m_mainQueue.push(std::move(frame));
    }
    // A group counts as one post, like a single frame in pushFile.
    ++m_queuePosts;
    signalWriter(wasEmpty);
}

void dvrFileSystem::pushTextEvent(std::int64_t time, dvr::UString const& text, dvr::UString const& extraText,
                                  dvr::UString const& link)
{
    if (!m_writing.load())
        return;
    if (hasThreads()) {
        // The q format doubles single quotes, so a text such as it's stays inside its literal.
        enqueueSQL(dvrDB_sql::formatStatement("INSERT INTO TextEvent(time, type, data, extradata) VALUES (%lld, 0, "
                                              "'%q', '%q')",
                                              static_cast<long long>(time), text, link));
        return;
    }
    // Without threads the event is kept in memory until takeTextEvents fetches it.
    std::lock_guard lock(m_lock);
    m_textEvents.push_back(TextEventRow{time, text, extraText, link});
}

// The swap hands over the rows and leaves the list empty in one step under the lock, so no row is
// returned twice.
std::vector<dvrFileSystem::TextEventRow> dvrFileSystem::takeTextEvents()
{
    std::lock_guard lock(m_lock);
    std::vector<TextEventRow> rows;
    rows.swap(m_textEvents);
    return rows;
}

// Compares the modification times of the page files from start to the end of the ring and returns
// the oldest; pages before start are not visited. Missing files are skipped, the first of equal
// times wins, and start is returned when no file exists.
dvrFileSystemPointer leastRecentlyChangedPage(dvrFileSystemPointer const& start, dvr::UString const& root)
{
    dvrFileSystemPointer best = start;
    std::optional<std::int64_t> bestTime;
    dvrFileSystemPointer page = start;
    while (true) {
        char const letter = page.currentLetter();
        struct stat status {};
        if (letter != 0 && ::stat(getCaptureFilePath(letter, page.current.page, root).getLegacy().c_str(), &status) == 0) {
            // Nanoseconds in 64 bits keep apart pages changed within the same second: 2 s and 5 ns
            // give 2000000005.
            std::int64_t const changed = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
            if (!bestTime || changed < *bestTime) {
                bestTime = changed;
                best = page;
            }
        }
        dvrFileSystemPointer const next = nextFS(page);
        // The walk ends where it wraps: at a lower partition, or not further on in the same one.
        if (next.current.fs < page.current.fs ||
            (next.current.fs == page.current.fs && next.current.page <= page.current.page))
            return best;
        page = next;
    }
}


// Returns 1 when the reading was handed to the scheduler and 2 when there is none or it refused
// the task.
int dvrFileSystem::pushPlateReading(dvrPlateReading const& reading)
{
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler == nullptr)
        return 2;
    auto* const task = new TextEventTask(reading);
    if (scheduler->pushTask(task))
        return 1;
    // A refused task still belongs to this method; an accepted one is left to the scheduler.
    delete task;
    return 2;
}

// Only queues the work, so the tables are not yet rebuilt on return. Without a database or
// scheduler nothing happens, and the caller is not told.
void rebuildTimeLookupTables(bool external)
{
    dvrSharedObject<dvrDB_sql> db =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), {}, false, false);
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (!db || scheduler == nullptr)
        return;
    // The database handle moves into the task, which keeps it for the time it runs after this
    // function has returned.
    auto* const task = new dvr::TimeLookupFillerTask(std::move(db), external);
    if (!scheduler->pushTask(task))
        delete task;
}
