// Tests of URL templates: expansion from settings and nested templates, the guards against texts
// that never settle, reading values out of replies, and setting changes reaching a loopback camera
// as command URLs with Basic and Digest login kept out of URLs and log lines.
#include "cameras/url_template.h"

#include "network/fetch.h"
#include "network/tests/local_http_server.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The smallest concrete template set.
class TemplateCamera final : public dvrURLTemplate {
public:
    TemplateCamera() : dvrObject(nullptr) {}
    ~TemplateCamera() override = default;
    dvr::UString getType() const override { return dvr::US("TestURLTemplate"); }
};

dvrSetting::Type const kText{DVR_TEXT, DVR_VALUE_STRING};
dvrSetting::Type const kInteger{DVR_TEXT, DVR_VALUE_INT};

// The services that settings need: password scrambling and the core's save requests.
struct TemplateServices {
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> scrambler{&scrambling};
    objects_fixture::InstalledCoreServices<> core;
};

// A camera with host (an address), port, user, password and a free text "title", and the templates
// "base" and "rotozoom" nesting it.
struct CameraFixture : TemplateServices {
    CameraFixture()
    {
        dvrSettingSet& set = settings();
        set.add("host", "", "", kText, DVR_SETTING_HOST);
        set.add("port", "", "", kInteger);
        set.add("user", "", "", kText);
        set.add("password", "", "", kText, DVR_SETTING_SECRET);
        set.add("title", "", "", kText);
        set.setSn("host", "10.0.0.1");
        set.setIn("port", 80);
        set.setSn("user", "rainbow");
        set.setSn("password", "sorbu");
        camera.addTemplate("base", "http://[user]:[password]@[host]:[port]", "", "");
        camera.addTemplate("rotozoom", "[#base]/cgi-bin/rotozoomer.cgi", "", "");
    }

    dvrSettingSet& settings() { return *camera.getSettingSet(); }

    TemplateCamera camera;
};

TEST_FIXTURE(CameraFixture, ExpansionFillsSettingsAndNestedTemplates)
{
    struct Case {
        char const* name;
        char const* host;
        char const* user;
        char const* text;
        bool useGetText;
        char const* expected;
    };
    Case const cases[] = {
        {"nested templates", "10.0.0.1", "rainbow", "[#rotozoom]", true,
         "http://rainbow:sorbu@10.0.0.1:80/cgi-bin/rotozoomer.cgi"},
        {"one level", "10.0.0.1", "rainbow", "[#base]", true, "http://rainbow:sorbu@10.0.0.1:80"},
        {"numeric IPv6 host bracketed", "::1", "rainbow", "[host]:[port]", true, "[::1]:80"},
        {"bracketed host kept", "[fd00::1]", "rainbow", "[host]:[port]", true, "[fd00::1]:80"},
        {"host name kept", "cam.local", "rainbow", "[host]", true, "cam.local"},
        {"unknown element vanishes", "10.0.0.1", "rainbow", "http://[host]/[nosuchsetting]x", true,
         "http://10.0.0.1/x"},
        {"colon names are text", "10.0.0.1", "rainbow", "[a:b][port]", true, "[a:b]80"},
        {"empty brackets are text", "10.0.0.1", "rainbow", "[]x[port]", true, "[]x80"},
        {"unclosed bracket is text", "10.0.0.1", "rainbow", "[port][x", true, "80[x"},
        {"a bracket inside a name", "10.0.0.1", "rainbow", "[[port]", true, ""},
        {"encoded element", "10.0.0.1", "j\xc3\xb6#1", "[*user*]", true, "j%c3%b6%231"},
        {"plain element", "10.0.0.1", "j\xc3\xb6#1", "[user]", true, "j\xc3\xb6#1"},
        {"lone asterisk encodes nothing", "10.0.0.1", "rainbow", "[*]a", true, "a"},
        {"no template without #", "10.0.0.1", "rainbow", "[base]", true, ""},
        {"set text asked, get text given", "10.0.0.1", "rainbow", "[#base]", false,
         "http://rainbow:sorbu@10.0.0.1:80"},
    };
    for (Case const& c : cases) {
        settings().setSn("host", dvr::UString::fromUTF8(c.host));
        settings().setSn("user", dvr::UString::fromUTF8(c.user));
        CHECK_CASE_EQUAL(c.name, std::string(c.expected),
                         camera.parseBrackets(dvr::UString::fromUTF8(c.text), c.useGetText).getUTF8());
    }

    // getURL takes only the chosen text, and reads settings anew each time.
    settings().setSn("host", "10.0.0.2");
    CHECK_EQUAL("http://rainbow:sorbu@10.0.0.2:80/cgi-bin/rotozoomer.cgi", camera.getURL("rotozoom", true).getUTF8());
    CHECK(camera.getURL("rotozoom", false).empty());
    CHECK(camera.getURL("nosuchtemplate", true).empty());
    // The password is stored scrambled and given plain.
    CHECK(settings().getS("password").getUTF8() != "sorbu");
}

