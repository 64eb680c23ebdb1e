// Stored options and list values of a setting set: adding and replacing options, reading, selecting
// and deselecting list items by position, and selections made by several threads at once.
#include "objects/setting_set.h"

#include "objects/tests/setting_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Result = dvrSettingSet::SetResult;
using setting_fixture::ChangeRecorder;
using setting_fixture::Services;
using setting_fixture::u;

// Two list settings, each with the options Aa, Bee, Cee, Dee and a second "Dee" of value Ee.
struct Lists {
    Lists()
    {
        // Both names get the same type, DVR_LIST with string values, and the same five options, so
        // the tests can compare two lists that differ in nothing but their stored text.
        for (char const* name : {"list", "multichoice"}) {
            set.add(u(name), "", "", {DVR_LIST, DVR_VALUE_STRING});
            for (char const* option : {"Aa", "Bee", "Cee", "Dee"})
                set.addOption(u(name), u(option), 0, u(option));
            // This option shares its label with the previous one but not its value, so a test that
            // looks for "Ee" shows that items are matched by value and not by label.
            set.addOption(u(name), "Dee", 0, dvr::UString("Ee"));
        }
        // "list" holds repeats on purpose: nine items, four of them distinct. Tests rely on both
        // the order and the repeats.
        set.setS("list", "Aa,Bee,Bee,Cee,Cee,Cee,Aa,Bee,Dee");
        set.setS("multichoice", "Bee,Cee");
        // Drops what the set-up itself recorded, so that a test can expect exact counts of
        // commands, or none at all. It has to stay after the last setS.
        services.clear();
    }
    int index(char const* name) const { return set.getNum(u(name)); }
    std::string text(char const* name) const { return set.getS(u(name)).getUTF8(); }

    // Declared before the set, so it is constructed first and destroyed last; the set has it
    // available for its whole life.
    Services services;
    dvrSettingSet set;
};

std::vector<std::string> utf8(std::vector<dvr::UString> const& texts)
{
    std::vector<std::string> bytes;
    for (auto const& text : texts)
        bytes.push_back(text.getUTF8());
    return bytes;
}

} // namespace

