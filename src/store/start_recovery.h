// dvrStartRecovery: what a recording store does at start when its index and its page files disagree:
// an index file that is missing or damaged, an index behind the page files, rows whose records are
// gone.
#pragma once

#include "store/file_system_pointer.h"
#include "store/inserter_thread.h"
#include "text/ustring.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class dvrDB_sql;

// One start of one store, made by the store's initCursorPosition on the constructing thread and
// dropped when it returns. Every scan of page files is bounded by the time given (one budget for
// indexing, one for checking rows) and reports progress in the log every 5 s. Page files are only
// read; the index is changed in one transaction per page.
class dvrStartRecovery {
public:
    enum class IndexFile {
        Healthy,     // readable as it was
        Created,     // was missing; a new empty index was made
        Replaced,    // was damaged: moved aside (owner-only) and replaced by a new empty index
        Unavailable, // cannot be read or made
    };

    // table: the store's partitions; folder: its base folder (empty: the default capture folders);
    // separate: whether time-lookup rows go to the per-level tables.
    // scanSeconds bounds the rebuild, checkSeconds the row check.
    dvrStartRecovery(dvrFileSystemPointer const& table, dvr::UString const& folder, bool separate, int scanSeconds,
                     int checkSeconds);

    // Makes sure the index file at path can be read: a missing one is made with the index schema; one
    // that is not an SQLite file, is cut short, lacks the index tables or fails SQLite's quick check of
    // its pages (bounded by the row check's time; one that takes longer counts as readable) is renamed to
    // path + ".damaged-<seconds since 1970>" (with its journal), made readable by its owner only, and
    // replaced by a new one.
    IndexFile prepareIndex(dvr::UString const& path);
    // Where a damaged index was moved; empty otherwise.
    dvr::UString const& movedTo() const { return m_movedTo; }
    // The store's base folder and the indexing budget, as given.
    dvr::UString const& folder() const { return m_folder; }
    std::int64_t budgetSeconds() const { return m_budget.count(); }

    // Whether the page after the cursor begins with a record newer than the index's newest row (any
    // record when the index has none): the index is behind the page files, and the writer would
    // recycle recordings nothing accounts for.
    bool pageAheadIsNewer(dvrFileSystemPointer const& cursor, std::optional<std::int64_t> newestRowMs) const;
    // Finds the newest records in the page files and indexes those newer than newestRowMs (all when
    // none), newest page first, while the budget lasts; a page being indexed loses its older rows
    // first. Returns the position behind the newest record found, with the table; none when no page
    // begins with a record. db null: only the position is found.
    std::optional<dvrFileSystemPointer> rebuild(dvrDB_sql* db, std::optional<std::int64_t> newestRowMs);
    std::uint64_t indexedFrames() const { return m_indexed; }
    std::uint32_t pagesIndexed() const { return m_pagesIndexed; }
    // True when the budget ran out before every page was indexed.
    bool incomplete() const { return m_incomplete; }

    // Checks the rows of the pages from the cursor's backwards against their records, while the
    // budget lasts, and deletes those whose record is missing, cut short or says something else.
    // Returns how many were deleted (each page's number logged).
    std::uint64_t dropBrokenRows(dvrDB_sql& db, dvrFileSystemPointer const& cursor);

    // The page before p in the ring (the last page of the last partition before the first page).
    static dvrFileSystemPointer previousPage(dvrFileSystemPointer const& p);

    // The frames of the records lying one after the other in a page file from offset from on, as
    // long as each is plausible and none is older than minMs; end is where the walk stopped.
    // continuesGroup: the record before from carried NEXT_FRAME_FOLLOWS.
    struct Walk {
        std::vector<dvrWrittenFrame> frames;
        std::uint32_t end = 0;
        std::int64_t newestMs = 0;
        bool continuesGroup = false;
    };
    static Walk walkPage(dvr::UString const& path, char letter, std::uint16_t page, std::uint32_t from,
                         std::int64_t minMs, bool continuesGroup);

    // A page whose file begins with a plausible record, and that record's time (ms since 1970).
    struct PageStart {
        dvrFileSystemPointer page;
        std::int64_t firstMs = 0;
    };
    // The pages whose file begins with a plausible record, newest first, as many as are looked at
    // before the deadline (incomplete() tells when it passed).
    std::vector<PageStart> surveyPages(std::chrono::steady_clock::time_point deadline);
    // Indexes the records of the page from its start, after deleting the page's rows, in one
    // transaction; the time-lookup rows continue from slots. sync: the page file is flushed to the
    // disk first, since the writer may be adding to it (rows name only flushed records). Where the
    // records taken end; none when the page could not be indexed (the rows as they were).
    std::optional<std::uint32_t> indexPage(dvrDB_sql& db, dvrFileSystemPointer const& page,
                                           dvrInserterThread::LastSlots& slots, bool sync);

    // Makes the time-lookup tables of the layout where the index lacks them (a new index made by the
    // schema script has none until the schema check adds them); false, logged, when they cannot be
    // made.
    static bool makeTimeLookupTables(dvrDB_sql& db, bool separate);
    // Moves the damaged index at path aside (with its journal) as path + ".damaged-<seconds>", made
    // readable by its owner only, where no connection is open on it; a copy instead (copy true) where
    // connections may be open, which a rename would leave on a file that is gone. The name used;
    // none when nothing could be kept (logged).
    static std::optional<std::string> setAside(std::string const& file, bool copy);

private:
    std::optional<std::int64_t> firstRecordMs(dvrFileSystemPointer const& page) const;
    dvr::UString pagePath(dvrFileSystemPointer const& page) const;
    void progress(char const* what, std::uint64_t done, std::uint64_t total);

    dvrFileSystemPointer m_table;
    dvr::UString m_folder;
    bool m_separate = false;
    std::chrono::seconds m_budget;
    std::chrono::seconds m_checkBudget;
    std::chrono::steady_clock::time_point m_lastReport;
    dvr::UString m_movedTo;
    std::uint64_t m_indexed = 0;
    std::uint32_t m_pagesIndexed = 0;
    bool m_incomplete = false;
};
