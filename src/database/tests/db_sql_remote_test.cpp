// Remote SQL connections against a scripted peer: request texts, reply chunks (rows, truncated, of
// another request, errors), endings by interrupt and by a lost link, and the chunk reader on its own.
#include "database/db_sql_remote.h"

#include "database/db_query.h"
#include "database/db_transaction.h"
#include "database/remote_reply_chunk.h"
#include "database/tests/remote_peer_fake.h"
#include "runtime/notify_flag.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using database_fixture::rowChunk;
using database_fixture::ScriptedPeer;
using dvr::UString;

// Keeps every row as its values joined by "|", and the column names of the last row.
class Collect : public dvrDBQuery {
public:
    explicit Collect(char const* sql, int stopAt = -1) : m_sql(sql), m_stopAt(stopAt) {}
    UString getQueryText() const override { return UString::fromUTF8(m_sql); }
    int rowCallback(unsigned count, char const* const* names, char const* const* values) override
    {
        std::string row;
        names_.clear();
        for (unsigned i = 0; i < count; ++i) {
            row += (i != 0 ? "|" : "") + std::string(values[i]);
            names_.push_back(names[i]);
        }
        rows.push_back(row);
        return static_cast<int>(rows.size()) == m_stopAt ? 1 : 0;
    }
    std::vector<std::string> rows;
    std::vector<std::string> names_;

private:
    char const* m_sql;
    int m_stopAt;
};

std::string const idNameChunk = rowChunk("0 3 2", {"id", "name", "1", "a", "2", "b"});

TEST(RemoteQueryDeliversRowsAndEnds)
{
    ScriptedPeer peer;
    peer.script["sql SELECT id, name FROM t"] = {{idNameChunk}, {rowChunk("3 4 2", {"3", "c"})}, {"done"}};
    dvrDB_sql_remote db(&peer, dvrDB_sql_remote::RecordingDatabase);
    Collect query("SELECT id, name FROM t");

    CHECK(db.executeQuery(query));
    CHECK(query.isFinished());
    CHECK_EQUAL(dvrDBOperation::DB_OK, query.getErrorCode());
    CHECK((query.rows == std::vector<std::string>{"1|a", "2|b", "3|c"}));
    CHECK((query.names_ == std::vector<std::string>{"id", "name"}));
    CHECK_EQUAL(1u, peer.deleted.size()); // the ending removes the request on the link

    // The default row delivery keeps the names with the values.
    peer.script["sql SELECT 1"] = {{rowChunk("0 2 1", {"x", "7"})}, {"done"}};
    dvrDBCustomQuery custom(dvr::US("SELECT 1"));
    CHECK(db.executeQuery(custom));
    CHECK_EQUAL(1u, custom.getRows().size());
    CHECK_EQUAL("7", custom.getRows().at(0).get(dvr::US("x")).getUTF8());
}

TEST(RemoteRequestTexts)
{
    ScriptedPeer peer;
    for (char const* text : {"sql Q", "sqlpos  Q", "sqlpos P7 Q", "sqltransaction A\r\nB\r\nC(1)\r\nC('x')"})
        peer.script[text] = {{"done"}};

    dvrDB_sql_remote recording(&peer, dvrDB_sql_remote::RecordingDatabase);
    Collect query("Q");
    recording.executeQuery(query);

    dvrDB_sql_remote pos(&peer, dvrDB_sql_remote::PointOfSaleDatabase);
    pos.executeQuery(query);
    pos.setPosServerId(dvr::US("P7"));
    pos.executeQuery(query);

    dvrDBTransaction transaction;
    transaction.add(dvr::US("A"));
    transaction.add(dvr::US("B"));
    transaction.addRows(dvr::US("C(?)"), {1, {std::int64_t{1}, std::string("x")}}); // one statement per row
    CHECK(pos.executeTransaction(transaction)); // a transaction goes as "sqltransaction" on any type
    CHECK((peer.sent ==
           std::vector<std::string>{"sql Q", "sqlpos  Q", "sqlpos P7 Q", "sqltransaction A\r\nB\r\nC(1)\r\nC('x')"}));
}

