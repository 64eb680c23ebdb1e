// Tests of the "loguseraction" command on a loopback connection: the entry it records in the user
// action log (always as done from a client, by the connection's user, about the named cameras with
// their extra numbers), and the lines that record nothing.
#include "server/tests/request_fixture.h"
#include "server/tests/test_cameras.h"
#include "testing/eventually.h"
#include "tools/steady_clock.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/tests/database_rights_fake.h"
#include "devices/camera.h"
#include "testing/case_check.h"
#include "users/login_throttle.h"
#include "users/passwords.h"
#include "users/user_log_database.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using dvr::testing::eventually;

using servertest::NamedCamera;
using servertest::ProtocolClient;
using servertest::RequestFixture;

namespace {

// The texts one per line.
std::string joined(std::vector<std::string> const& texts)
{
    std::string all;
    for (std::string const& text : texts)
        all += text + "\n";
    return all;
}

// A user action log beside the recording index path of the environment, and two cameras the server
// finds by name.
struct UserActionFixture : RequestFixture {
    UserActionFixture()
    {
        environment.databasePath = dvr::UString::fromUTF8(folder.file("index.db").string());
        dvrSharedObject<dvrDB_sql> const log =
            dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), logPath());
        dvrDBCustomQuery schema(dvr::userlog::schemaScript());
        ready = log && log->executeQuery(schema);
        serverServices.addCamera("gate", gate);
        serverServices.addCamera("yard", yard);
    }

    dvr::UString logPath() const { return dvr::UString::fromUTF8(folder.file("logs.db").string()); }

    // The entries other than logins, one text each: "action source user | target:extra1:extra2 ...".
    std::vector<std::string> entries() const
    {
        return rowsOf("SELECT u.action || ' ' || u.actionsource || ' ' || o.name || ' |' || "
                      "COALESCE((SELECT group_concat(' ' || t.name || ':' || IFNULL(g.extradata1, '-') || ':' || "
                      "IFNULL(g.extradata2, '-'), '') FROM UserLogTarget g JOIN Object t ON t.id = g.target "
                      "WHERE g.logentry = u.id), '') AS r FROM UserLog u JOIN Object o ON o.id = u.user "
                      "WHERE u.action <> 1 ORDER BY u.id");
    }

    // The column "r" of the query's rows; "failed" alone when it cannot run.
    std::vector<std::string> rowsOf(char const* sql) const
    {
        auto const db = dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"), logPath(), false, false);
        dvrDBCustomQuery query{dvr::UString::fromUTF8(sql)};
        std::vector<std::string> rows;
        if (!db || !db->executeQuery(query))
            return {"failed"};
        for (dvrDBRow const& row : query.getRows())
            rows.push_back(row.get(dvr::US("r")).getUTF8());
        return rows;
    }

    // Sends the line and then a ping; once the pong is back the line has been handled.
    static bool send(ProtocolClient& client, std::string const& line)
    {
        return client.sendLine(line) && client.sendLine("ping") &&
               client.readLine().value_or("").compare(0, 9, "100 pong ") == 0;
    }

    dvr::testing::TempFolder folder;
    database_fixture::DatabaseRightsFake databaseRights;
    dvrSharedObject<dvrCamera> gate{new NamedCamera("gate")};
    dvrSharedObject<dvrCamera> yard{new NamedCamera("yard")};
    bool ready = false;
};

} // namespace

TEST_FIXTURE(UserActionFixture, LogUserActionRecordsTheEntryAsDoneFromAClient)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());

    // Without a login the command is not even looked at.
    ProtocolClient stranger(port());
    REQUIRE CHECK(encrypt(stranger));
    CHECK(send(stranger, "loguseraction action=9 source=2 targets=[gate]"));

    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));

    struct Case {
        char const* line;
        char const* expected; // the entry, or "" for none
    };
    Case const cases[] = {
        {"loguseraction source=2 targets=[gate]", ""},                                            // no action
        {"loguseraction action=9 targets=[gate]", ""},                                            // no source
        {"loguseraction action=9 source=2", ""},                                                  // no targets
        {"loguseraction action=9 source=x targets=[gate]", ""},                                   // source no number
        {"loguseraction action=nine source=2 targets=[gate]", ""},                                // action no number
        {"loguseraction action=9 source=2 targets=[nosuchcamera]", ""},                           // no such camera
        {"loguseraction action=3 source=1 targets=[gate][yard] extra1=[1][x] extra2=[2][4]", ""}, // a bad pair
        // Whatever source the client names, the entry is from a client; words come in any order.
        {"loguseraction source=3 action=9 targets=[gate]", "9 2 alice | gate:-:-"},
        {"loguseraction action=3 source=1 targets=[gate][yard] extra1=[100][300] extra2=[200][400]",
         "3 2 alice | gate:100:200 yard:300:400"},
        {"loguseraction action=10 source=1 targets=[nosuchcamera][yard] extra1=[5]", "10 2 alice | yard:-:-"},
    };
    // Each entry is awaited before the next line goes, so that no two are written at once. The log
    // names the user by its object name.
    std::string const alice = admin->getName().getUTF8();
    std::vector<std::string> expected;
    for (Case const& c : cases) {
        CHECK_CASE(c.line, send(client, c.line));
        if (*c.expected != '\0') {
            std::string entry = c.expected;
            entry.replace(entry.find("alice"), 5, alice);
            expected.push_back(entry);
            eventually([&] { return entries() == expected; });
        }
        CHECK_CASE_EQUAL(c.line, joined(expected), joined(entries()));
    }
}

