// The login page through the HTTP server: a WebSocket without a login gets the login window and,
// after a good submission, the two login cookies and the redirect; and the redirect rules.
#include "web/ui/web_login.h"

#include "page_client.h"

#include "network/network.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "web/server/tests/web_server_fixture.h"
#include "web/ui/web_ui_page_factory.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/steady_clock.h"
#include "web/websocket_limits.h"

#include <wx/log.h>

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using dvr::testing::eventually;
using page_testing::readCommand;
using page_testing::readMessage;
using page_testing::textFrame;
using page_testing::upgrade;

namespace {

struct LoginFixture : webserver_fixture::ServerFixture {
    dvr::Installed<dvr::WebPageFactory, WebUiPageFactory> pages;
};

// A page that needs "c_live" and shows nothing.
class LivePage : public WebPage {
public:
    using WebPage::WebPage;
    ~LivePage() override { end(); }

protected:
    Window::AccessRights requiredAccessRights() const override { return {Window::Live}; }
};

// Bob in a group that grants "c_live", on a page of his over a loopback connection.
struct RightsFixture : webserver_fixture::ServerFixture, page_testing::PageClient {
    RightsFixture()
    {
        group->handleCommand(groupLine("c_live", "1"));
        group->addMember(plain);
        page = open<LivePage>("/webview", loginOf(plain), &server);
        opened = opened && !readCommand(client, "settitle").isNull();
    }
    dvrCommand groupLine(char const* right, char const* value) const
    {
        dvrCommand command(dvr::US("set"));
        command << dvr::US("group") << group->getName() << dvr::UString::fromASCII(right) << dvr::US("int")
                << dvr::UString::fromASCII(value);
        return command;
    }

    static dvr::LoginState loginOf(dvrSharedObject<dvrUser> const& user)
    {
        dvr::LoginState login;
        login.user.setVal(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
        return login;
    }

    std::shared_ptr<dvrGroup> group = environment.groupManager->createGroup(dvr::US("Viewers"));
    std::unique_ptr<LivePage> page;
};

struct LogoutFixture : webserver_fixture::ServerFixture, page_testing::PageClient {};

// Logs in through the page at path with the cookie header given and returns the cookies and
// the redirect as "name=value;...;-> target".
std::string logIn(LoginFixture& fixture, std::string const& cookies, char const* login, char const* password)
{
    web_testing::RawClient client(fixture.server.port());
    client.write(upgrade("/webview", cookies));
    if (client.head().find(" 101 ") == std::string::npos)
        return "no upgrade";
    Json::Value const dialog = readCommand(client, "opendialog");
    if (dialog.isNull())
        return "no login window";
    client.write(textFrame(std::string(R"({"messagetype":"window","windowId":"logindialog","contentId":"login",)") +
                           R"("controlType":"submit","arg":{"loginname":")" + login + R"(","password":")" + password +
                           "\"}}"));
    std::string seen;
    for (Json::Value message = readMessage(client); !message.isNull(); message = readMessage(client)) {
        std::string const command = message["message"]["command"].asString();
        if (command == "setcookie")
            seen += message["message"]["cookiename"].asString() + "=" + message["message"]["cookievalue"].asString() + ";";
        if (command == "redirect")
            return seen + "-> " + message["message"]["param"].asString();
        if (message["type"] == "window" && message["message"]["element"] == "errorText" &&
            message["message"]["text"].asString() != " ")
            return seen + "error";
        if (message["type"] == "notification")
            return seen + "notice: " + message["message"]["text"].asString();
    }
    return seen + "closed";
}

} // namespace

