// Tests of what a recorder link keeps of the remote recorder's global settings, against this
// recorder's own server on loopback.
#include "server/tests/link_fixture.h"

#include "objects/setting.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using dvr::testing::eventually;

using dvr::US;
using State = dvrConnection::State;

namespace {

// Keys the served recorder holds as plain saved global settings that a link must never take from it.
char const* const steeringKeys[] = {"connect",      "disconnect",   "certaccept", "encryptionpolicy",
                                    "tempusername", "temppassword", "password",   "cmd_2",
                                    "rt_cmd_2"};

// The served recorder has a site name and number besides the two-person settings of the accounts,
// the keys above, a secret, an unsaved and a local setting.
struct GlobalsFixture : servertest::LinkFixture {
    GlobalsFixture()
    {
        dvrSettingSet& globals = environment.globals;
        globals.addHidden(US("sitename"), DVR_VALUE_STRING);
        globals.setSn(US("sitename"), US("Depot"));
        globals.addHidden(US("sitenumber"), DVR_VALUE_INT);
        globals.setIn(US("sitenumber"), 17);
        for (char const* key : steeringKeys) {
            globals.addHidden(dvr::UString::fromUTF8(key), DVR_VALUE_STRING);
            globals.setSn(dvr::UString::fromUTF8(key), US("peer"));
        }
        globals.addHidden(US("apitoken"), DVR_VALUE_STRING, DVR_SETTING_SECRET);
        globals.setSn(US("apitoken"), US("api-secret"));
        globals.addHidden(US("livestate"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        globals.setIn(US("livestate"), 3);
        globals.addHidden(US("localonly"), DVR_VALUE_STRING, DVR_SETTING_LOCAL);
        globals.setSn(US("localonly"), US("here"));
    }
    // The link ends before the settings it observes.
    ~GlobalsFixture() { link.closeConnection(false); }

    dvrSettingSet const& mirror() { return link.getServerSettingSet(); }
    // Opens the link and waits for the first report of the global settings.
    bool connectAndMirror()
    {
        return connectUntil(State::Connected) && eventually([this] {
                   return mirror().getS(US("sitename")) == US("Depot") && mirror().getI(US("sitenumber")) == 17;
               });
    }
    void receive(std::string bytes)
    {
        bytes.push_back('\0'); // the zero byte the link puts after every answer
        link.receiveSettings(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size() - 1), 2);
    }
    static std::string record(std::string const& name, std::string const& type, std::string const& value)
    {
        return name + '\0' + type + '\0' + value + '\0';
    }
};

} // namespace

SUITE(ClientGlobalSettings)
{
    // The link mirrors the remote global settings and follows their changes; the remote site number
    // becomes the link's own unless the link forces one, and ending the force takes the remote one
    // at once.
    TEST_FIXTURE(GlobalsFixture, TheRemoteGlobalSettingsAreMirroredAndFollowed)
    {
        REQUIRE CHECK(connectAndMirror());
        CHECK_EQUAL(5, mirror().getI(US("dualauth_limitperiod")));
        CHECK(eventually([this] { return link.getSiteNumber() == 17; }));

        environment.globals.setSn(US("sitename"), US("Gate"));
        environment.globals.setIn(US("sitenumber"), 18);
        CHECK(eventually([this] { return mirror().getS(US("sitename")) == US("Gate"); }));
        CHECK(eventually([this] { return link.getSiteNumber() == 18; }));

        linkSettings().setI(US("forcesitenumber"), 1);
        linkSettings().setI(US("sitenumber"), 5);
        environment.globals.setIn(US("sitenumber"), 19);
        CHECK(eventually([this] { return mirror().getI(US("sitenumber")) == 19; }));
        CHECK_EQUAL(5, link.getSiteNumber());
        linkSettings().setI(US("forcesitenumber"), 0);
        CHECK_EQUAL(19, link.getSiteNumber());
    }

    // Neither the served recorder's report nor a forged answer puts a key that steers a link, a
    // secret, an unsaved or a local setting into the mirror. Records of the wrong type, numbers
    // that do not parse and an answer cut short change nothing.
    TEST_FIXTURE(GlobalsFixture, ARemoteRecorderNeverSetsTheKeysThatSteerALinkOrHoldSecrets)
    {
        REQUIRE CHECK(connectAndMirror());
        std::string forged;
        for (char const* key : steeringKeys)
            forged += record(key, "string", "forged");
        for (char const* key : {"apitoken", "localonly"})
            forged += record(key, "string", "forged");
        forged += record("livestate", "int", "9") + record("nosuchsetting", "string", "x");
        receive(forged + record("sitename", "string", "Yard"));
        CHECK_EQUAL("Yard", mirror().getS(US("sitename")).getUTF8());
        for (char const* key : steeringKeys)
            CHECK_CASE(key, !mirror().has(dvr::UString::fromUTF8(key)));
        for (char const* key : {"apitoken", "livestate", "localonly", "nosuchsetting"})
            CHECK_CASE(key, !mirror().has(dvr::UString::fromUTF8(key)));
        CHECK_EQUAL(1, linkSettings().getI(US("encryptionpolicy")));

        struct Case {
            char const* name;
            std::string answer;
        };
        Case const unchanged[] = {
            {"number that does not parse", record("sitenumber", "int", "12ab")},
            {"text for a number", record("sitenumber", "string", "12")},
            {"number for a text", record("sitename", "int", "12")},
            {"unknown type", record("sitenumber", "float", "12")},
            {"cut short", record("sitenumber", "int", "12") + "sitename"},
        };
        for (Case const& c : unchanged) {
            receive(c.answer);
            CHECK_CASE_EQUAL(c.name, 17, mirror().getI(US("sitenumber")));
            CHECK_CASE_EQUAL(c.name, std::string("Yard"), mirror().getS(US("sitename")).getUTF8());
        }
    }
}
