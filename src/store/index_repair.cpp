// The rebuild of a recording index found malformed while recording, page by page between the index
// writer's cycles.
#include "store/index_repair.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "tools/path.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>

dvrIndexRepair::dvrIndexRepair(dvrFileSystemPointer const& table, dvr::UString const& folder, bool separate,
                               int surveySeconds, std::set<Page> recycled)
    : m_recovery(table, folder, separate, surveySeconds, surveySeconds), m_separate(separate),
      m_passOver(std::move(recycled))
{
}

bool dvrIndexRepair::begin(dvrDB_sql& db, dvr::UString const& path)
{
    // A copy, not a rename: other connections of the process may be open on the file, and a rename
    // would leave them on a file that is gone while their journal's name went to the new one.
    m_copy = dvrStartRecovery::setAside(path.getUTF8(), true).value_or(std::string());
    if (!db.resetToEmpty())
        return false;
    if (!dvrIndexSchema::createTables(db)) {
        wxLogError("The emptied recording index %s cannot be given its tables.", path.getWX());
        return false;
    }
    dvrIndexSchema::updateIndexDatabase(db);
    if (!dvrStartRecovery::makeTimeLookupTables(db, m_separate))
        return false;
    auto const deadline = dvrSteadyClock::now() + std::chrono::seconds(m_recovery.budgetSeconds());
    m_pages = m_recovery.surveyPages(deadline);
    return true;
}

bool dvrIndexRepair::step(dvrDB_sql& db)
{
    while (m_next < m_pages.size()) {
        dvrFileSystemPointer const& page = m_pages[m_next++].page;
        Page const key{page.currentLetter(), page.current.page};
        if (m_passOver.count(key) != 0)
            continue;
        std::optional<std::uint32_t> const end = m_recovery.indexPage(db, page, m_slots, true);
        if (!end) {
            wxLogError("A page of recordings could not be indexed again: %s",
                       getCaptureFilePath(key.first, key.second, m_recovery.folder()).getWX());
            return true;
        }
        m_taken[key] = *end;
        if (!m_positioned) {
            // The newest page: recording went on behind its records. The writer's next update of the
            // position finds the row.
            dvrFileSystemPointer position = page;
            position.current_pos = *end;
            dvrDBCustomQuery pointer{dvrFileSystem::insertPointerStatement(position)};
            m_positioned = db.executeQuery(pointer);
        }
        return true;
    }
    return false;
}

bool dvrIndexRepair::covers(dvrWrittenFrame const& frame) const
{
    auto const found = m_taken.find({frame.mountpoint, frame.page});
    return found != m_taken.end() && frame.pointer < found->second;
}

void dvrIndexRepair::recycled(char letter, std::uint16_t page)
{
    m_taken.erase({letter, page});
    m_passOver.insert({letter, page});
}

std::string dvrIndexRepair::summary() const
{
    std::size_t const left = m_pages.size() - std::min(m_next, m_pages.size());
    return std::to_string(m_recovery.indexedFrames()) + " recorded frames of " +
           std::to_string(m_recovery.pagesIndexed()) + " pages were indexed from the page files" +
           (left > 0 ? ", " + std::to_string(left) + " pages are left" : std::string()) +
           (m_recovery.incomplete() ? "; the look for pages ran out of time, older pages stay unindexed" : "");
}
