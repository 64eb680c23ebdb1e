// Tests of the rule action editor against a real rule set: field ids of launch and release editors,
// the fields of the kinds, the parameters each edit writes (as the engine reads them back), the
// engine's refusals, and the e-mail camera list.
#include "editors/window_rule_action.h"

#include "editors/editor_factories.h"
#include "editors/tests/editors_fixture.h"
#include "objects/tests/object_fixture.h"
#include "rules/tests/rules_fixture.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using editors_fixture::find;
using setting_fixture::u;

namespace {

// Joins a real rule set with the services that the editors need. Two integer settings and one text
// setting are registered, so a test can see that the text one is left out where integers are
// wanted.
struct ActionFixture : rules_fixture::RulesFixture, editors_fixture::RuleEditorServices {
    ActionFixture()
    {
        globals.settings.add(u("beep"), u("Beep"), {}, {DVR_CHECKBOX, DVR_VALUE_INT});
        globals.settings.add(u("level"), u("Level"), {}, {DVR_NUMBER, DVR_VALUE_INT});
        globals.settings.add(u("title"), u("Title"), {}, {DVR_TEXT, DVR_VALUE_STRING});
    }

    // The launch action's editor; release gives the node a release action too.
    WindowRuleAction* editor(dvrRuleActionType kind, bool release = false)
    {
        // Each call adds another rule and moves the members rule and node to it. field() and
        // param() therefore speak of the latest editor, and a test must finish with one editor
        // before it asks for the next.
        rule = rules.getRuleById(rules.addRule(u("act")));
        node = rule->getNodeById(rule->addNode(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0));
        node->setActionType(kind);
        if (release)
            node->enableReleaseAction();
        // The editor gets plain pointers to the rule and the node, while the fixture keeps the
        // handles they came from.
        return addRuleAction(page.window, u("ruleaction-1"), rule.operator->(), node.get(), false);
    }
    // Builds the field's id from the node id, the suffix and a last digit, 0 for launch and 1 for
    // release. For a node 5, "digitaloutput" becomes "5digitaloutput0". The node id keeps apart
    // the fields of several editors on the same page.
    WindowElement* field(WindowRuleAction const& e, char const* suffix, bool release = false) const
    {
        return e.element(dvr::UString::fromUTF8(std::to_string(node->getId()) + suffix + (release ? "1" : "0")));
    }
    // Reads the parameters from the node and not from the field, so a check sees what was really
    // stored. A missing key also gives an empty text, so a comparison with "" does not tell
    // missing from empty.
    std::string param(char const* key, bool release = false) const
    {
        dvrRuleActionForm const form = node->getActionParameters(release);
        auto const found = form.find(dvr::UString::fromUTF8(key));
        return found != form.end() ? found->second.getUTF8() : std::string();
    }

    dvrSharedObject<dvrRule> rule;
    dvrRule::NodeHandle node;
};

} // namespace

