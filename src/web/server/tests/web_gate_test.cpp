// The login gate for every road into the server: its decision for peers of any address, and the
// WebSocket upgrades it lets through, sends to the login or refuses.
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "web/server/tests/web_server_fixture.h"
#include "web/server/web_gate.h"
#include "web/server/web_page_factory.h"
#include "web/server/web_page_session.h"

#include <UnitTest++/UnitTest++.h>

#include <mutex>
#include <vector>

using webserver_fixture::ServerFixture;

namespace {

// What the server asked the factory for: the page's kind and the login it runs under.
struct MadePage {
    dvr::WebPageFactory::Kind kind = static_cast<dvr::WebPageFactory::Kind>(-1);
    bool system = false;
    dvr::UString user;
};

// Keeps what was asked for and makes no page, so the connection closes.
class RecordingFactory : public dvr::WebPageFactory {
public:
    std::unique_ptr<dvr::WebPageSession> createPage(Kind kind, dvr::LoginState const& login, http::HttpRequest const&,
                                                    dvrSharedObject<dvrNetwork>, dvrDevice_httpServer*) override
    {
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(login);
        std::lock_guard lock(m_lock);
        m_made.push_back({kind, login.forceAdminMode, user ? user->getName() : dvr::UString()});
        return nullptr;
    }
    std::size_t count()
    {
        std::lock_guard lock(m_lock);
        return m_made.size();
    }
    MadePage last()
    {
        std::lock_guard lock(m_lock);
        return m_made.back();
    }

private:
    std::mutex m_lock;
    std::vector<MadePage> m_made;
};

std::string upgrade(std::string const& path, std::string const& extra = std::string())
{
    return "GET " + path +
           " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
           extra + "\r\n";
}

struct GateFixture : ServerFixture {
    // The page that an upgrade request made.
    MadePage upgradeTo(std::string const& request)
    {
        std::size_t const before = made.count();
        web_testing::RawClient client(server.port());
        client.write(request);
        if (!dvr::testing::eventually("the page made", [&] { return made.count() > before; }))
            return {};
        return made.last();
    }
    dvr::Installed<dvr::WebPageFactory, RecordingFactory> made;
};

} // namespace

SUITE(WebGate)
{
    TEST(TheGateDecidesAlikeForEveryPeerAndRoad)
    {
        using dvr::GateAnswer;
        using dvr::WebRoad;
        struct Case {
            char const* name;
            bool accounts;
            char const* peer;
            bool required;
            WebRoad road;
            bool proven;
            GateAnswer expected;
        };
        std::vector<Case> const cases{
            {"no accounts, own host", false, "127.0.0.1", true, WebRoad::Settings, false, GateAnswer::AsSystem},
            {"no accounts, own host over IPv6", false, "::1", false, WebRoad::Viewing, false, GateAnswer::AsSystem},
            {"no accounts, another host, settings", false, "192.0.2.7", true, WebRoad::Settings, false,
             GateAnswer::Refuse},
            {"no accounts, another host, viewing", false, "192.0.2.7", false, WebRoad::Viewing, false,
             GateAnswer::Refuse},
            {"no accounts, mapped address of another host", false, "::ffff:10.0.0.1", true, WebRoad::Viewing, false,
             GateAnswer::Refuse},
            {"no accounts, unknown peer", false, "", true, WebRoad::Viewing, false, GateAnswer::Refuse},
            {"login required, proven", true, "192.0.2.7", true, WebRoad::Viewing, true, GateAnswer::AsUser},
            {"login required, not proven", true, "127.0.0.1", true, WebRoad::Viewing, false, GateAnswer::Login},
            {"no login required, viewing", true, "192.0.2.7", false, WebRoad::Viewing, false, GateAnswer::AsSystem},
            {"no login required, settings not proven", true, "127.0.0.1", false, WebRoad::Settings, false,
             GateAnswer::Login},
            {"no login required, settings proven", true, "192.0.2.7", false, WebRoad::Settings, true,
             GateAnswer::AsUser},
        };
        for (Case const& test : cases)
            CHECK_CASE(test.name, dvr::webGate(test.accounts, dvr::UString::fromUTF8(test.peer), test.required,
                                               test.road, test.proven) == test.expected);
        for (auto const& [host, loopback] : std::vector<std::pair<char const*, bool>>{
                 {"127.0.0.1", true}, {"127.8.0.2", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
                 {"10.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"1127.0.0.1", false}, {"", false}})
            CHECK_CASE(host, dvr::isLoopbackHost(dvr::UString::fromUTF8(host)) == loopback);
    }

    // Without "requireauth" the view pages open for anyone, but the settings page still needs a
    // login, and runs under that login, not the system's.
    TEST_FIXTURE(GateFixture, TheSettingsPageNeedsALoginEvenWhenViewingIsOpen)
    {
        server.getSettingSet()->setIn(dvr::US("requireauth"), 0);
        REQUIRE CHECK(start());
        using Kind = dvr::WebPageFactory::Kind;
        MadePage page = upgradeTo(upgrade("/webview"));
        CHECK(page.kind == Kind::View && page.system);
        page = upgradeTo(upgrade("/websettings"));
        CHECK(page.kind == Kind::Login && !page.system);
        page = upgradeTo(upgrade("/websettings", cookies(admin)));
        CHECK(page.kind == Kind::Settings && !page.system);
        CHECK_EQUAL(admin->getName().getUTF8(), page.user.getUTF8());
        page = upgradeTo(upgrade("/websettings", cookies(plain)));
        CHECK(page.kind == Kind::Settings && !page.system);
        CHECK_EQUAL(plain->getName().getUTF8(), page.user.getUTF8());
    }

    // Without accounts a peer of another host gets neither a page nor the settings, over HTTP or
    // WebSocket; the recorder's own host gets the settings page, where the first account is added.
    TEST_FIXTURE(GateFixture, WithoutAccountsOnlyTheOwnHostIsUpgraded)
    {
        {
            dvr::LoginState::SystemScope const system;
            dvr::UString error;
            REQUIRE CHECK(environment.userManager->delUser(plain->getName(), error));
            REQUIRE CHECK(environment.userManager->delUser(admin->getName(), error));
        }
        REQUIRE CHECK(start());
        MadePage const page = upgradeTo(upgrade("/websettings"));
        CHECK(page.kind == dvr::WebPageFactory::Kind::Settings && page.system);
    }
}
