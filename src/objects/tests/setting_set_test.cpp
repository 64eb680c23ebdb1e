// The setting set as a container: lookups, where added entries land, groups and their navigation.
#include "objects/setting_set.h"

#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

// Shared by the structure tests, where the kind of setting does not matter but its position does.
dvrSettingSet::Type const kInt{DVR_NUMBER, DVR_VALUE_INT};
dvrSettingSet::Type const kText{DVR_TEXT, DVR_VALUE_STRING};

// The names of the entries in order, group ends as "end".
std::vector<std::string> layout(dvrSettingSet const& set)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < set.getCount(); ++i) {
        auto const entry = set.get(i);
        // Group ends have an empty name, so the control type decides here and gives them a
        // readable marker in the expected layouts.
        names.push_back(entry->control_type == DVR_GROUP_END ? "end" : entry->name().getUTF8());
    }
    return names;
}

// Every entry of a name must be found at its index (the last of a repeated name).
void checkIndex(dvrSettingSet const& set)
{
    // An insertion shifts the entries behind it, so a name index that was not updated would point
    // at the wrong positions. Comparing each name with a plain scan finds that; the scan runs to
    // the end because the last entry of a name wins.
    for (unsigned i = 0; i < set.getCount(); ++i) {
        dvr::UString const name = set.get(i)->name();
        int last = -1;
        for (unsigned j = 0; j < set.getCount(); ++j) {
            if (set.get(j)->name() == name)
                last = static_cast<int>(j);
        }
        CHECK_CASE_EQUAL(name.getUTF8(), last, set.getNum(name));
    }
}

// Ungrouped, a group holding a setting, two nested groups and a second setting, then ungrouped.
void buildNested(dvrSettingSet& set)
{
    // The resulting positions are 0 ungrouped, 1 begin of group 1, 2 its first setting, 3 to 5
    // group 2, 6 to 8 group 3, 9 the second setting of group 1, 10 its end, and 11 ungrouped. The
    // tests below quote these numbers, so a change here must be carried into them.
    set.add("0,1", "Ungrouped 1", "", kInt);
    set.beginGroup("1", "Group 1");
    set.add("1,1", "Group 1, setting 1", "", kInt);
    {
        // The handle closes the group when it goes out of scope, so the inner block is what puts
        // the group end right behind the nested setting.
        auto const group = set.createGroup("2", "Group 2");
        set.add("2,1", "Group 2, setting 1", "", kInt);
    }
    {
        auto const group = set.createGroup("3", "Group 3");
        set.add("3,1", "Group 3, setting 1", "", kInt);
    }
    set.add("1,2", "Group 1, setting 2", "", kInt);
    // Closes group 1, the one group still open, since both nested handles are already gone.
    set.endGroup();
    set.add("0,2", "Ungrouped 2", "", kInt);
}

} // namespace