TEST(RemoteChunkCases)
{
    struct Case {
        char const* name;
        std::vector<ScriptedPeer::Chunk> chunks;
        dvrDBOperation::ErrorCode code;
        std::vector<std::string> rows;
        char const* errorText;
    };
    Case const cases[] = {
        {"empty result", {{"done"}}, dvrDBOperation::DB_OK, {}, ""},
        {"cut inside a row", {{rowChunk("0 3 2", {"id", "name", "1", "a", "2"})}, {"done"}},
         dvrDBOperation::DB_OK, {"1|a", "2|"}, ""},
        {"cut inside a value", {{idNameChunk.substr(0, idNameChunk.size() - 1)}, {"done"}},
         dvrDBOperation::DB_OK, {"1|a", "2|b"}, ""},
        {"chunk of another request dropped", {{rowChunk("0 2 1", {"n", "x"}), 7}, {"done"}},
         dvrDBOperation::DB_OK, {}, ""},
        {"error with code and message", {{"error 1 no such table: t"}}, dvrDBOperation::DB_ERROR, {},
         "no such table: t"},
        {"error with extended code", {{"error  2067 UNIQUE constraint failed"}}, dvrDBOperation::ErrorCode(2067),
         {}, "UNIQUE constraint failed"},
        {"error without a code is not success", {{"error"}}, dvrDBOperation::DB_ERROR, {},
         "Invalid response format"},
        {"error with a success code is not success", {{"error 0 odd"}}, dvrDBOperation::DB_ERROR, {}, "odd"},
        {"error with a number too large", {{"error 99999999999 x"}}, dvrDBOperation::DB_ERROR, {},
         "Invalid response format"},
        {"error with a message that is not UTF-8", {{"error 1 \xff\xfe"}}, dvrDBOperation::DB_ERROR, {},
         "Invalid response format"},
        {"malformed headers ignored",
         {{"abc def"}, {"0 1\r\nx"}, {"0 1 0\r\nx"}, {"0 1 -2\r\nx"}, {"0 1 99999999\r\nx"}, {""}, {"done"}},
         dvrDBOperation::DB_OK, {}, ""},
        {"first after next gives no rows", {{rowChunk("5 2 1", {"x"})}, {"done"}}, dvrDBOperation::DB_OK, {}, ""},
        {"rows before the names get empty names", {{rowChunk("4 5 2", {"1", "a"})}, {"done"}},
         dvrDBOperation::DB_OK, {"1|a"}, ""},
    };
    for (Case const& c : cases) {
        ScriptedPeer peer;
        peer.script["sql Q"] = c.chunks;
        dvrDB_sql_remote db(&peer, dvrDB_sql_remote::RecordingDatabase);
        Collect query("Q");
        bool const ok = db.executeQuery(query);
        CHECK_CASE_EQUAL(c.name, static_cast<int>(c.code), static_cast<int>(query.getErrorCode()));
        CHECK_CASE_EQUAL(c.name, c.code == dvrDBOperation::DB_OK, ok);
        CHECK_CASE(c.name, query.rows == c.rows);
        CHECK_CASE_EQUAL(c.name, std::string(c.errorText), query.getErrorText().getUTF8());
    }
}

TEST(RemoteColumnNamesFollowTheColumnCount)
{
    ScriptedPeer peer;
    peer.script["sql A"] = {{rowChunk("0 2 1", {"only", "x"})}, {"done"}};
    // More columns than the names kept from the last query: the names are reset, not read past.
    peer.script["sql B"] = {{rowChunk("1 2 3", {"1", "2", "3"})}, {"done"}};
    dvrDB_sql_remote db(&peer, dvrDB_sql_remote::RecordingDatabase);
    Collect a("A");
    Collect b("B");
    CHECK(db.executeQuery(a));
    CHECK((a.names_ == std::vector<std::string>{"only"}));
    CHECK(db.executeQuery(b));
    CHECK((b.rows == std::vector<std::string>{"1|2|3"}));
    CHECK((b.names_ == std::vector<std::string>{"", "", ""}));
}

TEST(RemoteCallbackStopEndsWithAbortAfterTheChunk)
{
    ScriptedPeer peer;
    peer.script["sql Q"] = {{rowChunk("1 4 1", {"a", "b", "c"})}, {rowChunk("4 5 1", {"d"})}, {"done"}};
    dvrDB_sql_remote db(&peer, dvrDB_sql_remote::RecordingDatabase);
    Collect query("Q", 1);
    CHECK(db.executeQuery(query));
    CHECK_EQUAL(dvrDBOperation::DB_ABORT, query.getErrorCode());
    CHECK((query.rows == std::vector<std::string>{"a", "b", "c"}));
}