// A client records only what a client does with cameras (watched recordings, snapshots, clips,
// backups), with the right that takes, and only about cameras its user may see.
TEST_FIXTURE(UserActionFixture, LogUserActionTakesOnlyClientActionsTheUserHasTheRightsFor)
{
    REQUIRE CHECK(ready);
    rights.refuseCamera(yard->getName().getUTF8());
    REQUIRE CHECK(start());
    ProtocolClient administrator(port());
    REQUIRE CHECK(logIn(administrator, "alice", "s3cret"));
    ProtocolClient user(port());
    REQUIRE CHECK(logInAs(user, plain));

    struct Case {
        ProtocolClient& client;
        char const* line;
        char const* expected; // the entry, or "" for none
    };
    Case const cases[] = {
        {administrator, "loguseraction action=2 source=2 targets=[gate]", ""},  // logged out
        {administrator, "loguseraction action=4 source=2 targets=[gate]", ""},  // added a device
        {administrator, "loguseraction action=7 source=2 targets=[gate]", ""},  // deleted a user
        {administrator, "loguseraction action=11 source=2 targets=[gate]", ""}, // quit the program
        {administrator, "loguseraction action=13 source=2 targets=[gate]", ""}, // a failed login
        {administrator, "loguseraction action=0 source=2 targets=[gate]", ""},
        {administrator, "loguseraction action=99 source=2 targets=[gate]", ""},
        {administrator, "loguseraction action=9 source=2 targets=[yard]", ""}, // a camera it may not see
        {user, "loguseraction action=3 source=2 targets=[gate]", ""},          // no right to recordings
        {user, "loguseraction action=8 source=2 targets=[gate]", ""},          // no right to live video
        {administrator, "loguseraction action=8 source=2 targets=[gate][yard]", "8 2 alice | gate:-:-"},
    };
    std::string const alice = admin->getName().getUTF8();
    std::vector<std::string> expected;
    for (Case const& c : cases) {
        CHECK_CASE(c.line, send(c.client, c.line));
        if (*c.expected != '\0') {
            std::string entry = c.expected;
            entry.replace(entry.find("alice"), 5, alice);
            expected.push_back(entry);
            eventually([&] { return entries() == expected; });
        }
        CHECK_CASE_EQUAL(c.line, joined(expected), joined(entries()));
    }
}

// A failed password login is logged with the name and the address, never the password, and recorded
// for the account; the next attempt from that address or for that name waits on the server clock,
// however right its password.
TEST_FIXTURE(UserActionFixture, FailedPasswordLoginsAreLoggedAndSlowTheNextAttempt)
{
    REQUIRE CHECK(ready);
    dvr::ManualSteadyClock clock;
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(encrypt(client));
    CHECK_EQUAL(std::string("login failed", 13), login(client, "alice", "Wr0ngSecret"));
    CHECK(logged(captured, "Failed login of user \"alice\" from 127.0.0.1"));
    CHECK(!logged(captured, "Wr0ngSecret"));
    std::string const legacy = encryptTraditionalRemoteProtocolPassword(dvr::US("Wr0ngSecret")).getUTF8();
    CHECK(!logged(captured, legacy));
    std::string const failed = "13 2 " + admin->getName().getUTF8() + " |";
    CHECK(eventually([&] { return entries() == std::vector<std::string>{failed}; }));
    CHECK_EQUAL(joined({failed}), joined(entries()));

    // The right password right after waits for its turn, then succeeds.
    std::string const right = encryptTraditionalRemoteProtocolPassword(dvr::US("s3cret")).getUTF8();
    client.request(2, -1, "login alice " + right + " 12 70");
    CHECK(!client.readResponse(std::chrono::milliseconds(400)).has_value());
    clock.advance(std::chrono::milliseconds(dvr::LoginThrottle::firstWaitMs));
    std::optional<servertest::Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(std::string("login successful", 17), answer->payload);

    // A name without an account is logged too, but has no account to record it for.
    ProtocolClient stranger(port());
    REQUIRE CHECK(encrypt(stranger));
    CHECK_EQUAL(std::string("login failed", 13), login(stranger, "nobody", "guess"));
    CHECK(logged(captured, "Failed login of user \"nobody\" from 127.0.0.1"));
    CHECK_EQUAL(joined({failed}), joined(entries()));
}

TEST_FIXTURE(UserActionFixture, PasswordLoginsAreRecordedAndAFailedOneLogsTheUserOut)
{
    REQUIRE CHECK(ready);
    REQUIRE CHECK(start());
    auto logins = [this] {
        return joined(rowsOf("SELECT u.action || ' ' || u.actionsource || ' ' || o.name AS r FROM UserLog u "
                             "JOIN Object o ON o.id = u.user WHERE u.action IN (1, 2) ORDER BY u.id"));
    };
    std::string const alice = admin->getName().getUTF8();

    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    CHECK(eventually([&] { return logins() == "1 2 " + alice + "\n"; }));
    CHECK_EQUAL("1 2 " + alice + "\n", logins());

    // A wrong password on the logged-in connection ends its login; a failure with nobody logged in
    // records nothing.
    CHECK_EQUAL(std::string("login failed", 13), login(client, "alice", "wrong"));
    ProtocolClient stranger(port());
    REQUIRE CHECK(encrypt(stranger));
    CHECK_EQUAL(std::string("login failed", 13), login(stranger, "bob", "wrong"));
    std::string const expected = "1 2 " + alice + "\n2 2 " + alice + "\n";
    CHECK(eventually([&] { return logins() == expected; }));
    CHECK_EQUAL(expected, logins());
}
