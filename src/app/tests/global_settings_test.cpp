// The global settings schema: defaults after the build, groups and their members, serial-port
// settings, what the settings file writes, visibility rules and a second build.
#include "app/global_settings.h"

#include "app/service_installation.h"
#include "mail/send_email.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

SUITE(GlobalSettings)
{

using dvr::UString;

UString U(char const* text)
{
    return UString::fromUTF8(text);
}

std::vector<dvr::SerialPort::Info> const twoPorts = {{"/dev/ttyS0", true, true}, {"/dev/ttyUSB0", true, true}};

// The global settings' schema built into a set of the test's own, with the services as start-up
// installs them.
struct SchemaFixture {
    explicit SchemaFixture(std::vector<dvr::SerialPort::Info> const& ports = {})
    {
        dvr::initGlobalSettingSet(set, ports);
    }

    std::shared_ptr<dvrSetting const> setting(std::string const& name) const { return set.get(UString::fromUTF8(name)); }

    // The names of the entries in list order, group entries included.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (unsigned i = 0; i < set.getCount(); ++i)
            result.push_back(set.get(i)->name().getUTF8());
        return result;
    }

    // The label of the group begin that holds the named setting; the name of that group when it
    // has one.
    std::string groupOf(std::string const& name) const
    {
        int const index = set.getNum(UString::fromUTF8(name));
        if (index < 0)
            return "<missing>";
        auto const begin = set.get(static_cast<unsigned>(set.getContainingGroup(index)));
        return begin->name().empty() ? "label:" + begin->label.getUTF8() : begin->name().getUTF8();
    }

    // The member names of the first unnamed group with that label, nested groups excluded.
    std::vector<std::string> membersOfGroupLabelled(std::string const& label) const
    {
        std::vector<std::string> result;
        for (unsigned i = 0; i < set.getCount(); ++i) {
            auto const entry = set.get(i);
            if (entry->control_type != DVR_GROUP_BEGIN || entry->label.getUTF8() != label)
                continue;
            for (unsigned j = i + 1; j < static_cast<unsigned>(set.getGroupEnd(static_cast<int>(i))); ++j)
                result.push_back(set.get(j)->name().getUTF8());
            break;
        }
        return result;
    }

    dvr::ServiceInstallation const services;
    dvrSettingSet set;
};

TEST_FIXTURE(SchemaFixture, DefaultsAfterTheBuild)
{
    struct Case {
        char const* key;
        int value;
    };
    // "maxrecorddays" starts at 0 although its number field starts at 1.
    Case const cases[] = {
        {"maxrecorddays", 0},         {"maxrecorddaysenabled", 0}, {"exportquality", 100},
        {"scalealgorithm", 32},       {"email_smtpserverport", 25}, {"userlogkeepdates", 30},
        {"writethreadpriority", 75},  {"globalmot_blockmaxdim", 8}, {"mpgframerate", 25},
        {"dualauth_limitperiod", 5},  {"email_max60s", 4},          {"email_max60min", 60},
        {"usehalfres", 1},            {"motionbufferaddsse2", 1},   {"qsv", 0},
        {"sitenumber", 0},            {"userlogautomaticclear", 0}, {"email_sendtest", 0},
        {"anpr_maxplatedays_entry", 365},
    };
    for (Case const& c : cases) {
        CHECK_CASE(c.key, set.has(U(c.key)));
        CHECK_CASE_EQUAL(c.key, c.value, set.getI(U(c.key)));
    }
    // Choices store their value itself, not their position.
    auto labelOfValue = [this](char const* key) {
        auto const entry = setting(key);
        for (dvrOption const& option : entry->options)
            if (option.getIntValue() == entry->getI())
                return option.getLabel().getUTF8();
        return std::string("<none>");
    };
    CHECK_EQUAL("Best", labelOfValue("exportquality"));
    CHECK_EQUAL("Area", labelOfValue("scalealgorithm"));
    CHECK_EQUAL("", set.getS("recordername").getUTF8());
}

