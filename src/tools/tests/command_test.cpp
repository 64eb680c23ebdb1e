// Tests of the console command value: appending parameters, the setting tests, copies and moves.
#include "tools/command.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> paramTexts(dvrCommand const& cmd)
{
    std::vector<std::string> texts;
    for (dvr::UString const& p : cmd.param)
        texts.push_back(p.getUTF8());
    return texts;
}

dvrCommand settingCommand()
{
    dvrCommand cmd(dvr::US("set"));
    cmd << dvr::US("camera") << dvr::US("cam1") << dvr::US("settingname") << dvr::US("string") << dvr::US("bee")
        << dvr::UString("cee ä");
    return cmd;
}

} // namespace

SUITE(Command)
{
    TEST(NewCommandHasTheWordAndNoParameters)
    {
        dvrCommand const cmd(dvr::UString("set camera cam1"));
        CHECK_EQUAL(0u, cmd.params);
        CHECK_EQUAL(std::string("set camera cam1"), cmd.command.getUTF8());
        CHECK(paramTexts(cmd) == std::vector<std::string>(8));
        CHECK(cmd->isIdent(dvr::UString()));
        CHECK(cmd->isType(dvr::UString()));
        CHECK(!cmd->isIdent(dvr::US("set")));
        CHECK(!cmd->isType(dvr::US("int")));
    }

    TEST(AppendsTextParametersInOrder)
    {
        dvrCommand const cmd = settingCommand();
        CHECK_EQUAL(6u, cmd.params);
        CHECK(paramTexts(cmd) ==
              (std::vector<std::string>{"camera", "cam1", "settingname", "string", "bee", "cee \xC3\xA4", "", ""}));

        // The same text object appended again and again.
        dvr::UString const bee = dvr::US("bee");
        dvr::UString const cee = dvr::US("cee");
        dvrCommand repeated(dvr::US("x"));
        repeated << cee << bee << dvr::US("string") << bee << cee << bee;
        CHECK(paramTexts(repeated) ==
              (std::vector<std::string>{"cee", "bee", "string", "bee", "cee", "bee", "", ""}));
    }

    TEST(AppendsIntegersInDecimal)
    {
        dvrCommand cmd(dvr::US("set"));
        cmd << dvr::US("camera") << dvr::US("cam1") << dvr::US("settingname") << dvr::US("int") << 123 << 999999;
        cmd << -42 << std::numeric_limits<int>::min();
        CHECK_EQUAL(8u, cmd.params);
        CHECK(paramTexts(cmd) == (std::vector<std::string>{"camera", "cam1", "settingname", "int", "123", "999999",
                                                           "-42", "-2147483648"}));
        CHECK(cmd->isType(dvr::US("int")));
    }

    TEST(SettingTestsCompareExactBytes)
    {
        dvrCommand const cmd = settingCommand();
        struct Case {
            char const* text;
            bool ident;
            bool type;
        } const cases[] = {
            {"settingname", true, false},
            {"string", false, true},
            {"SettingName", false, false},
            {"settingname ", false, false},
            {"STRING", false, false},
            {"", false, false},
            {"cam1", false, false},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.text, c.ident, cmd->isIdent(dvr::UString::fromUTF8(c.text)));
            CHECK_CASE_EQUAL(c.text, c.type, cmd->isType(dvr::UString::fromUTF8(c.text)));
        }
    }

    TEST(NinthAppendAssertsAndReplacesTheLast)
    {
        dvrCommand cmd(dvr::US("x"));
        for (int i = 1; i <= 8; ++i)
            cmd << i;
        {
            dvr::testing::ExpectAsserts expect;
            cmd << dvr::US("ninth");
            CHECK_EQUAL(1u, expect.count());
            CHECK_EQUAL(8u, cmd.params);
            CHECK_EQUAL(std::string("ninth"), cmd.param[7].getUTF8());
            cmd << 10;
            CHECK_EQUAL(2u, expect.count());
            CHECK_EQUAL(8u, cmd.params);
            CHECK_EQUAL(std::string("10"), cmd.param[7].getUTF8());
            CHECK_EQUAL(std::string("7"), cmd.param[6].getUTF8());
        }
    }

    TEST(CopiesAndMovesCarryEveryMember)
    {
        dvrCommand const original = settingCommand();
        std::vector<std::string> const expected = paramTexts(original);

        dvrCommand copy(original);
        CHECK_EQUAL(6u, copy.params);
        CHECK_EQUAL(std::string("set"), copy.command.getUTF8());
        CHECK(paramTexts(copy) == expected);
        // The copy is independent.
        copy << dvr::US("more");
        CHECK_EQUAL(6u, original.params);
        CHECK(paramTexts(original) == expected);

        dvrCommand source = settingCommand();
        dvrCommand moved(std::move(source));
        CHECK_EQUAL(6u, moved.params);
        CHECK_EQUAL(std::string("set"), moved.command.getUTF8());
        CHECK(paramTexts(moved) == expected);

        std::vector<dvrCommand> queue;
        queue.push_back(settingCommand());
        queue.push_back(original);
        CHECK(paramTexts(queue[0]) == expected);
        CHECK(paramTexts(queue[1]) == expected);
    }
}
