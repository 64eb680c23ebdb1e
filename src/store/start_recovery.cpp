// The recording store's start-up recovery: index files that are missing or damaged, indexes behind the
// page files, rows whose records are gone.
#include "store/start_recovery.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"
#include "records/page_file_reader.h"
#include "store/file.h"
#include "store/file_system.h"
#include "store/file_thread.h"
#include "store/index_schema.h"
#include "store/store_check.h"
#include "tools/abort_checker.h"
#include "tools/path.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

namespace {

constexpr auto reportEvery = std::chrono::seconds(5);
// Lower bound that stands for no limit. Half of the smallest value leaves walkPage room to add or
// subtract recoveryBackstepMs without overflow.
constexpr std::int64_t anyTime = std::numeric_limits<std::int64_t>::min() / 2;

dvr::UString text(std::string const& value)
{
    return dvr::UString::fromUTF8(value);
}

// The record at offset of the page file, whole inside the file; none when there is none or it cannot
// be read. The start never makes or changes a page file.
std::optional<dvrStoredRecord> recordAt(dvrPageFileReader& file, std::uint64_t offset)
{
    dvrPageFileReader::Headers const headers = file.readHeaders(offset);
    // Headers that read well are not enough: a record that was cut off while being written has
    // them too, but its data would run past the end of the file.
    if (!file.holdsWhole(headers))
        return std::nullopt;
    return headers.record;
}

// Judges the file by its header alone, before SQLite opens it. It returns false only when the
// header proves damage; whatever cannot be decided here counts as readable, because prepareIndex
// moves a file aside on false.
bool readable(dvr::UString const& path)
{
    // The 100-byte header of an SQLite file: its text, its page size and its page count, which a file
    // cut short no longer holds.
    std::array<unsigned char, 100> header{};
    int const fd = ::open(path.getUTF8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // not ours to judge: opening tells
    struct stat status {};
    bool const sized = ::fstat(fd, &status) == 0;
    ssize_t const got = ::pread(fd, header.data(), header.size(), 0);
    ::close(fd);
    if (!sized)
        return true;
    if (status.st_size == 0)
        return true; // an empty file is an empty database: the schema check finds it
    // The 16 bytes compared are the 15 characters of the text and its terminating zero, which
    // belongs to the SQLite header.
    if (got != static_cast<ssize_t>(header.size()) || std::memcmp(header.data(), "SQLite format 3", 16) != 0)
        return false;
    // The page size is stored big-endian in two bytes: 0x10 0x00 gives 4096. The largest size,
    // 65536, does not fit and is stored as 1.
    std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    std::uint32_t const pages = (std::uint32_t{header[28]} << 24) | (std::uint32_t{header[29]} << 16) |
                                (std::uint32_t{header[30]} << 8) | header[31];
    // SQLite's page count holds only while the change counter at byte 24 equals the copy at byte
    // 92, taken when the count was written. If they differ, a writer changed the file without
    // keeping the count up to date, so it cannot prove that the file is short.
    bool const countValid = std::memcmp(header.data() + 24, header.data() + 92, 4) == 0;
    // With 10 pages of 4096 bytes the header promises 40960 bytes: a file of 36864 fails, while a
    // longer one passes. The product is taken in 64 bits, since a large count times the page size
    // would overflow 32.
    return !countValid || std::uint64_t{pages} * pageSize <= static_cast<std::uint64_t>(status.st_size);
}

// Whether the index tables answer: false when SQLite finds the file no database, damaged, or without
// the tables.
bool answers(dvrDB_sql& db)
{
    // Only whether the statements run matters; the rows they return are not looked at. Between
    // them they name the Datum and Pointer tables and one column of each, so a missing table or
    // column fails here.
    for (char const* sql : {"SELECT max(time_ms) AS v FROM Datum", "SELECT phys_fn FROM Pointer LIMIT 1"}) {
        dvrDBCustomQuery query{text(sql)};
        if (!db.executeQuery(query))
            return false;
    }
    return true;
}

// Stops a statement once its time is up.
class Deadline final : public dvrAbortChecker {
public:
    // The time runs from construction, so in intact the opening of the database is paid from the
    // same budget as the check.
    explicit Deadline(std::chrono::steady_clock::duration budget) : m_end(dvrSteadyClock::now() + budget) {}
    bool checkForAbort() override { return dvrSteadyClock::now() > m_end; }

private:
    std::chrono::steady_clock::time_point const m_end;
};

// Whether SQLite's quick check of every page of the database finds nothing wrong. A check that does
// not end within the budget, or a database that cannot be opened for it, counts as intact: opening
// and the queries tell about those.
bool intact(dvr::UString const& path, std::chrono::seconds budget)
{
    // Declared before db so that it is destroyed after it: the connection is given a pointer to
    // this object.
    Deadline deadline(budget);
    auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), path, false, false,
                                  &deadline);
    if (!db)
        return true;
    // The argument 1 ends the check at the first problem. The answer is a single row, either "ok"
    // or a description of that problem.
    dvrDBCustomQuery check{text("PRAGMA quick_check(1)")};
    bool const ran = db->executeQuery(check);
    // Tested before the result, since a statement that was stopped also reports failure and must
    // not be taken for damage. A check that ends only after the deadline counts as unfinished too,
    // whatever it answered.
    if (check.getErrorCode() == dvrDBOperation::DB_INTERRUPT || deadline.checkForAbort()) {
        wxLogWarning("The check of the recording index %s took longer than %lld s and was left unfinished.",
                     path.getWX(), static_cast<long long>(budget.count()));
        return true;
    }
    if (!ran) {
        // SQLite may find the file malformed before it can say so row by row; anything else (busy,
        // out of memory) says nothing about the pages.
        dvrDBOperation::ErrorCode const code = check.getErrorCode();
        return code != dvrDBOperation::DB_CORRUPT && code != dvrDBOperation::DB_NOTADB;
    }
    // No row at all becomes an empty string, which is not "ok" and so counts as damage.
    std::string const answer =
        check.getRows().empty() ? std::string() : check.getRows()[0].get(text("quick_check")).getUTF8();
    if (answer == "ok")
        return true;
    wxLogError("The recording index %s is damaged: %s", path.getWX(), wxString::FromUTF8(answer));
    return false;
}