SUITE(WebLogin)
{
    TEST_FIXTURE(LoginFixture, ALoginGivesTheCookiesThenTheRedirect)
    {
        REQUIRE CHECK(start());
        std::string const id = admin->getName().getUTF8();
        std::regex const given("hash=[0-9a-f]{32};user=" + id + ";-> (.*)");
        auto target = [&](std::string const& result) {
            std::smatch match;
            return std::regex_match(result, match, given) ? match[1].str() : "no cookies: " + result;
        };
        // The administrator may watch live video: the live view unless another page was asked for.
        CHECK_EQUAL("/live", target(logIn(*this, "", "alice", "s3cret")));
        CHECK_EQUAL("/multiplexer",
                    target(logIn(*this, "Cookie: redirectUrl=%2Fmultiplexer\r\n", "alice", "s3cret")));
        CHECK_EQUAL("/live", target(logIn(*this, "Cookie: redirectUrl=%2F%2Fevil.example\r\n", "alice", "s3cret")));
        // Cookies that do not prove the user get the login page all the same.
        CHECK_EQUAL("/live", target(logIn(*this, "Cookie: user=" + id + "; hash=" + std::string(32, '0') + "\r\n",
                                      "alice", "s3cret")));
        // Every login is a session of its own.
        CHECK(logIn(*this, "", "alice", "s3cret") != logIn(*this, "", "alice", "s3cret"));
    }

    // A failed login is logged with its name and address and makes the next attempt from that
    // address wait: one made at once is refused unchecked, even with the right password.
    TEST_FIXTURE(LoginFixture, FailedLoginsAreLoggedAndSlowTheNext)
    {
        REQUIRE CHECK(start());
        // The throttle's clock stands still: the next attempt comes "at once", however long it takes.
        dvr::ManualSteadyClock const clock;
        dvr::testing::LogCapture const log;
        CHECK_EQUAL("error", logIn(*this, "", "alice", "wrong"));
        // Lines of the page thread reach the target through this thread.
        CHECK(eventually("the failure logged", [&] {
            wxLog::FlushActive();
            return log.contains("Failed login of user \"alice\" from 127.0.0.1.");
        }));
        CHECK(!log.contains("wrong"));
        std::string const refused = logIn(*this, "", "alice", "s3cret");
        CHECK_EQUAL("notice: Too many failed logins. Please try again later.", refused);
        server.loginThrottle().clear();
        CHECK(logIn(*this, "", "alice", "s3cret").find("-> /") != std::string::npos);
    }

    // Login pages beyond the bound of one address close the oldest of them, one for each newcomer; a
    // client that comes after them still gets its login page and logs in.
    TEST_FIXTURE(LoginFixture, TheOldestLoginPagesMakeRoomForANewcomer)
    {
        REQUIRE CHECK(start());
        std::size_t const bound = dvr::WebSocketLimits::maxPagesBeforeLoginPerAddress;
        std::size_t const extra = 3;
        std::vector<std::unique_ptr<web_testing::RawClient>> held;
        for (std::size_t i = 0; i < bound + extra; ++i) {
            held.push_back(std::make_unique<web_testing::RawClient>(server.port()));
            held.back()->write(upgrade("/webview"));
            REQUIRE CHECK(held.back()->head().find(" 101 ") != std::string::npos);
            REQUIRE CHECK(!readCommand(*held.back(), "opendialog").isNull());
            // Each page is counted before the next comes, so the oldest is the first one.
            if (i < bound)
                REQUIRE CHECK(eventually([&] { return server.loginPageCount() == i + 1; }));
            else
                CHECK(readCommand(*held[i - bound], "none").isNull());
        }
        CHECK_EQUAL(bound, server.loginPageCount());
        CHECK(logIn(*this, "", "alice", "s3cret").find("-> /") != std::string::npos);
        CHECK(readCommand(*held[extra], "none").isNull());
        CHECK(server.loginPageCount() <= bound);
    }

    // A login page that has waited its time for a login closes.
    TEST_FIXTURE(LoginFixture, ALoginPageClosesAtItsDeadline)
    {
        REQUIRE CHECK(start());
        dvr::ManualSteadyClock clock;
        web_testing::RawClient client(server.port());
        client.write(upgrade("/webview"));
        REQUIRE CHECK(client.head().find(" 101 ") != std::string::npos);
        REQUIRE CHECK(!readCommand(client, "opendialog").isNull());
        REQUIRE CHECK(eventually([&] { return server.loginPageCount() == 1; }));
        clock.advance(std::chrono::milliseconds(dvr::WebSocketLimits::loginDeadlineMs));
        server.reapPages(false);
        CHECK_EQUAL(1u, server.loginPageCount());
        clock.advance(std::chrono::milliseconds(1));
        CHECK(readCommand(client, "none").isNull());
        CHECK(eventually([&] { return server.loginPageCount() == 0 && server.pageCount() == 0; }));
    }

    // A logout ends the session on the server: the cookies it had no longer prove anyone, while the
    // user's other sessions go on.
    TEST_FIXTURE(LogoutFixture, ALogoutEndsTheSessionOfItsCookies)
    {
        REQUIRE CHECK(start());
        std::string const mine = cookies(admin);
        std::string const other = cookies(admin);
        std::string const settings = "GET /settings/ HTTP/1.1\r\nHost: localhost\r\n";
        CHECK_EQUAL(200, ask(settings + mine + "\r\n").status);
        http::HttpRequest request;
        dvrSharedObject<dvrNetwork> const connection =
            page_testing::acceptUpgrade(endpoint, client, "/webview", request, mine);
        LivePage page(RightsFixture::loginOf(admin), &request, connection, &server);
        REQUIRE CHECK(page.start());
        REQUIRE CHECK(client.head().find(" 101 ") != std::string::npos);
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"logout"})"));
        CHECK(!readCommand(client, "logout").isNull());
        CHECK_EQUAL(302, ask(settings + mine + "\r\n").status);
        CHECK_EQUAL(200, ask(settings + other + "\r\n").status);
    }

    TEST_FIXTURE(LoginFixture, SwitchingAuthenticationOnReloadsAndClosesThePage)
    {
        REQUIRE CHECK(start());
        web_testing::RawClient client(server.port());
        client.write(upgrade("/websettings", "Cookie: redirectUrl=%ZZ\r\n"));
        REQUIRE CHECK(client.head().find(" 101 ") != std::string::npos);
        REQUIRE CHECK(!readCommand(client, "opendialog").isNull());
        // Switching it off changes nothing; switching it on again reloads the page and closes it.
        server.getSettingSet()->setI(dvr::US("requireauth"), 0);
        server.getSettingSet()->setI(dvr::US("requireauth"), 1);
        Json::Value const refresh = readMessage(client);
        CHECK_EQUAL("refresh", refresh["message"]["command"].asString());
        CHECK(readMessage(client).isNull());
        CHECK(eventually("the page went", [this] { return server.pageCount() == 0; }));
    }

    TEST_FIXTURE(RightsFixture, RevokingARightThePageNeedsReloadsAndClosesIt)
    {
        REQUIRE CHECK(opened);
        // Renaming the user sends a new system menu; a right the page does not need changes nothing.
        plain->getSettingSet()->setS(dvr::US("name"), dvr::US("Robert"));
        CHECK(!readCommand(client, "systemmenu").isNull());
        group->handleCommand(groupLine("c_setup", "1"));
        page->call(page.get(), [this] { page->positiveNotice(dvr::US("still open")); });
        Json::Value notice = readMessage(client);
        while (!notice.isNull() && notice["type"] != "notification")
            notice = readMessage(client);
        CHECK_EQUAL("still open", notice["message"]["text"].asString());
        group->handleCommand(groupLine("c_live", "0"));
        CHECK(!readCommand(client, "refresh").isNull());
        CHECK(readMessage(client).isNull());
        CHECK(eventually("the page finished", [this] { return page->finished(); }));
    }

    TEST_FIXTURE(RightsFixture, AChangedGroupReloadsAndClosesThePage)
    {
        REQUIRE CHECK(opened);
        plain->getSettingSet()->setS(dvr::US("group"), dvr::UString());
        Json::Value const refresh = readMessage(client);
        CHECK_EQUAL("refresh", refresh["message"]["command"].asString());
        CHECK(readMessage(client).isNull());
    }

    TEST_FIXTURE(RightsFixture, APageEndsWithItsServer)
    {
        REQUIRE CHECK(opened);
        // A second server device, which goes while the page lives.
        auto other = std::make_unique<dvrDevice_httpServer>(nullptr);
        web_testing::RawClient second(endpoint.port());
        http::HttpRequest request;
        dvrSharedObject<dvrNetwork> const connection =
            page_testing::acceptUpgrade(endpoint, second, "/webview", request);
        LivePage orphan(dvr::LoginState(), &request, connection, other.get());
        REQUIRE CHECK(orphan.start());
        CHECK(second.head().find(" 101 ") != std::string::npos);
        other.reset();
        CHECK(eventually("the page ended with its server", [&orphan] { return orphan.finished(); }));
        CHECK(orphan.server() == nullptr);
    }

    TEST_FIXTURE(LoginFixture, RedirectTargetsArePathsOnThisServerOrTheStartPageOfTheRights)
    {
        // Without an asked-for path a login that may watch live video starts on the live view, any
        // other on the settings page: plain is in a group that grants "c_setup" only, then "c_live"
        // too.
        std::shared_ptr<dvrGroup> const group = environment.groupManager->createGroup(dvr::US("Setters"));
        auto grant = [&group](char const* right) {
            dvrCommand command(dvr::US("set"));
            command << dvr::US("group") << group->getName() << dvr::UString::fromASCII(right) << dvr::US("int")
                    << dvr::US("1");
            group->handleCommand(command);
        };
        grant("c_setup");
        group->addMember(plain);
        struct Case {
            char const* asked;
            bool admin;
            char const* target;
        } const cases[] = {
            {"", true, "/live"},
            {"", false, "/"},
            {"/", true, "/live"},
            {"/", false, "/"},
            {"/live", false, "/live"},
            {"/live?x=1", true, "/live?x=1"},
            {"/multiplexer", false, "/multiplexer"},
            {"//evil.example/", true, "/live"},
            {"/\\evil.example", false, "/"},
            {"http://evil.example/", true, "/live"},
            {"/a b", true, "/live"},
            {"/a\tb", true, "/live"},
            {"/a\rb", false, "/"},
            {"live", false, "/"},
        };
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.asked, std::string(test.target),
                             WebLogin::redirectTarget(dvr::UString::fromUTF8(test.asked), test.admin ? admin : plain)
                                 .getUTF8());
        grant("c_live");
        CHECK_EQUAL("/live", WebLogin::redirectTarget(dvr::UString(), plain).getUTF8());
        CHECK_EQUAL("/", WebLogin::redirectTarget(dvr::UString(), {}).getUTF8());
    }

    TEST_FIXTURE(LoginFixture, TheCookiesNameTheUserByIdAndASessionOfItsOwn)
    {
        auto const cookies = WebLogin::loginCookies(plain);
        REQUIRE CHECK_EQUAL(2u, cookies.size());
        CHECK_EQUAL("hash", cookies[0].first.getUTF8());
        CHECK_EQUAL("user", cookies[1].first.getUTF8());
        CHECK(cookies[1].second == plain->getName());
        CHECK(WebLogin::loginCookies(plain)[0].second != cookies[0].second);
        CHECK(WebLogin::loginCookies({}).empty());
    }
}
