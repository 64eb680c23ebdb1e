// Two-person authorisation: which sources it limits and how far, granting it locally with the
// designated pair, and the request to a linked remote recorder with its answers and withdrawal.
#include "users/dual_authorizer.h"

#include "objects/response_handler.h"
#include "testing/case_check.h"
#include "users/dual_auth_remote.h"
#include "users/tests/users_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dvr::DualAuthorizer;
using dvr::UString;
using users_fixture::Environment;

// A linked remote recorder's client device: its reported settings and state, and the requests sent.
class Remote : public users_fixture::Device, public dvrDualAuthRemote {
public:
    // Passes "client" as the device type and adds the two settings that rules() later fills, so a
    // test switches the recorder's own two-person rule on before it expects a limit from it.
    explicit Remote(UString const& name) : Device(dvr::US("client"), name)
    {
        m_server.add(dvr::US("dualauth_enable"), dvr::US("E"), UString(), {DVR_NUMBER, DVR_VALUE_INT});
        m_server.add(dvr::US("dualauth_limitperiod"), dvr::US("P"), UString(), {DVR_NUMBER, DVR_VALUE_INT});
    }

    // Hands out m_server itself and not a copy, so values that rules() writes after the device was
    // placed in the environment are what the next question to DualAuthorizer reads.
    dvrSettingSet const& getServerSettingSet() const override { return m_server; }
    bool isDualAuthorized() const override { return dualAuthorized; }
    bool isLinkConnected() const override { return connected; }
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, UString const& request,
                                 std::int32_t, bool) override
    {
        // An id of 0 means the request was not taken. Returning before both push_back calls leaves
        // requests and handlers untouched, so the position of an entry still matches its id.
        if (refuse)
            return 0;
        requests.push_back(request);
        handlers.push_back(handler);
        // The id is the list size after the push: the first request gets 1, the second 2. It can
        // therefore never be mistaken for the 0 of a refusal.
        return static_cast<std::uint32_t>(requests.size());
    }
    bool deleteRequests(std::uint32_t id) override
    {
        // Ids are noted in the order of withdrawal, repeated ones included, so a test can compare
        // the whole list and see a second withdrawal as well as a missing one.
        deleted.push_back(id);
        // Id 1 lives at index 0, hence the subtraction; at() throws for an id that was never given
        // out. The slot is emptied and not erased, because erasing would shift the later handlers
        // away from their ids.
        handlers.at(id - 1) = dvrSharedObject<dvrResponseHandler>();
        return true;
    }

    // The remote recorder's answer to the last request, as the link's reading thread hands it over.
    void answer(std::string const& text)
    {
        // The local copy keeps the handler alive while it delivers, even if the outcome callback
        // withdraws the request and empties the slot. An accepted request must exist already,
        // since back() on an empty list is undefined.
        dvrSharedObject<dvrResponseHandler> const handler = handlers.back();
        auto const length = static_cast<unsigned>(text.size());
        // The handler supplies the memory: ask for a buffer of the exact length, fill it, then
        // pass the same buffer back to dataReceived. The length counts the text's bytes without a
        // terminating zero.
        void* const buffer = handler->getBuffer(length, 1);
        std::memcpy(buffer, text.data(), text.size());
        handler->dataReceived(buffer, length, 1);
    }

    // The period is in minutes while DualAuthorizer answers in seconds, so rules(1, 2) leads to a
    // limit of 120.
    void rules(int enable, int minutes)
    {
        m_server.setIn(dvr::US("dualauth_enable"), enable);
        m_server.setIn(dvr::US("dualauth_limitperiod"), minutes);
    }

    bool dualAuthorized = false;
    bool connected = true;
    bool refuse = false;
    std::vector<UString> requests;
    // Runs parallel to requests: index n belongs to id n + 1. An emptied entry marks a withdrawn
    // request.
    std::vector<dvrSharedObject<dvrResponseHandler>> handlers;
    std::vector<std::uint32_t> deleted;

private:
    dvrSettingSet m_server;
};

