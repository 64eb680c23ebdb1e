// The router's routes by path with their statuses, head lines and bodies, on a server listening on
// loopback, for visitors and for logged-in users with and without the settings right.
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "text/digest.h"
#include "tools/path.h"
#include "tools/tests/layout_scope.h"
#include "web/server/diagnostic_routes.h"
#include "web/server/request_router.h"
#include "web/server/tests/web_server_fixture.h"

#include <UnitTest++/UnitTest++.h>

#include <filesystem>
#include <fstream>

using webserver_fixture::Answer;
using webserver_fixture::ServerFixture;

namespace {

std::string get(std::string const& target, std::string const& extra = std::string())
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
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

} // namespace

SUITE(RequestRouter)
{
    TEST_FIXTURE(ServerFixture, VisitorsReachOnlyTheOpenRoutesAndAreSentToTheLogin)
    {
        REQUIRE CHECK(start());
        checkCases(*this, {
            {"icon", get("/favicon.ico"), 200, {"Content-Type: image/x-icon"}, std::string("dvr.ico")},
            {"icon with query", get("/favicon.ico?v=2"), 200, {}, std::string("dvr.ico")},
            {"icon is an equality test", get("/favicon.ico/x"), 302,
             {"Location: /?redirectUrl=%2ffavicon.ico%2fx"}, std::nullopt},
            {"no ONVIF front-end", get("/onvif/device_service"), 400, {}, std::string()},
            {"missing file names only itself", get("/Licences.pdf"), 404, {"Content-Type: text/plain"},
             std::string("Could not open file Licences.pdf\r\n")},
            {"button picture", get("/buttons/x.png"), 200, {"Content-Type: image/png"}, std::string("x.png")},
            {"image picture", get("/images/x.png"), 200, {"Content-Type: image/png"}, std::string("x.png")},
            {"jpeg picture", get("/images/photo.jpg"), 200, {"Content-Type: image/jpeg"}, std::nullopt},
            {"other endings go as png", get("/images/logo.gif"), 200, {"Content-Type: image/png"}, std::nullopt},
            {"unknown picture", get("/images/ok.gif"), 404, {}, std::string()},
            {"parent segments", get("/css/../../etc/passwd"), 404, {}, std::string()},
            {"encoded parent segments", get("/css/%2e%2e/%2e%2e/etc/passwd"), 404, {}, std::string()},
            {"main page", get("/"), 200, {"redirectUrl=%2f"}, std::nullopt},
            {"main page keeps the target", get("/?redirectUrl=%2Flive"), 200, {"redirectUrl=%2flive"}, std::nullopt},
            {"redirect encodes the query", get("/live?a=1&b="), 302, {"Location: /?redirectUrl=%2flive%3fa%3d1%26b"},
             std::nullopt},
            {"dump needs a login", get("/settingdump"), 302, {"Location: /?redirectUrl=%2fsettingdump"}, std::nullopt},
        });
    }

    TEST_FIXTURE(ServerFixture, LoggedInUsersGetThePagesAndOnlySettingsUsersTheDumps)
    {
        REQUIRE CHECK(start());
        std::string const alice = cookies(admin);
        std::string const bob = cookies(plain);
        std::string const denied = "Permission to read settings denied.\r\n";
        checkCases(*this, {
            {"settings redirect", get("/settings", bob), 302, {"Location: /\r\n"}, std::nullopt},
            {"settings page", get("/settings/", bob), 200, {"text/html; charset=utf-8"}, std::nullopt},
            {"other settings path", get("/settings/other", bob), 404, {}, std::string()},
            {"live page prefix", get("/livestream", bob), 200, {}, std::nullopt},
            {"statistics", get("/statistics?x=1", bob), 200, {}, std::nullopt},
            {"statistics is an equality test", get("/statistics/", bob), 404, {}, std::string()},
            {"no cameras", get("/cameranum", bob), 200, {"Content-Type: text/plain"}, std::string("0")},
            {"camera 0", get("/info/0", bob), 400, {}, std::string("[HTTP] Error: Invalid camera.\r\n")},
            {"camera x", get("/info/x", bob), 400, {}, std::string("[HTTP] Error: Invalid camera.\r\n")},
            {"picture without live right", get("/camera/1", bob), 400, {}, std::string("[HTTP] Error: Invalid camera.\r\n")},
            {"qr code", get("/qr/?text=abc", bob), 200, {"Content-Type: image/svg+xml", "no-store"}, std::nullopt},
            {"dump without c_setup", get("/settingdump", bob), 403, {}, denied},
            {"partitions without c_setup", get("/filesystemdump", bob), 403, {}, denied},
            {"partitions", get("/filesystemdump", alice), 200, {}, std::string("::DATASTART::###")},
            {"dump", get("/settingdump", alice), 200, {"attachment", "filename=dvr-"},
             std::string("\xEF\xBB\xBF::DATASTART::set global recordername string test\r\n")},
            {"tool without c_setup", get("/webmin", bob), 403, {}, std::string()},
            {"tool not logged in", get("/webmin/index.cgi", alice), 503, {}, std::string()},
            {"cgi path", get("/status.cgi", bob), 403, {}, std::string()},
            {"message without body", get("/custommessage", bob), 400, {}, std::string()},
            {"messages disabled", get("/custommessage?body=hi", bob), 403, {}, std::string()},
            {"anything else", get("/nothing", bob), 404, {}, std::string()},
        });
    }

    TEST_FIXTURE(ServerFixture, RequireAuthOffOpensThePagesButNotTheDumps)
    {
        server.getSettingSet()->setIn(dvr::US("requireauth"), 0);
        REQUIRE CHECK(start());
        checkCases(*this, {
            {"main page without login", get("/"), 200, {}, std::nullopt},
            {"dump without login", get("/settingdump"), 403, {}, std::string("Permission to read settings denied.\r\n")},
            {"tool without login", get("/webmin"), 403, {}, std::string()},
            {"dump as a plain user", get("/filesystemdump", cookies(plain)), 403, {}, std::nullopt},
            {"dump as a settings user", get("/filesystemdump", cookies(admin)), 200, {}, std::string("::DATASTART::###")},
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
    }

    TEST_FIXTURE(ServerFixture, CustomMessagesReachTheRulesWhileEnabled)
    {
        REQUIRE CHECK(start());
        dvrCommand command(dvr::US("set"));
        for (char const* part : {"device", "x", "enablemessagesource", "int", "1"})
            command << dvr::UString::fromUTF8(part);
        server.handleCommand(command);
        CHECK(server.messageSourceEnabled());
        CHECK_EQUAL(200, ask(get("/custommessage?body=hi", cookies(plain))).status);
        command.param[4] = dvr::US("0");
        server.handleCommand(command);
        CHECK_EQUAL(403, ask(get("/custommessage?body=hi", cookies(plain))).status);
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

    // A generated clip in the cache folder is served while a page keeps it; its last release (a page's
    // or a download's) deletes it, and releases of names nobody kept delete nothing.
    TEST_FIXTURE(ServerFixture, CachedClipsLiveWhileKeptAndGoWithTheirLastUse)
    {
        dvr::testing::TempFolder config;
        dvr::InstallationLayout layout = dvr::installationLayout();
        layout.userConfigParent = dvr::UString::fromUTF8(config.path().string());
        dvr::testing::LayoutScope const scope(layout);
        auto cachePath = [](char const* name) {
            return std::filesystem::path(
                tryGetPathWithParams(dvrPathWithParams::CacheFile, 1, dvr::UString::fromUTF8(name))->getUTF8());
        };
        std::filesystem::create_directories(cachePath("clip.mp4").parent_path());
        for (char const* name : {"clip.mp4", "other.mp4", "third.mp4"})
            std::ofstream(cachePath(name)) << "clip bytes";
        REQUIRE CHECK(start());
        std::string const bob = cookies(plain);

        server.keepCacheFile(dvr::US("clip.mp4"));
        server.keepCacheFile(dvr::US("clip.mp4"));
        Answer const served = ask(get("/webvideoclip/clip.mp4", bob));
        CHECK_EQUAL(200, served.status);
        CHECK_EQUAL("clip bytes", served.body);
        CHECK(std::filesystem::exists(cachePath("clip.mp4")));
        server.releaseCacheFile(dvr::US("clip.mp4"));
        CHECK(std::filesystem::exists(cachePath("clip.mp4")));
        server.releaseCacheFile(dvr::US("clip.mp4"));
        // The download holds it too until just after its answer's last byte: whichever of the two
        // lets go last deletes it.
        CHECK(dvr::testing::eventually("the released clip deleted",
                                       [&] { return !std::filesystem::exists(cachePath("clip.mp4")); }));
        CHECK_EQUAL(404, ask(get("/webvideoclip/clip.mp4", bob)).status);

        // A file only its download kept goes with the download; one released without a use stays.
        CHECK_EQUAL(200, ask(get("/webvideoclip/other.mp4", bob)).status);
        // The server lets go of it just after the answer's last byte.
        CHECK(dvr::testing::eventually("the downloaded clip deleted",
                                       [&] { return !std::filesystem::exists(cachePath("other.mp4")); }));
        server.releaseCacheFile(dvr::US("third.mp4"));
        CHECK(std::filesystem::exists(cachePath("third.mp4")));
        // ... and does not unbalance the count of a later use.
        server.keepCacheFile(dvr::US("third.mp4"));
        server.releaseCacheFile(dvr::US("third.mp4"));
        CHECK(!std::filesystem::exists(cachePath("third.mp4")));
    }

    TEST(AQrTextTooLongForTheLargestCodeGivesNoPicture)
    {
        CHECK(dvr::qrCodeSvg("abc").find("<svg") != std::string::npos);
        CHECK(dvr::qrCodeSvg(std::string(3000, 'x')).empty());
    }

    TEST(LoginRedirectsEncodePathAndQuery)
    {
        std::map<dvr::UString, dvr::UString> parameters{{dvr::US("a"), dvr::US("1")}, {dvr::US("b"), dvr::UString()}};
        CHECK_EQUAL("/?redirectUrl=%2flive%3fa%3d1%26b", dvr::loginRedirectLocation(dvr::US("/live"), parameters).getUTF8());
        CHECK_EQUAL("/?redirectUrl=%2flive", dvr::loginRedirectLocation(dvr::US("/live"), {}).getUTF8());
        for (auto const& [host, loopback] : std::vector<std::pair<char const*, bool>>{
                 {"127.0.0.1", true}, {"127.8.0.2", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
                 {"10.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"1127.0.0.1", false}, {"", false}})
            CHECK_CASE(host, dvr::isLoopbackHost(dvr::UString::fromUTF8(host)) == loopback);
    }
}