TEST_FIXTURE(CameraFixture, BracketsInsideSettingValuesAreNotExpandedAgain)
{
    settings().setSn("title", "[#base]");
    CHECK_EQUAL("t=[#base]", camera.parseBrackets("t=[title]", true).getUTF8());
    settings().setSn("host", "[port]");
    CHECK_EQUAL("[port]/80", camera.parseBrackets("[host]/[port]", true).getUTF8());
    settings().setSn("password", "[user]");
    CHECK_EQUAL("http://rainbow:[user]@[port]:80", camera.getURL("base", true).getUTF8());
    // Encoded, a template's raw text is inserted with its brackets escaped, never expanded.
    camera.addTemplate("short", "[#base]/x", "", "");
    CHECK_EQUAL("%5b%23base%5d%2fx", camera.parseBrackets("[*#short*]", true).getUTF8());
}

TEST_FIXTURE(CameraFixture, ExpansionThatNeverSettlesGivesNothing)
{
    camera.addTemplate("loop", "a[#loop]", "", "");
    camera.addTemplate("ping", "[#pong]", "", "");
    camera.addTemplate("pong", "[#ping]", "", "");
    // Each level doubles: far more elements and bytes than any URL holds.
    for (int level = 0; level < 40; ++level)
        camera.addTemplate(dvr::US("bomb") << level,
                           (dvr::US("[#bomb") << level + 1 << "][#bomb" << level + 1 << "]"), "", "");
    camera.addTemplate("bomb40", "0123456789", "", "");
    // A long chain within the depth bound settles.
    int const last = dvrURLTemplate::maxNestingDepth - 1;
    for (int level = 0; level < last; ++level)
        camera.addTemplate(dvr::US("chain") << level, dvr::US("[#chain") << level + 1 << "]", "", "");
    camera.addTemplate(dvr::US("chain") << last, "end", "", "");

    struct Case {
        char const* name;
        char const* text;
        char const* expected;
    };
    Case const cases[] = {
        {"template refers to itself", "[#loop]", ""},
        {"templates refer to each other", "x[#ping]y", ""},
        {"doubling references", "[#bomb0]", ""},
        {"deep chain within the bound", "[#chain0]", "end"},
        {"one step past the bound", "[#chain0x]", ""},
    };
    camera.addTemplate("chain0x", "[#chain0]", "", "");
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, std::string(c.expected),
                         camera.parseBrackets(dvr::UString::fromUTF8(c.text), true).getUTF8());
    CHECK(camera.getURL("loop", true).empty());
}

TEST(ContainsTemplateElements)
{
    struct Case {
        char const* text;
        bool expected;
    };
    Case const cases[] = {
        {"[host]:[port]", true},        {"[::1]:[port]", true}, {"user:pass@[host]:[port]", true},
        {"[::1]:80", false},            {"user:pass@[::1]:80", false}, {"", false},
        {"no brackets at all", false}, {"[unclosed", false},   {"[]", false},
        {"[[x]", true},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.text, c.expected, containsTemplateElements(dvr::UString::fromUTF8(c.text)));
}

TEST(ValuesAreReadOutOfReplies)
{
    dvr::UString const reply = dvr::UString::fromUTF8("CAMTITLE=\"NV-100\"\r\nfps=25\r\nname=\"IPVideo   \"\r\n"
                                                      "mac3=7B\r\nsize=(640)\r\npage.title=x\r\nflag\r\n"
                                                      "sub-title=y\r\nlast=1");
    struct Case {
        char const* key;
        char const* expected;
    };
    Case const cases[] = {
        {"CAMTITLE", "NV-100"}, {"fps", "25"},  {"fp", ""},     {"name", "IPVideo   "}, {"mac3", "7B"},
        {"mac", ""},            {"size", "640"}, {"flag", ""},  {"last", ""},           {"title", ""},
        {"", ""},               {"nokey", ""},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.key, std::string(c.expected),
                         dvrURLTemplate::findValueFromString(reply, dvr::UString::fromUTF8(c.key)).getUTF8());
    // One separator byte, whatever it is, and quotes stripped without pairing.
    CHECK_EQUAL(" v", dvrURLTemplate::findValueFromString("k: v\n", "k").getUTF8());
    CHECK_EQUAL("v", dvrURLTemplate::findValueFromString("k=v\"\n", "k").getUTF8());
    CHECK_EQUAL("", dvrURLTemplate::findValueFromString("k=\"\n", "k").getUTF8());

    CHECK(!findPositiveMatch("subtitle=1", "title"));
    CHECK_EQUAL(9u, findPositiveMatch("subtitle title", "title").value_or(0));
}