// Called where prepareIndex found no file or has just renamed it away, so the path is expected to
// be free. The base tables come first, then updateIndexDatabase works on them.
bool makeIndex(dvr::UString const& path)
{
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), path);
    if (!db || !dvrIndexSchema::createTables(*db))
        return false;
    dvrIndexSchema::updateIndexDatabase(*db);
    return true;
}

} // namespace

// Budgets of zero or less are raised to one second, so each scan gets some time. Starting
// m_lastReport at the present keeps short scans out of the log: the first progress line comes
// after five seconds at the earliest.
dvrStartRecovery::dvrStartRecovery(dvrFileSystemPointer const& table, dvr::UString const& folder, bool separate,
                                   int scanSeconds, int checkSeconds)
    : m_table(table), m_folder(folder), m_separate(separate), m_budget(std::max(1, scanSeconds)),
      m_checkBudget(std::max(1, checkSeconds)),
      m_lastReport(dvrSteadyClock::now())
{
}

// The tests run from cheap to costly: header, two queries, then all pages, each only if the one
// before passed. Only proven damage leads to setAside; a file that merely cannot be opened is left
// where it is and reported as Unavailable.
dvrStartRecovery::IndexFile dvrStartRecovery::prepareIndex(dvr::UString const& path)
{
    std::string const file = path.getUTF8();
    if (file.empty())
        return IndexFile::Unavailable;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return makeIndex(path) ? IndexFile::Created : IndexFile::Unavailable;
    // A directory or a device at this path is not an index and must not be renamed.
    if (!std::filesystem::is_regular_file(file, error))
        return IndexFile::Unavailable;
    bool damaged = !readable(path);
    if (!damaged) {
        // db lives only inside this block, so that this connection is gone before intact opens its
        // own and before setAside renames the file.
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), path, false, false);
        if (!db)
            return IndexFile::Unavailable;
        damaged = !answers(*db);
    }
    if (!damaged)
        damaged = !intact(path, m_checkBudget);
    if (!damaged)
        return IndexFile::Healthy;
    std::optional<std::string> const aside = setAside(file, false);
    if (!aside)
        return IndexFile::Unavailable;
    // Recorded before the new index is made, so movedTo() names the old file even when makeIndex
    // then fails and the result is Unavailable.
    m_movedTo = text(*aside);
    wxLogError("The recording index %s was damaged; it was moved to %s and is made anew.", file.c_str(),
               aside->c_str());
    return makeIndex(path) ? IndexFile::Replaced : IndexFile::Unavailable;
}

