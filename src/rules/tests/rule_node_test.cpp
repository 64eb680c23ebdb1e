// Tests of rule nodes: their types and defaults, the calendar index, held tests, the timer pulse,
// plate readings and messages, truth reports and the texts a node refuses.
#include "objects/tests/object_fixture.h"
#include "rules/message_source.h"
#include "rules/rule_node.h"
#include "rules/tests/rules_fixture.h"
#include "runtime/login_state.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTest++.h>

#include <ctime>

using dvr::UString;
using rules_fixture::RulesFixture;

namespace {

// Counts a node's truth reports and keeps the last one.
class TruthWatcher : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    // Notifications may carry other data or none; the cast gives null for both, so just truth
    // reports are counted.
    void receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData* data) override
    {
        if (auto const* const truth = dynamic_cast<dvrRuleNotifyData const*>(data)) {
            ++reports;
            last = truth->value;
        }
    }
    int reports = 0;
    bool last = false;
};

// Builds a time from calendar fields read as UTC. std::tm counts years from 1900 and months from
// 0, hence the two subtractions. timegm ignores the process time zone, so the result stays the
// same while a test switches zones. The seconds must fit 32 bits, which holds for dates before
// 2038.
dvrTime utc(int year, int month, int day, int hour, int minute)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return dvrTime(static_cast<std::int32_t>(timegm(&fields)), 0);
}

} // namespace

