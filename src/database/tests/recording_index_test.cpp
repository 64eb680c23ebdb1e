// The recording index's connections: companion databases attached in WAL mode, the extension rules,
// legacy level queries on per-level tables, and following the recording database path.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "database/time_lookup_layout.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>

namespace {

using dvr::UString;

// Opens real index databases in temporary folders and judges each connection by what its
// statements return. The helper runs a text and gives back column v of the first row, so every
// probe names its result v. A failed statement and an empty result both come back as "failed".
// With it the tests check the attached companion files and their journal modes, the rewriting of
// old level queries, and the switch to another file when the recording path changes. The last two
// depend on process-wide settings.
std::string value(dvrDB_sql& db, char const* text)
{
    dvrDBCustomQuery query(UString::fromUTF8(text));
    if (!db.executeQuery(query) || query.getRows().empty())
        return "failed";
    auto const v = query.getRows()[0].find(dvr::US("v"));
    return v ? v->getUTF8() : "NULL";
}

TEST(TheIndexAttachesItsCompanionsInWalModeEvenInAFolderWithAQuote)
{
    dvr::testing::TempFolder folder;
    // The apostrophe would end an SQL string literal early if the path were put into a statement
    // without being escaped.
    std::filesystem::create_directories(folder.file("it's here"));
    std::filesystem::path const index = folder.file("it's here") / "index.db";
    // Must exist before the database is opened, as the message it is checked for is logged during
    // opening. A missing extension file is only reported: the database must still open.
    dvr::testing::LogCapture log;
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"),
                                                UString::fromUTF8(index.string()));
    REQUIRE CHECK(db);
    CHECK(log.contains("Couldn't find extension file"));
    char const* const files[] = {"event.db", "timelookup1.db", "timelookup5.db", "timelookup15.db",
                                 "timelookup60.db", "timelookup300.db", "timelookup900.db", "timelookup3600.db", "logs.db"};
    for (char const* file : files)
        CHECK_CASE(file, std::filesystem::exists(folder.file("it's here") / file));
    CHECK_EQUAL("wal", value(*db, "SELECT journal_mode AS v FROM pragma_journal_mode()"));
    CHECK_EQUAL("wal", value(*db, "SELECT journal_mode AS v FROM pragma_journal_mode('plate')"));
    CHECK_EQUAL("wal", value(*db, "SELECT journal_mode AS v FROM pragma_journal_mode('timelookup3600')"));
    CHECK_EQUAL("wal", value(*db, "SELECT journal_mode AS v FROM pragma_journal_mode('logs')"));

    // Other purposes attach nothing and keep the default journal.
    std::filesystem::create_directories(folder.file("backup"));
    auto backup = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"),
                                                    UString::fromUTF8((folder.file("backup") / "index.db").string()));
    REQUIRE CHECK(backup);
    CHECK(!std::filesystem::exists(folder.file("backup") / "event.db"));
    CHECK_EQUAL("delete", value(*backup, "SELECT journal_mode AS v FROM pragma_journal_mode()"));

    // No statement loads a library, not even the system's own.
    dvr::LoginState::SystemScope const system;
    // The statement runs with the system's rights, so the failure cannot be put down to a right
    // the login lacks.
    CHECK_EQUAL("failed", value(*db, "SELECT load_extension('/usr/lib/x86_64-linux-gnu/libsqlite3.so.0') AS v"));
}

TEST(LegacyLevelQueriesRunOnThePerLevelTablesOfTheIndexOnly)
{
    dvr::testing::TempFolder folder;
    UString const path = UString::fromUTF8(folder.file("index.db").string());
    auto index = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"), path);
    REQUIRE CHECK(index);
    // The table is created in the attached timelookup15 database. The INSERT and the rewritten
    // query find it without a schema name, because SQLite searches the attached databases too.
    CHECK_EQUAL("1", value(*index, "CREATE TABLE timelookup15.TimeLookup15(time_s INTEGER);"
                                   "INSERT INTO TimeLookup15 VALUES(77); SELECT 1 AS v"));
    // A second connection to the same file, but with another purpose, shows that the rewriting
    // depends on the purpose and not on the file.
    auto pos = dvrDB_sql::doCreate(dvrDBPurpose::Pos, dvr::US("sqlite3"), path, false, false);
    REQUIRE CHECK(pos);
    char const* const legacy = "SELECT DISTINCT time_s AS v FROM TimeLookup WHERE level=15;";

    // The switch is looked at when a statement runs. The index was opened before it was set, and
    // still follows both changes.
    dvrTimeLookupLayout::s_separateTimeLookupTables = true;
    CHECK_EQUAL("77", value(*index, legacy));
    CHECK_EQUAL("failed", value(*pos, legacy)); // run unchanged: there is no TimeLookup table
    dvrTimeLookupLayout::s_separateTimeLookupTables = false;
    // Without rewriting the statement looks for a plain TimeLookup table, which was never created
    // here.
    CHECK_EQUAL("failed", value(*index, legacy));
}

TEST(AnIndexWithoutPathFollowsTheRecordingDatabasePath)
{
    dvr::testing::TempFolder folder;
    UString const first = UString::fromUTF8(folder.file("first.db").string());
    UString const second = UString::fromUTF8(folder.file("second.db").string());
    // Each file stores its own name in a table, so one query tells which of them a connection has
    // open.
    for (UString const& path : {first, second}) {
        auto made = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"), path);
        REQUIRE CHECK(made);
        CHECK(value(*made, (std::string("CREATE TABLE which(name); INSERT INTO which VALUES('") +
                            (path == first ? "first" : "second") + "'); SELECT 1 AS v")
                               .c_str()) == "1");
    }
    // The path is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    dvr::UString const saved = dvr::RecordingIndexPath::instance().get();
    dvr::RecordingIndexPath::instance().set(first);
    auto index = dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), UString(), false, false);
    REQUIRE CHECK(index);
    CHECK_EQUAL("first", value(*index, "SELECT name AS v FROM which"));
    // The connection is not opened again by the test: the next statement on the same object must
    // already answer from the second file.
    dvr::RecordingIndexPath::instance().set(second);
    CHECK_EQUAL("second", value(*index, "SELECT name AS v FROM which"));
    dvr::RecordingIndexPath::instance().set(UString::fromUTF8(folder.file("missing.db").string()));
    CHECK_EQUAL("failed", value(*index, "SELECT name AS v FROM which")); // closed until deleted
    dvr::RecordingIndexPath::instance().set(saved);
}

} // namespace
