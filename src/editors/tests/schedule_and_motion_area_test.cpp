// Tests of the weekly schedule editor and dialog and of the motion-area texts and dialog, against a
// real rule set: the hour index, the grid's attributes, what a submit stores, compressBitSet and the
// stored area, and conditions that go away under an open dialog.
#include "editors/edit_motion_detection_area_dialog.h"
#include "editors/edit_schedule_dialog.h"
#include "editors/motion_area_text.h"
#include "editors/window_schedule_editor.h"

#include "editors/tests/editors_fixture.h"
#include "rules/tests/rules_fixture.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"

#include <UnitTest++/UnitTestPP.h>

#include <stdexcept>
#include <string>

using editors_fixture::find;
using setting_fixture::u;

namespace {

// Adds to the shared rule-set fixture a way to make a rule holding one condition, and a way to
// send a schedule text to an open dialog.
struct RuleFixture : rules_fixture::RulesFixture {
    // Creates the rule "watch" and returns its new node, looked up by the id that addNode
    // returned. The local rule handle ends here, but the rule stays reachable through the
    // fixture's rule set.
    dvrRule::NodeHandle condition(dvrRuleType type)
    {
        dvrSharedObject<dvrRule> const rule = rules.getRuleById(rules.addRule(u("watch")));
        return rule->getNodeById(rule->addNode(type, 0, dvrRuleNode::And, 0));
    }
    // Sends the text to the dialog's content under "rulescheduleedit", the same id under which the
    // dialog's grid is found.
    void submit(EditScheduleDialog& dialog, std::string const& text)
    {
        dialog.content()->submit({{u("rulescheduleedit"), dvr::UString::fromUTF8(text)}}, {});
    }
};

} // namespace