TEST_FIXTURE(CameraFixture, AddingTemplatesAdjustsTheSameNamedSetting)
{
    settings().add("zoom", "", "", kInteger, dvrSetting::Limits{0, 100}, 0);
    settings().setIn("zoom", 50);
    camera.addTemplate("zoom", "", "", "", dvrURLTemplate::keepSetting, dvrURLTemplate::keepSetting,
                       dvrURLTemplate::keepSetting);
    CHECK_EQUAL(50, settings().getI("zoom"));
    CHECK(settings().get("zoom")->limits == (dvrSetting::Limits{0, 100}));

    camera.addTemplate("zoom", "", "", "", -10, dvrURLTemplate::keepSetting, 7);
    CHECK(settings().get("zoom")->limits == (dvrSetting::Limits{-10, 100}));
    CHECK_EQUAL(7, settings().getI("zoom"));

    camera.modifyTemplate("nosuchtemplate", "x", "", "", 1, 2, 3);
    CHECK(camera.getURL("nosuchtemplate", true).empty());
    camera.modifyTemplate("zoom", "get", "", "set", dvrURLTemplate::keepSetting, 20, dvrURLTemplate::keepSetting);
    CHECK_EQUAL("get", camera.getURL("zoom", true).getUTF8());
    CHECK_EQUAL("set", camera.getURL("zoom", false).getUTF8());
    CHECK(settings().get("zoom")->limits == (dvrSetting::Limits{-10, 20}));
}

// The loopback camera's record of the requests that passed its login, and of targets with a login.
std::string serverLog(dvr::testing::LocalHttpServer const& server)
{
    return fetchUrl(dvr::UString::fromUTF8(server.url("/log")), nullptr, {}, {}).getUTF8();
}