TEST_FIXTURE(SchemaFixture, SettingsSitInTheirGroupsInDeclarationOrder)
{
    struct Case {
        char const* key;
        char const* group;
    };
    Case const cases[] = {
        {"anprtransliterate", "anpr_label"},
        {"grp_program", "grp_system"},
        {"sitenumber", "grp_general"},
        {"gopindex", "grp_performance"},
        {"timelookupfillerexecuting", "grp_performance"},
        {"intelnote", "grp_performance"},
        {"userlogmanualclear", "grp_userlogs"},
        {"email_max60min", "label:Outgoing mail"},
        {"eventserialport", "label:Serial ports"},
        {"exportquality", "grp_system"},
        {"recordingspaceisdb25", "label:Storage"},
        {"avoidautoconnections", "grp_system"},
        {"defaultgroup", "grp_user"},
        {"maxrecorddays", "grp_storage"},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.key, std::string(c.group), groupOf(c.key));

    // The plate settings come first, and the top-level groups follow in their order.
    std::vector<std::string> const all = names();
    auto position = [&all](std::string const& name) {
        return std::find(all.begin(), all.end(), name) - all.begin();
    };
    CHECK_EQUAL("anpr_label", all.front());
    CHECK(position("anpr_maxplatedays_apply") < position("grp_system"));
    CHECK(position("grp_system") < position("grp_interface"));
    CHECK(position("grp_interface") < position("grp_user"));
    CHECK(position("grp_user") < position("grp_storage"));
    CHECK_EQUAL(DVR_SETTING_ADMIN_ONLY, setting("grp_userlogs")->flags);

    // 26 legacy slots of three settings each, id, size and database flag of one slot together.
    CHECK(position("recordingspaceid0") + 1 == position("recordingspacesize0"));
    CHECK(position("recordingspaceisdb0") + 1 == position("recordingspaceid1"));
    CHECK(set.has("recordingspaceid25"));
    CHECK(!set.has("recordingspaceid26"));
}

TEST_FIXTURE(SchemaFixture, ControlsFlagsAndLimits)
{
    struct Case {
        char const* key;
        dvrControlType control;
        dvrValueType type;
        std::uint32_t flags;
        dvrSetting::Limits limits;
    };
    // Quick Sync decoding is never available in this build: the check box is read-only.
    Case const cases[] = {
        {"globalrecordrule", DVR_RULE_CHOICE, DVR_VALUE_STRING, 0, {0, 0}},
        {"sitenumber", DVR_NUMBER, DVR_VALUE_INT, 0, {0, 999}},
        {"timelookuprebuildstate", DVR_TEXT, DVR_VALUE_STRING, 0x112, {0, 0}},
        {"qsv", DVR_CHECKBOX, DVR_VALUE_INT, 0x102, {0, 0}},
        {"writethreadpriority", DVR_HIDDEN, DVR_VALUE_INT, 0, {0, 100}},
        {"intelnote", DVR_LABEL, DVR_VALUE_NONE, 0x10, {0, 0}},
        {"userlogkeepdates", DVR_NUMBER, DVR_VALUE_INT, 0x200000, {1, 10000}},
        {"userlogmanualclear", DVR_BUTTON, DVR_VALUE_INT, 0x200010, {0, 0}},
        {"email_smtpserverport", DVR_COMBO, DVR_VALUE_INT, 0, {0, 0}},
        {"email_password", DVR_TEXT, DVR_VALUE_STRING, 0x20, {0, 0}},
        {"email_status", DVR_TEXT, DVR_VALUE_STRING, 0x12, {0, 0}},
        {"email_max60min", DVR_NUMBER, DVR_VALUE_INT, 0, {1, 7200}},
        {"eventserialport", DVR_CHOICE, DVR_VALUE_STRING, 0x100, {0, 0}},
        {"legacynotifications", DVR_HIDDEN, DVR_VALUE_INT, 0x100, {0, 0}},
        {"dualauth_user_b", DVR_CHOICE, DVR_VALUE_STRING, 0, {0, 0}},
        {"dualauth_limitperiod", DVR_NUMBER, DVR_VALUE_INT, 0, {0, 180}},
        {"maxrecorddays", DVR_NUMBER, DVR_VALUE_INT, 0, {1, 365}},
    };
    for (Case const& c : cases) {
        auto const entry = setting(c.key);
        CHECK_CASE(c.key, entry != nullptr);
        if (!entry)
            continue;
        CHECK_CASE_EQUAL(c.key, c.control, entry->control_type);
        CHECK_CASE_EQUAL(c.key, c.type, entry->value_type);
        CHECK_CASE_EQUAL(c.key, c.flags, entry->flags);
        CHECK_CASE(c.key, entry->limits == c.limits);
    }
    // Without TLS in the mail transport the security choice is hidden, but still saved.
    CHECK_EQUAL(dvr::emailSupportsSSL() ? DVR_CHOICE : DVR_HIDDEN, setting("email_security")->control_type);
    CHECK(setting("globalrecordrule")->option_filler != nullptr);
    CHECK_EQUAL("Use Intel\xC2\xAE Quick Sync Video hardware decoding", setting("qsv")->label.getUTF8());
}

