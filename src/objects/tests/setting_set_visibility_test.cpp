// Visibility and dependency rules of a setting set: masks, flags, groups, dependencies, advanced
// groups, and the flag and dependency changes with their notifications.
#include "objects/setting_set.h"

#include "objects/tests/core_services_fake.h"
#include "objects/tests/setting_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

using Set = dvrSettingSet;
using setting_fixture::ChangeRecorder;
using setting_fixture::u;

// The order matters: each vector of expected visibilities in these tests has one element for each
// mask, in this sequence.
int const kMasks[] = {0, Set::SHOW_ADVANCED, Set::SHOW_REALTIME, Set::SHOW_ADVANCED | Set::SHOW_REALTIME};

// A set whose first entry opens group G with the hidden entries D and H and the check box C, then a
// second group with one plain setting.
struct FirstGroup {
    // Positions are G 0, D 1, H 2, C 3, end 4, G2 5, P 6, end 7. G stands at 0 on purpose, because
    // 0 is also what getContainingGroup answers for an ungrouped entry, and the two cases must not
    // be confused.
    FirstGroup()
    {
        set.beginGroup("G", "Group G");
        set.addHidden("D", DVR_VALUE_INT);
        set.addHidden("H", DVR_VALUE_INT);
        set.add("C", "Check", "", {DVR_CHECKBOX, DVR_VALUE_INT});
        set.endGroup();
        set.beginGroup("G2", "Group 2");
        set.add("P", "Plain", "", {DVR_TEXT, DVR_VALUE_STRING});
        set.endGroup();
    }
    Set set;
};

// What the four usual masks show of a plain setting with these flags.
std::vector<bool> expectedForFlags(std::uint32_t flags)
{
    // The realtime bit has to equal the mask's, so a realtime setting disappears when realtime is
    // not asked for, and an ordinary one when it is. The advanced bit just adds a condition. With
    // both flags set, the first two masks fail on realtime, the third fails on advanced and the
    // fourth shows the setting.
    bool const realtime = (flags & DVR_SETTING_REALTIME) != 0;
    bool const advanced = (flags & DVR_SETTING_ADVANCED) != 0;
    std::vector<bool> shown;
    for (int mask : kMasks)
        shown.push_back(realtime == ((mask & Set::SHOW_REALTIME) != 0) &&
                        (!advanced || (mask & Set::SHOW_ADVANCED) != 0));
    return shown;
}

// Goes by name, so a name that is not in the set gives false for each mask.
std::vector<bool> underMasks(Set const& set, char const* name)
{
    std::vector<bool> shown;
    for (int mask : kMasks)
        shown.push_back(set.isVisible(u(name), mask));
    return shown;
}

} // namespace