std::optional<std::string> dvrStartRecovery::setAside(std::string const& file, bool copy)
{
    // Kept for whoever wants to look into it, readable by its owner only: it may hold what the new
    // index cannot get back.
    std::error_code error;
    // The seconds keep the files of separate incidents apart: index.db becomes, for example,
    // index.db.damaged-1700000000.
    std::string const aside = file + ".damaged-" + std::to_string(dvrTime::now().secs());
    // SQLite looks for the write-ahead log under the database's full name plus "-wal". The suffix
    // therefore goes behind the new name, as in index.db.damaged-1700000000-wal, and the pair can
    // still be opened together with the changes held in the log.
    for (char const* suffix : {"", "-wal"}) {
        std::string const from = file + suffix;
        if (!std::filesystem::exists(from, error))
            continue;
        if (copy)
            std::filesystem::copy_file(from, aside + suffix, std::filesystem::copy_options::overwrite_existing, error);
        else
            std::filesystem::rename(from, aside + suffix, error);
        if (error) {
            wxLogError("The damaged recording index %s cannot be %s: %s", from.c_str(),
                       copy ? "copied aside" : "moved aside", error.message().c_str());
            return std::nullopt;
        }
        ::chmod((aside + suffix).c_str(), 0600);
    }
    // The -shm file is only shared memory for the write-ahead log, which SQLite rebuilds; left
    // behind, it would lie beside the new index of the same name. In copy mode it stays, since
    // open connections may be using it.
    if (!copy)
        std::filesystem::remove(file + "-shm", error);
    return aside;
}

bool dvrStartRecovery::makeTimeLookupTables(dvrDB_sql& db, bool separate)
{
    // All level tables are made in one transaction, so a failure does not leave the index with
    // some of them.
    dvrDBTransaction transaction;
    if (separate) {
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
            transaction.add(dvrTimeLookupLayout::createLevelTable(level));
    } else {
        transaction.add(text(dvrTimeLookupLayout::sc_createTimeLookupQuery));
        transaction.add(text(dvrTimeLookupLayout::sc_createSeekNextIndexQuery));
    }
    if (db.executeTransaction(transaction))
        return true;
    wxLogError("The recording index lacks its time-lookup tables, which cannot be made: %s",
               transaction.getErrorText().getWX());
    return false;
}

dvr::UString dvrStartRecovery::pagePath(dvrFileSystemPointer const& page) const
{
    return getCaptureFilePath(page.currentLetter(), page.current.page, m_folder);
}

std::optional<std::int64_t> dvrStartRecovery::firstRecordMs(dvrFileSystemPointer const& page) const
{
    // A letter of 0 means that the position names no partition, so no path can be built from it.
    if (page.currentLetter() == 0)
        return std::nullopt;
    dvrPageFileReader file(pagePath(page).getUTF8());
    std::optional<dvrStoredRecord> const record = recordAt(file, 0);
    return record ? std::optional<std::int64_t>(record->timeMs) : std::nullopt;
}

