// Tests of the rule window against a real rule set: its frame and lists, the rule's lines after each
// edit made through it, ids that do not read, the removal of the rule and a rule or node that goes
// away elsewhere.
#include "editors/rule_settings_window.h"

#include "editors/tests/editors_fixture.h"
#include "rules/rule.h"
#include "rules/tests/rules_fixture.h"
#include "testing/case_check.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "window/window_text_input.h"
#include "windows/confirm_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using editors_fixture::all;
using editors_fixture::find;
using setting_fixture::u;

namespace {

struct RuleWindowFixture : rules_fixture::RulesFixture, editors_fixture::RuleEditorServices {
    RuleWindowFixture()
    {
        rule = rules.getRuleById(rules.addRule(u("front_door")));
        condition = rule->addNode(DVR_RULE_SCHEDULE, 0, dvrRuleNode::And, 0);
        rules.addRule(u("back_door"));
    }
    ~RuleWindowFixture()
    {
        if (window)
            page.withdraw(*window);
    }

    RuleSettingsWindow& open()
    {
        window = std::make_unique<RuleSettingsWindow>(rule.operator->());
        page.present(*window);
        return *window;
    }
    // The rule's lines in the settings file, one per entry, without the rule's name.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> found;
        std::istringstream text(rule->getCreateString().getUTF8());
        std::string const name = " " + rule->getName().getUTF8();
        for (std::string line; std::getline(text, line);) {
            std::size_t const at = line.find(name);
            if (at != std::string::npos)
                line.erase(at, name.size());
            found.push_back(line);
        }
        return found;
    }
    int nodeId(unsigned index) const { return rule->getNode(index)->getId(); }
    WindowElement* element(std::string const& id) const { return window->element(dvr::UString::fromUTF8(id)); }

    dvrSharedObject<dvrRule> rule;
    int condition = 0;
    std::unique_ptr<RuleSettingsWindow> window;
};

} // namespace

