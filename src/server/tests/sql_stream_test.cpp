// Tests of SQL over the protocol: the query key, rows streamed in batches under the request id, the
// rights authorizer refusing what the login may not do, and statements interrupted by "delrequest"
// and by the end of the connection.
#include "server/server_sql.h"
#include "server/tests/protocol_client.h"
#include "server/tests/sql_index_fixture.h"

#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using dvr::testing::eventually;

using servertest::ProtocolClient;
using servertest::Response;
using servertest::SqlFixture;

namespace {

// What a client read of one SQL stream: its tuples, and the end frame.
struct Stream {
    std::vector<std::vector<std::string>> tuples;
    std::string end;     // "done", "error ..." or empty when the stream broke off
    int batches = 0;
    bool wellFormed = true; // every batch continued where the previous one ended
};

// Reads the frames of request id until its end frame, checking each batch's header against its
// strings; stops after maxBatches batches (0: no limit).
// expectedFirst is the first tuple the next batch must start with.
Stream readStream(ProtocolClient& client, std::uint32_t id, int maxBatches = 0, std::uint32_t expectedFirst = 0)
{
    Stream stream;
    while (maxBatches == 0 || stream.batches < maxBatches) {
        std::optional<Response> const response = client.readResponse();
        if (!response || response->id != id) {
            stream.wellFormed = false;
            return stream;
        }
        std::string const& payload = response->payload;
        std::size_t const lineEnd = payload.find("\r\n");
        unsigned long first = 0;
        unsigned long rows = 0;
        unsigned long columns = 0;
        if (lineEnd == std::string::npos ||
            std::sscanf(payload.substr(0, lineEnd).c_str(), "%lu %lu %lu", &first, &rows, &columns) != 3) {
            stream.end = payload;
            return stream;
        }
        ++stream.batches;
        stream.wellFormed = stream.wellFormed && first == expectedFirst && rows > first && columns > 0;
        expectedFirst = static_cast<std::uint32_t>(rows);
        std::size_t position = lineEnd + 2;
        for (unsigned long row = first; row < rows; ++row) {
            std::vector<std::string> tuple;
            for (unsigned long column = 0; column < columns; ++column) {
                std::size_t const zero = payload.find('\0', position);
                if (zero == std::string::npos) {
                    stream.wellFormed = false;
                    return stream;
                }
                tuple.push_back(payload.substr(position, zero - position));
                position = zero + 1;
            }
            stream.tuples.push_back(tuple);
        }
        stream.wellFormed = stream.wellFormed && position == payload.size();
    }
    return stream;
}

TEST(QueryKeysEndBeforeTheFirstClauseOutsideQuotes)
{
    struct Case {
        char const* text;
        char const* key;
    };
    Case const cases[] = {
        {"sql select * from Datum;", "select * from datum"},
        {"sql select * from Datum ORDER by X DESC;", "select * from datum"},
        {"sql SELECT time_s FROM Timelookup WHERE camera = 1 OR camera=2 ORDER BY Time_s DESC;",
         "select time_s from timelookup"},
        {"sql select \"a Where b\" from T where x = 1", "select \"a where b\" from t"},
        {"sql select \"\"\"x\"\"\" from T where y", "select \"\"\"x\"\"\" from t"},
        {"sql select order_no from T", "select"},
        {"sql select 'unterminated where x", "select 'unterminated where x"},
        {"sql   select 1  ", "select 1"},
        {"sqltransaction ", "sqltransaction"},
        {"sqltransaction update T set a = 1 where b", "sqltransaction"},
        {"sqlpos 3 select * from Receipt where id = 1", "3 select * from receipt"},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.text, std::string(c.key), dvr::getSQLQueryKey(c.text));
}

TEST_FIXTURE(SqlFixture, RowsComeInBatchesUnderTheRequestIdThenDone)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());

    client.request(40, -1, "sql select id, time_ms, camera from Datum where id <= 3 order by id");
    Stream const stream = readStream(client, 40);
    CHECK(stream.wellFormed);
    CHECK(stream.batches >= 1);
    CHECK_EQUAL("done", stream.end);
    std::vector<std::vector<std::string>> const expected = {
        {"id", "time_ms", "camera"}, {"1", "1000", "7"}, {"2", "2000", ""}, {"3", "3000", "7"}};
    CHECK(expected == stream.tuples);

    // One row is one batch: the header line, the column names, then the values (NULL as empty).
    client.request(41, -1, "sql select id, camera from Datum where id = 2");
    std::optional<Response> const batch = client.readResponse();
    REQUIRE CHECK(batch.has_value());
    CHECK_EQUAL(41u, batch->id);
    CHECK_EQUAL(std::string("0 2 2\r\nid\0camera\0" "2\0\0", 20), batch->payload);
    std::optional<Response> const end = client.readResponse();
    REQUIRE CHECK(end.has_value());
    CHECK_EQUAL("done", end->payload);
}

