// The global command handling: values read and stored, the retention switch and days kept
// consistent, plate settings, the scrambled mail password, the test mail and commands without a type.
#include "app/global_commands.h"

#include "app/global_settings.h"
#include "app/globals.h"
#include "app/service_installation.h"
#include "core/core.h"
#include "mail/mail_services.h"
#include "objects/setting_set.h"
#include "plates/plate_compare.h"
#include "testing/case_check.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

SUITE(GlobalCommands)
{

using dvr::UString;

// The services as start-up installs them, and the schema built into a set of the test's own, which
// the handler and mail sending find as the global settings while the fixture lives.
struct GlobalFixture {
    GlobalFixture()
    {
        dvr::initGlobalSettingSet(set, {});
        g_settings = &set;
    }
    ~GlobalFixture() { g_settings = nullptr; }

    static dvrCommand setCommand(char const* key, char const* type, std::string const& value)
    {
        dvrCommand command("set");
        command << UString("global") << UString("global") << UString::fromUTF8(key) << UString::fromUTF8(type)
                << UString::fromUTF8(value);
        return command;
    }
    static void setInt(char const* key, std::string const& value) { handleGlobalCommand(setCommand(key, "int", value)); }

    dvr::ServiceInstallation const services;
    dvrSettingSet set;
};

TEST_FIXTURE(GlobalFixture, IntegerValuesAreReadAsDecimalNumbers)
{
    struct Case {
        char const* text;
        int stored;
    };
    Case const cases[] = {{"7x", 7}, {"abc", 0}, {"  -12", -12}, {"99999999999", 2147483647}, {"", 0}};
    for (Case const& c : cases) {
        setInt("exportquality", c.text);
        CHECK_CASE_EQUAL(c.text, c.stored, set.getI("exportquality"));
    }
    // A text setting given an integer command keeps the decimal text.
    setInt("recordername", "042");
    CHECK_EQUAL("42", set.getS("recordername").getUTF8());
}

TEST_FIXTURE(GlobalFixture, RetentionDaysAndSwitchFollowEachOther)
{
    struct Case {
        char const* key;
        char const* value;
        int days;
        int enabled;
    };
    Case const cases[] = {
        {"maxrecorddays", "30", 30, 1},       {"maxrecorddays", "0", 0, 0},
        {"maxrecorddays", "-5", -5, 0},       {"maxrecorddaysenabled", "1", 365, 1},
        {"maxrecorddaysenabled", "0", 0, 0},
    };
    for (Case const& c : cases) {
        std::string const name = std::string(c.key) + "=" + c.value;
        setInt(c.key, c.value);
        CHECK_CASE_EQUAL(name, c.days, set.getI("maxrecorddays"));
        CHECK_CASE_EQUAL(name, c.enabled, set.getI("maxrecorddaysenabled"));
    }
}

TEST_FIXTURE(GlobalFixture, PlateSettings)
{
    setInt("anprtransliterate", "0");
    CHECK(!g_anprTransliterate);
    setInt("anprtransliterate", "2");
    CHECK(g_anprTransliterate);

    // The entered retention becomes the current one; switching the limit resets it.
    setInt("anpr_maxplatedays_entry", "30");
    setInt("anpr_maxplatedays_apply", "1");
    CHECK_EQUAL(30, set.getI("anpr_maxplatedays"));
    setInt("anpr_maxplatedaysenabled", "1");
    CHECK_EQUAL(0, set.getI("anpr_maxplatedays"));
    CHECK_EQUAL(1, set.getI("anpr_maxplatedaysenabled"));
}

TEST_FIXTURE(GlobalFixture, MailPasswordIsStoredScrambled)
{
    handleGlobalCommand(setCommand("email_password", "string", "secret word"));
    UString const stored = set.getS("email_password");
    CHECK(stored.startsWith("}"));
    CHECK_EQUAL("secret word", decryptPassword(stored).getUTF8());
    CHECK_EQUAL("secret word", dvr::decryptMailPassword(stored).value_or(UString()).getUTF8());

    // A value in the scrambled form already is stored as it stands.
    handleGlobalCommand(setCommand("email_password", "string", stored.getUTF8()));
    CHECK(stored == set.getS("email_password"));

    // Other text keys: the rest of the line, spaces included.
    handleGlobalCommand(setCommand("email_from", "string", "Front Desk <desk@example.com>"));
    CHECK_EQUAL("Front Desk <desk@example.com>", set.getS("email_from").getUTF8());
}

TEST_FIXTURE(GlobalFixture, TestMailIsSentOnlyForNonZeroValues)
{
    // No task scheduler here: the mail layer reports at once in the status line that it could not
    // take the mail, which shows whether a mail was handed to it.
    setInt("email_sendtest", "0");
    CHECK_EQUAL("", set.getS("email_status").getUTF8());
    setInt("email_sendtest", "1");
    CHECK_EQUAL(1, set.getI("email_sendtest"));
    CHECK(!set.getS("email_status").empty());
}

TEST_FIXTURE(GlobalFixture, CommandsWithoutTypeOrKnownKeyStoreNothing)
{
    dvrCommand get("get");
    get << UString("global") << UString("global") << UString("exportquality");
    handleGlobalCommand(get);
    CHECK_EQUAL(100, set.getI("exportquality"));

    unsigned const count = set.getCount();
    setInt("/dev/ttyS9", "9600");
    CHECK(!set.has("/dev/ttyS9"));
    CHECK_EQUAL(count, set.getCount());

    // Without global settings nothing is stored, and the side effects that need none still run.
    g_settings = nullptr;
    setInt("anprtransliterate", "0");
    CHECK(!g_anprTransliterate);
    setInt("maxrecorddays", "30");
    CHECK_EQUAL(0, set.getI("maxrecorddays"));
}

TEST_FIXTURE(GlobalFixture, TheCoresSetHandlerReachesTheHandler)
{
    // Without user accounts every rights check passes.
    dvrCore core(&set, std::nullopt);
    core.set(setCommand("maxrecorddaysenabled", "int", "1"));
    CHECK_EQUAL(365, set.getI("maxrecorddays"));
}

} // SUITE(GlobalCommands)
