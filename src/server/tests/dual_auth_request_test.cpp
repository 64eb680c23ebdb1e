// Tests of the two-person authorisation requests on a loopback connection: the outcome texts, the
// state observer's first answer, its answer after each change and its empty answers in between, and no
// answer at all before a login.
#include "server/dual_auth_requests.h"
#include "server/tests/repeat_checks.h"
#include "server/tests/request_fixture.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <map>
#include <string>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace dual_auth_request_test {

// alice and carol are the designated pair; bob is not.
struct DualAuthFixture : RequestFixture {
    DualAuthFixture()
    {
        carol->makeAdmin();
        environment.globals.setSn(dvr::US("dualauth_user_a"), admin->getName());
        environment.globals.setSn(dvr::US("dualauth_user_b"), carol->getName());
        environment.globals.setIn(dvr::US("dualauth_enable"), 1);
    }

    static std::string error(char const* encoded) { return std::string("error description=") + encoded + '\0'; }

    dvrSharedObject<dvrUser> carol =
        environment.userManager->addUser(dvr::US("carol"), dvr::US("pa55"), boost::none);
};

TEST_FIXTURE(DualAuthFixture, TheOutcomeOfEachAuthorisation)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    struct Case {
        char const* text;
        std::string expected;
    };
    Case const cases[] = {
        {"dualauthorize", error("Syntax%20error")},
        {"dualauthorize lock unlock", error("Syntax%20error")},
        {"dualauthorize unlock usernames=[alice][carol][bob] passwords=[s3cret][pa55][hunter2]",
         error("Syntax%20error")},
        {"dualauthorize unlock usernames=[alice][carol] passwords=[s3cret]", error("Syntax%20error")},
        {"dualauthorize unlock usernames=[alice][carol] passwords=[s3cret][wrong]",
         error("Invalid%20username%20or%20password.")},
        {"dualauthorize unlock usernames=[alice][alice] passwords=[s3cret][s3cret]",
         error("Cannot%20dual-authorize%20using%20the%20same%20user%20twice.")},
        {"dualauthorize unlock usernames=[alice][bob] passwords=[s3cret][hunter2]",
         error("Not%20a%20dual-authorizing%20user.")},
        {"dualauthorize unlock usernames=[carol][alice] passwords=[pa55][s3cret]", std::string("ok", 3)},
        {"dualauthorize lock", std::string("ok", 3)},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases) {
        client.request(id, -1, c.text);
        CHECK_CASE(c.text, c.expected == servertest::nextPayload(client, id));
        ++id;
    }
}

TEST_FIXTURE(DualAuthFixture, TheStateObserverAnswersFirstAndAfterEachChange)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 20, "observedualauthstate");
    CHECK_EQUAL("dualauthorized=0", servertest::nextPayload(client, 4));
    CHECK(servertest::answersOnlyEmpty(client, 4));

    // A grant or an end takes effect when "dualauthorize" is made, so the observer's answer may come
    // before the outcome: the two are read in whatever order they come.
    struct Step {
        char const* text;
        char const* state;
    };
    Step const steps[] = {
        {"dualauthorize unlock usernames=[alice][carol] passwords=[s3cret][pa55]", "dualauthorized=1"},
        {"dualauthorize lock", "dualauthorized=0"},
    };
    std::uint32_t id = 5;
    for (Step const& step : steps) {
        client.request(id, -1, step.text);
        std::map<std::uint32_t, std::string> const answers = servertest::nextNonEmptyOfEach(client, {4, id});
        CHECK_CASE(step.text, answers.count(id) == 1 && answers.at(id) == std::string("ok", 3));
        CHECK_CASE(step.text, answers.count(4) == 1 && answers.at(4) == step.state);
        CHECK_CASE(step.text, servertest::answersOnlyEmpty(client, 4));
        ++id;
    }
}

TEST_FIXTURE(DualAuthFixture, BeforeALoginNoCredentialsAreLookedAt)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(encrypt(client));
    client.request(4, -1, "dualauthorize unlock usernames=[alice][carol] passwords=[s3cret][pa55]");
    CHECK_EQUAL("403 Login required", client.readLine().value_or("<none>"));
    client.request(5, -1, "dualauthorize unlock usernames=[alice][carol] passwords=[s3cret][wrong]");
    CHECK_EQUAL("403 Login required", client.readLine().value_or("<none>"));
}

} // namespace