SUITE(SettingSetStructure)
{
    TEST(GroupNavigation)
    {
        dvrSettingSet set;
        buildNested(set);
        CHECK_EQUAL(12u, set.getCount());
        // A group's begin and end both answer with their own group's bounds, but differ in the
        // containing group: begin 3 lies in group 1, while end 5 lies in group 3 itself. Ungrouped
        // entries answer 0 for the begin and the entry count, 12, for the end.
        struct Case {
            int index;
            int begin;
            int end;
            int containing;
        } const cases[] = {
            {0, 0, 12, 0}, {1, 1, 10, 0}, {2, 1, 10, 1}, {3, 3, 5, 1},  {4, 3, 5, 3},  {5, 3, 5, 3},
            {6, 6, 8, 1},  {7, 6, 8, 6},  {8, 6, 8, 6},  {9, 1, 10, 1}, {10, 1, 10, 1}, {11, 0, 12, 0},
        };
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.index, c.begin, set.getGroupBegin(c.index));
            CHECK_CASE_EQUAL(c.index, c.end, set.getGroupEnd(c.index));
            CHECK_CASE_EQUAL(c.index, c.containing, set.getContainingGroup(c.index));
        }
        CHECK_EQUAL(DVR_GROUP_END, set.get(5u)->control_type);
        CHECK_EQUAL("Group 2", set.get("2")->label.getUTF8());
        // Every group end is indexed under the empty name: the last one wins.
        CHECK_EQUAL(10, set.getNum(""));
    }

    TEST(EmptySetAnswersNeutrally)
    {
        // Being const, the set can be used here through its read methods alone. Each must give a
        // neutral answer for a missing entry, such as 0, empty, false or -1.
        dvrSettingSet const set;
        CHECK_EQUAL(0u, set.getCount());
        CHECK(!set.get(0u));
        CHECK(!set.get("x"));
        CHECK_EQUAL(-1, set.getNum("x"));
        // The empty name is found once a group has been closed, because group ends are indexed
        // under it. Here there is none.
        CHECK(!set.has(""));
        CHECK_EQUAL(0, set.getI("x"));
        CHECK(set.getS("x").empty());
        CHECK_EQUAL(0u, set.getFlags("x"));
        CHECK(!set.getB("x"));
        CHECK(!set.hasRealtime());
        CHECK_EQUAL(0, set.getValue(0, 0));
        CHECK_EQUAL("global", set.getID().getUTF8());
    }

    TEST(LookupsAndTypedReads)
    {
        dvrSettingSet set;
        set.add("aa", "A", "tip", kInt, {1, 9}, DVR_SETTING_ADVANCED);
        set.add("text", "T", "", kText, DVR_SETTING_REALTIME);
        CHECK(set.has("aa"));
        CHECK(!set.has("bb"));
        CHECK(!set.has("AA")); // names are case-sensitive
        CHECK_EQUAL(DVR_SETTING_ADVANCED, set.getFlags("aa"));
        CHECK_EQUAL(DVR_SETTING_REALTIME, set.getFlags(1u));
        CHECK(set.hasRealtime());
        CHECK(set.get("aa")->limits == dvrSetting::Limits(1, 9));
        CHECK_EQUAL("tip", set.get(0u)->tooltip.getUTF8());
        CHECK(!set.get(2u));

        set.addOption("aa", "first", 11);
        set.addOption("aa", "second", 22);
        // The arguments are the entry's position and the option's position, so (0, 1) is the
        // second option of "aa", 22. Position 2 is past its two options and gives 0.
        CHECK_EQUAL(22, set.getValue(0, 1));
        CHECK_EQUAL(0, set.getValue(0, 2));
    }

    TEST(RepeatedNamesFindTheLastEntry)
    {
        dvrSettingSet set;
        set.add("x", "first", "", kInt);
        set.add("x", "second", "", kInt);
        // The repeated name does not replace the first entry. Both stay in the set, and the first
        // can still be reached by position 0.
        CHECK_EQUAL(2u, set.getCount());
        CHECK_EQUAL(1, set.getNum("x"));
        CHECK_EQUAL("second", set.get("x")->label.getUTF8());
    }

    TEST(HiddenEntries)
    {
        dvrSettingSet set;
        set.addHidden("h", DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
        // This overload takes limits before the flags; the one above has no limits.
        set.addHidden("l", DVR_VALUE_INT, {2, 4}, 0);
        auto const h = set.get("h");
        CHECK_EQUAL(DVR_HIDDEN, h->control_type);
        CHECK_EQUAL(DVR_VALUE_STRING, h->value_type);
        CHECK(h->label.empty() && h->tooltip.empty());
        CHECK(set.get("l")->limits == dvrSetting::Limits(2, 4));
    }

    TEST(AddAfterAnAnchor)
    {
        // A new entry goes to the position behind the anchor. With a missing anchor it goes to
        // position 1, and where the set is too short for that, as when it is empty, it is
        // appended.
        struct Case {
            char const* name;
            std::vector<std::string> before;
            char const* anchor;
            std::vector<std::string> after;
        } const cases[] = {
            {"middle", {"a", "b", "c"}, "a", {"a", "new", "b", "c"}},
            {"last appends", {"a", "b"}, "b", {"a", "b", "new"}},
            {"repeated anchor: after the last", {"a", "b", "a"}, "a", {"a", "b", "a", "new"}},
            {"missing anchor: position 1", {"a", "b"}, "zz", {"a", "new", "b"}},
            {"missing anchor in an empty set: appended", {}, "zz", {"new"}},
        };
        for (auto const& c : cases) {
            dvrSettingSet set;
            for (auto const& name : c.before)
                set.add(dvr::UString::fromUTF8(name), "", "", kInt);
            set.addAfter(dvr::UString::fromUTF8(c.anchor), "new", "New", "", kInt);
            CHECK_CASE(c.name, layout(set) == c.after);
            // Checked after each insertion, since the entries behind the new one have moved by
            // one.
            checkIndex(set);
        }
    }

    TEST(AddToGroupLandsAfterNestedGroups)
    {
        dvrSettingSet set;
        buildNested(set);
        // Group 1 ends at position 10, so the new entry takes that place and the end moves to 11.
        // Stopping at the first group end instead would have put it at position 5, inside group 2.
        set.addToGroup("1", "1,3", "Group 1, setting 3", kInt, 0);
        std::vector<std::string> const expected{"0,1", "1", "1,1", "2", "2,1", "end", "3",
                                                "3,1", "end", "1,2", "1,3", "end", "0,2"};
        CHECK(layout(set) == expected);
        checkIndex(set);
        CHECK_EQUAL(11, set.getNum(""));
        CHECK_EQUAL(11, set.getGroupEnd(set.getNum("1")));
    }

    TEST(AddToGroupOpenOrMissing)
    {
        dvrSettingSet open;
        open.add("a", "", "", kInt);
        // Holding the handle keeps the group open, so the set has no end for it yet and addToGroup
        // appends at position 3. The handle is declared after the set and therefore released
        // before it.
        auto const group = open.createGroup("g", "G");
        open.add("b", "", "", kInt);
        open.addToGroup("g", "c", "C", "tip", kText, {0, 0}, 0);
        CHECK(layout(open) == (std::vector<std::string>{"a", "g", "b", "c"}));
        CHECK_EQUAL(1, open.getContainingGroup(3));

        dvrSettingSet empty;
        // A missing group is created around the setting, with its name as its label. Limits and
        // flags go to the setting alone; the new group begin has flags 0.
        empty.addToGroup("grp", "s", "S", kInt, {1, 2}, DVR_SETTING_ADVANCED);
        CHECK(layout(empty) == (std::vector<std::string>{"grp", "s", "end"}));
        auto const begin = empty.get(0u);
        CHECK_EQUAL(DVR_GROUP_BEGIN, begin->control_type);
        CHECK_EQUAL("grp", begin->label.getUTF8());
        CHECK_EQUAL(0u, begin->flags);
        CHECK(empty.get("s")->limits == dvrSetting::Limits(1, 2));
        CHECK_EQUAL(DVR_SETTING_ADVANCED, empty.getFlags("s"));
    }

    TEST(GroupClosesWithTheLastHandle)
    {
        dvrSettingSet set;
        auto first = set.createGroup("g", "G", DVR_SETTING_COPYABLE);
        CHECK(first.isValid());
        auto second = first;
        // Drops one of two handles to the same group. The second still holds it open, so "inside"
        // is added as a member and the count is 2, without an end.
        first = dvrSharedObject<dvrSettingSet::GroupFinalizer>();
        set.add("inside", "", "", kInt);
        CHECK_EQUAL(2u, set.getCount());
        // Releasing the last handle adds the group end at position 2.
        second = dvrSharedObject<dvrSettingSet::GroupFinalizer>();
        CHECK_EQUAL(3u, set.getCount());
        CHECK_EQUAL(DVR_GROUP_END, set.get(2u)->control_type);
        CHECK_EQUAL(DVR_SETTING_COPYABLE, set.getFlags("g"));
        CHECK_EQUAL(2, set.getNum(""));
    }

    TEST(FillersAreStoredWithTheirEntry)
    {
        objects_fixture::WithoutCore const withoutCore;
        // The set returns the very pointer it was given, so the filler must live as long as the
        // set uses it. Declaring it before the set ensures that.
        struct Filler : dvr::OptionFiller {
            void fill(dvr::ChoiceList& list) const override { list.emplace_back("One", "1"); }
        } const filler;
        dvrSettingSet set;
        set.add("plain", "", "", kText);
        set.add("choice", "Choice", "", {DVR_CHOICE, DVR_VALUE_STRING}, 0, &filler);
        // The group is missing, so this adds three entries: the begin at 2, "grouped" at 3 and the
        // end at 4. The filler must land on the middle one.
        set.addToGroup("g", "grouped", "Grouped", "", {DVR_CHOICE, DVR_VALUE_STRING}, 0, &filler);
        CHECK(set.getOptionFiller(0) == nullptr);
        CHECK(set.getOptionFiller(1) == &filler);
        CHECK(set.getOptionFiller(static_cast<unsigned>(set.getNum("grouped"))) == &filler);
        // The stored text equals the value of the single choice that the filler adds, and the call
        // below answers 0 for it.
        set.setSn("choice", "1");
        dvr::ChoiceList list;
        CHECK_EQUAL(0, set.fillOptions(1, list));
        CHECK_EQUAL(1u, list.size());
    }
}