// Records the outcomes a callback receives.
struct Outcomes {
    // The callback holds a pointer to this object, so the Outcomes must stay in place for as long
    // as a request can still report. The tests declare it before the request handle, which is
    // therefore destroyed first.
    DualAuthorizer::Callback callback()
    {
        return [this](UString const& source, boost::optional<UString> const& error) {
            sources.push_back(source);
            // A missing error becomes the word "success", so one list holds both kinds of outcome.
            // Comparing the whole list also proves how often the callback ran.
            errors.push_back(error ? error->getUTF8() : std::string("success"));
        };
    }
    std::vector<UString> sources;
    std::vector<std::string> errors;
};

// The designated pair a and b, and a third user c; passwords are the login names twice.
struct Pair {
    explicit Pair(Environment& environment)
    {
        dvrUserManager& users = *environment.userManager;
        a = users.addUser(dvr::US("a"), dvr::US("aa"), boost::none);
        b = users.addUser(dvr::US("b"), dvr::US("bb"), boost::none);
        c = users.addUser(dvr::US("c"), dvr::US("cc"), boost::none);
        environment.globals.setIn(dvr::US("dualauth_enable"), 1);
        // The designated users are stored by object name, while tryAuthorize is given login names;
        // the two must not be exchanged.
        environment.globals.setSn(dvr::US("dualauth_user_a"), a->getName());
        environment.globals.setSn(dvr::US("dualauth_user_b"), b->getName());
    }
    dvrSharedObject<dvrUser> a;
    dvrSharedObject<dvrUser> b;
    dvrSharedObject<dvrUser> c;
};

TEST(LocalLimitFollowsTheGlobalSettings)
{
    Environment environment;
    CHECK(!DualAuthorizer::enabled(UString()));
    CHECK(!DualAuthorizer::hasLimitedPermission(UString()));
    CHECK(!DualAuthorizer::getPermittedSeconds(UString()));

    environment.globals.setIn(dvr::US("dualauth_enable"), 1);
    CHECK(DualAuthorizer::hasLimitedPermission(UString()));
    // With the period left alone the limit is 300 seconds. The fallback of -1 keeps "no limit"
    // apart from a limit of 0, which the next lines expect as a real value.
    CHECK_EQUAL(300, DualAuthorizer::getPermittedSeconds(UString()).value_or(-1));
    environment.globals.setIn(dvr::US("dualauth_limitperiod"), 0);
    CHECK_EQUAL(0, DualAuthorizer::getPermittedSeconds(UString()).value_or(-1));

    // The flag belongs to the login state and to the copies that share it.
    dvr::LoginState const shared(dvr::LoginState::current());
    dvr::LoginState::current().dualAuthorized.setVal(true);
    CHECK(shared.dualAuthorized.getVal());
    // Once the flag is set there is no value at all, although the period is still 0 minutes: being
    // authorised removes the limit and does not lengthen it.
    CHECK(!DualAuthorizer::getPermittedSeconds(UString()));
}

