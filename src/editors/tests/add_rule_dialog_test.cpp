// Tests of the dialog that names a new rule, against a real rule set: the names it refuses and why,
// the rule it adds under the name as the rule editor stores it, and the notice and close after it.
#include "editors/add_rule_dialog.h"

#include "editors/tests/editors_fixture.h"
#include "rules/rule.h"
#include "rules/rule_set.h"
#include "rules/tests/rules_fixture.h"
#include "testing/case_check.h"
#include "window/window_containers.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using editors_fixture::find;
using setting_fixture::u;

namespace {

struct AddRuleFixture : rules_fixture::RulesFixture, editors_fixture::RuleEditorServices {
    AddRuleFixture() { rules.addRule(u("front_door")); }
};

} // namespace

SUITE(AddRuleDialog)
{
    TEST_FIXTURE(AddRuleFixture, TheDialogAsksForTheNameInADialogThatNeedsTheRulesRight)
    {
        AddRuleDialog const dialog(&rules);
        CHECK_EQUAL("addruledialog", dialog.id().getUTF8());
        CHECK(dialog.isDialog());
        CHECK(dialog.rightsRequired().rights() == Window::AccessRights({Window::Rules}).rights());
        auto const* const name = find<WindowTextInput>(dialog, "rulename");
        REQUIRE CHECK(name != nullptr);
        CHECK(name->isSubmit() && name->value().empty());
        CHECK(dialog.errorText().empty());
    }

    TEST_FIXTURE(AddRuleFixture, ANameIsRefusedWhenEmptyInvalidOrTakenAndAddedOtherwise)
    {
        struct Case {
            char const* typed;
            char const* refusal; // "" when the rule is added
            char const* stored;  // the new rule's name
            char const* notice;  // the notice shown after the addition
        } const cases[] = {
            {"", "Please enter a name for the rule.", "", ""},
            {"   ", "Please enter a name for the rule.", "", ""},
            {"front door", "A rule named \"front door\" exists already.", "", ""},
            {" front_door ", "A rule named \"front_door\" exists already.", "", ""},
            {"Door\x01open", "A rule's name cannot hold control characters.", "", ""},
            {"Door\topen", "A rule's name cannot hold control characters.", "", ""},
            // Rule names are case-sensitive, as the settings file's lines are.
            {"Front door", "", "Front_door", "+Rule Front door added."},
            {"  Night watch ", "", "Night_watch", "+Rule Night watch added."},
        };
        for (Case const& test : cases) {
            unsigned const before = rules.ruleCount();
            AddRuleDialog dialog(&rules);
            page.present(dialog);
            page.notices.clear();
            dialog.content()->submit({{u("rulename"), dvr::UString::fromUTF8(test.typed)}}, {});
            CHECK_CASE_EQUAL(test.typed, std::string(test.refusal), dialog.errorText().getUTF8());
            bool const added = *test.refusal == '\0';
            CHECK_CASE_EQUAL(test.typed, before + (added ? 1u : 0u), rules.ruleCount());
            CHECK_CASE_EQUAL(test.typed, added, dialog.isCloseRequested());
            CHECK_CASE_EQUAL(test.typed, added, dialog.addedRuleId().has_value());
            if (added) {
                dvrSharedObject<dvrRule> const rule = rules.getRuleById(*dialog.addedRuleId());
                CHECK_CASE(test.typed, rule && rule->getName().getUTF8() == test.stored && rule->getNodeCount() == 0);
                CHECK_CASE(test.typed, page.notices == std::vector<std::string>{test.notice});
            } else {
                CHECK_CASE(test.typed, page.notices.empty());
            }
            page.withdraw(dialog);
        }
    }

    TEST_FIXTURE(AddRuleFixture, ASecondSubmissionAndAMissingRuleSetAddNothing)
    {
        AddRuleDialog dialog(&rules);
        dialog.content()->submit({{u("rulename"), u("Gate")}}, {});
        dialog.content()->submit({{u("rulename"), u("Gate 2")}}, {});
        CHECK_EQUAL(2u, rules.ruleCount());
        CHECK(!rules.getRuleByName(u("Gate_2")));

        AddRuleDialog orphan(nullptr);
        orphan.content()->submit({{u("rulename"), u("Yard")}}, {});
        CHECK_EQUAL("Rules cannot be added now.", orphan.errorText().getUTF8());
        CHECK(!orphan.isCloseRequested());
    }
}