TEST_FIXTURE(SqlFixture, StatementsEndInDoneOrTheDatabasesError)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    struct Case {
        char const* text;
        std::string answer; // the whole end frame, or its beginning when it ends in "..."
    };
    Case const cases[] = {
        {"sql    ", std::string("done\0", 5)},
        {"sql", std::string("done\0", 5)},
        {"sql select id from Datum where id > 5000", "done"},
        {"sql select * from Pointer", "error 23 ..."},
        {"sql attach database ':memory:' as other", "error 23 ..."},
        {"sql pragma journal_mode = delete", "error 23 ..."},
        {"sql create table Made(x)", "error 23 ..."},
        {"sql select nosuchcolumn from Datum", "error 1 ..."},
    };
    std::uint32_t id = 50;
    for (Case const& c : cases) {
        client.request(++id, -1, c.text);
        std::optional<Response> const response = client.readResponse();
        REQUIRE CHECK_CASE(c.text, response.has_value());
        CHECK_CASE_EQUAL(c.text, id, response->id);
        bool const prefix = c.answer.size() > 3 && c.answer.compare(c.answer.size() - 3, 3, "...") == 0;
        std::string const expected = prefix ? c.answer.substr(0, c.answer.size() - 3) : c.answer;
        CHECK_CASE_EQUAL(c.text, expected, prefix ? response->payload.substr(0, expected.size()) : response->payload);
    }

    // Without the recording right the same statement is refused.
    grantOnly({});
    client.request(70, -1, "sql select id from Datum");
    std::optional<Response> const refused = client.readResponse();
    REQUIRE CHECK(refused.has_value());
    CHECK_EQUAL("error 23 access to main.Datum.id is prohibited", refused->payload);
}

TEST_FIXTURE(SqlFixture, DelrequestInterruptsARunningStatement)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    // 10^9 rows: it ends only when interrupted.
    client.request(80, -1, "sql select a.id, b.id, c.id from Datum a, Datum b, Datum c");
    Stream const first = readStream(client, 80, 1);
    REQUIRE CHECK_EQUAL(1, first.batches);
    client.sendLine("delrequest 80");
    Stream const rest = readStream(client, 80, 0, static_cast<std::uint32_t>(first.tuples.size()));
    CHECK(rest.wellFormed);
    CHECK_EQUAL("error 9 Interrupted", rest.end);
    client.sendLine("ping");
    CHECK(client.readLine().value_or("").rfind("100 pong", 0) == 0);
}

// A client that stops reading holds a statement's rows back; ending its connection must still stop
// the statement at once rather than wait for it.
TEST_FIXTURE(SqlFixture, TheConnectionsEndInterruptsItsStatements)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(90, -1, "sql select a.id, b.id, c.id from Datum a, Datum b, Datum c");
    REQUIRE CHECK_EQUAL(1, readStream(client, 90, 1).batches);
    client.request(91, -1, "sql select count(*) from Datum a, Datum b, Datum c");

    // The connection's end waits for its running requests: it ends only when both stopped.
    settings().setI(dvr::US("disconnectall"), 1);
    CHECK(eventually([&] { return server.connectionCount() == 0; }));
}

} // namespace