SUITE(WeeklySchedule)
{
    TEST(TheHourOfAWeekdayIsAtSevenTimesTheHourPlusTheDay)
    {
        struct Case {
            int hour, day, index;
        };
        // The cases cover the edges of the week and one inner cell: 0*7+6 = 6 ends the first hour,
        // 1*7+0 = 7 starts the second, 12*7+3 = 87, and 23*7+6 = 167 is the last of 24*7 = 168
        // cells.
        Case const cases[] = {{0, 0, 0}, {0, 6, 6}, {1, 0, 7}, {23, 6, 167}, {12, 3, 87}};
        for (Case const& c : cases)
            CHECK_EQUAL(c.index, WindowScheduleEditor::index(c.hour, c.day));
    }

    TEST(TheGridCarriesTheTextAndItsCaptionsMondayFirst)
    {
        // Three characters are no full week, yet the grid passes them on unchanged. The length is
        // judged by the dialog, not by the grid.
        WindowScheduleEditor const grid(nullptr, u("grid"), u("AAA"));
        WindowElement::Attributes const attributes = grid.confs();
        CHECK_EQUAL("scheduleeditor", grid.name().getUTF8());
        CHECK_EQUAL("AAA", attributes.at(u("value")).getUTF8());
        CHECK_EQUAL("time/day", attributes.at(u("_timeday")).getUTF8());
        CHECK_EQUAL("Monday", attributes.at(u("_day0")).getUTF8());
        CHECK_EQUAL("Sunday", attributes.at(u("_day6")).getUTF8());
        // One value, one corner caption and seven day captions add up to nine, so an attribute
        // added or lost shows up here.
        CHECK_EQUAL(9u, attributes.size());
    }

    TEST_FIXTURE(RuleFixture, TheDialogStoresOnlyWholeWeeksAndAlwaysCloses)
    {
        dvrRule::NodeHandle const node = condition(DVR_RULE_SCHEDULE);
        std::string const week(168, 'A');
        {
            EditScheduleDialog dialog(node.get());
            CHECK(dialog.rightsRequired() & Window::Rules);
            auto const* const grid = find<WindowScheduleEditor>(dialog, "rulescheduleedit");
            // REQUIRE ends the test when the check fails, because the next line dereferences the
            // pointer.
            REQUIRE CHECK(grid != nullptr);
            CHECK_EQUAL(week, grid->confs().at(u("value")).getUTF8());
        }
        struct Case {
            std::string sent;
            std::string stored;
        };
        // A text of the right length with one unusable character at each end. Both must come back
        // as '-' while the 166 between them stay 'A', so a bad character costs its own hour and
        // not the whole week.
        std::string mixed = week;
        mixed[0] = 'x';
        mixed[167] = '\n';
        std::string expected = week;
        expected[0] = '-';
        expected[167] = '-';
        // The order matters, because all cases write to the same node. The texts of 167 and 169
        // characters must leave the first case's result in place. The last text has the right
        // length, so it replaces that result although none of its characters is usable.
        Case const cases[] = {
            {mixed, expected},
            {std::string(167, 'A'), expected},
            {std::string(169, 'A'), expected},
            {std::string(168, 'z'), std::string(168, '-')},
        };
        for (Case const& c : cases) {
            EditScheduleDialog dialog(node.get());
            submit(dialog, c.sent);
            // Holds for the two refused lengths as well: the dialog closes without storing
            // anything.
            CHECK(dialog.isCloseRequested());
            CHECK_EQUAL(c.stored, node->getValueString().getUTF8());
        }
        // The node still holds the last case's 168 dashes, and they must also appear in the text
        // that describes the whole rule set. The search accepts them anywhere in that text.
        CHECK(rules.getCreateString().getUTF8().find("addrulenode watch 4 0 0 0 " + std::string(168, '-')) !=
              std::string::npos);
    }

    TEST_FIXTURE(RuleFixture, AConditionOfAnotherLengthGetsTheTitleOnly)
    {
        dvrRule::NodeHandle const node = condition(DVR_RULE_SCHEDULE);
        // Written straight to the node, past the dialog's length check, since a submit could not
        // store three characters.
        node->setValueString(u("AAA"));
        EditScheduleDialog const dialog(node.get());
        CHECK(dialog.children().empty());
    }

    TEST_FIXTURE(RuleFixture, AConditionRemovedMeanwhileIsNotWritten)
    {
        // Built by hand instead of with condition(), because the test needs the rule and the
        // node's id to remove the node later.
        dvrSharedObject<dvrRule> const rule = rules.getRuleById(rules.addRule(u("gone")));
        int const id = rule->addNode(DVR_RULE_SCHEDULE, 0, dvrRuleNode::And, 0);
        auto dialog = std::make_unique<EditScheduleDialog>(rule->getNodeById(id).get());
        rule->removeNodeById(id);
        // The text is a valid week, so its length cannot be the reason that nothing is written.
        // The dialog has to notice that its node is gone and still close.
        submit(*dialog, std::string(168, 'A'));
        CHECK(dialog->isCloseRequested());
    }
}

