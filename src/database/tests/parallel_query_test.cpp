// One query over several record sources: folder indexes on disk and recorders behind scripted peers.
#include "database/parallel_query.h"

#include "database/db_sql.h"
#include "database/record_source_database.h"
#include "database/tests/database_rights_fake.h"
#include "database/tests/remote_peer_fake.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using database_fixture::rowChunk;
using database_fixture::ScriptedPeer;
using dvr::UString;

// Used both as the query text and as part of the key under which the peers find their scripted
// answer, so the two cannot drift apart.
constexpr char sql[] = "SELECT id, name FROM gate ORDER BY id";

// The linked recorders by location.
class Links final : public dvr::RemoteSqlLinks {
public:
    // A location that is not linked gives a null pointer. The query has to cope with this for the
    // source "nowhere" below.
    dvrRemoteSqlLink* findLink(UString const& location) override
    {
        auto const found = peers.find(location.getUTF8());
        return found == peers.end() ? nullptr : found->second;
    }
    std::map<std::string, ScriptedPeer*> peers;

private:
    // The parallel query is not handed any links, so they are installed as a service for the
    // lifetime of this object. Declared after the map, this member is destroyed before it.
    dvr::ScopedService<dvr::RemoteSqlLinks> const m_installed{this};
};

struct Fixture {
    Fixture()
    {
        rights.godMode = true;
        // A folder source is given the folder alone, so the file must have the name such a source
        // looks for.
        UString const path = UString::fromUTF8(folder.file("index.db").string());
        auto const db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"), path);
        dvrDBCustomQuery create(dvr::US("CREATE TABLE gate(id INTEGER PRIMARY KEY, name TEXT);"
                                        "INSERT INTO gate VALUES (1, 'north'), (2, 'south');"));
        CHECK(db->executeQuery(create));
        for (auto* peer : {&east, &west}) {
            // Both peers answer with id 9 and differ only in the name, so a merged row shows which
            // recorder it came from.
            peer->script[std::string("sql ") + sql] = {{rowChunk("0 2 2", {"id", "name", "9", peer == &east ? "east" : "west"})},
                                                      {"done"}};
            // Sends go into the same log as the rows from logRow, which gives the tests one
            // sequence covering both.
            peer->onSend = [peer, this](unsigned, std::string const&) { log.push_back(peer == &east ? "send east" : "send west"); };
        }
        links.peers = {{"east", &east}, {"west", &west}};
    }
    // A source with an empty location is a local folder. The remote ones are built the other way
    // round, with a location and an empty path.
    dvrRecordSource folderSource() const
    {
        return dvrRecordSource(UString(), UString::fromUTF8(folder.path().string()));
    }

    dvr::testing::TempFolder folder;
    // Remote indexes open only for a login with the right to recordings.
    database_fixture::DatabaseRightsFake rights{[](UString const& right) { return right == dvr::US("c_rec"); }};
    ScriptedPeer east;
    ScriptedPeer west;
    Links links;
    std::vector<std::string> log;
};

// logRow is a plain function and reaches the running test through these variables. A test that
// passes it must set s_log and s_executeThread before calling execute.
std::vector<std::string>* s_log = nullptr;
std::thread::id s_executeThread;
bool s_rowsOnOtherThread = false;
dvrParallelQuery* s_interruptOnRow = nullptr;

int logRow(dvrDBQuery*, unsigned count, char const* const*, char const* const* values)
{
    // Once set, the flag stays set, so a single row delivered on a foreign thread is enough to
    // fail the check at the end.
    s_rowsOnOtherThread = s_rowsOnOtherThread || std::this_thread::get_id() != s_executeThread;
    s_log->push_back(std::string("row ") + (count == 2 ? values[1] : "?"));
    if (s_interruptOnRow != nullptr)
        s_interruptOnRow->interrupt();
    return 0;
}

std::vector<std::string> names(std::vector<dvrDBRow> const& rows)
{
    std::vector<std::string> out;
    for (dvrDBRow const& row : rows)
        out.push_back(row.get(dvr::US("name")).getUTF8());
    return out;
}

