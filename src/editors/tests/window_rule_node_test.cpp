// Tests of the rule condition editor against a real rule set: ids, the rows of the kinds, the time
// sentences, the writes of each handler into the node (through the engine's setters, with the saves
// they ask for and the rule lines they give), the status icon and a condition removed under it.
#include "editors/window_rule_node.h"

#include "editors/edit_schedule_dialog.h"
#include "editors/editor_factories.h"
#include "editors/tests/editors_fixture.h"
#include "rules/tests/rules_fixture.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <thread>

using editors_fixture::all;
using editors_fixture::find;
using setting_fixture::u;

namespace {

// The rule is shared by all editor() calls of a test, but node holds the latest condition only.
// id() and input() build their ids from node, so an editor made earlier has to be checked before
// the next editor() call.
struct NodeFixture : rules_fixture::RulesFixture, editors_fixture::RuleEditorServices {
    NodeFixture()
    {
        // Of these four settings only "language" can be watched by a condition. The other three
        // are there to be left out: TheGlobalSettingNamesLeaveOutWhatCannotBeWatched expects
        // exactly one name, so another plain setting added here breaks it.
        globals.settings.add(u("language"), u("Language"), {}, {DVR_TEXT, DVR_VALUE_STRING});
        globals.settings.add(u("fp_label"), u("Label"), {}, {DVR_TEXT, DVR_VALUE_STRING});
        globals.settings.add(u("live"), u("Live"), {}, {DVR_SLIDER, DVR_VALUE_INT}, DVR_SETTING_REALTIME);
        globals.settings.add(u("status"), u("Status"), {}, {DVR_LABEL, DVR_VALUE_STRING});
    }

    // A condition of the kind in the rule "watch_door" (made once), with its value, and its editor.
    WindowRuleNode* editor(dvrRuleType type, char const* value = nullptr)
    {
        if (!rule)
            rule = rules.getRuleById(rules.addRule(u("watch_door")));
        // addNode gives back a number, which is turned into a handle at once. Conditions pile up
        // in the one rule: KindsBuildTheirRows leaves 22 of them in it.
        node = rule->getNodeById(rule->addNode(type, 0, dvrRuleNode::And, 0));
        // Null keeps the start value of the kind, while "" is written as an empty value. The value
        // has to be in the node before the editor is made, because the rows depend on it.
        if (value != nullptr)
            node->setValueString(dvr::UString::fromUTF8(value));
        return addRuleNode(page.window, u("ignored"), rule.operator->(), node.get());
    }
    // A condition with the id 7 and the suffix "duration" give "7duration", the form in which the
    // editor names its inputs.
    std::string id(char const* suffix) const { return std::to_string(node->getId()) + suffix; }
    WindowElement* input(WindowRuleNode const& e, char const* suffix) const
    {
        return e.element(dvr::UString::fromUTF8(id(suffix)));
    }
    // The rows and buttons of the editor's list.
    std::size_t items(WindowRuleNode const& e) const
    {
        // The list has to be the first child, and the editor must have children, since front() is
        // called unchecked. The 0 for another kind of child matches no expected count, because
        // each case below expects at least the remove button.
        auto const* const list = dynamic_cast<WindowList const*>(e.children().front());
        return list != nullptr ? list->children().size() : 0;
    }

    dvrSharedObject<dvrRule> rule;
    dvrRule::NodeHandle node;
};

} // namespace