SUITE(SettingSetOptions)
{
    TEST_FIXTURE(Lists, ReadingListValues)
    {
        // Reading into a vector keeps the order and the repeats, while the std::set read below
        // folds the nine items into Aa, Bee, Cee and Dee.
        CHECK(utf8(set.deserializeList(index("list"))) ==
              (std::vector<std::string>{"Aa", "Bee", "Bee", "Cee", "Cee", "Cee", "Aa", "Bee", "Dee"}));
        CHECK(utf8(set.deserializeList(index("multichoice"))) == (std::vector<std::string>{"Bee", "Cee"}));
        CHECK_EQUAL(4u, set.deserializeList<std::set<dvr::UString>>(index("list")).size());
        // A position past the end or below zero gives an empty list rather than an error.
        CHECK(set.deserializeList(99).empty());
        CHECK(set.deserializeList(-1).empty());

        struct Case {
            char const* item;
            bool inList;
            bool inMultichoice;
        } const cases[] = {
            {"Aa", true, false}, {"Bee", true, true}, {"Cee", true, true}, {"Dee", true, false}, {"Ee", false, false},
        };
        // "Dee" counts as selected in "list" while "Ee" does not, although both options carry the
        // label Dee.
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.item, c.inList, set.get("list")->isSelected(u(c.item)));
            CHECK_CASE_EQUAL(c.item, c.inMultichoice, set.get("multichoice")->isSelected(u(c.item)));
        }
    }

    TEST_FIXTURE(Lists, SelectingAndDeselecting)
    {
        struct Step {
            char const* item;
            bool select;
            char const* list;
            // The expected texts build on each other, because the steps run in order on the same
            // two lists. Selecting a present item or deselecting an absent one leaves the text
            // alone; a new item goes to the end.
            char const* multichoice;
        } const steps[] = {
            {"Cee", true, "Aa,Bee,Bee,Cee,Cee,Cee,Aa,Bee,Dee", "Bee,Cee"},
            {"Ee", false, "Aa,Bee,Bee,Cee,Cee,Cee,Aa,Bee,Dee", "Bee,Cee"},
            {"Ee", true, "Aa,Bee,Bee,Cee,Cee,Cee,Aa,Bee,Dee,Ee", "Bee,Cee,Ee"},
        };
        for (auto const& s : steps) {
            set.setSelected(index("list"), u(s.item), s.select);
            set.setSelected(index("multichoice"), u(s.item), s.select);
            CHECK_CASE_EQUAL(s.item, std::string(s.list), text("list"));
            CHECK_CASE_EQUAL(s.item, std::string(s.multichoice), text("multichoice"));
        }
        // Deselecting removes each occurrence, not just the first: the three Bee items go, and the
        // rest keep their order and their own repeats.
        CHECK_EQUAL(Result::SUCCESS, set.setSelected(index("list"), "Bee", false));
        CHECK_EQUAL("Aa,Cee,Cee,Cee,Aa,Dee,Ee", text("list"));
        set.setSelected(index("multichoice"), "Cee", false);
        CHECK_EQUAL("Bee,Ee", text("multichoice"));
    }

    TEST_FIXTURE(Lists, SelectingIssuesTheSetCommand)
    {
        ChangeRecorder recorder;
        // Registered after the fixture has stored its initial values, so the recorder sees nothing
        // but the changes made in this test.
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        // Selecting an item that is already there changes no text and notifies no observer, yet a
        // command still goes out, as the count of one below shows.
        CHECK_EQUAL(Result::ALREADY_SET, set.setSelected(index("multichoice"), "Bee", true));
        CHECK(recorder.received().empty());
        CHECK_EQUAL(1u, services.commands().size());
        // The space is escaped when the item is written, so "a b" is stored as a%20b. The command
        // carries the same escaped text.
        CHECK_EQUAL(Result::SUCCESS, set.setSelected(index("multichoice"), "a b", true));
        CHECK_EQUAL("Bee,Cee,a%20b", text("multichoice"));
        CHECK_EQUAL("set global global multichoice string Bee,Cee,a%20b", services.commands().back());
        CHECK_EQUAL(1u, recorder.received().size());
    }

    TEST_FIXTURE(Lists, RewritingMakesTheTextCanonical)
    {
        // %42 is the escape for B, so the first item reads as Bee. "bad item" has a raw space and
        // is dropped on rewriting, and %2C comes back with lower-case digits.
        set.setS("multichoice", "%42ee,bad item,%2C");
        // Bee is already selected, but the rewritten text differs from the stored one, so the
        // answer is SUCCESS and not ALREADY_SET.
        CHECK_EQUAL(Result::SUCCESS, set.setSelected(index("multichoice"), "Bee", true));
        CHECK_EQUAL("Bee,%2c", text("multichoice"));
    }

    TEST_FIXTURE(Lists, PositionsWithoutAnEntry)
    {
        // Positions without an entry are refused before any command is issued, both for a single
        // item and for a whole list.
        CHECK_EQUAL(Result::NOT_FOUND, set.setSelected(-1, "x", true));
        CHECK_EQUAL(Result::NOT_FOUND, set.setSelected(99, "x", true));
        CHECK_EQUAL(Result::NOT_FOUND, set.serializeList(-1, std::vector<dvr::UString>{"x"}));
        CHECK_EQUAL(Result::NOT_FOUND, set.serializeList(99, std::vector<dvr::UString>{"x"}));
        CHECK(services.commands().empty());
    }

    TEST_FIXTURE(Lists, StoringAListThroughTheSet)
    {
        // The std::set sorts its items, so "a,b" is written before "z". Its comma must be escaped,
        // or reading the text back would give three items instead of two.
        std::set<dvr::UString> const items{"z", "a,b"};
        CHECK_EQUAL(Result::SUCCESS, set.serializeList(index("list"), items));
        CHECK_EQUAL("a%2cb,z", text("list"));
        CHECK_EQUAL(1u, services.commands().size());
        CHECK_EQUAL(1, services.saves());
    }

    TEST(AddingAndReplacingOptions)
    {
        dvrSettingSet set;
        // Adding an option reports false when no entry has the name, whether the set is empty or
        // merely lacks that name.
        CHECK(!set.addOption("x", "X", 1));
        set.add("choice", "", "", {DVR_CHOICE, DVR_VALUE_INT});
        CHECK(!set.addOption("absent", "X", 1));
        // Without an explicit value the label doubles as the value, so this option's value is
        // "Low"; the next one keeps label "High" and value "hi" apart.
        CHECK(set.addOption("choice", "Low", 0));
        CHECK(set.addOption("choice", "High", 10, dvr::UString("hi")));
        auto const choice = set.get("choice");
        CHECK_EQUAL("Low", choice->options.at(0).getValue().getUTF8());
        CHECK_EQUAL("hi", choice->options.at(1).getValue().getUTF8());
        CHECK_EQUAL("Low", set.getS("choice").getUTF8());

        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_OPTIONS);
        set.setOptions("absent", {});
        CHECK(recorder.received().empty());
        // Replaces the whole option list: Low and High are gone and one option is left. The
        // notification names the setting but has no change bits set.
        set.setOptions("choice", {{"Profile 1", "p1", 1}});
        auto const received = recorder.received();
        CHECK_EQUAL(1u, received.size());
        CHECK_EQUAL("choice", received.at(0).name.getUTF8());
        CHECK_EQUAL(0, received.at(0).changes);
        CHECK_EQUAL(1u, set.get("choice")->options.size());
        // The option's label is read afresh after the options changed.
        CHECK_EQUAL("Profile 1", set.getS("choice").getUTF8());
    }

    // Two threads select different items of one list at the same time: neither selection is lost.
    TEST(ConcurrentSelectionsAreAllKept)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvrSettingSet set;
        set.add("list", "", "", {DVR_MULTICHOICE, DVR_VALUE_STRING});
        constexpr int kThreads = 4;
        constexpr int kItems = 40;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The set is captured by reference and must outlive the threads; t is captured by
            // value because the loop goes on changing it.
            threads.emplace_back([&set, t] {
                // Each selection reads the list, alters it and stores it again. If two threads
                // interleaved inside that sequence, the later store would wipe out the other's
                // item or bring back a deselected one.
                for (int i = 0; i < kItems; ++i)
                    set.setSelected(0, dvr::UString::format("t%d-%d", t, i), true);
                for (int i = 0; i < kItems; i += 2)
                    set.setSelected(0, dvr::UString::format("t%d-%d", t, i), false);
            });
        }
        for (auto& thread : threads)
            thread.join();
        auto const items = set.deserializeList<std::set<dvr::UString>>(0);
        // Each thread adds 40 items and takes back the 20 even ones, so 4 * 40 / 2 = 80 remain.
        // This count together with the membership checks below rules out both lost and surplus
        // items.
        CHECK_EQUAL(static_cast<std::size_t>(kThreads * kItems / 2), items.size());
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 1; i < kItems; i += 2)
                CHECK(items.count(dvr::UString::format("t%d-%d", t, i)) == 1);
        }
    }
}