SUITE(RuleNode)
{
    TEST_FIXTURE(RulesFixture, NumbersAreSetUnderTheNodesLockWithASaveRequest)
    {
        dvrRule rule(dvr::US("counted"));
        dvrRule::NodeHandle const node = rule.getNodeById(rule.addNode(DVR_RULE_COUNTER, 0, dvrRuleNode::And, 0));
        node->setValueString(dvr::US("internalcounter|c"));
        // Remembered here so that saves asked for while the node was set up do not count. Each of
        // the two setters below must add exactly one.
        int const saves = core.saves;
        node->setValueInt(12);
        node->setDuration(30);
        CHECK_EQUAL(saves + 2, core.saves.load());
        CHECK_EQUAL(12, node->getValueInt());
        CHECK_EQUAL(30, node->getDuration());
        CHECK_EQUAL("internalcounter|c", node->getValueString().getUTF8());
        // The words after the rule's name are the node's type (49, a counter), its boolean
        // operation, value, duration and text.
        CHECK(rule.getCreateString().getUTF8().find("addrulenode counted 49 0 12 30 internalcounter|c") !=
              std::string::npos);
        // The node has not been tested yet, and its last result reads -1.
        CHECK_EQUAL(-1, node->lastResult());
    }

    TEST(BooleanOperationsFromStoredNumbers)
    {
        struct Case {
            int stored;
            dvrRuleNode::BooleanOperation operation;
        };
        // Numbers outside 0 to 2, whether below or above, fall back to And, so an odd stored
        // number still yields a usable operation.
        Case const cases[] = {{0, dvrRuleNode::And}, {1, dvrRuleNode::Or}, {2, dvrRuleNode::Xor},
                              {-7, dvrRuleNode::And}, {20, dvrRuleNode::And}};
        for (Case const& c : cases)
            CHECK_CASE(std::to_string(c.stored), ruleIntToBool(c.stored) == c.operation);
        CHECK_EQUAL(2, ruleBoolToInt(dvrRuleNode::Xor));
    }

    TEST_FIXTURE(RulesFixture, NewNodesTakeTheDefaultsOfTheirType)
    {
        dvrRuleNode const schedule(DVR_RULE_SCHEDULE, 0, dvrRuleNode::Or, 5);
        // One character for each hour of the week, 24 times 7. A capital A marks an active hour,
        // so a new schedule is active all the time.
        CHECK_EQUAL(std::string(168, 'A'), schedule.getValueString().getUTF8());
        CHECK_EQUAL(5, schedule.getDuration());
        CHECK(schedule.getBoolean() == dvrRuleNode::Or);
        dvrRuleNode const action(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        CHECK_EQUAL("(nothing)", action.getValueString().getUTF8());
        CHECK_EQUAL(0, action.getActionType());
        CHECK_EQUAL("Undefined", action.getTypeName().getUTF8());
        dvrRuleNode motion(DVR_RULE_MOTION, 0, dvrRuleNode::And, 0);
        // A node that is not an action reports -1, while an action without a chosen kind reports
        // 0.
        CHECK_EQUAL(-1, motion.getActionType());
        // Ids are handed out in the order of construction, so this check needs motion to be made
        // directly after action, with no other node in between.
        CHECK_EQUAL(action.getId() + 1, motion.getId());

        // A timer keeps its text and gets its period; any other type clears value and duration.
        motion.setValues(4, dvr::US("cam"));
        motion.setType(DVR_RULE_TIMER);
        CHECK_EQUAL("cam", motion.getValueString().getUTF8());
        CHECK_EQUAL(3600, motion.getDuration());
        motion.setType(DVR_RULE_COUNTER);
        CHECK_EQUAL(0, motion.getDuration());
        CHECK_EQUAL(0, motion.getValueInt());

        // A copy takes over the text and the duration but gets an id of its own, because ids tell
        // nodes apart.
        dvrRuleNode const copy(schedule);
        CHECK(copy.getId() != schedule.getId());
        CHECK(copy.getValueString() == schedule.getValueString());
        CHECK_EQUAL(5, copy.getDuration());
    }

    TEST_FIXTURE(RulesFixture, TypeNamesAndTheCatalogue)
    {
        struct Case {
            int type;
            char const* name;
        };
        // Numbers without a name, such as 42 and 48, still make a node; its type name is just
        // empty.
        Case const cases[] = {{49, "Counter"}, {53, "Key down"}, {42, ""}, {48, ""}, {21, "Plate recognition"}};
        for (Case const& c : cases) {
            dvrRuleNode const node(static_cast<dvrRuleType>(c.type), 0, dvrRuleNode::And, 0);
            CHECK_CASE_EQUAL(std::to_string(c.type), std::string(c.name), node.getTypeName().getUTF8());
        }
        CHECK_EQUAL(18u, dvrRuleNode::getTypes().size());
        // The catalogue is put together on each call: with this setting on it grows from 18 to 20
        // types. The name of type 21 does not depend on it, as it was already found above.
        services.set("global showanprcontrols", 1);
        CHECK_EQUAL(20u, dvrRuleNode::getTypes().size());
    }

    // Character 7h + d of the calendar stands for hour h of weekday d (0 Monday), in local time.
    TEST_FIXTURE(RulesFixture, ScheduleIndexIsSevenHoursPlusTheDay)
    {
        struct Case {
            int day; // of December 2026: the 14th is a Monday
            int hour;
            int index;
        };
        // The 19th is a Saturday, day 5, so 14 o'clock gives 7 * 14 + 5 = 103. Sunday at 23 gives
        // 7 * 23 + 6 = 167, the last of the 168 characters.
        Case const cases[] = {{14, 0, 0}, {20, 0, 6}, {14, 1, 7}, {20, 23, 167}, {19, 14, 103}};
        struct Zone {
            char const* rule;
            int offsetHours; // local minus UTC
        };
        // These zone rules state what to add to local time to get UTC, so the sign is the reverse
        // of the usual one: "XYZ-3" is three hours ahead of UTC and "ABC5" five hours behind.
        Zone const zones[] = {{"UTC0", 0}, {"XYZ-3", 3}, {"ABC5", -5}};
        for (Zone const& zone : zones) {
            dvr::testing::TimeZoneScope const scope(zone.rule);
            for (Case const& c : cases) {
                std::string const name = std::string(zone.rule) + " index " + std::to_string(c.index);
                CHECK_CASE_EQUAL(name, c.index, calendarIndex(c.hour, (c.day - 14) % 7));
                // The clock takes UTC, so the zone's offset is subtracted from the local time
                // wanted. Monday the 14th at 00:30 in the zone three hours ahead is Sunday the
                // 13th at 21:30 UTC; reading the weekday in UTC would pick the wrong character.
                dvr::FixedClock const clock(utc(2026, 12, c.day, c.hour, 30) - dvrTime(zone.offsetHours * 3600, 0));
                // One active hour in an otherwise inactive week. The match, and the mismatch once
                // that hour is switched off again, show that exactly this character was read.
                std::string only(168, 'a');
                only[static_cast<std::size_t>(c.index)] = 'A';
                CHECK_CASE(name, calendarMatchesNow(UString::fromUTF8(only)));
                only[static_cast<std::size_t>(c.index)] = 'a';
                CHECK_CASE(name, !calendarMatchesNow(UString::fromUTF8(only)));
                // A short calendar leaves the later hours inactive.
                CHECK_CASE_EQUAL(name, c.index < 100, calendarMatchesNow(UString::fromUTF8(std::string(100, 'A'))));
            }
        }
    }

    // A true test holds for the duration; after it the input is read again. A node reports its first
    // truth and then only changes.
    TEST_FIXTURE(RulesFixture, HeldTestsKeepTheirTruthForTheDuration)
    {
        // Time moves just when the test advances it, so the edge of the held period can be hit to
        // the millisecond.
        dvr::FixedClock clock(dvrTime(1800000000, 0));
        dvrRuleNode input(DVR_RULE_DIGITALINPUT, 0, dvrRuleNode::And, 0);
        input.setValues(2, dvr::US("io1"));
        TruthWatcher watcher;
        input.addObserver(&watcher, DVR_NOTIFY_RULENODE_STATE);
        CHECK(!input.isTrue(63));
        CHECK(!input.isTrue(63));
        CHECK_EQUAL(1, watcher.reports);

        // Reads the same input as the node above but holds for three seconds, where the other has
        // no duration and follows the input at once.
        dvrRuleNode held(DVR_RULE_DIGITALINPUT, 0, dvrRuleNode::And, 3);
        held.setValues(2, dvr::US("io1"));
        services.inputOn = true;
        CHECK(held.isTrue(63));
        CHECK(input.isTrue(63));
        services.inputOn = false;
        // 2.9 seconds after the true test the truth still holds. The further 100 ms below bring it
        // to exactly 3, where it has already ended.
        clock.advance(dvrTime(2, 900));
        CHECK(held.isTrue(63));
        CHECK(!input.isTrue(63));
        clock.advance(dvrTime(0, 100));
        CHECK(!held.isTrue(63));
        // The reports are the first false, the true while the input was on, and the false after
        // it. The repeated false results added none.
        CHECK_EQUAL(3, watcher.reports);
        CHECK(!watcher.last);
        CHECK(!input.isTrue(0)); // no budget left
    }

    TEST_FIXTURE(RulesFixture, TimerPulseAlternatesEachPeriod)
    {
        dvr::FixedClock clock(dvrTime(1800000000, 0));
        rules.Create(rules_fixture::consoleLine("addrule", {"pulse"}));
        // The words are the rule's name, type 10, operation 0, value 0, a period of 2 seconds and
        // an empty text.
        rules.Create(rules_fixture::consoleLine("addrulenode", {"pulse", "10", "0", "0", "2", ""}));
        dvrRule::NodeHandle const node = rules.getRuleByName(dvr::US("pulse"))->getNode(0);
        std::string phases;
        // Fifty steps of 100 ms cover five seconds. With a period of two seconds that gives 20
        // steps on, 20 off and the first 10 of the next pulse.
        for (int step = 0; step < 50; ++step) {
            phases += node->isTrue(63) ? '1' : '0';
            clock.advance(dvrTime(0, 100));
        }
        CHECK_EQUAL(std::string(20, '1') + std::string(20, '0') + std::string(10, '1'), phases);
    }

    // A loss counts once it has been seen continuously for longer than the duration; one poll that
    // finds everything connected starts it over.
    TEST_FIXTURE(RulesFixture, ConnectionLossCountsAfterItsDelay)
    {
        dvr::FixedClock clock(dvrTime(1800000000, 0));
        dvrRuleNode node(DVR_RULE_CONNECTIONLOST, 0, dvrRuleNode::And, 0);
        node.setValues(0, dvr::US("anycamera"));
        rules.Create(rules_fixture::consoleLine("addrule", {"lost"}));
        rules.Create(rules_fixture::consoleLine("addrulenode", {"lost", "43", "0", "0", "5", "anycamera"}));
        dvrRule::NodeHandle const delayed = rules.getRuleByName(dvr::US("lost"))->getNode(0);
        struct Step {
            double at; // seconds from the start
            std::vector<bool> items;
            bool expected;
        };
        // A true item stands for a lost connection. The loss seen at 0 is exactly 5 seconds old at
        // 5, which is not yet longer than the duration; at 5.1 it counts. At 6 nothing is lost, so
        // counting starts again at 7 and is through at 12.1. A different camera is lost by then,
        // but "anycamera" asks just that some loss was there at each poll.
        Step const steps[] = {
            {0, {false, true}, false}, {5, {false, true}, false}, {5.1, {true, true}, true},
            {6, {false, false}, false}, {7, {true, false}, false}, {12.1, {false, true}, true},
        };
        for (Step const& step : steps) {
            // Set from the fixed start and not advanced, so each step's time is absolute and does
            // not depend on the steps before it.
            clock.set(dvrTime(1800000000, 0) + dvrTime::convertMillis(static_cast<std::int64_t>(step.at * 1000)));
            services.connections = step.items;
            CHECK_CASE_EQUAL(std::to_string(step.at), step.expected, delayed->isTrue(63));
        }
        // With no connection list to be had the node is false, even though the loss had just
        // counted.
        services.connections = std::nullopt;
        CHECK(!delayed->isTrue(63));
        node.setValues(0, dvr::US("(nothing)"));
        CHECK(!node.isTrue(63));
    }

    TEST_FIXTURE(RulesFixture, MessagesCountUntilTheNextTest)
    {
        object_fixture::Sample doorDevice;
        doorDevice.setLegacyName(dvr::US("door"));
        object_fixture::Sample gateDevice;
        gateDevice.setLegacyName(dvr::US("gate"));
        dvr::MessageSource door(doorDevice);
        dvr::MessageSource gate(gateDevice);
        dvrRuleNode node(DVR_RULE_MESSAGE, 0, dvrRuleNode::And, 0);
        // The text is the owner's name, a colon and a percent-encoded regular expression: %5E is
        // "^", so "^al" accepts texts that begin with "al". "no alarm" therefore does not count,
        // and neither does the gate's message, which comes from another source.
        CHECK(node.setValueString(dvr::US("door:%5Eal")));
        gate.receive(dvr::US("alarm 1"));
        door.receive(dvr::US("no alarm"));
        CHECK(!node.isTrue(63));
        door.receive(dvr::US("alarm 3"));
        door.receive(dvr::US("alarm 4"));
        CHECK(node.isTrue(63));
        // Two matching messages arrived, but one test uses up both of them.
        CHECK(!node.isTrue(63));

        node.setValueString(dvr::US("door:%5Ealarm"));
        door.receive(dvr::US("alarm 5"));
        CHECK(node.isTrue(63));
        // A new text moves the node to the other source: from here on the door's messages no
        // longer reach it, although "alarm 6" would match.
        node.setValueString(dvr::US("gate:al"));
        door.receive(dvr::US("alarm 6"));
        CHECK(!node.isTrue(63));
        gate.receive(dvr::US("alarm 7"));
        CHECK(node.isTrue(63));
        node.setValueString(dvr::US("gate:%28")); // an invalid expression matches nothing
        // The message is the very character of the expression, so a fallback to comparing plain
        // text would show up here as a match.
        gate.receive(dvr::US("("));
        CHECK(!node.isTrue(63));
    }

    TEST_FIXTURE(RulesFixture, PlateReadingsOfTheNodesCameraMakeItTrue)
    {
        // Maps the camera's shown name to its object name, which the node below is expected to
        // store in its place.
        services.cameras["Front"] = "6f1c1fa8-7a55-4c1c-9d0e-0c2b5d1f0001";
        dvrRuleNode any(DVR_RULE_PLATE, 0, dvrRuleNode::And, 0);
        CHECK(any.setValueString(dvr::US("Any license plate\\Front")));
        // The camera is named by its object name from now on.
        CHECK_EQUAL("Any license plate\\6f1c1fa8-7a55-4c1c-9d0e-0c2b5d1f0001", any.getValueString().getUTF8());
        dvrRuleNode gate(DVR_RULE_PLATE, 0, dvrRuleNode::And, 0);
        // The part before the backslash names the permit a plate must have and the part after it
        // the camera whose readings count.
        gate.setValueString(dvr::US("Gate\\cam2"));
        dvrRuleNode none(DVR_RULE_PLATE, 0, dvrRuleNode::And, 0);
        none.setValueString(dvr::US("!"));

        // Posts a reading as an event that reaches all the nodes at once; each one decides by the
        // camera whether it is concerned. The shared object takes ownership of the new event.
        auto const read = [](char const* camera, char const* plate) {
            dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(
                new dvr::PlateEvent(1800000000, UString::fromUTF8(plate), 100, UString::fromUTF8(camera), {}, {}, {}, {})));
        };
        read("cam2", "ABC-1");
        CHECK(!any.isTrue(63));
        CHECK(gate.isTrue(63));
        read("6f1c1fa8-7a55-4c1c-9d0e-0c2b5d1f0001", "XYZ-9");
        CHECK(any.isTrue(63));
        CHECK(!any.isTrue(63)); // the reading was used up
        CHECK(!none.isTrue(63));
        // A permit was looked up just once. The "any" node needs none, and the second reading came
        // from a camera that the gate node does not watch.
        CHECK(services.permitsUsed == std::vector<std::string>{"Gate:ABC-1"});
    }

    // Node texts end at the line: a line break or NUL would start a console line of its own in the
    // settings file. Action lines stored by a login are checked against its console rights.
    TEST_FIXTURE(RulesFixture, NodesRefuseLineBreaksAndActionsTheLoginMayNotRun)
    {
        dvrRuleNode node(DVR_RULE_MOTION, 0, dvrRuleNode::And, 0);
        char const* const refused[] = {"cam\nquit", "cam\r", "cam"};
        for (char const* text : refused) {
            // A NUL cannot be carried by the literals in the table, since a C string ends there.
            // The plain "cam" therefore stands for that case and gets its NUL appended below, as a
            // fourth character.
            std::string value = text;
            if (value == "cam")
                value.push_back('\0');
            CHECK_CASE(value, !node.setValueString(UString::fromUTF8(value)));
            // The refusal covers the number as well: the 3 must not be stored when the text is
            // bad, as the check for 0 after the loop shows.
            CHECK_CASE(value, !node.setValues(3, UString::fromUTF8(value)));
        }
        CHECK_EQUAL("(nothing)", node.getValueString().getUTF8());
        CHECK_EQUAL(0, node.getValueInt());

        dvrRuleNode action(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        services.refusedVerbs = {"adduser"};
        // The forbidden verb stands in the release part, so both sides of the bar have to be
        // checked before the line is stored.
        CHECK(!action.setValueString(dvr::US("bookmark x|adduser eve")));
        CHECK(!action.setValueString(dvr::US("adduser eve")));
        CHECK(action.setValueString(dvr::US("bookmark x|bookmark y")));
        CHECK_EQUAL("bookmark x|bookmark y", action.getValueString().getUTF8());
        CHECK(action.setActionType(DVR_RULE_ACTION_COMMAND));
        // Writing a single parameter passes the same check as storing a whole line; otherwise the
        // command field would be a way around it. The line stays empty, as the change of kind left
        // it.
        CHECK(!action.setActionSetting(dvr::US("command"), dvr::US("adduser eve"), false));
        CHECK(action.getValueString().empty());
        {
            // Within this scope the login's console rights do not apply: the line refused above is
            // now stored, although the verb is still on the refused list.
            dvr::LoginState::SystemScope const system;
            CHECK(action.setValueString(dvr::US("adduser eve")));
        }
    }
}