SUITE(SettingSetVisibility)
{
    TEST(PlainSettingUnderTheUsualMasks)
    {
        // Straight from the table of the four masks.
        struct Case {
            std::uint32_t flags;
            std::vector<bool> shown;
        } const cases[] = {
            {0, {true, true, false, false}},
            {DVR_SETTING_REALTIME, {false, false, true, true}},
            {DVR_SETTING_ADVANCED, {false, true, false, false}},
            {DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED, {false, false, false, true}},
        };
        for (auto const& c : cases) {
            Set set;
            set.add("s", "S", "", {DVR_NUMBER, DVR_VALUE_INT}, c.flags);
            CHECK_CASE(c.flags, underMasks(set, "s") == c.shown);
            // Holds the helper against the hand-written table, so that the later tests can use it
            // as their expectation.
            CHECK_CASE(c.flags, expectedForFlags(c.flags) == c.shown);
        }
    }

    TEST(GroupWithOnlyHiddenEntriesIsInvisible)
    {
        // The group is left without an end. Its visibility still has to be worked out from the
        // entries that follow the begin.
        Set only;
        only.beginGroup("G", "G");
        only.addHidden("D", DVR_VALUE_INT);
        only.addHidden("H", DVR_VALUE_INT);
        std::vector<bool> const none(4, false);
        CHECK(underMasks(only, "absent") == none);
        for (std::uint32_t flags : {0u, DVR_SETTING_REALTIME, DVR_SETTING_ADVANCED,
                                    DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED}) {
            // Passing 1 sets the given bits and 0 clears them. Neither the group's own flags nor
            // those of a hidden entry may make either of them appear.
            only.setFlag("G", flags, 1);
            only.setFlag("H", flags, 1);
            CHECK_CASE(flags, underMasks(only, "G") == none);
            CHECK_CASE(flags, underMasks(only, "H") == none);
        }
    }

    TEST_FIXTURE(FirstGroup, GroupAnswersAsItsOnlyVisibleMember)
    {
        std::uint32_t const combos[] = {0, DVR_SETTING_REALTIME, DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED,
                                        DVR_SETTING_ADVANCED};
        for (std::uint32_t flags : combos) {
            // Clears both bits first, because setFlag leaves the bits it is not given as they are
            // and the previous round's flags would remain.
            set.setFlag("C", DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED, 0);
            set.setFlag("C", flags, 1);
            CHECK_CASE(flags, underMasks(set, "C") == expectedForFlags(flags));
            // D and H cannot be shown, so C alone decides and the group must give the same four
            // answers as C.
            CHECK_CASE(flags, underMasks(set, "G") == expectedForFlags(flags));
        }
        set.setFlag("C", DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED, 0);
        // The realtime and advanced flags of a group begin are never read.
        set.setFlag("G", DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED, 1);
        CHECK(underMasks(set, "C") == expectedForFlags(0));
        CHECK(underMasks(set, "G") == expectedForFlags(0));
        // A group end answers as its begin.
        CHECK(set.isVisible(4u, 0));
        // C is not realtime by now, so nothing in the group matches a realtime mask and its end is
        // invisible too.
        CHECK(!set.isVisible(4u, Set::SHOW_REALTIME));
    }

    TEST_FIXTURE(FirstGroup, GuiHiddenAndDependencyGates)
    {
        objects_fixture::WithoutCore const withoutCore;
        set.setFlag("C", DVR_SETTING_GUI_FLAGGED, 1);
        // With its one showable member gone, the group disappears as well. The same pairing of C
        // and G is repeated for each gate below.
        CHECK(!set.isVisible("C", 0) && !set.isVisible("G", 0));
        CHECK(set.isVisible("C", Set::SHOW_GUI_FLAGGED) && set.isVisible("G", Set::SHOW_GUI_FLAGGED));
        set.setFlag("C", DVR_SETTING_GUI_FLAGGED, 0);
        // SHOW_GUI_FLAGGED merely lifts a restriction: settings without the flag stay visible
        // under it. SHOW_REALTIME differs, as it excludes those that are not realtime.
        CHECK(set.isVisible("C", 0) && set.isVisible("G", Set::SHOW_GUI_FLAGGED));

        // D has no value yet and reads as 0, which leaves the dependency unmet until D is set to 1
        // below.
        set.setDepend("C", "D");
        CHECK(!set.isVisible("C", 0) && !set.isVisible("G", 0));
        CHECK(set.isVisible("C", Set::IGNORE_DEPENDENCIES) && set.isVisible("G", Set::IGNORE_DEPENDENCIES));
        set.setIn("D", 1);
        CHECK(set.isVisible("C", 0) && set.isVisible("G", 0));
        // D is hidden by its control type and not by a flag, so SHOW_HIDDEN does not bring it out,
        // and neither does ignoring dependencies.
        CHECK(!set.isVisible("D", 0) && !set.isVisible("D", Set::IGNORE_DEPENDENCIES | Set::SHOW_HIDDEN));

        // Hiding the group begin hides its members with it, without touching their own flags. That
        // is why C is back as soon as G is.
        set.setVisible("G", false);
        for (char const* name : {"G", "D", "C", "H"})
            CHECK_CASE(name, !set.isVisible(u(name), 0));
        // Only the containing group hid C.
        CHECK(set.isVisible("C", Set::IGNORE_CONTAINING_GROUP));
        set.setVisible("G", true);
        CHECK(set.isVisible("G", 0) && set.isVisible("C", 0));
        // Showing the group again does not reveal entries that were hidden in their own right.
        CHECK(!set.isVisible("D", 0) && !set.isVisible("H", 0));

        // Here the hidden flag is set on the member, and the group follows because nothing else in
        // it can be shown. Unlike the hidden control type of D, this flag gives way to
        // SHOW_HIDDEN.
        set.setVisible("C", false);
        CHECK(!set.isVisible("C", 0) && !set.isVisible("G", 0));
        CHECK(set.isVisible("C", Set::SHOW_HIDDEN) && set.isVisible("G", Set::SHOW_HIDDEN));
    }

    TEST_FIXTURE(FirstGroup, DependencyOnAHiddenText)
    {
        objects_fixture::WithoutCore const withoutCore;
        // Added behind both groups: the dependee need not share a group with C, nor be visible
        // itself, to control it.
        set.addHidden("T", DVR_VALUE_STRING);
        set.setDepend("C", "T");
        struct Case {
            // A text meets the dependency as soon as it is not empty, so "0" and a single space
            // count as met, unlike the number 0. The last case returns to empty to show that the
            // dependency can fail again.
            char const* text;
            bool shown;
        } const cases[] = {{"", false}, {"0", true}, {"1", true}, {" ", true}, {"Not a number", true}, {"", false}};
        for (auto const& c : cases) {
            set.setSn("T", u(c.text));
            CHECK_CASE_EQUAL(c.text, c.shown, set.isVisible("C", 0));
        }
    }

    // An entry after the end of a group that begins the list lies in no group: the group's own
    // visibility does not reach it.
    TEST_FIXTURE(FirstGroup, UngroupedEntriesAfterAFirstGroupStandAlone)
    {
        // Lands at position 8, behind the end of G2. Its containing group is answered as 0, which
        // is also the position of G, so visibility must not take that 0 as proof of membership.
        set.add("U", "Ungrouped", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.setVisible("G", false);
        CHECK(!set.isVisible("C", 0));
        CHECK(set.isVisible("U", 0));
        CHECK(set.isVisible("G2", 0));
        set.setVisible("G", true);
        set.setFlag("G", DVR_SETTING_ADMIN_ONLY, 1);
        CHECK(set.isVisible("U", 0));
        set.setDepend("G", "D"); // D is 0: the group's dependency fails
        // The mask lifts the admin gate, which leaves the failed dependency as the reason for G
        // being invisible.
        CHECK(!set.isVisible("G", Set::SHOW_ADMIN_ONLY));
        CHECK(set.isVisible("U", 0));
    }

    TEST(AdminOnlyGroupHidesEverythingInside)
    {
        Set set;
        // Moves the group away from position 0: "before" is 0, the begin 1, "inner" 2 and the end
        // 3.
        set.add("before", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.beginGroup("adm", "Admin", DVR_SETTING_ADMIN_ONLY);
        set.add("inner", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.endGroup();
        // Covers the begin, the member and the end. "inner" has no flag of its own, so its answer
        // can come from nowhere but the group.
        for (unsigned index : {1u, 2u, 3u}) {
            CHECK_CASE(index, !set.isVisible(index, Set::SHOW_ADVANCED));
            CHECK_CASE(index, set.isVisible(index, Set::SHOW_ADVANCED | Set::SHOW_ADMIN_ONLY));
        }
        CHECK(set.isVisible("before", 0));
        // Position 4 equals the entry count and is out of range, so even the fitting mask gives
        // false.
        CHECK(!set.isVisible(4u, Set::SHOW_ADMIN_ONLY));
        CHECK(!set.isGroupAdvanced(4u, 0));
    }

    TEST(NestedGroupsWithDependencies)
    {
        objects_fixture::WithoutCore const withoutCore;
        Set set;
        for (char const* name : {"A1", "A2", "A3"})
            set.add(u(name), u(name), "", {DVR_NUMBER, DVR_VALUE_INT});
        // P contains O1 and the two groups Q and R, which hold O2 and O3. The two endGroup calls
        // in a row close R and then P.
        set.beginGroup("P", "P");
        set.add("O1", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.beginGroup("Q", "Q");
        set.add("O2", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.endGroup();
        set.beginGroup("R", "R");
        set.add("O3", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.endGroup();
        set.endGroup();
        char const* const names[] = {"A1", "A2", "A3", "P", "O1", "Q", "O2", "R", "O3"};
        // With no dependency declared yet, each entry is visible. The changes seen later therefore
        // come from the dependencies alone.
        for (char const* name : names)
            CHECK_CASE(name, set.isVisible(u(name), 0));

        // The dependencies are declared on the group begins; O1, O2 and O3 have none and can be
        // hidden only through their groups.
        set.setDepend("P", "A1");
        set.setDepend("Q", "A2");
        set.setDepend("R", "A3");
        // In the first case A1 is 0, so P fails and takes Q and R with it, although A2 and A3 are
        // met. In the other two a nested group fails alone, and P, O1 and the sibling group stay
        // visible.
        struct Case {
            int a1, a2, a3;
            std::vector<bool> shown; // in the order of names
        } const cases[] = {
            {0, 1, 1, {true, true, true, false, false, false, false, false, false}},
            {1, 0, 1, {true, true, true, true, true, false, false, true, true}},
            {1, 1, 0, {true, true, true, true, true, true, true, false, false}},
        };
        for (auto const& c : cases) {
            set.setIn("A1", c.a1);
            set.setIn("A2", c.a2);
            set.setIn("A3", c.a3);
            // Names the case in a failure report by its three values, for example "011 O2".
            std::string const id = std::to_string(c.a1) + std::to_string(c.a2) + std::to_string(c.a3);
            for (std::size_t i = 0; i < std::size(names); ++i) {
                CHECK_CASE_EQUAL(id + " " + names[i], static_cast<bool>(c.shown[i]),
                                 set.isVisible(u(names[i]), 0));
                // The mask must also cover dependencies of the enclosing groups: O2 has none
                // itself, yet it would be hidden by Q or P.
                CHECK_CASE(id + " " + names[i], set.isVisible(u(names[i]), Set::IGNORE_DEPENDENCIES));
            }
        }
    }

    TEST(GroupAdvanced)
    {
        enum Kind { Plain, Hidden };
        struct Entry {
            Kind kind;
            std::uint32_t flags;
        };
        std::uint32_t const adv = DVR_SETTING_ADVANCED;
        std::uint32_t const rtAdv = DVR_SETTING_REALTIME | DVR_SETTING_ADVANCED;
        // A group counts as advanced when it holds an advanced entry that is not hidden and whose
        // realtime bit fits the mask. An ordinary entry beside it does not prevent that, and a
        // hidden advanced one does not cause it. In the last case the advanced entry is realtime,
        // so the answer is false by default and true under SHOW_REALTIME.
        struct Case {
            char const* name;
            std::vector<Entry> entries;
            bool advanced;
            bool realtimeAdvanced;
        } const cases[] = {
            {"empty", {}, false, false},
            {"one plain", {{Plain, 0}}, false, false},
            {"plain and hidden advanced", {{Plain, 0}, {Hidden, adv}}, false, false},
            {"plain advanced", {{Plain, adv}}, true, false},
            {"plain advanced and hidden advanced", {{Plain, adv}, {Hidden, adv}}, true, false},
            {"hidden advanced, plain, plain advanced", {{Hidden, adv}, {Plain, 0}, {Plain, adv}}, true, false},
            {"hidden advanced, plain, realtime advanced", {{Hidden, adv}, {Plain, 0}, {Plain, rtAdv}}, false, true},
        };
        for (auto const& c : cases) {
            Set set;
            set.beginGroup("g", "G");
            int n = 0;
            for (auto const& entry : c.entries) {
                // Numbered names keep the entries distinct, since a repeated name would find the
                // last of them.
                dvr::UString const name = dvr::UString::format("e%d", n++);
                if (entry.kind == Hidden)
                    set.addHidden(name, DVR_VALUE_INT, entry.flags);
                else
                    set.add(name, "", "", {DVR_NUMBER, DVR_VALUE_INT}, entry.flags);
            }
            set.endGroup();
            CHECK_CASE_EQUAL(c.name, c.advanced, set.isGroupAdvanced("g"));
            CHECK_CASE_EQUAL(c.name, c.realtimeAdvanced, set.isGroupAdvanced("g", Set::SHOW_REALTIME));
        }
        Set set;
        CHECK(!set.isGroupAdvanced("absent"));
    }

    TEST(NestedAdvancedGroupIsJudgedAsAWhole)
    {
        Set set;
        set.beginGroup("outer", "Outer");
        set.add("plain", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.beginGroup("inner", "Inner");
        set.add("deep", "", "", {DVR_NUMBER, DVR_VALUE_INT}, DVR_SETTING_ADVANCED);
        set.endGroup();
        set.endGroup();
        // "outer" has no advanced setting directly inside; its answer comes from the nested group,
        // whose one member is advanced.
        CHECK(set.isGroupAdvanced("outer"));
        CHECK(set.isGroupAdvanced("inner"));
        // Without SHOW_ADVANCED nothing in the nested group can be shown, so the group itself is
        // invisible.
        CHECK(!set.isVisible("inner", 0));
    }

    TEST(FlagChangesAndTheirNotifications)
    {
        Set set;
        set.add("s", "", "", {DVR_NUMBER, DVR_VALUE_INT}, DVR_SETTING_ADVANCED);
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        // The result tells whether the setting exists, not whether anything changed: the bit is
        // already set here, and the next call clears one that was not set. Both give true without
        // a notification.
        CHECK(set.setFlag("s", DVR_SETTING_ADVANCED, 1));
        CHECK(set.setFlag("s", DVR_SETTING_READONLY, 0));
        CHECK(recorder.received().empty());
        CHECK(!set.setFlag("absent", DVR_SETTING_ADVANCED, 1));
        CHECK(!set.setVisible("absent", false));

        CHECK(set.setVisible("s", false));
        // The second call finds the flag already set, so the two calls together produce a single
        // notification.
        CHECK(set.setVisible("s", false));
        auto const received = recorder.received();
        CHECK_EQUAL(1u, received.size());
        CHECK_EQUAL("s", received.at(0).name.getUTF8());
        CHECK_EQUAL(dvrChangedSetting::FLAGS, received.at(0).changes);
        // The notification carries the complete flags after the change, including the advanced bit
        // that was there before, and not just the bit that was switched.
        CHECK_EQUAL(static_cast<int>(DVR_SETTING_ADVANCED | DVR_SETTING_HIDDEN), received.at(0).flags);
        CHECK_EQUAL(DVR_SETTING_ADVANCED | DVR_SETTING_HIDDEN, set.getFlags("s"));
    }

    TEST(DependencyDeclarations)
    {
        Set set;
        set.add("Y", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);

        // Without an entry to hold it, the dependency is dropped: no observer hears of it, and X
        // gains no dependant.
        set.setDepend("absent", "X");
        CHECK(recorder.received().empty());
        CHECK(!set.hasDependants("X"));

        set.setDepend("Y", "X");
        set.setDepend("Y", "X");
        auto const received = recorder.received();
        CHECK_EQUAL(2u, received.size()); // announced even when unchanged
        CHECK_EQUAL(dvrChangedSetting::DEPEND, received.at(0).changes);
        CHECK_EQUAL("X", received.at(0).depend.getUTF8());
        CHECK(set.hasDependants("X"));
        CHECK(!set.hasDependants(""));

        // A missing dependee counts as met, until a setting of that name appears.
        CHECK(set.isVisible("Y", 0));
        // The new X has no value and reads as 0, so the dependency declared earlier now takes
        // effect and hides Y. Y itself has not been touched.
        set.add("X", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        CHECK(!set.isVisible("Y", 0));
        // The predicate replaces the usual test for a value that is not zero. X is still 0, which
        // now meets the dependency.
        set.setDepend("Y", "X", [](dvrSetting const& x) { return x.getI() == 0; });
        CHECK(set.isVisible("Y", 0));
        // An empty name removes the dependency, so X no longer has dependants and Y is visible
        // whatever X holds.
        set.setDepend("Y", "");
        CHECK(!set.hasDependants("X"));
        CHECK(set.isVisible("Y", 0));
    }

    TEST(OutOfRangeIsInvisible)
    {
        FirstGroup fixture;
        // The count is 8 and the last valid position is 7, so this asks for the first position
        // past the end, where a bounds check that is off by one would show.
        CHECK(!fixture.set.isVisible(fixture.set.getCount(), Set::SHOW_ADVANCED));
        CHECK(!fixture.set.isGroupAdvanced(fixture.set.getCount(), Set::SHOW_ADVANCED));
        CHECK(!fixture.set.isVisible("absent"));
    }
}
