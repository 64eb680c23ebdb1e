// dvrIndexRepair: the rebuild of a recording store's index that SQLite finds malformed while the
// store records.
#pragma once

#include "store/file_system_pointer.h"
#include "store/inserter_thread.h"
#include "store/start_recovery.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class dvrDB_sql;

// Made by the store's inserter thread when a cycle's transaction fails because the index is malformed,
// and used by that thread alone. begin keeps a copy of the damaged file beside it, empties the
// database in place (connections elsewhere in the process stay open on the same file and see the
// new index) and makes its schema; step then indexes one page at a time from the page files, newest
// first, between the inserter's cycles, so that the writer, which waits for a cycle only to change
// page, waits at most for one page.
//
// A page is indexed from its file's start: its rows are deleted and the rows of its records written in
// one transaction, after the file was flushed. Where its records ended is kept, so that a frame the
// writer hands over afterwards whose record was taken is left out (covers), and one behind it is not.
// Pages the writer recycled but has not written yet (their rows were deleted before the damage showed,
// their records are about to be overwritten) are passed over, and so is every page recycled while the
// repair goes on.
class dvrIndexRepair {
public:
    using Page = std::pair<char, std::uint16_t>; // partition letter, page number

    // table: the store's partitions; folder: its base folder (empty: the default capture folders);
    // separate: whether time-lookup rows go to the per-level tables; surveySeconds bounds the look for
    // pages that hold records; recycled: the pages recycled and not written since.
    dvrIndexRepair(dvrFileSystemPointer const& table, dvr::UString const& folder, bool separate, int surveySeconds,
                   std::set<Page> recycled);

    // Copies the index at path aside (path + ".damaged-<seconds>", owner-only), empties it, makes the
    // index tables and finds the pages to index. False when the database cannot be emptied or given
    // its tables: it is then left as it is (logged).
    bool begin(dvrDB_sql& db, dvr::UString const& path);
    // Indexes the next page; the first one indexed also gets the store's position (the Pointer row)
    // behind its records. False when no page was left.
    bool step(dvrDB_sql& db);
    bool finished() const { return m_next >= m_pages.size(); }
    // Whether the frame's record was among those a step took.
    bool covers(dvrWrittenFrame const& frame) const;
    // The page's rows were deleted: what lies in it is new, and is not to be indexed by a step.
    void recycled(char letter, std::uint16_t page);

    // Where the damaged index was copied; empty when no copy was kept.
    std::string const& keptCopy() const { return m_copy; }
    // What was done so far, one sentence: frames, pages, pages left.
    std::string summary() const;

private:
    dvrStartRecovery m_recovery;
    bool m_separate = false;
    std::set<Page> m_passOver;
    std::vector<dvrStartRecovery::PageStart> m_pages;
    std::size_t m_next = 0;
    std::map<Page, std::uint32_t> m_taken; // the pages indexed and where their records ended
    dvrInserterThread::LastSlots m_slots;
    bool m_positioned = false;
    std::string m_copy;
};
