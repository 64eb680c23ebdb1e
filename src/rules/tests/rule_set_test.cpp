// Tests of rules and the rule set: the fold of conditions, names, the console lines and create
// strings, the budget cut of a rule that names itself, removal during evaluation and the filler.
#include "rules/rule_filler.h"
#include "rules/rule_set.h"
#include "rules/tests/rules_fixture.h"
#include "runtime/login_state.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTest++.h>

#include <wx/string.h>

#include <atomic>
#include <thread>

using dvr::UString;
using rules_fixture::consoleLine;
using rules_fixture::RulesFixture;

namespace {

// Records the kinds a notifier raises, and whether a removed rule could still be read.
class KindRecorder : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        kinds.push_back(flag);
        if (auto const* const rule = dynamic_cast<dvrRule const*>(data))
            removedName = rule->getName().getUTF8();
    }
    std::vector<int> kinds;
    std::string removedName;
};

// A rule of "Setting" conditions that read the global settings c0, c1, ... joined by the operations.
dvrSharedObject<dvrRule> settingRule(dvrRuleSet& rules, char const* name, std::vector<int> const& operations)
{
    dvrSharedObject<dvrRule> const rule = rules.getRuleById(rules.addRule(UString::fromUTF8(name)));
    for (std::size_t i = 0; i < operations.size(); ++i) {
        int const id = rule->addNode(DVR_RULE_SETTING, 0, ruleIntToBool(operations[i]), 0);
        rule->getNodeById(id)->setValueString(UString::fromUTF8("global c" + std::to_string(i)));
    }
    return rule;
}

} // namespace