SUITE(WindowRuleNode)
{
    TEST_FIXTURE(NodeFixture, IdsComeFromTheNode)
    {
        WindowRuleNode* const e = editor(DVR_RULE_MOTION);
        CHECK_EQUAL("rulenode-" + std::to_string(node->getId()), e->id().getUTF8());
        CHECK_EQUAL("Motion detection", e->title().getUTF8());
        CHECK(dynamic_cast<WindowNumber*>(input(*e, "duration")) != nullptr);
        CHECK(dynamic_cast<WindowButton*>(input(*e, "removerulenodebutton")) != nullptr);
        // The id handed to addRuleNode must lead nowhere: elements are found through the number of
        // the condition alone.
        CHECK(e->element(u("ignored")) == nullptr);
        CHECK_EQUAL("/images/condition_false.png", e->icon().getUTF8());
    }

    TEST_FIXTURE(NodeFixture, KindsBuildTheirRows)
    {
        struct Case {
            dvrRuleType type;
            char const* value; // null: the kind's start value
            std::size_t items; // rows and buttons, the remove button included
        };
        // The value picks the rows as much as the kind does. A digital input with "(nothing)" has
        // 2 items but 4 with an empty value, and a button condition has 4 for "internalbutton|b"
        // but 3 for "elsewhere|b".
        Case const cases[] = {
            {DVR_RULE_SCHEDULE, nullptr, 2},
            {DVR_RULE_AREATIME, nullptr, 1},
            {DVR_RULE_RECORDINGERROR, nullptr, 1},
            {DVR_RULE_KEY, nullptr, 1},
            {DVR_RULE_ERROR, nullptr, 1},
            {DVR_RULE_DIGITALINPUT, "(nothing)", 2},
            {DVR_RULE_DIGITALINPUT, "", 4},
            {DVR_RULE_OTHERRULE, "", 4},
            {DVR_RULE_TIMER, nullptr, 2},
            {DVR_RULE_SETTING, "global", 3},
            {DVR_RULE_SETTING, "device", 3},
            {DVR_RULE_SETTING, "device  name", 3},
            {DVR_RULE_SETTING, "none", 2},
            {DVR_RULE_SETTING, "strange x y", 4},
            {DVR_RULE_AREAMOTION, "cam", 4},
            {DVR_RULE_PLATE, "gate", 2},
            {DVR_RULE_CONNECTIONLOST, "anycamera", 3},
            {DVR_RULE_BUTTON, "internalbutton|b", 4},
            {DVR_RULE_BUTTON, "elsewhere|b", 3},
            {DVR_RULE_COUNTER, "internalcounter|c", 4},
            {DVR_RULE_MESSAGE, "src:a%20b", 3},
            {DVR_RULE_ALERTLINE, "cam|x", 4},
        };
        for (Case const& c : cases) {
            WindowRuleNode* const e = editor(c.type, c.value);
            // The counts are compared first and the strings only on a mismatch, so that a failure
            // prints the kind's number and its value next to both counts. Bare counts would not
            // tell which of the cases went wrong.
            if (items(*e) != c.items)
                CHECK_EQUAL(std::to_string(c.type) + ":" + (c.value ? c.value : "") + " " + std::to_string(c.items),
                            std::to_string(c.type) + ":" + (c.value ? c.value : "") + " " + std::to_string(items(*e)));
        }
    }

    TEST_FIXTURE(NodeFixture, TimeSentencesStandAroundTheirNumber)
    {
        struct Case {
            int seconds;
            char const* tail;
        };
        // Only 1 takes the singular; 0 is worded like 2.
        Case const cases[] = {{0, " seconds."}, {1, " second."}, {2, " seconds."}};
        for (Case const& c : cases) {
            WindowRuleNode* e = editor(DVR_RULE_MOTION);
            // The duration is written into the node past the editor, so refreshRule() has to carry
            // it into the sentence and the number field.
            node->setDuration(c.seconds);
            e->refreshRule();
            std::vector<WindowText*> const texts = all<WindowText>(*e);
            // The sentence about the duration comes last in the editor: its head is the last text
            // but one, its tail the last. Another text added below it would shift both positions.
            CHECK_EQUAL("Hold for ", texts[texts.size() - 2]->text().getUTF8());
            CHECK_EQUAL(c.tail, texts.back()->text().getUTF8());
            CHECK_EQUAL(c.seconds, dynamic_cast<WindowNumber*>(input(*e, "duration"))->value());
        }
    }

    TEST_FIXTURE(NodeFixture, NumbersGoThroughTheEngineAndAskForASave)
    {
        WindowRuleNode* const e = editor(DVR_RULE_COUNTER, "internalcounter|c");
        // Counted only after the editor stands, so that saves asked for while the rule and its
        // condition were made do not enter the sum.
        int const saves = core.saves;
        input(*e, "duration")->change(u("12abc")); // the threshold input shares the suffix
        page.settle();
        // Leading digits count and the rest is dropped, so "12abc" becomes 12. Below, "x" has no
        // digits and gives 0, and " 30s" gives 30 despite its blank and its tail.
        CHECK_EQUAL(12, node->getValueInt());
        CHECK_EQUAL(saves + 1, core.saves.load());
        WindowRuleNode* const timed = editor(DVR_RULE_MOTION, "cam");
        input(*timed, "duration")->change(u("x"));
        CHECK_EQUAL(0, node->getDuration());
        input(*timed, "duration")->change(u(" 30s"));
        CHECK_EQUAL(30, node->getDuration());
        // The rule line must carry the edited duration: 30 stands right before the value "cam".
        CHECK(rule->getCreateString().getUTF8().find("addrulenode watch_door 9 0 0 30 cam") != std::string::npos);
    }

    TEST_FIXTURE(NodeFixture, ValueEditsReplaceTheirPart)
    {
        struct Case {
            dvrRuleType type;
            char const* start;
            char const* suffix;
            char const* sent;
            char const* stored;
        };
        // An edit keeps the parts that do not hang on it and drops those that do. A new plate
        // camera leaves "Gate" in place, but a new camera for area motion loses "|00FF", and a new
        // setting owner loses the setting name "old". With "global" the owner stays empty, hence
        // the two blanks before "language". Message parts are stored escaped ("x y" as "x%20y"),
        // and line breaks are taken out ("a\r\nb" gives "ab").
        Case const cases[] = {
            {DVR_RULE_AREAMOTION, "cam|00FF", "aremotioncamera", "other", "other"},
            {DVR_RULE_PLATE, "Gate\\cam", "platereccamera", "new", "Gate\\new"},
            {DVR_RULE_PLATE, "Gate\\cam", "plateport", "Any license plate", "Any license plate\\cam"},
            {DVR_RULE_SETTING, "device dev", "ownertype", "camera", "camera"},
            {DVR_RULE_SETTING, "global", "settingname", "language", "global  language"},
            {DVR_RULE_SETTING, "device dev old", "settingowner", "dev2", "device dev2"},
            {DVR_RULE_BUTTON, "internalbutton|b1", "internalbutton", "b2", "internalbutton|b2"},
            {DVR_RULE_MOTION, "cam", "motioncamera", "a\r\nb", "ab"},
            {DVR_RULE_MESSAGE, "src:a%20b", "messagereceivedmessage", "x y", "src:x%20y"},
            {DVR_RULE_MESSAGE, "src:a%20b", "messagereceivedsource", "new src", "new%20src:a%20b"},
        };
        for (Case const& c : cases) {
            WindowRuleNode* const e = editor(c.type, c.start);
            WindowElement* const field = input(*e, c.suffix);
            // A missing input ends the test here instead of being called through null on the next
            // line.
            REQUIRE CHECK(field != nullptr);
            field->change(dvr::UString::fromUTF8(c.sent));
            page.settle();
            CHECK_EQUAL(c.stored, node->getValueString().getUTF8());
        }
    }

    TEST_FIXTURE(NodeFixture, TheGlobalSettingNamesLeaveOutWhatCannotBeWatched)
    {
        WindowRuleNode* const e = editor(DVR_RULE_SETTING, "global");
        auto const* const names = dynamic_cast<WindowSelect*>(input(*e, "settingname"));
        REQUIRE CHECK(names != nullptr);
        REQUIRE CHECK_EQUAL(1u, names->choices().size());
        CHECK_EQUAL("language", names->choices().front().id.getUTF8());
    }

    TEST_FIXTURE(NodeFixture, TheOtherRuleListLeavesOutTheOwnRule)
    {
        // The second rule has to exist before the editor is made, as its list of rules is read
        // right after.
        rules.addRule(u("front_gate"));
        WindowRuleNode* const e = editor(DVR_RULE_OTHERRULE, "front_gate");
        auto const* const others = dynamic_cast<WindowSelect*>(input(*e, "rulenames"));
        REQUIRE CHECK(others != nullptr);
        // Two entries, with front_gate as the second. A listed "watch_door", the rule being
        // edited, would make three. The id keeps the underscore of the name and only the label
        // shows a blank.
        REQUIRE CHECK_EQUAL(2u, others->choices().size());
        CHECK_EQUAL("front_gate", others->choices()[1].id.getUTF8());
        CHECK_EQUAL("front gate", others->choices()[1].label.getUTF8());
        input(*e, "rulestateselect")->change(u("1"));
        CHECK_EQUAL(1, node->getValueInt());
    }

    TEST_FIXTURE(NodeFixture, TheIconFollowsTheConditionsResult)
    {
        WindowRuleNode* const e = editor(DVR_RULE_SCHEDULE);
        std::thread([&] { rule->isTrue(); }).join(); // rules are evaluated on their own thread
        // The evaluation is over, since the thread was joined, but the icon is still the old one:
        // the change reaches the window only when settle() runs the posted work. Changing the icon
        // straight from the rule thread would fail here.
        CHECK_EQUAL("/images/condition_false.png", e->icon().getUTF8());
        page.settle();
        CHECK_EQUAL("/images/condition_true.png", e->icon().getUTF8());
        input(*e, "editschedule")->click({});
        CHECK(page.lastDialog<EditScheduleDialog>() != nullptr);
    }

    TEST_FIXTURE(NodeFixture, ARemovedConditionIsEditedNoMore)
    {
        WindowRuleNode* const e = editor(DVR_RULE_MOTION, "cam");
        // The number and both elements are taken while node is set, because input() asks node for
        // its id and the handle is dropped below.
        int const id = node->getId();
        WindowElement* const camera = input(*e, "motioncamera");
        WindowElement* const remove = input(*e, "removerulenodebutton");
        // Lets go of the fixture's own handle, so that it does not keep the condition alive past
        // its removal.
        node.reset();
        remove->click({});
        CHECK(rule->getNodeById(id) == nullptr);
        // An edit and a refresh that arrive after the removal but before the window has caught up
        // must do no harm. The editor is expected to be empty only after settle().
        camera->change(u("other"));
        e->refreshRule();
        page.settle();
        CHECK(e->children().empty());
    }
}