// Compares the first record of the next page with the newest row. If the newest row is at 5000, a
// page ahead that begins at 2000 is simply the oldest of the ring and gives false; one that begins
// at 9000 was written after the index stopped and gives true.
bool dvrStartRecovery::pageAheadIsNewer(dvrFileSystemPointer const& cursor, std::optional<std::int64_t> newestRowMs) const
{
    dvrFileSystemPointer const ahead = nextFS(cursor);
    // nextFS came back to the same page, so there is no other page in the ring to compare with.
    if (ahead.current == cursor.current)
        return false;
    std::optional<std::int64_t> const first = firstRecordMs(ahead);
    // In a ring written in order the page ahead is the oldest; only a clock set back by more than
    // the whole ring makes an older page look newer.
    return first && (!newestRowMs || *first > *newestRowMs);
}

// m_lastReport is shared by all scans of this object, so the limit of one line per interval holds
// across them and not for each scan separately.
void dvrStartRecovery::progress(char const* what, std::uint64_t done, std::uint64_t total)
{
    auto const now = dvrSteadyClock::now();
    if (now - m_lastReport < reportEvery)
        return;
    m_lastReport = now;
    wxLogMessage("%s: %llu of %llu pages.", what, static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total));
}

std::vector<dvrStartRecovery::PageStart> dvrStartRecovery::surveyPages(std::chrono::steady_clock::time_point deadline)
{
    // Page numbers are 16 bits wide, so a partition counts for at most 65536 pages, whatever the
    // table says. The loop below uses the same limit, which keeps the total and the cast of the
    // page number right.
    std::uint64_t total = 0;
    for (int fs = 0; fs < m_table.count; ++fs)
        total += std::min<std::uint32_t>(m_table.partitions[static_cast<std::size_t>(fs)].pages, 65536);
    std::vector<PageStart> found;
    std::uint64_t done = 0;
    for (int fs = 0; fs < m_table.count; ++fs) {
        std::uint32_t const pages = std::min<std::uint32_t>(m_table.partitions[static_cast<std::size_t>(fs)].pages, 65536);
        for (std::uint32_t page = 0; page < pages; ++page, ++done) {
            // Looked at before each page, since every page costs a file access. What was found so
            // far is still returned, and m_incomplete tells the caller that pages were left out.
            if (dvrSteadyClock::now() > deadline) {
                m_incomplete = true;
                wxLogError("Looking for recordings took too long: %llu of %llu pages were looked at.",
                           static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
                return found;
            }
            // Each entry carries the whole table along with its position, because rebuild returns
            // such a copy as the place to resume.
            dvrFileSystemPointer at = m_table;
            at.current = {static_cast<std::uint8_t>(fs), static_cast<std::uint16_t>(page)};
            at.current_pos = 0;
            if (std::optional<std::int64_t> const first = firstRecordMs(at))
                found.push_back(PageStart{at, *first});
            progress("Looking for recordings", done, total);
        }
    }
    // The order is by the first record's time, latest first; pages with equal times keep their
    // order in the table. The times are needed because the place of a page in the table does not
    // tell when it was written.
    std::stable_sort(found.begin(), found.end(),
                     [](PageStart const& a, PageStart const& b) { return a.firstMs > b.firstMs; });
    return found;
}

// Goes from record to record by their sizes until there is no whole record or one is too old. It
// reads nothing but the page file, so rebuild also uses it without a database, just to find where
// the records end.
dvrStartRecovery::Walk dvrStartRecovery::walkPage(dvr::UString const& path, char letter, std::uint16_t page,
                                                  std::uint32_t from, std::int64_t minMs, bool continuesGroup)
{
    Walk walk;
    walk.end = from;
    walk.continuesGroup = continuesGroup;
    walk.newestMs = minMs;
    dvrPageFileReader file(path.getUTF8());
    std::uint64_t offset = from;
    // Frames of several cameras reach the writer slightly out of time order; an older round of the
    // page lies at least a whole ring of pages back.
    std::int64_t newest = minMs + std::int64_t{dvrFileSystem::recoveryBackstepMs};
    while (true) {
        std::optional<dvrStoredRecord> const record = recordAt(file, offset);
        // The limit follows the newest time seen, less the backstep. Were the backstep 1000 and
        // minMs 50000, newest would start at 51000 and a first record at 50000 would still pass;
        // after a record at 60000 anything before 59000 ends the walk as left over from an earlier
        // round.
        if (!record || record->timeMs < newest - std::int64_t{dvrFileSystem::recoveryBackstepMs})
            break;
        // The last argument is true for a frame that starts a group, which is one whose
        // predecessor did not announce a following frame.
        walk.frames.push_back(describeRecord(record->head, dvrTime::convertMillis(record->timeMs),
                                             record->extended.getCameraID(), letter, page,
                                             static_cast<std::uint32_t>(offset), !walk.continuesGroup));
        // Kept in the result as well, so a later walk that starts at end can be told whether its
        // first record continues a group.
        walk.continuesGroup = (record->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0;
        newest = std::max(newest, record->timeMs);
        walk.newestMs = std::max(walk.newestMs, record->timeMs);
        offset += record->size;
    }
    walk.end = static_cast<std::uint32_t>(offset);
    return walk;
}

// The delete and the inserts share one transaction, so readers of the index never find the page
// without rows in between, and a failure keeps the old rows.
std::optional<std::uint32_t> dvrStartRecovery::indexPage(dvrDB_sql& db, dvrFileSystemPointer const& page,
                                                         dvrInserterThread::LastSlots& slots, bool sync)
{
    dvr::UString const path = pagePath(page);
    Walk const walk = walkPage(path, page.currentLetter(), page.current.page, 0, anyTime, false);
    if (sync && !walk.frames.empty() && !dvrFile(path, false).sync())
        return std::nullopt;
    dvrDBTransaction transaction;
    char statement[256];
    // Removes the page's rows whatever their time: the file may have been written over since, and
    // their offsets would then point into other records.
    std::snprintf(statement, sizeof statement, "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                  int{page.current.page}, page.currentLetter());
    transaction.add(text(statement));
    // createFrameQueries advances slots while it builds the statements. If the transaction fails,
    // those time-lookup rows do not exist, so slots must go back or the next page would continue
    // from them.
    dvrInserterThread::LastSlots const before = slots;
    dvrInserterThread::createFrameQueries(walk.frames, transaction, m_separate, slots);
    if (!db.executeTransaction(transaction)) {
        slots = before;
        return std::nullopt;
    }
    m_indexed += walk.frames.size();
    ++m_pagesIndexed;
    return walk.end;
}

// Walks the surveyed pages in order, fills the index and takes the resume position from the first
// one. With db null only that first page is walked.
std::optional<dvrFileSystemPointer> dvrStartRecovery::rebuild(dvrDB_sql* db, std::optional<std::int64_t> newestRowMs)
{
    // One deadline covers both the survey and the indexing, so a slow survey leaves less time for
    // the pages.
    auto const deadline = dvrSteadyClock::now() + m_budget;
    std::vector<PageStart> const pages = surveyPages(deadline);
    if (pages.empty())
        return std::nullopt;
    dvrFileSystemPointer resume = pages.front().page;
    dvrInserterThread::LastSlots slots;
    if (db != nullptr && !makeTimeLookupTables(*db, m_separate))
        db = nullptr; // every page's transaction would fail: only the position is found
    for (std::size_t i = 0; i < pages.size(); ++i) {
        dvrFileSystemPointer const& page = pages[i].page;
        // True for a page that begins no later than the newest row. With the newest row at 5000
        // and pages beginning at 9000, 7000, 4000 and 2000, the first two are indexed whole, the
        // third gives only its frames after 5000, and the fourth is not reached.
        bool const boundary = newestRowMs && pages[i].firstMs <= *newestRowMs;
        // The first page is exempt from the deadline, because the writer's position depends on
        // where its records end.
        if (i > 0 && (db == nullptr || dvrSteadyClock::now() > deadline)) {
            m_incomplete = db != nullptr;
            break;
        }
        if (db == nullptr || boundary) {
            // The walk starts at offset 0 even on a page the index partly knows: records can only
            // be found one after another, and the end of the last one is wanted.
            Walk walk = walkPage(pagePath(page), page.currentLetter(), page.current.page, 0, anyTime, false);
            if (i == 0)
                resume.current_pos = walk.end;
            if (db != nullptr) {
                // The page the index knows: only what came after its newest row.
                std::erase_if(walk.frames, [&](dvrWrittenFrame const& frame) {
                    // newestRowMs has a value here: with db set, this branch is entered only when
                    // boundary is true, and that requires it. The older rows of this page are
                    // kept, so frames at or before that time would be entered twice.
                    return frame.t.toMilliSeconds() <= *newestRowMs;
                });
                dvrDBTransaction transaction;
                dvrInserterThread::createFrameQueries(walk.frames, transaction, m_separate, slots);
                if (!transaction.empty() && db->executeTransaction(transaction)) {
                    m_indexed += walk.frames.size();
                    ++m_pagesIndexed;
                }
            }
        } else if (std::optional<std::uint32_t> const end = indexPage(*db, page, slots, false)) {
            if (i == 0)
                resume.current_pos = *end;
        } else if (i == 0) {
            // Indexing failed and returned no end, but the resume position is still needed, so the
            // page is walked once more without the database.
            resume.current_pos =
                walkPage(pagePath(page), page.currentLetter(), page.current.page, 0, anyTime, false).end;
        }
        progress("Indexing recordings", i + 1, pages.size());
        // The pages that follow begin no later than this one, so the index is taken to cover them
        // already.
        if (boundary)
            break;
    }
    return resume;
}

// Only the position changes; the table is carried over from p and the offset is set to 0.
dvrFileSystemPointer dvrStartRecovery::previousPage(dvrFileSystemPointer const& p)
{
    dvrFileSystemPointer previous = p;
    previous.current_pos = 0;
    // count is held to the number of partition entries, so the lookups below stay inside the
    // vector.
    int const count = std::max(0, std::min<int>(p.count, static_cast<int>(p.partitions.size())));
    if (count == 0)
        return previous;
    auto const pagesOf = [&](int fs) {
        return std::min<std::uint32_t>(p.partitions[static_cast<std::size_t>(fs)].pages, 65536);
    };
    int const fs = p.current.fs;
    // The plain step back inside a partition. Page 0, or a page number beyond what the table gives
    // the partition, goes to the search below instead.
    if (fs < count && p.current.page > 0 && p.current.page <= pagesOf(fs)) {
        previous.current.page = static_cast<std::uint16_t>(p.current.page - 1);
        return previous;
    }
    for (int step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative in C++, hence the second step: with three
        // partitions and fs 0, step 1 gives (-1 + 3) % 3 = 2, the last one. The final step comes
        // back to fs itself, so a lone partition wraps to its own last page.
        int const candidate = ((fs - step) % count + count) % count;
        if (pagesOf(candidate) > 0) {
            previous.current = {static_cast<std::uint8_t>(candidate), static_cast<std::uint16_t>(pagesOf(candidate) - 1)};
            return previous;
        }
    }
    // No partition has pages: the position stays where it was.
    return previous;
}

// Works backwards from the cursor, so when time runs out it is the pages farthest behind the
// writer that stay unchecked. Rows are deleted page by page, and what was done before a stop
// remains.
std::uint64_t dvrStartRecovery::dropBrokenRows(dvrDB_sql& db, dvrFileSystemPointer const& cursor)
{
    if (cursor.currentLetter() == 0)
        return 0;
    auto const deadline = dvrSteadyClock::now() + m_checkBudget;
    std::uint64_t total = 0;
    for (int fs = 0; fs < m_table.count; ++fs)
        total += std::min<std::uint32_t>(m_table.partitions[static_cast<std::size_t>(fs)].pages, 65536);
    // The page files lie in <root>/<letter>/vlxNNNN.tt.
    std::filesystem::path const root = std::filesystem::path(pagePath(cursor).getUTF8()).parent_path().parent_path();
    // The root comes from taking two levels off the cursor's page path: /rec/a/vlx0001.tt gives
    // /rec, below which the pages of the other partitions lie too.
    dvr::StoreCheck const check(root, {});
    // Only pages that index rows name are read: an index with few rows (a new store, a backup) is
    // checked at once instead of asking about every page of the table.
    std::set<std::pair<char, std::uint32_t>> named;
    {
        // Grouping gives one row for each page, however many frames it holds.
        dvrDBCustomQuery pages{text("SELECT phys_partition, phys_fn FROM Datum GROUP BY phys_partition, phys_fn")};
        if (!db.executeQuery(pages))
            return 0;
        for (dvrDBRow const& row : pages.getRows()) {
            std::string const letter = row.get(text("phys_partition")).getUTF8();
            std::string const number = row.get(text("phys_fn")).getUTF8();
            std::uint32_t fileNumber = 0;
            std::from_chars(number.data(), number.data() + number.size(), fileNumber);
            if (!letter.empty())
                named.emplace(letter[0], fileNumber);
        }
    }
    if (named.empty())
        return 0;
    std::uint64_t dropped = 0;
    dvrFileSystemPointer page = cursor;
    for (std::uint64_t visited = 0; visited < total; ++visited) {
        // A page without rows costs neither a query nor a file access, but still counts as
        // visited, so the loop ends after total steps at the latest.
        if (named.count({page.currentLetter(), page.current.page}) == 0) {
            page = previousPage(page);
            // Back at the cursor means that the whole ring has been gone through.
            if (page.current == cursor.current)
                break;
            continue;
        }
        if (dvrSteadyClock::now() > deadline) {
            wxLogWarning("Checking the index rows against the recordings took too long: %llu of %llu pages were checked.",
                         static_cast<unsigned long long>(visited), static_cast<unsigned long long>(total));
            break;
        }
        char sql[256];
        std::snprintf(sql, sizeof sql,
                      "SELECT id, time_ms, bytes, flags, codec, camera, phys_offset FROM Datum WHERE phys_fn = %u AND "
                      "phys_partition = '%c'",
                      unsigned{page.current.page}, page.currentLetter());
        dvrDBCustomQuery query{text(sql)};
        if (db.executeQuery(query) && !query.getRows().empty()) {
            std::vector<dvr::StoreRow> rows;
            for (dvrDBRow const& row : query.getRows()) {
                // Text that does not begin with a number, such as an empty value, leaves the
                // result at 0.
                auto number = [&](char const* column) {
                    std::string const value = row.get(text(column)).getUTF8();
                    std::int64_t result = 0;
                    std::from_chars(value.data(), value.data() + value.size(), result);
                    return result;
                };
                rows.push_back(dvr::StoreRow{number("id"), number("time_ms"), number("bytes"), number("flags"),
                                             row.get(text("codec")).getUTF8(), number("camera"),
                                             std::string(1, page.currentLetter()), page.current.page,
                                             number("phys_offset")});
            }
            std::vector<dvr::StoreFault> const faults = check.checkRows(rows);
            if (!faults.empty()) {
                std::string ids;
                // Joins the row ids for the IN list, for example 12,15,16. They are integers from
                // the query above, so no quoting is needed.
                for (dvr::StoreFault const& fault : faults)
                    ids += (ids.empty() ? "" : ",") + std::to_string(fault.row.id);
                dvrDBCustomQuery remove{text("DELETE FROM Datum WHERE id IN (" + ids + ")")};
                if (db.executeQuery(remove)) {
                    // Counted only after the delete succeeded; if it fails, the rows stay and the
                    // check goes on with the next page.
                    dropped += faults.size();
                    wxLogWarning("Dropped %lu index rows of %s whose recordings are gone or damaged (%s).",
                                 static_cast<unsigned long>(faults.size()), pagePath(page).getWX(),
                                 faults.front().reason.c_str());
                }
            }
        }
        progress("Checking the index rows", visited + 1, total);
        page = previousPage(page);
        if (page.current == cursor.current)
            break;
    }
    return dropped;
}
