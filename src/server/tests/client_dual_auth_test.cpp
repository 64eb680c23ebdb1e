// Tests of two-person authorisation of a linked recorder's recordings, against this recorder's own
// server on loopback: granting it through the link, the remote recorder's report of the state, a
// refusal passed on with its message, ending it, and a link that is not connected.
#include "server/tests/link_fixture.h"

#include "testing/eventually.h"
#include "users/dual_authorizer.h"

#include <UnitTest++/UnitTestPP.h>

#include <mutex>
#include <optional>
#include <string>

using dvr::testing::eventually;

using dvr::US;
using State = dvrConnection::State;

namespace {

// alice and carol are the served recorder's designated pair; the linked recorder is listed as a device.
struct DualAuthLinkFixture : servertest::LinkFixture {
    DualAuthLinkFixture()
    {
        carol->makeAdmin();
        environment.globals.setSn(US("dualauth_user_a"), admin->getName());
        environment.globals.setSn(US("dualauth_user_b"), carol->getName());
        environment.globals.setIn(US("dualauth_enable"), 1);
        setUp(*remote);
        environment.devices.push_back(dvrSharedObject<dvrObject>(remote));
        catcher.onCommand = [this](dvrCommand const& command) {
            if (command.command == US("certdialog"))
                remote->getSettingSet()->setSn(US("certaccept"), US("accept"));
        };
    }
    ~DualAuthLinkFixture()
    {
        remote->closeConnection(false);
        // The server's connection threads read the device list: they end before it is cleared.
        server.deinit();
        environment.devices.clear();
    }

    bool connect()
    {
        remote->getSettingSet()->setI(US("connect"), 1);
        return eventually([this] {
            remote->refresh();
            return remote->isLinkConnected();
        });
    }

    // Asks for authorisation through the link and waits for the outcome: "ok" or the error message.
    std::string authorize(char const* secondPassword)
    {
        std::mutex lock;
        std::optional<std::string> outcome;
        dvr::RequestHandle const handle = dvr::DualAuthorizer::tryAuthorize(
            [&](dvr::UString const&, boost::optional<dvr::UString> const& error) {
                std::lock_guard guard(lock);
                outcome = error ? error->getUTF8() : std::string("ok");
            },
            remote->getName(), US("alice"), US("s3cret"), US("carol"), dvr::UString::fromUTF8(secondPassword));
        if (!eventually([&] {
                std::lock_guard guard(lock);
                return outcome.has_value();
            }))
            return "no answer";
        std::lock_guard guard(lock);
        return *outcome;
    }

    dvrSharedObject<dvrUser> carol = environment.userManager->addUser(US("carol"), US("pa55"), boost::none);
    dvrSharedObject<dvrDevice_client> remote{new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary)};
};

} // namespace

SUITE(ClientDualAuthorization)
{
    TEST_FIXTURE(DualAuthLinkFixture, TheLinkGrantsReportsAndEndsTwoPersonAuthorisation)
    {
        // Not connected: the attempt fails at once, without a request.
        CHECK_EQUAL("Connection failed", authorize("pa55"));

        REQUIRE CHECK(connect());
        dvr::UString const source = remote->getName();
        CHECK(eventually([&] { return dvr::DualAuthorizer::enabled(source); }));
        CHECK(dvr::DualAuthorizer::hasLimitedPermission(source));

        // A wrong password comes back with the remote recorder's message; the link stays unauthorised.
        CHECK_EQUAL("Invalid username or password.", authorize("wrong"));
        CHECK(!remote->isDualAuthorized());

        // The pair grants it, and the remote recorder's report of the state reaches the link.
        CHECK_EQUAL("ok", authorize("pa55"));
        CHECK(eventually([this] { return remote->isDualAuthorized(); }));
        CHECK(!dvr::DualAuthorizer::hasLimitedPermission(source));

        // Ending it on the remote recorder is reported back as well.
        dvr::DualAuthorizer::deauthorize(remote.operator->());
        CHECK(eventually([this] { return !remote->isDualAuthorized(); }));
        CHECK(dvr::DualAuthorizer::hasLimitedPermission(source));
    }
}