TEST(LocalGrantNeedsTheDesignatedPair)
{
    Environment environment;
    Pair const pair(environment);
    struct Case {
        char const* name;
        char const* loginA;
        char const* passwordA;
        char const* loginB;
        char const* passwordB;
        char const* outcome;
    };
    // Order within the pair does not matter, but both logins must be valid, different and
    // designated. User c has a correct password and still fails, which separates a wrong login
    // from a wrong person.
    Case const cases[] = {
        {"designated pair", "a", "aa", "b", "bb", "success"},
        {"designated pair in the other order", "b", "bb", "a", "aa", "success"},
        {"a third user", "a", "aa", "c", "cc", "Not a dual-authorizing user."},
        {"the same user twice", "a", "aa", "a", "aa", "Cannot dual-authorize using the same user twice."},
        {"a wrong password", "a", "aa", "b", "xx", "Invalid username or password."},
        {"an unknown user", "z", "zz", "b", "bb", "Invalid username or password."},
    };
    for (Case const& c : cases) {
        // A fresh login state per case is needed because the flag of a granted case would
        // otherwise carry over and make the next refusal look granted.
        dvr::LoginState::current() = dvr::LoginState();
        // The logged-in user is c, who is not one of the pair: naming two logins needs somebody
        // logged in, but not one of the two.
        dvrUser::setLoggedIn(dvr::LoginState::current(), pair.c);
        Outcomes outcomes;
        dvr::RequestHandle const handle = DualAuthorizer::tryAuthorize(
            outcomes.callback(), UString(), UString::fromASCII(c.loginA), UString::fromASCII(c.passwordA),
            UString::fromASCII(c.loginB), UString::fromASCII(c.passwordB));
        // A local decision is reported before tryAuthorize returns, so nothing is left to withdraw
        // and the handle is inactive.
        CHECK_CASE(c.name, !handle.active());
        CHECK_CASE(c.name, outcomes.errors == std::vector<std::string>{c.outcome});
        bool const granted = std::string(c.outcome) == "success";
        CHECK_CASE_EQUAL(c.name, granted, dvr::LoginState::current().dualAuthorized.getVal());
        CHECK_CASE_EQUAL(c.name, !granted, DualAuthorizer::hasLimitedPermission(UString()));
    }
    DualAuthorizer::deauthorize();
    CHECK(DualAuthorizer::hasLimitedPermission(UString()));

    // Nobody logged in (a connection that has not logged in): refused even for the designated pair.
    dvr::LoginState::current() = dvr::LoginState();
    Outcomes anonymous;
    DualAuthorizer::tryAuthorize(anonymous.callback(), UString(), dvr::US("a"), dvr::US("aa"), dvr::US("b"),
                                 dvr::US("bb"));
    CHECK((anonymous.errors == std::vector<std::string>{"Not logged in"}));
    CHECK(DualAuthorizer::hasLimitedPermission(UString()));

    // As the logged-in user.
    Outcomes outcomes;
    // With a single login given, the logged-in user counts as the other half of the pair. The same
    // call is made before and after user a logs in, so the login alone turns "Not logged in" into
    // "success".
    DualAuthorizer::tryAuthorize(outcomes.callback(), UString(), dvr::US("b"), dvr::US("bb"));
    dvrUser::setLoggedIn(dvr::LoginState::current(), pair.a);
    DualAuthorizer::tryAuthorize(outcomes.callback(), UString(), dvr::US("b"), dvr::US("bb"));
    CHECK((outcomes.errors == std::vector<std::string>{"Not logged in", "success"}));
    CHECK(!DualAuthorizer::hasLimitedPermission(UString()));
}

TEST(RemoteSourcesFollowTheirRecorder)
{
    Environment environment;
    environment.globals.setIn(dvr::US("dualauth_enable"), 1);
    auto* const remote = new Remote(dvr::US("linked"));
    environment.devices = {dvrSharedObject<dvrObject>(remote),
                           dvrSharedObject<dvrObject>(new users_fixture::Device(dvr::US("camera"), dvr::US("plain")))};
    remote->rules(1, 2);

    // A device that is no linked recorder has no limit, and neither has an unknown name, although
    // the global setting is on; that setting governs the empty source name.
    CHECK(!DualAuthorizer::hasLimitedPermission(dvr::US("plain")));
    CHECK(!DualAuthorizer::hasLimitedPermission(dvr::US("unknown")));
    CHECK_EQUAL(120, DualAuthorizer::getPermittedSeconds(dvr::US("linked")).value_or(-1));
    std::vector<UString> const sources = {UString(), dvr::US("linked"), dvr::US("plain")};
    // The shortest limit among the sources wins: 300 for the local system, 120 for "linked" and
    // none for "plain" give 120. Two of the three count as limited.
    CHECK_EQUAL(120, DualAuthorizer::getPermittedSeconds(sources).value_or(-1));
    CHECK_EQUAL(2u, DualAuthorizer::limitedPermissions(sources));
    CHECK(!DualAuthorizer::getPermittedSeconds(std::vector<UString>()));
    remote->dualAuthorized = true;
    // The recorder's own authorisation lifts its limit alone, so the local 300 seconds remain as
    // the shortest.
    CHECK_EQUAL(300, DualAuthorizer::getPermittedSeconds(sources).value_or(-1));

    // No request without a connected client device.
    remote->connected = false;
    Outcomes outcomes;
    for (char const* source : {"plain", "linked"})
        DualAuthorizer::tryAuthorize(outcomes.callback(), UString::fromASCII(source), dvr::US("a"), dvr::US("aa"),
                                     dvr::US("b"), dvr::US("bb"));
    // "plain" cannot take such a request and "linked" is down, yet both end in the same error
    // through the callback, so a caller need not tell the two apart.
    CHECK((outcomes.errors == std::vector<std::string>{"Connection failed", "Connection failed"}));
    CHECK(remote->requests.empty());
}