TEST(SerialPortsGetSpeedAndParityInListOrder)
{
    SchemaFixture const none;
    CHECK(none.membersOfGroupLabelled("Serial ports") == std::vector<std::string>{"eventserialport"});

    SchemaFixture const two(twoPorts);
    std::vector<std::string> const expected = {"/dev/ttyS0", "/dev/ttyS0-parity", "/dev/ttyUSB0",
                                               "/dev/ttyUSB0-parity", "eventserialport"};
    CHECK(two.membersOfGroupLabelled("Serial ports") == expected);

    dvr::ChoiceList speeds;
    two.set.fillOptions(static_cast<unsigned>(two.set.getNum("/dev/ttyUSB0")), speeds);
    CHECK_EQUAL(10u, speeds.size());
    CHECK_EQUAL("Disabled", speeds.front().first.getUTF8());
    CHECK_EQUAL("115200 bps", speeds.back().first.getUTF8());
    CHECK_EQUAL("115200", speeds.back().second.getUTF8());
    CHECK_EQUAL("/dev/ttyS0 port speed", two.setting("/dev/ttyS0")->label.getUTF8());
    CHECK_EQUAL(0x100u, two.setting("/dev/ttyS0")->flags);

    dvr::ChoiceList parities;
    two.set.fillOptions(static_cast<unsigned>(two.set.getNum("/dev/ttyS0-parity")), parities);
    CHECK_EQUAL(3u, parities.size());
    CHECK_EQUAL("Even", parities.back().first.getUTF8());
}

TEST_FIXTURE(SchemaFixture, TheSettingsFileWritesEverySavableSetting)
{
    std::set<std::string> collected;
    for (dvrCommand const& line : set.collectSettings())
        collected.insert(line.param[2].getUTF8());

    std::set<std::string> unsaved;
    for (unsigned i = 0; i < set.getCount(); ++i) {
        auto const entry = set.get(i);
        if (entry->value_type != DVR_VALUE_NONE && collected.count(entry->name().getUTF8()) == 0)
            unsaved.insert(entry->name().getUTF8());
    }
    std::set<std::string> const expected = {
        "maxrecorddaysenabled", "timelookupfillerexecuting", "timelookuprebuildstate", "email_sendtest",
        "email_status", "userlogmanualclearcheck", "userlogmanualclear",
        "anpr_maxplatedays_entry", "anpr_maxplatedays_apply"};
    CHECK(unsaved == expected);
    // Hidden settings are written like the others.
    CHECK(collected.count("recordingspaceid0") == 1 && collected.count("exportquality") == 1);
}

TEST_FIXTURE(SchemaFixture, DependentSettingsShowOnlyWhileTheirSwitchIsOn)
{
    struct Case {
        char const* dependant;
        char const* dependee;
    };
    Case const cases[] = {
        {"maxrecorddays", "maxrecorddaysenabled"},
        {"userlogkeepdates", "userlogautomaticclear"},
        {"dualauth_user_a", "dualauth_enable"},
        {"dualauth_limitperiod", "dualauth_enable"},
    };
    int const mask = dvrSettingSet::SHOW_ADVANCED | dvrSettingSet::SHOW_ADMIN_ONLY;
    for (Case const& c : cases) {
        CHECK_CASE(c.dependant, !set.isVisible(U(c.dependant), mask));
        set.setIn(U(c.dependee), 1);
        CHECK_CASE(c.dependant, set.isVisible(U(c.dependant), mask));
        set.setIn(U(c.dependee), 0);
    }
    CHECK(!set.isVisible("timelookuprebuildstate", mask));
    set.setIn("timelookupfillerexecuting", 1);
    CHECK(set.isVisible("timelookuprebuildstate", mask));
    // Administrators only: the activity log needs the viewer's admin bit.
    CHECK(!set.isVisible("userlogautomaticclear", dvrSettingSet::SHOW_ADVANCED));
}

TEST(ASecondBuildGivesTheSameList)
{
    SchemaFixture const first(twoPorts);
    SchemaFixture const second(twoPorts);
    CHECK(first.names() == second.names());
    CHECK(first.setting("globalrecordrule")->option_filler == second.setting("globalrecordrule")->option_filler);
}

} // SUITE(GlobalSettings)