int countOf(std::string const& text, std::string const& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Waits for the camera's log to hold the text.
bool waitForLog(dvr::testing::LocalHttpServer const& server, std::string const& text)
{
    return dvr::testing::eventually("\"" + text + "\" in the camera's log",
                                    [&] { return serverLog(server).find(text) != std::string::npos; });
}

char const kCameraPassword[] = "pa:ss/\xc3\xb6@#1";

// A camera pointed at the loopback camera with its login; the password, with characters that have
// a meaning in URLs, goes in encoded.
struct LoopbackFixture : CameraFixture {
    LoopbackFixture()
    {
        settings().setSn("host", "127.0.0.1");
        settings().setIn("port", server.port());
        settings().setSn("user", "cam");
        settings().setSn("password", dvr::UString::fromUTF8(kCameraPassword));
        camera.addTemplate("base", "http://[user]:[*password*]@[host]:[port]", "", "");
        settings().add("fps", "", "", kText);
        settings().add("size", "", "", kText);
        settings().add("brightness", "", "", kInteger, dvrSetting::Limits{0, 100}, 0);
        previousLevel = wxLog::GetLogLevel();
        wxLog::SetLogLevel(wxLOG_Debug);
    }
    ~LoopbackFixture() { wxLog::SetLogLevel(previousLevel); }

    // No captured log line shows the password, plain or encoded, or the login part of a URL.
    void checkLogsHoldNoLogin()
    {
        CHECK(!log.messages().empty());
        for (auto const& message : log.messages()) {
            CHECK(message.text.find("pa:ss") == std::string::npos);
            CHECK(message.text.find("pa%3ass") == std::string::npos);
            CHECK(message.text.find("cam:") == std::string::npos);
        }
        CHECK_EQUAL(0, countOf(serverLog(server), "login-in-target"));
    }

    dvr::testing::LocalHttpServer server{"url_template_server.py"};
    dvr::testing::LogCapture log;
    wxLogLevel previousLevel = 0;
};

TEST_FIXTURE(LoopbackFixture, ValuesAreFetchedOnceThroughBothLogins)
{
    REQUIRE CHECK(server.port() > 0);
    for (char const* scheme : {"basic", "digest"}) {
        camera.clearCaches();
        camera.addTemplate("fps", dvr::US("[#base]/") + dvr::UString::fromUTF8(scheme) + "/status", "fps", "");
        camera.addTemplate("size", dvr::US("[#base]/") + dvr::UString::fromUTF8(scheme) + "/status", "size", "");
        camera.updateAllElements();
        CHECK_CASE_EQUAL(scheme, std::string("25"), settings().getS("fps").getUTF8());
        CHECK_CASE_EQUAL(scheme, std::string("640"), settings().getS("size").getUTF8());
        CHECK_CASE_EQUAL(scheme, std::string("25"), camera.getReply("fps").getUTF8());
        // Two elements and a third read of one status page: one fetch.
        CHECK_CASE_EQUAL(scheme, 1, countOf(serverLog(server), std::string(scheme) + " /" + scheme + "/status"));
    }
    CHECK(camera.getReply("nosuchtemplate").empty());
    checkLogsHoldNoLogin();
}

TEST_FIXTURE(LoopbackFixture, SettingChangesBecomeCommandsWithLogin)
{
    REQUIRE CHECK(server.port() > 0);
    camera.addTemplate("fps", "[#base]/digest/status", "fps", "");
    camera.addTemplate("brightness", "", "", "[#base]/digest/cmd?b=[brightness]");
    CHECK_EQUAL("25", camera.getReply("fps").getUTF8());

    // The plain setter hands the "set" line to the camera, which sends the command.
    settings().setI("brightness", 7);
    CHECK(waitForLog(server, "digest /digest/cmd?b=7"));
    // The command emptied the reply cache: the next read fetches again.
    CHECK_EQUAL("25", camera.getReply("fps").getUTF8());
    CHECK_EQUAL(2, countOf(serverLog(server), "digest /digest/status"));

    // A direct command and a settings line naming no template.
    camera.addTemplate("preset", "", "", "[#base]/basic/preset?n=3");
    camera.invokeElementSet("preset", false);
    CHECK(waitForLog(server, "basic /basic/preset?n=3"));
    dvrCommand unrelated(dvr::US("set"));
    unrelated << "camera" << "id" << "nosuchtemplate" << "int" << "1";
    camera.handleCommand(unrelated);
    checkLogsHoldNoLogin();
}

// The login reaches the camera through libcurl's options whether the template writes it plain or
// encoded: the password's ":", "/", "@" and "#" cannot move the split of a plain one.
TEST_FIXTURE(LoopbackFixture, PasswordsWithUrlCharactersLogInPlainOrEncoded)
{
    REQUIRE CHECK(server.port() > 0);
    camera.addTemplate("fps", "[#base]/digest/status", "fps", "");
    camera.addTemplate("brightness", "", "", "[#base]/digest/cmd?b=[brightness]");
    int brightness = 10;
    for (char const* base : {"http://[user]:[password]@[host]:[port]", "http://[*user*]:[*password*]@[host]:[port]",
                             "http://[user]:[*password*]@[host]:[port]"}) {
        camera.clearCaches();
        camera.addTemplate("base", dvr::UString::fromUTF8(base), "", "");
        CHECK_CASE_EQUAL(base, std::string("25"), camera.getReply("fps").getUTF8());
        settings().setI("brightness", ++brightness);
        CHECK_CASE(base, waitForLog(server, "digest /digest/cmd?b=" + std::to_string(brightness)));
    }
    checkLogsHoldNoLogin();
}

TEST_FIXTURE(LoopbackFixture, OnlyHttpAndHttpsAreFetched)
{
    REQUIRE CHECK(server.port() > 0);
    camera.addTemplate("file", "file:///etc/hostname", "localhost", "");
    camera.addTemplate("ftp", "", "", "ftp://[user]:[*password*]@[host]:[port]/basic/ftp");
    CHECK(camera.getReply("file").empty());
    camera.invokeElementSet("ftp", true);
    CHECK(log.contains("only http and https"));
    // The refused command was never queued: a later one arrives alone.
    camera.addTemplate("after", "", "", "[#base]/basic/after");
    camera.invokeElementSet("after", false);
    CHECK(waitForLog(server, "basic /basic/after"));
    CHECK_EQUAL(0, countOf(serverLog(server), "ftp"));
}

} // namespace