TEST_FIXTURE(Fixture, NoSourcesRunNothing)
{
    dvrParallelQuery query({}, UString::fromUTF8(sql));
    query.execute();
    // Starts with one row on purpose: merging adds to what is there and does not clear it.
    std::vector<dvrDBRow> result(1);
    query.mergeResults(result);
    CHECK_EQUAL(1u, result.size());
}

TEST_FIXTURE(Fixture, RemoteRequestsGoOutBeforeTheLocalQueryAndAreCollectedInOrder)
{
    s_log = &log;
    s_executeThread = std::this_thread::get_id();
    s_rowsOnOtherThread = false;
    dvrParallelQuery query({dvrRecordSource(dvr::US("west"), UString()), folderSource(),
                            dvrRecordSource(dvr::US("east"), UString())},
                           UString::fromUTF8(sql), &logRow);
    query.execute();
    // The sources are listed as west, folder, east. Both requests leave first, in that order, then
    // the local rows arrive, and only then are the remote answers collected, again in list order.
    CHECK((log == std::vector<std::string>{"send west", "send east", "row north", "row south", "row west",
                                           "row east"}));
    CHECK(!s_rowsOnOtherThread);
    std::vector<dvrDBRow> result;
    query.mergeResults(result);
    CHECK(result.empty()); // with a callback nothing is kept
}

TEST_FIXTURE(Fixture, FailedSourcesLeaveTheOthersAlone)
{
    west.state = 1; // link down
    dvrParallelQuery query({folderSource(), dvrRecordSource(dvr::US("west"), UString()),
                            dvrRecordSource(dvr::US("nowhere"), UString()), dvrRecordSource(dvr::US("east"), UString())},
                           UString::fromUTF8(sql));
    query.execute();
    // The entries of m_queries follow the order of the sources, so index 1 is the recorder whose
    // link is down and index 2 the unknown one.
    CHECK_EQUAL(dvrDBOperation::DB_OK, query.m_queries[0].query.getErrorCode());
    CHECK_EQUAL(dvrDBOperation::DB_CANTOPEN, query.m_queries[1].query.getErrorCode());
    CHECK_EQUAL("Failed to send SQL query to remote host", query.m_queries[1].query.getErrorText().getUTF8());
    CHECK_EQUAL(dvrDBOperation::DB_OK, query.m_queries[2].query.getErrorCode()); // never opened
    CHECK(query.m_queries[2].query.getRows().empty());
    CHECK_EQUAL(dvrDBOperation::DB_OK, query.m_queries[3].query.getErrorCode());

    std::vector<dvrDBRow> result;
    query.mergeResults(result);
    // The failed and the unknown source add nothing, and the remaining rows keep the order of the
    // sources.
    CHECK((names(result) == std::vector<std::string>{"north", "south", "east"}));
    CHECK_EQUAL("9", result.back().get(dvr::US("id")).getUTF8());
}

TEST_FIXTURE(Fixture, InterruptSkipsLocalQueriesAndEndsRemoteWaits)
{
    s_log = &log;
    s_executeThread = std::this_thread::get_id();
    east.script.clear(); // no answer: only the interrupt ends the wait
    dvrParallelQuery query({dvrRecordSource(dvr::US("east"), UString()), folderSource(), folderSource()},
                           UString::fromUTF8(sql), &logRow);
    // The interrupt comes from inside the row callback, while the first local query is running and
    // the request to east is still open. The pointer is cleared after execute because the query is
    // local to this test.
    s_interruptOnRow = &query;
    query.execute();
    s_interruptOnRow = nullptr;
    CHECK_EQUAL(dvrDBOperation::DB_INTERRUPT, query.m_queries[0].query.getErrorCode());
    // Only the first two entries are fixed. Whether the row "south" still arrives after the
    // interrupt is left open, hence the minimum size instead of an exact list.
    CHECK(log.size() >= 2 && log[0] == "send east" && log[1] == "row north");
    CHECK(!query.m_queries[2].query.isFinished()); // the second local query never ran
}

} // namespace