TEST(RemoteAnswersBecomeOutcomes)
{
    Environment environment;
    auto* const remote = new Remote(dvr::US("linked"));
    environment.devices = {dvrSharedObject<dvrObject>(remote)};
    struct Case {
        char const* answer;
        char const* outcome;
    };
    // Success needs exactly "ok"; "okay" is refused. An error counts as the recorder's message
    // when it has one description, which is percent-decoded; a missing, differently named or
    // two-part description becomes "Protocol error".
    Case const cases[] = {
        {"ok", "success"},
        {"error description=Not%20a%20dual-authorizing%20user.", "Not a dual-authorizing user."},
        {"error", "Protocol error"},
        {"error ", "Protocol error"},
        {"error reason=x", "Protocol error"},
        {"error description=[one][two]", "Protocol error"},
        {"okay", "Protocol error"},
    };
    for (Case const& c : cases) {
        Outcomes outcomes;
        // The handle has to be kept until the answer is in, because releasing it withdraws the
        // request.
        dvr::RequestHandle const handle = DualAuthorizer::tryAuthorize(
            outcomes.callback(), dvr::US("linked"), dvr::US("a b"), dvr::US("p]w"), dvr::US("b"), dvr::US("pb"));
        CHECK_CASE(c.answer, handle.active());
        // A closing bracket inside a value would end its bracketed item and a space would end the
        // argument, so "p]w" travels as "p%5dw" and "a b" as "a%20b". Passwords and user names are
        // listed in the same order.
        CHECK_CASE_EQUAL(c.answer, std::string("dualauthorize unlock passwords=[p%5dw][pb] usernames=[a%20b][b]"),
                         remote->requests.back().getUTF8());
        remote->answer(c.answer);
        CHECK_CASE(c.answer, outcomes.errors == std::vector<std::string>{c.outcome});
        CHECK_CASE(c.answer, outcomes.sources.size() == 1 && outcomes.sources[0] == remote->getName());
    }
}

TEST(ReleasingTheHandleWithdrawsTheRequest)
{
    Environment environment;
    auto* const remote = new Remote(dvr::US("linked"));
    environment.devices = {dvrSharedObject<dvrObject>(remote)};
    Outcomes outcomes;
    dvr::RequestHandle handle = DualAuthorizer::tryAuthorize(outcomes.callback(), dvr::US("linked"), dvr::US("a"),
                                                             dvr::US("aa"), dvr::US("b"), dvr::US("bb"));
    // Taken before the release, because deleteRequests empties the slot. It plays an answer that
    // was already on its way when the request was withdrawn.
    dvrSharedObject<dvrResponseHandler> const late = remote->handlers.back();
    handle.reset();
    CHECK((remote->deleted == std::vector<std::uint32_t>{1}));
    void* const buffer = late->getBuffer(2, 1);
    std::memcpy(buffer, "ok", 2);
    late->dataReceived(buffer, 2, 1);
    // The late "ok" is swallowed by the handler. A callback here could reach an owner that
    // released its handle because it was going away.
    CHECK(outcomes.errors.empty());

    // A refused request is reported at once.
    remote->refuse = true;
    handle = DualAuthorizer::tryAuthorize(outcomes.callback(), dvr::US("linked"), dvr::US("a"), dvr::US("aa"),
                                          dvr::US("b"), dvr::US("bb"));
    CHECK(!handle.active());
    CHECK((outcomes.errors == std::vector<std::string>{"Connection failed"}));
}

TEST(DeauthorizingEverywhereReachesConnectedRecordersOnly)
{
    Environment environment;
    auto* const connected = new Remote(dvr::US("up"));
    auto* const disconnected = new Remote(dvr::US("down"));
    disconnected->connected = false;
    environment.devices = {dvrSharedObject<dvrObject>(connected), dvrSharedObject<dvrObject>(disconnected)};
    dvr::LoginState::current().dualAuthorized.setVal(true);
    DualAuthorizer::deauthorize();
    CHECK(!dvr::LoginState::current().dualAuthorized.getVal());
    // The local flag is cleared and the connected recorder gets one lock request, although no
    // request for it was made earlier in this test.
    CHECK((connected->requests == std::vector<UString>{dvr::US("dualauthorize lock")}));
    CHECK(disconnected->requests.empty());
}

} // namespace