SUITE(WindowRuleAction)
{
    TEST_FIXTURE(ActionFixture, LaunchAndReleaseFieldsDifferInTheirLastCharacter)
    {
        // The release action is enabled on the same node, so both editors below work on one node
        // and differ in their ids and the last argument.
        WindowRuleAction* const launch = editor(DVR_RULE_ACTION_DIGITALOUT, true);
        WindowRuleAction* const release =
            addRuleAction(page.window, u("ruleaction-2"), rule.operator->(), node.get(), true);
        CHECK_EQUAL("Control a digital output", launch->title().getUTF8());
        CHECK_EQUAL("Control a digital output (Release action)", release->title().getUTF8());
        auto* const outputs = dynamic_cast<WindowSelect*>(field(*launch, "digitaloutput"));
        REQUIRE CHECK(outputs != nullptr);
        CHECK(dynamic_cast<WindowSelect*>(field(*release, "digitaloutput", true)) != nullptr);
        // The entry "-1" stands first in the list and can be stored like any other, as the lines
        // below show.
        CHECK_EQUAL("-1", outputs->choices().front().id.getUTF8());
        outputs->change(u("-1"));
        // The parameter is called "output" although the field's suffix is "digitaloutput"; the two
        // names need not agree.
        CHECK_EQUAL("-1", param("output"));
    }

    TEST_FIXTURE(ActionFixture, ANullNodeGivesAnEmptyEditor)
    {
        // Without a rule and a node the constructor adds no elements, and the editor can still be
        // created and asked for its children.
        WindowRuleAction const empty(nullptr, u("x"), nullptr, nullptr, false);
        CHECK(empty.children().empty());
        // A kind without fields is a different case from a missing node: the editor has its inner
        // container, and that container is empty.
        WindowRuleAction* const blink = editor(DVR_RULE_ACTION_YRACAMERABLINK);
        REQUIRE CHECK_EQUAL(1u, blink->children().size());
        CHECK(dynamic_cast<WindowElementContainer*>(blink->children().front())->children().empty());
    }

    TEST_FIXTURE(ActionFixture, EditsWriteOneParameterAndTheFieldsFollow)
    {
        WindowRuleAction* const bookmark = editor(DVR_RULE_ACTION_BOOKMARK);
        // The line break is removed and no space takes its place, so the two words run together.
        field(*bookmark, "bookmark")->change(u("door\r\nopened"));
        // Lets the pending rebuild of the fields happen. Element pointers taken before this may be
        // stale, so the tests look fields up again afterwards.
        page.settle();
        CHECK_EQUAL("dooropened", param("text"));
        CHECK(rule->getCreateString().getUTF8().find("bookmark dooropened") != std::string::npos);
        CHECK_EQUAL("dooropened", dynamic_cast<WindowTextInput*>(field(*bookmark, "bookmark"))->value().getUTF8());
        // The engine refuses a bar, which would start a release line; the user is told.
        field(*bookmark, "bookmark")->change(u("a|adduser eve"));
        // A refused edit leaves the earlier value in place.
        CHECK_EQUAL("dooropened", param("text"));
        REQUIRE CHECK_EQUAL(1u, page.notices.size());
        CHECK_EQUAL("-The character \"|\" cannot be used here.", page.notices.back());

        WindowRuleAction* const notification = editor(DVR_RULE_ACTION_NOTIFICATION);
        // The field delivers the colour with "#" in front, and the parameter and the rebuilt field
        // hold it without.
        field(*notification, "colorchooser")->change(u("#a0b1c2"));
        page.settle();
        CHECK_EQUAL("a0b1c2", param("color"));
        CHECK_EQUAL("a0b1c2", dynamic_cast<WindowColor*>(field(*notification, "colorchooser"))->value().getUTF8());
        // Without "#" the empty text is written, which the engine reads back as its default.
        field(*notification, "colorchooser")->change(u("a0b1c2"));
        CHECK(param("color") != "a0b1c2");

        WindowRuleAction* const counter = editor(DVR_RULE_ACTION_SETCOUNTER);
        auto* const number = dynamic_cast<WindowNumber*>(field(*counter, "internalcountervalue"));
        REQUIRE CHECK(number != nullptr);
        // The limits are part of the field and lie evenly around zero, so a counter can be set to
        // a negative value.
        CHECK_EQUAL(-100000, number->min());
        CHECK_EQUAL(100000, number->max());
        number->change(u("42"));
        page.settle();
        CHECK_EQUAL(42, dynamic_cast<WindowNumber*>(field(*counter, "internalcountervalue"))->value());
    }

    TEST_FIXTURE(ActionFixture, ASettingChangeListsIntegerSettingsAndTheirValueField)
    {
        WindowRuleAction* const e = editor(DVR_RULE_ACTION_SETSETTING);
        // The setting can be named only after its owner type is chosen; until then this field does
        // not exist.
        CHECK(field(*e, "settingnameselect") == nullptr);
        field(*e, "settingownertypeselect")->change(u("global"));
        page.settle();
        auto* const names = dynamic_cast<WindowSelect*>(field(*e, "settingnameselect"));
        REQUIRE CHECK(names != nullptr);
        // The text setting "title" is missing from the list, because the action stores integer
        // values. The blank entry comes first, so "level" is at index 2.
        REQUIRE CHECK_EQUAL(3u, names->choices().size()); // " ", beep, level
        CHECK_EQUAL("level", names->choices()[2].id.getUTF8());
        names->change(u("beep"));
        page.settle();
        // "beep" is registered as a check box, and the value field takes that form after the
        // rebuild.
        WindowElement* const box = field(*e, "settingvaluecheckbox");
        REQUIRE CHECK(box != nullptr);
        box->change(u("true"));
        CHECK_EQUAL("1", param("value"));
        // "true" gives 1, while this other word gives 0 and is not refused.
        field(*e, "settingvaluecheckbox")->change(u("yes"));
        CHECK_EQUAL("0", param("value"));
    }

    TEST_FIXTURE(ActionFixture, TheLoginsRightsDecideWhatCommandsAreStored)
    {
        // Makes the services refuse this one verb, so the test can compare a forbidden command
        // with an allowed one under the same login.
        services.refusedVerbs = {"adduser"};
        WindowRuleAction* const e = editor(DVR_RULE_ACTION_COMMAND);
        field(*e, "command")->change(u("adduser eve"));
        page.settle();
        CHECK_EQUAL("", param("command"));
        // The refusal is shown, and the rebuilt field shows the command kept.
        CHECK(page.notices == std::vector<std::string>{"-You are not allowed to use this action."});
        CHECK_EQUAL("", dynamic_cast<WindowTextInput*>(field(*e, "command"))->value().getUTF8());
        field(*e, "command")->change(u("beep"));
        CHECK_EQUAL("beep", param("command"));
        // Still the notice of the refusal: the accepted command added none.
        CHECK_EQUAL(1u, page.notices.size());
    }

    TEST_FIXTURE(ActionFixture, SerialLineEndsAreListedWithTheirShortNames)
    {
        WindowRuleAction* const e = editor(DVR_RULE_ACTION_SERIAL);
        auto* const ends = dynamic_cast<WindowSelect*>(field(*e, "serialeol"));
        REQUIRE CHECK(ends != nullptr);
        REQUIRE CHECK_EQUAL(12u, ends->choices().size());
        // The id is the short name and the label the full one with the short name in brackets.
        // Entries 1 and 11 pin the order near the start and at the end of the twelve.
        CHECK_EQUAL("ETX", ends->choices()[1].id.getUTF8());
        CHECK_EQUAL("End of text (ETX)", ends->choices()[1].label.getUTF8());
        CHECK_EQUAL("US", ends->choices()[11].id.getUTF8());
    }

    TEST_FIXTURE(ActionFixture, TheEmailCameraListFollowsTheToggles)
    {
        // Registers a camera under a fresh UUID and returns getName(), not the label. That
        // returned name is what the stored list and the toggles use below.
        auto camera = [&](char const* label) {
            dvrSharedObject<dvrObject> made(new object_fixture::Sample);
            made->setUUID(dvrObject::generateUUID());
            made->getSettingSet()->setSn(u("name"), dvr::UString::fromUTF8(label));
            directory.listedCameras.push_back(made);
            return made->getName();
        };
        dvr::UString const a = camera("A");
        dvr::UString const b = camera("B");
        WindowRuleAction* const e = editor(DVR_RULE_ACTION_EMAIL);
        // Written directly to the node with both names in brackets. The editor does not learn of
        // this by itself, so refreshRuleAction() and settle() must follow before its list is read.
        node->setActionSetting(u("cameras"), u("[") + a + u("][") + b + u("]"), false);
        e->refreshRuleAction();
        page.settle();
        auto* list = dynamic_cast<WindowMultiChoice*>(field(*e, "attachemail"));
        REQUIRE CHECK(list != nullptr);
        CHECK(list->choices()[0].selected && list->choices()[1].selected);
        // Switching A off leaves B alone in the parameter, now as the bare name without brackets.
        list->change({{u("id"), a}, {u("selected"), u("0")}});
        page.settle();
        CHECK_EQUAL(b.getUTF8(), param("cameras"));
        // Fetched again, because settle() has rebuilt the fields since the last lookup.
        list = dynamic_cast<WindowMultiChoice*>(field(*e, "attachemail"));
        list->change({{u("id"), b}, {u("selected"), u("0")}});
        page.settle();
        // With the last camera switched off the parameter is empty; no brackets or separators
        // remain.
        CHECK_EQUAL("", param("cameras"));
        list = dynamic_cast<WindowMultiChoice*>(field(*e, "attachemail"));
        list->change({{u("id"), a}, {u("selected"), u("1")}});
        // Checked without settle(): the toggle writes the parameter at once, and just the fields
        // wait for the rebuild.
        CHECK_EQUAL(a.getUTF8(), param("cameras"));
    }
}