SUITE(MotionArea)
{
    TEST(CompressBitSetPacksGroupsOfEightLeastSignificantFirst)
    {
        struct Case {
            std::string bits;
            std::string packed;
        };
        // 1584 cells make 198 groups of eight, or 396 hex digits. Cells 502 and 503 are bits 6 and
        // 7 of group 62, giving C0, and cells 504 to 507 are bits 0 to 3 of group 63, giving 0F.
        // Before them stand 62 groups (124 zeros), after them 134 groups (268 zeros).
        std::string area(1584, '0');
        for (int cell = 502; cell <= 507; ++cell)
            area[static_cast<std::size_t>(cell)] = '1';
        // The first character of a group is its lowest bit, so "10000000" gives 01 and "00000001"
        // gives 80. Characters that do not fill a group are dropped: seven give an empty text, and
        // nine give one byte.
        Case const cases[] = {
            {"0000111", ""},
            {"10000000", "01"},
            {"00000001", "80"},
            {"11110000", "0F"},
            {std::string(16, '1'), "FFFF"},
            {"000000001", "00"},
            {"00000000x", "00"}, // the dropped last group is not examined
            {area, std::string(124, '0') + "C00F" + std::string(268, '0')},
        };
        for (Case const& c : cases)
            CHECK_EQUAL(c.packed, editors::compressBitSet(c.bits));
        // Inside a complete group a character other than 0 or 1 throws. In the second text the
        // space is the ninth of sixteen characters, so it opens a complete second group and is
        // examined.
        CHECK_THROW(editors::compressBitSet("1000000x"), std::invalid_argument);
        CHECK_THROW(editors::compressBitSet("00000000 0000000"), std::invalid_argument);
        CHECK_EQUAL(editors::compressBitSet(area), editors::storedMotionArea(area));
    }

    TEST(StoredAreasReadBackWithMissingCellsOutside)
    {
        // Lower-case digits are accepted. The one byte sets cells 0 to 7, and the other 1584 - 8 =
        // 1576 cells are filled up with '0'.
        std::string const fromShort = editors::motionMaskOf("ff");
        CHECK_EQUAL(std::string(8, '1') + std::string(1576, '0'), fromShort);
        // Text that is not hexadecimal reads as an empty area and does not throw, unlike a bad
        // character given to compressBitSet.
        CHECK_EQUAL(std::string(1584, '0'), editors::motionMaskOf("zz"));
        std::string painted(1584, '0');
        // Cell 1583 is bit 7 of the last group (197*8+7), so the round trip also proves that the
        // end of the area is neither cut nor shifted.
        painted[3] = painted[1583] = '1';
        CHECK_EQUAL(painted, editors::motionMaskOf(editors::storedMotionArea(painted)));
        CHECK_EQUAL("", editors::storedMotionArea("101"));
    }

    TEST_FIXTURE(RuleFixture, PaintingKeepsTheCameraAndReplacesTheArea)
    {
        // Declared before the dialog, so these outlive it: locals are destroyed in reverse order.
        setting_fixture::Services const services;
        dvr::Installed<dvr::Directory, editors_fixture::ListDirectory> const directory;
        dvrRule::NodeHandle const node = condition(DVR_RULE_AREAMOTION);
        node->setValueString(u("frontdoor"));
        EditMotionDetectionAreaDialog dialog(node.get());
        // No camera of that name: the title only, and nothing written.
        CHECK(dialog.panel() == nullptr);
        CHECK_EQUAL(1u, dialog.children().size());
        CHECK(dialog.rightsRequired() & Window::Rules);
        std::string painted(1584, '0');
        painted[0] = '1';
        // The first round adds an area to a value that holds the name alone, the second meets a
        // value that already has one. If the second area were appended instead of replacing the
        // first, the comparison would fail.
        for (int round = 0; round < 2; ++round) {
            // The dialog has no panel here to send the event, so the test builds it and calls the
            // handler directly.
            KWindowElementModifiedEvent event(KEVT_CAMERA_MASK_MODIFIED, u("editmotiondetectionareacamerapanel"));
            event.attribute = dvr::UString::fromASCII(painted);
            dialog.onMotionDetectionAreaChanged(event);
            CHECK_EQUAL("frontdoor|" + editors::storedMotionArea(painted), node->getValueString().getUTF8());
            // Cell 1 joins cell 0 for the second round, which changes the first byte from 01 to
            // 03.
            painted[1] = '1';
        }
        KWindowElementModifiedEvent shortMask(KEVT_CAMERA_MASK_MODIFIED, u("panel"));
        shortMask.attribute = u("1");
        dialog.onMotionDetectionAreaChanged(shortMask);
        // The one-cell mask was ignored: the value is still that of the second round, 03 followed
        // by 394 zeros, 396 digits in all.
        CHECK_EQUAL("frontdoor|03" + std::string(394, '0'), node->getValueString().getUTF8());
    }
}
