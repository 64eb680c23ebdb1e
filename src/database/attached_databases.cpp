// What completes a new SQLite handle: the ICU extension and, for the recording index, its attached
// companion databases.
#include "database/db_query.h"
#include "database/db_sqlite.h"
#include "database/time_lookup_layout.h"
#include "runtime/login_state.h"
#include "tools/path.h"

#include <sqlite3.h>
#include <wx/log.h>

#include <array>
#include <deque>
#include <filesystem>
#include <string>

namespace {

// One companion database: its file and the schema name it is attached under.
struct ExternalDB {
    ExternalDB(std::string const& folder, std::string const& fileName, std::string schemaName)
        : m_path((std::filesystem::path(folder) / fileName).string()), m_schema(std::move(schemaName))
    {
    }

    std::string m_path;
    std::string m_schema;
};

// Formats with SQLite's own formatter, whose "%q" doubles single quotes inside the argument.
template <typename... Args> std::string sqliteFormat(char const* format, Args... args)
{
    std::array<char, 2048> buffer{};
    sqlite3_snprintf(static_cast<int>(buffer.size()), buffer.data(), format, args...);
    return buffer.data();
}

} // namespace

void dvrDB_sqlite::loadExtensions()
{
    std::string const path = dvr::UString::format(dvr::US("%s/%s"), getPath(dvrPath::InstalledPlugins),
                                                  dvr::US("libsqliteicu.so"))
                                 .getUTF8();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        wxLogWarning("[DB] Couldn't find extension file: %s", wxString::FromUTF8(path));
        return;
    }
    // Loading is switched on through the C API for this one call only; the SQL function
    // load_extension() stays off throughout, so no statement can load a library.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* message = nullptr;
    if (sqlite3_load_extension(m_db, path.c_str(), "sqlite3_icu_init", &message) != SQLITE_OK)
        wxLogWarning("[DB] Couldn't load extension %s: %s", wxString::FromUTF8(path),
                     wxString::FromUTF8(message != nullptr ? message : ""));
    sqlite3_free(message);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

void dvrDB_sqlite::attachExternals()
{
    if (m_purpose != dvrDBPurpose::Index)
        return;
    dvr::LoginState::SystemScope const system;
    std::string const folder = std::filesystem::path(m_path.getUTF8()).parent_path().string();
    std::deque<ExternalDB> externals;
    externals.emplace_back(folder, "event.db", "plate");
    for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
        externals.emplace_back(folder, "timelookup" + std::to_string(level) + ".db",
                               "timelookup" + std::to_string(level));
    externals.emplace_back(folder, "logs.db", "logs");
    for (ExternalDB const& external : externals) {
        runInternal(sqliteFormat("ATTACH DATABASE '%q' AS %q", external.m_path.c_str(), external.m_schema.c_str()));
        if (!m_journalMode.empty())
            runInternal(sqliteFormat("PRAGMA %q.journal_mode = %s", external.m_schema.c_str(), m_journalMode.c_str()));
    }
}
