// The router's routes by path with their statuses, head lines and bodies, on a server listening on
// loopback, for visitors and for logged-in users with and without the settings right.
#include "rules/message_source.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "text/digest.h"
#include "tools/path.h"
#include "tools/tests/layout_scope.h"
#include "users/group.h"
#include "web/server/diagnostic_routes.h"
#include "web/server/request_router.h"
#include "web/server/tests/web_server_fixture.h"

#include <UnitTest++/UnitTest++.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

using webserver_fixture::Answer;
using webserver_fixture::ServerFixture;

namespace {

std::string get(std::string const& target, std::string const& extra = std::string())
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
}

// A form post with its body and extra head lines.
std::string post(std::string const& target, std::string const& body, std::string const& extra)
{
    return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

struct RouteCase {
    char const* name;
    std::string request;
    int status;
    std::vector<std::string> headLines;
    std::optional<std::string> body;
};

void checkCases(ServerFixture& fixture, std::vector<RouteCase> const& cases)
{
    for (RouteCase const& route : cases) {
        Answer const answer = fixture.ask(route.request);
        CHECK_CASE_EQUAL(route.name, route.status, answer.status);
        for (std::string const& line : route.headLines)
            CHECK_CASE(route.name + (": " + line), answer.has(line));
        if (route.body)
            CHECK_CASE_EQUAL(route.name, *route.body, answer.body);
    }
}

// The cache folder of a temporary configuration folder, for the tests' clips.
class ClipCache {
public:
    ClipCache()
    {
        dvr::InstallationLayout layout = dvr::installationLayout();
        layout.userConfigParent = dvr::UString::fromUTF8(m_config.path().string());
        m_scope.emplace(layout);
        std::filesystem::create_directories(path("x.mp4").parent_path());
    }
    std::filesystem::path path(char const* name) const
    {
        return std::filesystem::path(
            tryGetPathWithParams(dvrPathWithParams::CacheFile, 1, dvr::UString::fromUTF8(name))->getUTF8());
    }
    void write(char const* name) const { std::ofstream(path(name)) << "clip bytes"; }
    bool exists(char const* name) const { return std::filesystem::exists(path(name)); }

private:
    dvr::testing::TempFolder m_config;
    std::optional<dvr::testing::LayoutScope> m_scope;
};

// A resources folder laid out as the installation lays it out: the stylesheets in "xsl", the web
// files in "html", and a stylesheet outside both that no request may reach.
class ResourceFolder {
public:
    ResourceFolder()
    {
        dvr::InstallationLayout layout = dvr::installationLayout();
        layout.resourcesDirectory = dvr::UString::fromUTF8(m_folder.path().string());
        m_scope.emplace(layout);
        m_folder.write("xsl/menu.xsl", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                       "<xsl:stylesheet version=\"1.0\" "
                                       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><m/></xsl:stylesheet>");
        m_folder.write("xsl/main.xsl", "<main><xsl:include href=\"menu.xsl\"/></main>");
        m_folder.write("xsl/broken.xsl", "<main><xsl:include name=\"menu.xsl\"/></main>");
        m_folder.write("html/index.html", "<p>index</p>");
        m_folder.write("secret.xsl", "secret");
    }

private:
    dvr::testing::TempFolder m_folder;
    std::optional<dvr::testing::LayoutScope> m_scope;
};

// The fixture's rights, with one camera hidden from one user (changeable while the server runs).
class HiddenCamera : public webserver_fixture::LoginRights {
public:
    HiddenCamera(dvr::TaskScheduler* scheduler, dvr::UString camera, dvrSharedObject<dvrUser> const& from)
        : LoginRights(scheduler), m_camera(std::move(camera)), m_from(from)
    {
    }
    bool hasCamRights(dvr::UString const& camera) override
    {
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
        std::lock_guard lock(m_lock);
        return !(camera == m_camera && user && m_from && user->getName() == m_from->getName());
    }
    void setHiddenFrom(dvrSharedObject<dvrUser> const& from)
    {
        std::lock_guard lock(m_lock);
        m_from = from;
    }

private:
    dvr::UString const m_camera;
    std::mutex m_lock;
    dvrSharedObject<dvrUser> m_from;
};

} // namespace

SUITE(RequestRouter)
{
    TEST_FIXTURE(ServerFixture, VisitorsReachOnlyTheOpenRoutesAndAreSentToTheLogin)
    {
        REQUIRE CHECK(start());
        checkCases(
            *this,
            {
                {"icon", get("/favicon.ico"), 200, {"Content-Type: image/x-icon"}, std::string("dvr.ico")},
                {"icon with query", get("/favicon.ico?v=2"), 200, {}, std::string("dvr.ico")},
                {"icon is an equality test",
                 get("/favicon.ico/x"),
                 302,
                 {"Location: /?redirectUrl=%2ffavicon.ico%2fx"},
                 std::nullopt},
                {"no ONVIF front-end",
                 get("/onvif/device_service"),
                 400,
                 {},
                 std::string("[HTTP] Error: Bad Request\r\n")},
                {"a missing file gets the standard page",
                 get("/Licences.pdf"),
                 404,
                 {"Content-Type: text/html; charset=utf-8", "Content-Length: 21"},
                 std::string("Page was not found.\r\n")},
                {"a missing file's name is not echoed",
                 get("/js/%3Cscript%3Ex.js"),
                 404,
                 {},
                 std::string("Page was not found.\r\n")},
                {"button picture", get("/buttons/x.png"), 200, {"Content-Type: image/png"}, std::string("x.png")},
                {"image picture", get("/images/x.png"), 200, {"Content-Type: image/png"}, std::string("x.png")},
                {"jpeg picture", get("/images/photo.jpg"), 200, {"Content-Type: image/jpeg"}, std::nullopt},
                {"other endings go as png", get("/images/logo.gif"), 200, {"Content-Type: image/png"}, std::nullopt},
                {"unknown picture", get("/images/ok.gif"), 404, {}, std::string("Page was not found.\r\n")},
                {"parent segments", get("/css/../../etc/passwd"), 404, {}, std::string("Page was not found.\r\n")},
                {"encoded parent segments",
                 get("/css/%2e%2e/%2e%2e/etc/passwd"),
                 404,
                 {},
                 std::string("Page was not found.\r\n")},
                {"main page", get("/"), 200, {"Set-Cookie: redirectUrl=/\r\n"}, std::nullopt},
                {"main page keeps the target",
                 get("/?redirectUrl=%2Flive"),
                 200,
                 {"redirectUrl=%2flive"},
                 std::nullopt},
                {"redirect encodes the query",
                 get("/live?a=1&b="),
                 302,
                 {"Location: /?redirectUrl=%2flive%3fa%3d1%26b"},
                 std::nullopt},
                {"dump needs a login",
                 get("/settingdump"),
                 302,
                 {"Location: /?redirectUrl=%2fsettingdump"},
                 std::nullopt},
            });
    }

    TEST_FIXTURE(ServerFixture, StylesheetsComeFromTheirFolderWithTheirIncludes)
    {
        ResourceFolder const resources;
        REQUIRE CHECK(start());
        checkCases(*this,
                   {
                       {"stylesheet",
                        get("/xsl/main.xsl"),
                        200,
                        {"Content-Type: text/xml"},
                        std::string("<main><!-- menu.xsl starts --><m/><!-- menu.xsl ends -->\n</main>")},
                       {"missing stylesheet", get("/xsl/none.xsl"), 404, {}, std::string("Page was not found.\r\n")},
                       {"the folder itself", get("/xsl/"), 404, {}, std::nullopt},
                       {"parent segment", get("/xsl/../secret.xsl"), 404, {}, std::string("Page was not found.\r\n")},
                       {"encoded parent segment",
                        get("/xsl/%2e%2e/secret.xsl"),
                        404,
                        {},
                        std::string("Page was not found.\r\n")},
                       {"not in the web folder",
                        get("/xsl/../html/index.html"),
                        404,
                        {},
                        std::string("Page was not found.\r\n")},
                       {"malformed include", get("/xsl/broken.xsl"), 500, {}, std::nullopt},
                   });
    }

    TEST_FIXTURE(ServerFixture, LoggedInUsersGetThePagesAndOnlySettingsUsersTheDumps)
    {
        REQUIRE CHECK(start());
        std::string const alice = cookies(admin);
        std::string const bob = cookies(plain);
        std::string const denied = "Permission to read settings denied.\r\n";
        checkCases(
            *this,
            {
                {"settings redirect", get("/settings", bob), 302, {"Location: /\r\n"}, std::nullopt},
                {"settings page", get("/settings/", bob), 200, {"text/html; charset=utf-8"}, std::nullopt},
                {"other settings path", get("/settings/other", bob), 404, {}, std::string("Page was not found.\r\n")},
                {"live page prefix", get("/livestream", bob), 200, {}, std::nullopt},
                {"statistics", get("/statistics?x=1", bob), 200, {}, std::nullopt},
                {"statistics is an equality test",
                 get("/statistics/", bob),
                 404,
                 {},
                 std::string("Page was not found.\r\n")},
                {"no cameras", get("/cameranum", bob), 200, {"Content-Type: text/plain"}, std::string("0")},
                {"camera 0", get("/info/0", bob), 400, {}, std::string("[HTTP] Error: Invalid camera.\r\n")},
                {"camera x", get("/info/x", bob), 400, {}, std::string("[HTTP] Error: Invalid camera.\r\n")},
                {"picture without live right",
                 get("/camera/1", bob),
                 400,
                 {},
                 std::string("[HTTP] Error: Invalid camera.\r\n")},
                {"qr code", get("/qr/?text=abc", bob), 200, {"Content-Type: image/svg+xml", "no-store"}, std::nullopt},
                {"dump without c_setup", get("/settingdump", bob), 403, {}, denied},
                {"partitions without c_setup", get("/filesystemdump", bob), 403, {}, denied},
                {"partitions", get("/filesystemdump", alice), 200, {}, std::string("::DATASTART::###")},
                {"dump",
                 get("/settingdump", alice),
                 200,
                 {"attachment", "filename=dvr-"},
                 std::string("\xEF\xBB\xBF::DATASTART::set global recordername string test\r\n")},
                {"tool without c_setup", get("/webmin", bob), 403, {}, std::string("[HTTP] Error: Forbidden\r\n")},
                {"tool not logged in",
                 get("/webmin/index.cgi", alice),
                 503,
                 {},
                 std::string("[HTTP] Error: Service Unavailable\r\n")},
                {"cgi path", get("/status.cgi", bob), 403, {}, std::string("[HTTP] Error: Forbidden\r\n")},
                {"message without body",
                 post("/custommessage", "", bob),
                 400,
                 {},
                 std::string("[HTTP] Error: Bad Request\r\n")},
                {"messages disabled",
                 post("/custommessage?body=hi", "", bob),
                 403,
                 {},
                 std::string("[HTTP] Error: Forbidden\r\n")},
                {"anything else", get("/nothing", bob), 404, {}, std::string("Page was not found.\r\n")},
            });
    }

    TEST_FIXTURE(ServerFixture, RequireAuthOffOpensThePagesButNotTheDumps)
    {
        server.getSettingSet()->setIn(dvr::US("requireauth"), 0);
        REQUIRE CHECK(start());
        checkCases(*this,
                   {
                       {"main page without login", get("/"), 200, {}, std::nullopt},
                       {"dump without login",
                        get("/settingdump"),
                        403,
                        {},
                        std::string("Permission to read settings denied.\r\n")},
                       {"tool without login", get("/webmin"), 403, {}, std::string("[HTTP] Error: Forbidden\r\n")},
                       {"dump as a plain user", get("/filesystemdump", cookies(plain)), 403, {}, std::nullopt},
                       {"dump as a settings user",
                        get("/filesystemdump", cookies(admin)),
                        200,
                        {},
                        std::string("::DATASTART::###")},
                   });
    }

    TEST_FIXTURE(ServerFixture, WithoutAccountsOnlyTheRecordersOwnHostPasses)
    {
        {
            dvr::LoginState::SystemScope const system;
            dvr::UString error;
            REQUIRE CHECK(environment.userManager->delUser(plain->getName(), error));
            REQUIRE CHECK(environment.userManager->delUser(admin->getName(), error));
        }
        server.setBindHost(dvr::UString());
        REQUIRE CHECK(start());
        CHECK(!server.requireAuthentication());
        CHECK_EQUAL(200, ask(get("/statistics")).status);
        CHECK_EQUAL(200, ask(get("/filesystemdump")).status);
        // A client from another address of this machine, when it has one, is refused past the open routes.
        std::string const other = webserver_fixture::nonLoopbackAddress();
        if (other.empty())
            return;
        Answer const refused = webserver_fixture::askFrom(other, server.port(), get("/filesystemdump"));
        CHECK_EQUAL(403, refused.status);
        CHECK_EQUAL(200, webserver_fixture::askFrom(other, server.port(), get("/favicon.ico")).status);
        // A WebSocket upgrade is no way around it.
        std::string const upgrade = "GET /websettings HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
        CHECK_EQUAL(403, webserver_fixture::askFrom(other, server.port(), upgrade).status);
    }

    // A message sets rules off, so only a post from this server's own pages or from a tool that is
    // no browser page passes; a link or a form on another site's page gets nothing through.
    TEST_FIXTURE(ServerFixture, CustomMessagesArePostsThatNoOtherSiteCanForge)
    {
        REQUIRE CHECK(start());
        dvrCommand command(dvr::US("set"));
        for (char const* part : {"device", "x", "enablemessagesource", "int", "1"})
            command << dvr::UString::fromUTF8(part);
        server.handleCommand(command);
        CHECK(server.messageSourceEnabled());
        std::vector<dvr::UString> received;
        std::mutex lock;
        struct Collector : dvr::MessageSlot {
            std::function<void(dvr::UString const&)> take;
            void receiveSignal(dvr::MessageSource const*, dvr::UString const& text) override { take(text); }
        } collector;
        collector.take = [&](dvr::UString const& text) {
            std::lock_guard guard(lock);
            received.push_back(text);
        };
        dvrSharedObject<dvr::MessageSignal> const source = dvr::MessageSource::getSource(server.getName());
        REQUIRE CHECK(source);
        source->connect(collector);
        std::string const bob = cookies(plain);
        checkCases(*this,
                   {
                       {"a link",
                        get("/custommessage?body=forged", bob),
                        405,
                        {},
                        std::string("[HTTP] Error: Method Not Allowed\r\n")},
                       {"another site's form",
                        post("/custommessage", "body=forged", bob + "Origin: http://evil.example\r\n"),
                        403,
                        {},
                        std::string("[HTTP] Error: Forbidden\r\n")},
                       {"another site's page without Origin",
                        post("/custommessage", "body=forged", bob + "Referer: http://evil.example/localhost/\r\n"),
                        403,
                        {},
                        std::string("[HTTP] Error: Forbidden\r\n")},
                       {"an opaque origin",
                        post("/custommessage", "body=forged", bob + "Origin: null\r\n"),
                        403,
                        {},
                        std::string("[HTTP] Error: Forbidden\r\n")},
                       {"own page",
                        post("/custommessage", "body=open+the%20gate", bob + "Origin: http://LOCALHOST\r\n"),
                        200,
                        {},
                        std::string()},
                       {"a tool", post("/custommessage?body=from%20a%20tool", "", bob), 200, {}, std::string()},
                       {"own page's Referer",
                        post("/custommessage", "body=x", bob + "Referer: http://localhost/live?a\r\n"),
                        200,
                        {},
                        std::string()},
                       {"no body field",
                        post("/custommessage", "other=x", bob),
                        400,
                        {},
                        std::string("[HTTP] Error: Bad Request\r\n")},
                   });
        {
            std::lock_guard guard(lock);
            CHECK_EQUAL(3u, received.size());
            if (received.size() == 3) {
                CHECK_EQUAL("open the gate", received[0].getUTF8());
                CHECK_EQUAL("from a tool", received[1].getUTF8());
            }
        }
        command.param[4] = dvr::US("0");
        server.handleCommand(command);
        collector.disconnectAll(dvr::WaitMode::Wait);
        CHECK_EQUAL(403, ask(post("/custommessage?body=hi", "", bob)).status);
    }

    TEST_FIXTURE(ServerFixture, TheMainBundleIsNotModifiedWithoutABody)
    {
        REQUIRE CHECK(start());
        Answer const first = ask(get("/js/dvr.js"));
        CHECK_EQUAL(200, first.status);
        // The web folder holds none of the scripts: the bundle is their ten line ends.
        std::string const tag = dvr::MD5("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
        CHECK(first.has("ETag: \"" + tag + "\""));
        web_testing::RawClient client(server.port());
        client.write(get("/js/dvr.js", "If-None-Match: \"" + tag + "\"\r\n"));
        Answer const second = webserver_fixture::readAnswer(client);
        CHECK_EQUAL(304, second.status);
        CHECK(second.body.empty());
        // No body followed the head: the next request's answer comes next.
        client.write(get("/js/dvrlive.js"));
        CHECK_EQUAL(200, webserver_fixture::readAnswer(client).status);
    }

    TEST_FIXTURE(ServerFixture, HeadGetsTheHeadOnlyAndKeepAliveServesInOrder)
    {
        REQUIRE CHECK(start());
        web_testing::RawClient client(server.port());
        client.write("HEAD /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n" + get("/images/x.png"));
        Answer const head = webserver_fixture::readAnswer(client, true);
        CHECK_EQUAL(200, head.status);
        CHECK(head.has("Content-Length: 7"));
        Answer const next = webserver_fixture::readAnswer(client);
        CHECK_EQUAL(200, next.status);
        CHECK_EQUAL("x.png", next.body);
    }

    TEST_FIXTURE(ServerFixture, AnOverlongPostIsRefusedAndTheConnectionClosed)
    {
        REQUIRE CHECK(start());
        web_testing::RawClient client(server.port());
        client.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\nGET / HTTP/1.1\r\n\r\n");
        Answer const answer = webserver_fixture::readAnswer(client);
        CHECK_EQUAL(413, answer.status);
        CHECK(client.endsWithoutBytes());
        CHECK_EQUAL(200, ask(get("/favicon.ico")).status);
    }

    // A registered clip in the cache folder is served while a page keeps it; its last release (a
    // page's or a download's) deletes it, and releases of names nobody kept delete nothing.
    TEST_FIXTURE(ServerFixture, CachedClipsLiveWhileKeptAndGoWithTheirLastUse)
    {
        ClipCache const cache;
        for (char const* name : {"clip.mp4", "other.mp4", "third.mp4"})
            cache.write(name);
        REQUIRE CHECK(start());
        std::string const alice = cookies(admin);

        server.addClip(dvr::US("clip.mp4"), {admin->getName(), {}});
        server.keepCacheFile(dvr::US("clip.mp4"));
        Answer const served = ask(get("/webvideoclip/clip.mp4", alice));
        CHECK_EQUAL(200, served.status);
        CHECK_EQUAL("clip bytes", served.body);
        CHECK(cache.exists("clip.mp4"));
        server.releaseCacheFile(dvr::US("clip.mp4"));
        CHECK(cache.exists("clip.mp4"));
        server.releaseCacheFile(dvr::US("clip.mp4"));
        // The download holds it too until just after its answer's last byte: whichever of the two
        // lets go last deletes it.
        CHECK(dvr::testing::eventually("the released clip deleted", [&] { return !cache.exists("clip.mp4"); }));
        CHECK_EQUAL(404, ask(get("/webvideoclip/clip.mp4", alice)).status);

        // A file in the cache that no page registered is never served.
        CHECK_EQUAL(404, ask(get("/webvideoclip/other.mp4", alice)).status);
        CHECK(cache.exists("other.mp4"));
        server.releaseCacheFile(dvr::US("third.mp4"));
        CHECK(cache.exists("third.mp4"));
        // ... and does not unbalance the count of a later use.
        server.keepCacheFile(dvr::US("third.mp4"));
        server.releaseCacheFile(dvr::US("third.mp4"));
        CHECK(!cache.exists("third.mp4"));
    }

    // A clip is its maker's: another login gets the answer of a name that does not exist; an
    // administrator may have it; and the maker only while it may see the clip's cameras and holds
    // the live or the recordings right.
    TEST_FIXTURE(ServerFixture, AClipIsDownloadedOnlyByItsMakerOrAnAdministrator)
    {
        ClipCache const cache;
        cache.write("bobs.mp4");
        cache.write("anonymous.mp4");
        setRight(*remote, "c_live", true);
        dvrSharedObject<dvrUser> const carol =
            environment.userManager->addUser(dvr::US("carol"), dvr::US("pa55word"), boost::none);
        remote->addMember(carol);
        dvr::Installed<dvr::CoreServices, HiddenCamera> hidden{owner.scheduler, dvr::US("back"), carol};
        REQUIRE CHECK(start());
        server.addClip(dvr::US("bobs.mp4"), {plain->getName(), {dvr::US("front")}});
        server.addClip(dvr::US("anonymous.mp4"), {dvr::UString(), {dvr::US("front")}});
        checkCases(
            *this,
            {
                {"the maker", get("/webvideoclip/bobs.mp4", cookies(plain)), 200, {}, std::string("clip bytes")},
                {"an administrator", get("/webvideoclip/bobs.mp4", cookies(admin)), 200, {}, std::string("clip bytes")},
                {"another user",
                 get("/webvideoclip/bobs.mp4", cookies(carol)),
                 404,
                 {},
                 std::string("Page was not found.\r\n")},
                {"a visitor", get("/webvideoclip/bobs.mp4"), 302, {}, std::nullopt},
                {"an anonymous page's clip to a user",
                 get("/webvideoclip/anonymous.mp4", cookies(plain)),
                 404,
                 {},
                 std::string("Page was not found.\r\n")},
            });
        // The maker's right to see a camera in it went: the clip went with it.
        server.addClip(dvr::US("bobs.mp4"), {plain->getName(), {dvr::US("front"), dvr::US("back")}});
        hidden.setHiddenFrom(plain);
        CHECK_EQUAL(404, ask(get("/webvideoclip/bobs.mp4", cookies(plain))).status);
        CHECK_EQUAL(200, ask(get("/webvideoclip/bobs.mp4", cookies(admin))).status);
        // Without live and recordings rights even the maker gets nothing.
        hidden.setHiddenFrom(dvrSharedObject<dvrUser>());
        setRight(*remote, "c_live", false);
        CHECK_EQUAL(404, ask(get("/webvideoclip/bobs.mp4", cookies(plain))).status);
    }

    TEST(AQrTextTooLongForTheLargestCodeGivesNoPicture)
    {
        CHECK(dvr::qrCodeSvg("abc").find("<svg") != std::string::npos);
        CHECK(dvr::qrCodeSvg(std::string(3000, 'x')).empty());
    }

    TEST(LoginRedirectsEncodePathAndQuery)
    {
        std::map<dvr::UString, dvr::UString> parameters{{dvr::US("a"), dvr::US("1")}, {dvr::US("b"), dvr::UString()}};
        CHECK_EQUAL("/?redirectUrl=%2flive%3fa%3d1%26b",
                    dvr::loginRedirectLocation(dvr::US("/live"), parameters).getUTF8());
        CHECK_EQUAL("/?redirectUrl=%2flive", dvr::loginRedirectLocation(dvr::US("/live"), {}).getUTF8());
    }
}