SUITE(RuleSettingsWindow)
{
    TEST_FIXTURE(RuleWindowFixture, TheFrameShowsTheRuleItsConditionsAndTheOfferedKinds)
    {
        RuleSettingsWindow& w = open();
        CHECK_EQUAL("rulesettings", w.id().getUTF8());
        CHECK(w.rightsRequired().rights() == Window::AccessRights({Window::Rules}).rights());
        CHECK_EQUAL("front door", find<WindowTextInput>(w, "rulename")->value().getUTF8());
        // A new schedule is active in every hour.
        CHECK_EQUAL("/images/condition_true.png", w.content()->icon().getUTF8());
        CHECK(find<WindowRadioButton>(w, "allconditionsmet") != nullptr);
        CHECK(element("rulenode-" + std::to_string(condition)) != nullptr);
        auto const* const types = find<WindowSelect>(w, "conditiontype");
        REQUIRE CHECK(types != nullptr);
        bool offersKey = false, offersSchedule = false;
        for (WindowSelect::Choice const& choice : types->choices()) {
            offersKey |= choice.id == "53";
            offersSchedule |= choice.id == "4";
        }
        CHECK(!offersKey && offersSchedule);
        CHECK(w.ruleId() == rule->getId());

        RuleSettingsWindow const none(nullptr);
        CHECK(none.content() == nullptr && !none.ruleId());
    }

    // Every edit goes into the rule at once; the rule's lines follow.
    TEST_FIXTURE(RuleWindowFixture, EditsChangeTheRuleLinesAtOnce)
    {
        RuleSettingsWindow& w = open();
        auto const starts = [](std::string const& line, char const* prefix) { return line.rfind(prefix, 0) == 0; };
        REQUIRE CHECK_EQUAL(2u, lines().size());
        CHECK_EQUAL("addrule", lines()[0]);
        CHECK(starts(lines()[1], "addrulenode 4 0 0 0 "));

        find<WindowButton>(w, "addaction")->click({});
        page.settle();
        int const action = nodeId(1);
        CHECK_EQUAL("addrulenode 30 1 0 0 (nothing)", lines().at(2));
        std::string const area = "action-" + std::to_string(action);
        REQUIRE CHECK(element(area) != nullptr);
        CHECK_EQUAL("Action 1", dynamic_cast<WindowContent*>(element(area))->title().getUTF8());
        CHECK(element("usereleaseaction-" + std::to_string(action)) == nullptr);
        CHECK(element("ruleaction-" + std::to_string(action)) == nullptr);

        // Choosing the bookmark action gives the node its line and its editor.
        std::vector<WindowSelect*> const selects = all<WindowSelect>(*dynamic_cast<WindowContent*>(element(area)));
        REQUIRE CHECK_EQUAL(1u, selects.size());
        CHECK_EQUAL("Select action", selects[0]->choices().front().label.getUTF8());
        for (WindowSelect::Choice const& choice : selects[0]->choices()) {
            CHECK(choice.id.getUTF8() != "actiontypechoice-" + std::to_string(action) + ":10");
            CHECK(choice.id.getUTF8() != "actiontypechoice-" + std::to_string(action) + ":11");
        }
        selects[0]->change(dvr::UString::fromUTF8("actiontypechoice-" + std::to_string(action) + ":8"));
        page.settle();
        CHECK_EQUAL(DVR_RULE_ACTION_BOOKMARK, rule->getNodeById(action)->getActionType());
        CHECK(lines().at(2).find("bookmark") != std::string::npos);
        CHECK(element("ruleaction-" + std::to_string(action)) != nullptr);

        element("usereleaseaction-" + std::to_string(action))->change(u("true"));
        page.settle();
        CHECK(rule->getNodeById(action)->isReleaseActionEnabled());
        CHECK(element("rulereleaseaction-" + std::to_string(action)) != nullptr);

        // "Some of the conditions are met" joins every node, actions included, with Or.
        element("someconditionsmet")->change(u("true"));
        page.settle();
        CHECK(starts(lines().at(1), "addrulenode 4 1 0 0 "));
        CHECK_EQUAL(dvrRuleNode::Or, rule->getNodeById(action)->getBoolean());
        CHECK(find<WindowRadioButton>(w, "someconditionsmet") != nullptr);

        // A new condition joins with And and stands before the action.
        dynamic_cast<WindowContent*>(element("ruleconditions"))->submit({{u("conditiontype"), u("4")}}, {});
        page.settle();
        std::vector<std::string> const after = lines();
        REQUIRE CHECK_EQUAL(4u, after.size());
        CHECK(starts(after[2], "addrulenode 4 0 0 0 "));
        CHECK(element("rulenode-" + std::to_string(nodeId(1))) != nullptr);

        // Blanks become underscores; the input then shows the stored name.
        find<WindowTextInput>(w, "rulename")->change(u("main door"));
        page.settle();
        CHECK_EQUAL("main_door", rule->getName().getUTF8());
        CHECK_EQUAL("main_door", find<WindowTextInput>(w, "rulename")->value().getUTF8());
        find<WindowTextInput>(w, "rulename")->change(u("back door"));
        find<WindowTextInput>(w, "rulename")->change(u(""));
        CHECK_EQUAL("main_door", rule->getName().getUTF8());

        element("removeaction-" + std::to_string(action))->click({});
        page.settle();
        CHECK_EQUAL(3u, lines().size());
        CHECK(element(area) == nullptr);
    }

    TEST_FIXTURE(RuleWindowFixture, IdsAndKindsThatDoNotReadChangeNothing)
    {
        RuleSettingsWindow& w = open();
        find<WindowButton>(w, "addaction")->click({});
        page.settle();
        int const action = nodeId(1);
        std::vector<std::string> const before = lines();
        (void)w;
        WindowSelect* const select =
            all<WindowSelect>(*dynamic_cast<WindowContent*>(element("action-" + std::to_string(action)))).at(0);
        std::string const id = std::to_string(action);
        for (std::string const& bad :
             std::vector<std::string>{"actiontypechoice-x:8", "actiontypechoice-" + id + ":x", "actiontypechoice",
                                      "actiontypechoice-" + id + ":10", "actiontypechoice-" + id + ":11",
                                      "actiontypechoice-" + id + ":99"}) {
            select->change(dvr::UString::fromUTF8(bad));
            page.settle();
            CHECK_CASE(bad, lines() == before);
        }
        // A kind the select never offers, or no number, adds the empty condition.
        for (char const* type : {"53", "x", ""}) {
            unsigned const count = rule->getNodeCount();
            dynamic_cast<WindowContent*>(element("ruleconditions"))->submit({{u("conditiontype"), u(type)}}, {});
            page.settle();
            CHECK_CASE(type, rule->getNodeCount() == count + 1);
            CHECK_CASE(type, rule->getNode(count - 1)->getType() != static_cast<dvrRuleType>(53));
        }
    }

    TEST_FIXTURE(RuleWindowFixture, RemovalAsksFirstAndAGoneRuleLeavesTheWindowInert)
    {
        RuleSettingsWindow& w = open();
        find<WindowButton>(w, "removerulebutton")->click({});
        REQUIRE CHECK_EQUAL(1u, page.dialogs.size());
        auto* const confirm = dynamic_cast<ConfirmDialog*>(page.dialogs[0].get());
        REQUIRE CHECK(confirm != nullptr);
        CHECK_EQUAL("confirmruleremove", confirm->id().getUTF8());
        CHECK_EQUAL("Remove rule front_door?", confirm->title().getUTF8());
        CHECK(rules.getRuleByName(u("front_door")));
        confirm->content()->submit({}, {});
        CHECK(!rules.getRuleByName(u("front_door")));
        CHECK((page.notices == std::vector<std::string>{"+Rule removed successfully."}));
        CHECK(w.isCloseRequested());
        CHECK(!w.ruleId());
        page.settle();
        // A second confirmation finds no rule.
        confirm->content()->submit({}, {});
        CHECK_EQUAL("-Failed to remove rule.", page.notices.back());
    }

    TEST_FIXTURE(RuleWindowFixture, ARuleOrNodeGoneElsewhereIsFollowed)
    {
        RuleSettingsWindow& w = open();
        rule->removeNodeById(condition);
        page.settle();
        CHECK(element("rulenode-" + std::to_string(condition)) == nullptr);

        int const id = rule->getId();
        rule = {};
        CHECK(rules.removeRuleById(id));
        CHECK(!w.ruleId());
        page.settle();
        find<WindowButton>(w, "addaction")->click({});
        find<WindowTextInput>(w, "rulename")->change(u("x"));
        page.settle();
        CHECK(!w.ruleId());
    }

    // A rename and a node removal made on another thread reach the window on the page's thread only.
    TEST_FIXTURE(RuleWindowFixture, ChangesOnAnotherThreadArePostedToThePage)
    {
        RuleSettingsWindow& w = open();
        std::thread([this] {
            rule->setName(u("side_door"));
            rule->removeNodeById(condition);
        }).join();
        CHECK_EQUAL("front door", find<WindowTextInput>(w, "rulename")->value().getUTF8());
        CHECK(element("rulenode-" + std::to_string(condition)) != nullptr);
        page.settle();
        CHECK_EQUAL("side_door", find<WindowTextInput>(w, "rulename")->value().getUTF8());
        CHECK(element("rulenode-" + std::to_string(condition)) == nullptr);
    }
}
