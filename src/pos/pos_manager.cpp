// The local full-receipt manager's database.
#include "pos/pos_manager.h"

#include "database/db_sql.h"

#include <filesystem>
#include <system_error>

// Opens the feed's database file on demand: construction only keeps the path, and the first
// database() call opens the file or creates it. That connection is then shared by later callers,
// while peerDatabase() asks for a separate one on each call.
POSManager::POSManager(dvr::UString path) : m_path(std::move(path))
{
}

dvrSharedObject<dvrDB_sql> POSManager::database()
{
    // Held over both the check and the opening, so two first callers cannot both create the file.
    // An empty result is not remembered: the next call tries again.
    std::lock_guard lock(m_databaseLock);
    if (!m_database) {
        std::error_code error;
        bool const exists = std::filesystem::exists(std::filesystem::path(m_path.getUTF8()), error);
        m_database = exists ? dvrDB_sql::doCreate(dvrDBPurpose::Pos, dvr::US("sqlite3"), m_path, false, false)
                            : dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"), m_path);
    }
    return m_database;
}

dvrSharedObject<dvrDB_sql> POSManager::peerDatabase(dvrAbortChecker* abortChecker)
{
    // The file exists once the manager's own connection is open.
    if (!database())
        return {};
    return dvrDB_sql::doCreate(dvrDBPurpose::Pos, dvr::US("sqlite3"), m_path, true, false, abortChecker);
}