TEST(RemoteFailuresToSendAndEndings)
{
    Collect query("Q");
    {
        dvrDB_sql_remote noLink(nullptr, dvrDB_sql_remote::RecordingDatabase);
        CHECK(!noLink.executeQuery(query));
        CHECK_EQUAL(dvrDBOperation::DB_CANTOPEN, query.getErrorCode());
        CHECK_EQUAL("Failed to send SQL query to remote host", query.getErrorText().getUTF8());
    }
    ScriptedPeer peer;
    dvrDB_sql_remote db(&peer, dvrDB_sql_remote::RecordingDatabase);
    dvrDBTransaction empty;
    CHECK(!db.executeTransaction(empty));
    CHECK_EQUAL(dvrDBOperation::DB_CANTOPEN, empty.getErrorCode());

    peer.state = 1; // disconnected: the link takes no requests
    CHECK(!db.executeQuery(query));
    CHECK_EQUAL(dvrDBOperation::DB_CANTOPEN, query.getErrorCode());
    CHECK(peer.sent.empty());
    peer.state = 4;

    // The remote recorder forgets the request without a final chunk (the junk chunk only wakes the
    // waiting thread); the request leaves the link's table too.
    peer.script["sql Q"] = {{"junk"}};
    peer.active = false;
    CHECK(!db.executeQuery(query));
    CHECK_EQUAL(dvrDBOperation::DB_BUSY, query.getErrorCode());
    CHECK_EQUAL(1u, peer.deleted.size());
    peer.active = true;

    // An interrupt while the reply is awaited; one left from before does not reach the next query.
    peer.onSend = [&db](unsigned, std::string const&) { db.interrupt(); };
    CHECK(!db.executeQuery(query));
    CHECK_EQUAL(dvrDBOperation::DB_INTERRUPT, query.getErrorCode());
    CHECK_EQUAL(2u, peer.deleted.size());

    // The link drops while the reply is awaited.
    peer.onSend = [&peer](unsigned, std::string const&) {
        peer.state = 1;
        peer.settings.notify(DVR_NOTIFY_SETTING_CHANGE);
    };
    CHECK(!db.executeQuery(query));
    CHECK_EQUAL(dvrDBOperation::DB_INTERRUPT, query.getErrorCode());

    // The link's device goes: the connection forgets it and fails to send afterwards.
    peer.state = 4;
    peer.onSend = nullptr;
    peer.device.notify(DVR_NOTIFY_DESTROYED);
    CHECK(!db.executeQuery(query));
    CHECK_EQUAL(dvrDBOperation::DB_CANTOPEN, query.getErrorCode());
}

TEST(RemoteRowsArriveOnTheQueryThreadFromTheLinkThread)
{
    // The peer answers from a thread of its own, as the link's I/O thread does; the waiting thread
    // exchanges buffers with it and delivers every row itself.
    ScriptedPeer peer;
    peer.answerOnThread = true;
    auto& chunks = peer.script["sql Q"];
    for (int i = 0; i < 300; ++i)
        chunks.push_back({rowChunk((std::to_string(i + 1) + " " + std::to_string(i + 2) + " 1").c_str(),
                                   {std::string(static_cast<std::size_t>(i % 50), 'v') + std::to_string(i)})});
    chunks.push_back({"done"});

    class Threads : public Collect {
    public:
        Threads() : Collect("Q") {}
        int rowCallback(unsigned count, char const* const* names, char const* const* values) override
        {
            onOtherThread = onOtherThread || std::this_thread::get_id() != caller;
            return Collect::rowCallback(count, names, values);
        }
        std::thread::id const caller = std::this_thread::get_id();
        bool onOtherThread = false;
    } query;
    dvrDB_sql_remote db(&peer, dvrDB_sql_remote::RecordingDatabase);
    CHECK(db.executeQuery(query));
    peer.join();
    CHECK_EQUAL(300u, query.rows.size());
    CHECK(!query.onOtherThread);
    bool inOrder = true;
    for (std::size_t i = 0; i < query.rows.size(); ++i)
        inOrder = inOrder && query.rows[i] == std::string(i % 50, 'v') + std::to_string(i);
    CHECK(inOrder);
}

TEST(ReplyChunkReaderStaysInsideTheChunk)
{
    // The value cut at the chunk's end is copied, not read up to a zero byte behind the chunk.
    std::string const bytes("0 2 1\r\nname\0valueXXXX", 21);
    auto chunk = dvrRemoteReplyChunk::parse(bytes.data(), 16);
    CHECK(chunk.kind == dvrRemoteReplyChunk::Kind::Rows);
    CHECK_EQUAL(2u, chunk.rowCount());
    CHECK_EQUAL("valu", std::string(chunk.row(1)[0]));
    dvrRemoteReplyChunk const moved = std::move(chunk);
    CHECK_EQUAL("valu", std::string(moved.row(1)[0]));
}

} // namespace
