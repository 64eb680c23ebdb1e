// Tests of the write transactions and point-of-sale queries of peers, and of the statements the rights
// authorizer refuses a peer whatever its rights, on a loopback connection over a small index.
#include "server/sql_requests.h"
#include "server/tests/protocol_client.h"
#include "server/tests/sql_index_fixture.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using servertest::ProtocolClient;
using servertest::Response;
using servertest::SqlFixture;

namespace {

std::string nulEnded(std::string const& text)
{
    return text + std::string(1, '\0');
}

// The answer to the request text; "none" when no answer with its id came.
std::string ask(ProtocolClient& client, std::uint32_t id, std::string const& text)
{
    client.request(id, -1, text);
    std::optional<Response> const answer = client.readResponse();
    return answer && answer->id == id ? answer->payload : std::string("none");
}

// The first bytes of the answer, as many as expected has.
std::string prefixOf(std::string const& answer, std::string const& expected)
{
    return answer.substr(0, expected.size());
}

TEST_FIXTURE(SqlFixture, TransactionsRunTheirLinesAsOneTransaction)
{
    REQUIRE CHECK(ready);
    grantOnly({"c_plate_vehicle", "c_anpr_read"});
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    struct Case {
        char const* name;
        std::string text;
        std::string answer; // the whole answer, or its beginning when it ends in "..."
        std::vector<std::string> plates; // Plate_Vehicle afterwards
    } const cases[] = {
        {"three lines, one empty, run two statements",
         "sqltransaction INSERT INTO Plate_Vehicle(plate) VALUES('A1')\n\nINSERT INTO Plate_Vehicle(plate) VALUES('B2')",
         nulEnded("done"),
         {"1|A1", "2|B2"}},
        {"CR LF line ends are trimmed off",
         "sqltransaction  UPDATE Plate_Vehicle SET plate = 'C3' WHERE id = 1\r\n"
         "DELETE FROM Plate_Vehicle WHERE id = 2\r\n",
         nulEnded("done"),
         {"1|C3"}},
        {"blank lines only run nothing", "sqltransaction \n \r\n\t", nulEnded("done"), {"1|C3"}},
        {"no text at all", "sqltransaction", nulEnded("done"), {"1|C3"}},
        {"a failing statement takes the others back",
         "sqltransaction INSERT INTO Plate_Vehicle(plate) VALUES('E5')\nINSERT INTO Plate_Vehicle(plate) VALUES('C3')",
         "error 19 UNIQUE constraint failed: Plate_Vehicle.plate...",
         {"1|C3"}},
        {"text that is not UTF-8 runs nothing",
         "sqltransaction INSERT INTO Plate_Vehicle(plate) VALUES('\xff')", nulEnded("done"), {"1|C3"}},
        {"a table the login may not write", "sqltransaction INSERT INTO Datum(time_ms) VALUES(5)",
         nulEnded("error 23 not authorized"), {"1|C3"}},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases) {
        std::string const answer = ask(client, ++id, c.text);
        bool const prefix = c.answer.size() > 3 && c.answer.compare(c.answer.size() - 3, 3, "...") == 0;
        std::string const expected = prefix ? c.answer.substr(0, c.answer.size() - 3) : c.answer;
        CHECK_CASE_EQUAL(c.name, expected, prefix ? prefixOf(answer, expected) : answer);
        if (prefix)
            CHECK_CASE(c.name, answer.back() == '\0');
        CHECK_CASE(c.name, c.plates == rowsOf("SELECT id || '|' || plate AS r FROM Plate_Vehicle ORDER BY id"));
    }

    // Without the vehicle right the same write is refused.
    grantOnly({"c_anpr_read"});
    CHECK_EQUAL(nulEnded("error 23 not authorized"),
                ask(client, 30, "sqltransaction INSERT INTO Plate_Vehicle(plate) VALUES('F6')"));
    CHECK(std::vector<std::string>{"1|C3"} == rowsOf("SELECT id || '|' || plate AS r FROM Plate_Vehicle ORDER BY id"));
}

// A peer's statement gains nothing from the absence of accounts or from any right: neither a query
// nor a transaction may attach, detach, load code, change the schema (temporary tables included) or
// set a pragma.
TEST_FIXTURE(SqlFixture, StatementsRefusedToEveryPeer)
{
    REQUIRE CHECK(ready);
    rightsFake.godMode = true;
    grantOnly({"c_rec", "c_anpr_read", "c_viewuserlog", "c_plate_group", "c_plate_vehicle", "c_plate_areastay",
               "c_plate_camerarole"});
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    struct Case {
        char const* statement;
        char const* error; // how the answer begins
    } const refused[] = {
        {"ATTACH DATABASE ':memory:' AS other", "error 23 "},
        {"DETACH DATABASE main", "error 23 "},
        // The connection has no such function at all, so the statement fails before it is authorized.
        {"SELECT load_extension('/nonexistent.so')", "error "},
        {"CREATE TABLE Made(x)", "error 23 "},
        {"CREATE TEMP TABLE Datum(x)", "error 23 "},
        {"CREATE INDEX ByCamera ON Datum(camera)", "error 23 "},
        {"ALTER TABLE Plate_Vehicle ADD COLUMN colour", "error 23 "},
        {"DROP TABLE Pointer", "error 23 "},
        {"PRAGMA journal_mode = DELETE", "error 23 "},
        {"PRAGMA foreign_keys = OFF", "error 23 "},
        {"PRAGMA temp.foreign_keys = OFF", "error 23 "},
        {"SELECT * FROM Pointer", "error 23 "},
    };
    std::uint32_t id = 10;
    for (Case const& c : refused) {
        std::string const query = ask(client, ++id, std::string("sql ") + c.statement);
        CHECK_CASE_EQUAL(c.statement, std::string(c.error), prefixOf(query, c.error));
        std::string const transaction = ask(client, ++id, std::string("sqltransaction ") + c.statement);
        CHECK_CASE_EQUAL(c.statement, std::string(c.error), prefixOf(transaction, c.error));
    }
    // Nothing of it reached the index.
    CHECK(std::vector<std::string>{"Datum|Plate_Vehicle|Pointer"} ==
          rowsOf("SELECT group_concat(name, '|') AS r FROM (SELECT name FROM sqlite_master WHERE type IN ('table', "
                 "'index') AND name NOT LIKE 'sqlite_%' ORDER BY name)"));
    // Nor does anything hide the index's own tables from later statements.
    std::string const count = ask(client, 50, "sql select count(*) from Datum");
    CHECK_EQUAL(std::string("0 2 1\r\ncount(*)\0" "1000\0", 21), count);
}

TEST(PointOfSaleQueriesReadTheirServerAndStatement)
{
    struct Case {
        char const* text;
        char const* server;
        char const* statement;
    } const cases[] = {
        {"sqlpos feed1 select * from Receipt where id = 1", "feed1", "select * from Receipt where id = 1"},
        {"sqlpos   feed1   select 1  ", "feed1", "select 1"},
        {"sqlpos feed1", "feed1", ""},
        {"sqlpos", "", ""},
        {"sqlpos feed1 select '\xff'", "", ""},
    };
    for (Case const& c : cases) {
        dvrServerRequest_sqlPOS const request(nullptr, c.text);
        CHECK_CASE_EQUAL(c.text, std::string(c.server), request.server());
        CHECK_CASE_EQUAL(c.text, std::string(c.statement), request.statement());
    }
}

// A server word that names no point-of-sale feed device (here no device at all) is answered with the
// end of an empty result, and nothing runs.
TEST_FIXTURE(SqlFixture, PointOfSaleQueriesOfAnUnknownServerAnswerDone)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    CHECK_EQUAL(nulEnded("done"), ask(client, 2, "sqlpos feed1 select * from Datum"));
    CHECK_EQUAL(nulEnded("done"), ask(client, 3, "sqlpos"));
}

} // namespace