SUITE(RuleSet)
{
    // Conditions fold left to right with no precedence; an action ends the conditions.
    TEST_FIXTURE(RulesFixture, ConditionsFoldLeftToRight)
    {
        struct Case {
            char const* name;
            std::vector<int> operations; // of each condition; the first one's is not used
            std::vector<int> values;
            bool result;
        };
        Case const cases[] = {
            {"and both", {0, 0}, {1, 1}, true},
            {"and one", {0, 0}, {1, 0}, false},
            {"and other", {0, 0}, {0, 1}, false},
            {"or one", {0, 1}, {0, 1}, true},
            {"or none", {0, 1}, {0, 0}, false},
            {"xor both", {0, 2}, {1, 1}, false},
            {"xor one", {0, 2}, {0, 1}, true},
            {"or then and", {0, 1, 0}, {1, 0, 0}, false},
            {"true or false and true", {0, 1, 0}, {1, 0, 1}, true},
            {"three false", {0, 1, 0}, {0, 0, 0}, false},
            {"first operation unused", {2}, {1}, true},
            {"unknown operation is And", {0, 7}, {1, 0}, false},
        };
        for (Case const& c : cases) {
            for (std::size_t i = 0; i < c.values.size(); ++i)
                services.set("global c" + std::to_string(i), c.values[i]);
            dvrSharedObject<dvrRule> const rule = settingRule(rules, "fold", c.operations);
            CHECK_CASE_EQUAL(c.name, c.result, rule->isTrue());
            // A condition after an action takes no part.
            rule->addNode(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
            rule->getNodeById(rule->addNode(DVR_RULE_SETTING, 0, dvrRuleNode::Xor, 0))
                ->setValueString(dvr::US("global yes"));
            services.set("global yes", 1);
            CHECK_CASE_EQUAL(c.name, c.result, rule->isTrue());
            rules.removeRuleById(rule->getId());
        }
    }

    TEST_FIXTURE(RulesFixture, TruthReportsOnlyAfterAFold)
    {
        dvrRule rule(dvr::US("Rule_Zero"));
        KindRecorder recorder;
        rule.addObserver(&recorder, DVR_NOTIFY_RULE_STATE);
        CHECK(!rule.isTrue());
        rule.addNode(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        CHECK(!rule.isTrue());
        CHECK(recorder.kinds.empty());
        int const condition = rule.createEmptyCondition(dvrRuleNode::Or);
        CHECK_EQUAL(condition, rule.getNode(0)->getId());
        CHECK_EQUAL(DVR_RULE_ERROR, rule.getNode(0)->getType());
        CHECK_EQUAL(DVR_RULE_ACTION, rule.getNode(1)->getType());
        CHECK(!rule.isTrue());
        CHECK(!rule.isTrue());
        CHECK_EQUAL(1u, recorder.kinds.size());
        CHECK(rule.setName(dvr::US("Nolla")));
        CHECK_EQUAL("Nolla", rule.getName().getUTF8());

        dvrRule const copy(rule);
        CHECK_EQUAL("Nolla'", copy.getName().getUTF8());
        CHECK(copy.getId() != rule.getId());
        CHECK_EQUAL(2u, copy.getNodeCount());
        CHECK(copy.getNode(1)->getType() == DVR_RULE_ACTION);
    }

    // Names are single words of printable characters: a blank or a control character would split or
    // break the rule's console lines.
    TEST_FIXTURE(RulesFixture, RuleNamesAreUniqueWordsWithoutControlCharacters)
    {
        dvrSharedObject<dvrRule> const door = rules.getRuleById(rules.addRule(dvr::US("Door")));
        dvrSharedObject<dvrRule> const gate = rules.getRuleById(rules.addRule(dvr::US("Gate")));
        KindRecorder recorder;
        door->addObserver(&recorder, DVR_NOTIFY_RULE_RENAMED);
        char const* const refused[] = {"", "Door", "Gate", "Two words", "tab\there", "bell\x07", "del\x7f", "cr\r"};
        for (char const* name : refused)
            CHECK_CASE(name, !door->setName(UString::fromUTF8(name)));
        CHECK(recorder.kinds.empty());
        CHECK(door->setName(UString::fromUTF8("D\xc3\xb6r")));
        CHECK_EQUAL(1u, recorder.kinds.size());
        CHECK(!rules.getRuleByName(UString::fromUTF8("d\xc3\xb6r")));
        CHECK(rules.renameRule(UString::fromUTF8("D\xc3\xb6r"), dvr::US("Door")));
        CHECK(!rules.renameRule(dvr::US("Nobody"), dvr::US("Other")));
        CHECK(!rules.renameRule(dvr::US("Door"), dvr::US("Gate")));

        // Generated names fill gaps; an invalid name asked for gets one too.
        rules.clear();
        rules.addRule(dvr::US("Rule_2"));
        CHECK_EQUAL("Rule_1", rules.getRuleById(rules.addRule(UString()))->getName().getUTF8());
        CHECK_EQUAL("Rule_3", rules.getRuleById(rules.addRule(dvr::US("a b")))->getName().getUTF8());
    }

    TEST_FIXTURE(RulesFixture, SetNotifiesAdditionsRemovalsAndRenames)
    {
        KindRecorder recorder;
        for (dvrNotifyFlag flag : {DVR_NOTIFY_RULE_ADDED, DVR_NOTIFY_RULE_REMOVED, DVR_NOTIFY_CHANGED})
            rules.addObserver(&recorder, flag);
        int const id = rules.addRule(dvr::US("Door"));
        rules.getRuleById(id)->setName(dvr::US("Porch"));
        CHECK(rules.removeRuleById(id));
        CHECK(!rules.removeRuleById(id));
        CHECK(recorder.kinds == (std::vector<int>{28, 10, 29}));
        CHECK_EQUAL("Porch", recorder.removedName);
        CHECK(!rules.insertRule(dvrSharedObject<dvrRule>()));
        CHECK(!rules.insertRule(dvrSharedObject<dvrRule>(new dvrRule(dvr::US("two words")))));
        CHECK(rules.insertRule(dvrSharedObject<dvrRule>(new dvrRule(dvr::US("Copied'")))));
    }

    // The console lines build the rules, and the create string gives them back to the character.
    TEST_FIXTURE(RulesFixture, CreateStringsRoundTripToTheCharacter)
    {
        std::string const text = "addrule Door\n"
                                 "addrulenode Door 9 1 2 5 x\n"
                                 "addrulenode Door 4 0 0 0 two  words \n"
                                 "addrule Gate\n"
                                 "addrulenode Gate 30 0 0 0 bookmark K\xc3\xa4se|event text 0 0 333333 _\n"
                                 "addrulenode Gate 6 2 1 -3 Door\n"
                                 "addrule Empty\n";
        auto const replay = [](dvrRuleSet& set, std::string const& lines) {
            std::size_t start = 0;
            while (start < lines.size()) {
                std::size_t const end = lines.find('\n', start);
                std::string const one = lines.substr(start, end - start);
                start = end + 1;
                // The console's split: "addrulenode" keeps the rest of the line in its sixth parameter.
                dvrCommand command(UString::fromUTF8(one.substr(0, one.find(' '))));
                std::size_t position = one.find(' ') + 1;
                unsigned const parameters = command.command == dvr::US("addrulenode") ? 6 : 1;
                for (unsigned p = 0; p < parameters; ++p) {
                    std::size_t const space = p + 1 < parameters ? one.find(' ', position) : std::string::npos;
                    command << UString::fromUTF8(one.substr(position, space - position));
                    position = space + 1;
                }
                CHECK_CASE(one, set.Create(command));
            }
        };
        replay(rules, text);
        CHECK_EQUAL(text, rules.getCreateString().getUTF8());
        CHECK_EQUAL(2u, rules.getRuleByName(dvr::US("Door"))->getNodeCount());
        CHECK_EQUAL("two  words ", rules.getRuleByName(dvr::US("Door"))->getNode(1)->getValueString().getUTF8());

        dvrRuleSet again;
        replay(again, rules.getCreateString().getUTF8());
        CHECK_EQUAL(text, again.getCreateString().getUTF8());

        // A second "addrule Door" makes an empty rule with a generated name; its nodes go to the first.
        CHECK(rules.Create(consoleLine("addrule", {"Door"})));
        CHECK(rules.Create(consoleLine("addrulenode", {"Door", "44", "0", "0", "0", ""})));
        CHECK_EQUAL(3u, rules.getRuleByName(dvr::US("Door"))->getNodeCount());
        CHECK_EQUAL("addrule Rule_1\n", rules.getRule(3)->getCreateString().getUTF8());
        CHECK(!rules.Create(consoleLine("addrulenode", {"door", "9", "0", "0", "0", "x"})));
        CHECK(rules.Create(consoleLine("adduser", {"x"})));
        CHECK_EQUAL(4u, rules.ruleCount());
        CHECK(!rules.Create(consoleLine("addrulenode", {"Door", "9", "0", "0", "0", "x\ny"})));
        CHECK_EQUAL(3u, rules.getRuleByName(dvr::US("Door"))->getNodeCount());
    }

    // A condition whose question the running system does not answer yet is logged once per rule and
    // question, when the rule is loaded or stored; evaluating it never logs.
    TEST_FIXTURE(RulesFixture, ARuleSaysOnceThatAConditionCannotBeTrueYet)
    {
        using Probe = dvr::RuleServices::Probe;
        services.unanswered = {Probe::AreaMotion, Probe::GatePermit};
        dvr::testing::LogCapture const log;
        auto const logged = [&log](std::string const& rule) {
            std::size_t count = 0;
            for (dvr::testing::LogCapture::Message const& message : log.messages())
                count += message.text.rfind("Rule " + rule + ": the condition", 0) == 0 ? 1 : 0;
            return count;
        };
        rules.Create(consoleLine("addrule", {"Area"}));
        rules.Create(consoleLine("addrulenode", {"Area", "12", "0", "0", "0", "cam|ff"}));
        rules.Create(consoleLine("addrulenode", {"Area", "12", "1", "0", "0", "cam|00ff"}));
        rules.Create(consoleLine("addrule", {"Gate"}));
        rules.Create(consoleLine("addrulenode", {"Gate", "21", "0", "0", "0", "North\\cam"}));
        rules.Create(consoleLine("addrule", {"Plates"}));
        rules.Create(consoleLine("addrulenode", {"Plates", "21", "0", "0", "0", "Any license plate\\cam"}));
        rules.Create(consoleLine("addrulenode", {"Plates", "21", "0", "0", "0", "!"}));
        rules.Create(consoleLine("addrulenode", {"Plates", "22", "0", "0", "0", "Resident"}));
        CHECK_EQUAL(1u, logged("Area"));
        CHECK(log.contains("Rule Area: the condition \"Area motion detection\" cannot be true yet"));
        CHECK_EQUAL(1u, logged("Gate"));
        CHECK(log.contains("Rule Gate: the condition \"Plate recognition\" cannot be true yet"));
        CHECK_EQUAL(0u, logged("Plates"));

        for (int poll = 0; poll < 3; ++poll)
            for (char const* name : {"Area", "Gate", "Plates"})
                CHECK(!rules.getRuleByName(UString::fromUTF8(name))->isTrue());
        rules.reportConditionsNotYetTrue();
        CHECK_EQUAL(1u, logged("Area"));
        CHECK_EQUAL(1u, logged("Gate"));

        // Stored: a condition an editor gives the kind is reported when the set is written.
        dvrSharedObject<dvrRule> const edited = rules.getRuleById(rules.addRule(dvr::US("Edited")));
        edited->getNodeById(edited->createEmptyCondition(dvrRuleNode::And))->setType(DVR_RULE_AREAMOTION);
        CHECK_EQUAL(0u, logged("Edited"));
        rules.reportConditionsNotYetTrue();
        rules.reportConditionsNotYetTrue();
        CHECK_EQUAL(1u, logged("Edited"));
        CHECK_EQUAL(1u, logged("Area"));
        CHECK_EQUAL(3u, log.messages().size());
    }

    // Rule action lines stored by a login must be lines the login could run itself; the replay runs
    // as the system and stores any.
    TEST_FIXTURE(RulesFixture, ActionLinesAreCheckedAgainstTheLoginsRights)
    {
        services.refusedVerbs = {"adduser"};
        CHECK(rules.Create(consoleLine("addrule", {"R"})));
        CHECK(!rules.Create(consoleLine("addrulenode", {"R", "30", "0", "0", "0", "bookmark x|adduser eve"})));
        CHECK(!rules.Create(consoleLine("addrulenode", {"R", "30", "0", "0", "0", "adduser eve"})));
        CHECK(rules.Create(consoleLine("addrulenode", {"R", "30", "0", "0", "0", "bookmark x|bookmark y"})));
        CHECK(rules.Create(consoleLine("addrulenode", {"R", "11", "0", "0", "0", "adduser eve"})));
        {
            dvr::LoginState::SystemScope const system;
            CHECK(rules.Create(consoleLine("addrulenode", {"R", "30", "0", "0", "0", "adduser eve"})));
        }
        CHECK_EQUAL(3u, rules.getRuleByName(dvr::US("R"))->getNodeCount());
    }

    // An action node keeps the login that stored it, through the create string and its replay, and
    // runs under it; only the replay (the system) restores an owner, and only of the node just read.
    TEST_FIXTURE(RulesFixture, ActionsKeepTheLoginThatStoredThem)
    {
        auto const node = [](char const* rule, char const* type, char const* text) {
            return consoleLine("addrulenode", {rule, type, "0", "0", "0", text});
        };
        services.storer = dvr::US("anna");
        CHECK(rules.Create(consoleLine("addrule", {"R"})));
        CHECK(rules.Create(node("R", "30", "bookmark a")));
        CHECK(rules.Create(node("R", "11", "global on")));
        CHECK(!rules.Create(consoleLine("ruleowner", {"R", "bert"})));
        {
            dvr::LoginState::SystemScope const system;
            CHECK(rules.Create(node("R", "30", "bookmark b")));
        }
        std::string const text = "addrule R\n"
                                 "addrulenode R 30 0 0 0 bookmark a\n"
                                 "ruleowner R anna\n"
                                 "addrulenode R 11 0 0 0 global on\n"
                                 "addrulenode R 30 0 0 0 bookmark b\n";
        CHECK_EQUAL(text, rules.getCreateString().getUTF8());
        rules.getRuleByName(dvr::US("R"))->action(true);
        CHECK(services.takeLines() == (std::vector<std::string>{"anna: bookmark a", "bookmark b"}));

        dvrRuleSet again;
        {
            dvr::LoginState::SystemScope const system;
            CHECK(again.Create(consoleLine("addrule", {"R"})));
            CHECK(again.Create(node("R", "30", "bookmark a")));
            CHECK(again.Create(consoleLine("ruleowner", {"R", "anna"})));
            CHECK(again.Create(node("R", "11", "global on")));
            CHECK(!again.Create(consoleLine("ruleowner", {"R", "anna"}))); // no action node
            CHECK(again.Create(node("R", "30", "bookmark b")));
            // Only the node the line right before made, and only once.
            CHECK(again.Create(consoleLine("addrule", {"S"})));
            CHECK(!again.Create(consoleLine("ruleowner", {"R", "bert"})));
            CHECK(!again.Create(node("Missing", "30", "bookmark c")));
            CHECK(!again.Create(consoleLine("ruleowner", {"R", "bert"})));
        }
        CHECK_EQUAL(text + "addrule S\n", again.getCreateString().getUTF8());

        // A login whose rights could not be asked again stores no action lines.
        services.storer.reset();
        CHECK(!rules.Create(node("R", "30", "bookmark c")));
        CHECK_EQUAL(3u, rules.getRuleByName(dvr::US("R"))->getNodeCount());
    }

    TEST_FIXTURE(RulesFixture, RulesThatReferToRules)
    {
        services.set("global on", 1);
        rules.Create(consoleLine("addrule", {"Base"}));
        rules.Create(consoleLine("addrulenode", {"Base", "11", "0", "0", "0", "global on"}));
        rules.Create(consoleLine("addrule", {"Follower"}));
        rules.Create(consoleLine("addrulenode", {"Follower", "6", "0", "1", "0", "Base"}));
        rules.Create(consoleLine("addrule", {"Inverse"}));
        rules.Create(consoleLine("addrulenode", {"Inverse", "6", "0", "0", "0", "Base"}));
        rules.Create(consoleLine("addrule", {"Missing"}));
        rules.Create(consoleLine("addrulenode", {"Missing", "6", "0", "1", "0", "Nobody"}));
        CHECK(rules.getRuleByName(dvr::US("Follower"))->isTrue());
        CHECK(!rules.getRuleByName(dvr::US("Inverse"))->isTrue());
        CHECK(!rules.getRuleByName(dvr::US("Missing"))->isTrue());
        CHECK(!rules.getRuleByName(dvr::US("Follower"))->canDependFrom(dvr::US("Base"), 64));
        CHECK(rules.getRuleByName(dvr::US("Base"))->canDependFrom(dvr::US("Follower"), 64));
        CHECK(!rules.getRuleByName(dvr::US("Base"))->canDependFrom(dvr::US("Base"), 64));
    }

    // "Wait for another rule" turns true once the other rule has been in the wanted state at every
    // poll for the delay, and false at the first poll that finds it otherwise.
    TEST_FIXTURE(RulesFixture, WaitingForAnotherRule)
    {
        dvr::FixedClock clock(dvrTime(1800000000, 0));
        rules.Create(consoleLine("addrule", {"Base"}));
        rules.Create(consoleLine("addrulenode", {"Base", "11", "0", "0", "0", "global on"}));
        rules.Create(consoleLine("addrule", {"Waiter"}));
        rules.Create(consoleLine("addrulenode", {"Waiter", "8", "0", "1", "10", "Base"}));
        dvrSharedObject<dvrRule> const waiter = rules.getRuleByName(dvr::US("Waiter"));
        struct Step {
            int at;
            int on;
            bool expected;
        };
        Step const steps[] = {{0, 1, false}, {9, 1, false}, {10, 1, true}, {11, 0, false},
                              {12, 1, false}, {21, 1, false}, {22, 1, true}};
        for (Step const& step : steps) {
            clock.set(dvrTime(1800000000 + step.at, 0));
            services.set("global on", step.on);
            CHECK_CASE_EQUAL(std::to_string(step.at), step.expected, waiter->isTrue());
        }
    }

    // A rule that names itself loses a node on its first poll: the first node that names a rule from
    // index 1 on, else node 0; the cut is saved and the evaluation that hit the budget is false.
    TEST_FIXTURE(RulesFixture, TheBudgetCutsARuleThatNamesItself)
    {
        services.set("global on", 1);
        dvr::testing::LogCapture const log;
        rules.Create(consoleLine("addrule", {"Self"}));
        rules.Create(consoleLine("addrulenode", {"Self", "11", "0", "0", "0", "global on"}));
        rules.Create(consoleLine("addrulenode", {"Self", "6", "0", "1", "0", "Self"}));
        rules.Create(consoleLine("addrulenode", {"Self", "30", "0", "0", "0", "bookmark x"}));
        dvrSharedObject<dvrRule> const self = rules.getRuleByName(dvr::US("Self"));
        int const saves = core.saves;
        CHECK(!self->isTrue());
        CHECK(log.contains("Infinite rule recursion (for Self) aborted!"));
        CHECK(core.saves > saves);
        CHECK_EQUAL("addrule Self\naddrulenode Self 11 0 0 0 global on\naddrulenode Self 30 0 0 0 bookmark x\n",
                    rules.getCreateString().getUTF8());
        CHECK(self->isTrue());

        rules.Create(consoleLine("addrule", {"Alone"}));
        rules.Create(consoleLine("addrulenode", {"Alone", "8", "0", "1", "0", "Alone"}));
        CHECK(!rules.getRuleByName(dvr::US("Alone"))->isTrue());
        CHECK_EQUAL(0u, rules.getRuleByName(dvr::US("Alone"))->getNodeCount());
    }

    TEST_FIXTURE(RulesFixture, TheFillerListsTheRules)
    {
        dvr::RuleFiller const filler(wxString("No rule"));
        dvr::ChoiceList choices;
        filler.fill(choices);
        REQUIRE CHECK_EQUAL(1u, choices.size());
        CHECK_EQUAL("No rule", choices[0].first.getUTF8());
        CHECK(choices[0].second.empty());
        rules.addRule(dvr::US("Door"));
        choices.clear();
        filler.fill(choices);
        REQUIRE CHECK_EQUAL(2u, choices.size());
        CHECK_EQUAL("Door", choices[1].second.getUTF8());
    }

    // Threads: a rule removed while another thread evaluates it, and one that names itself cut while
    // two threads evaluate it, must stay usable by those evaluations until they return.
    TEST_FIXTURE(RulesFixture, RulesRemovedOrCutDuringEvaluation)
    {
        services.set("global on", 1);
        dvr::testing::LogCapture const log;
        std::atomic<bool> stop{false};
        auto const poll = [&] {
            while (!stop) {
                for (unsigned index = 0, count = g_ruleset->ruleCount(); index < count; ++index)
                    if (dvrSharedObject<dvrRule> const rule = g_ruleset->getRule(index))
                        rule->action(rule->isTrue());
            }
        };
        std::thread first(poll);
        std::thread second(poll);
        for (int round = 0; round < 200; ++round) {
            rules.Create(consoleLine("addrule", {"Target"}));
            rules.Create(consoleLine("addrulenode", {"Target", "11", "0", "0", "0", "global on"}));
            rules.Create(consoleLine("addrulenode", {"Target", "30", "0", "0", "0", "bookmark x"}));
            rules.Create(consoleLine("addrule", {"Self"}));
            rules.Create(consoleLine("addrulenode", {"Self", "6", "0", "1", "0", "Target"}));
            rules.Create(consoleLine("addrulenode", {"Self", "6", "1", "1", "0", "Self"}));
            std::this_thread::yield();
            rules.removeRuleById(rules.getRuleByName(dvr::US("Target"))->getId());
            rules.removeRuleById(rules.getRuleByName(dvr::US("Self"))->getId());
        }
        stop = true;
        first.join();
        second.join();
        CHECK_EQUAL(0u, rules.ruleCount());
    }
}
