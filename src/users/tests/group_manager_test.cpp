// The group manager: adding, creating and deleting groups, lookups, and the two records of the
// default group.
#include "users/group_manager.h"

#include "testing/case_check.h"
#include "users/group.h"
#include "users/tests/users_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

namespace {

using dvr::UString;
using users_fixture::Environment;

// Reads the group's own mark, one of the two records; the other is the global "defaultgroup"
// setting, which the tests check separately.
bool isDefault(std::shared_ptr<dvrGroup> const& group)
{
    return group->getSettingSet()->getB(dvr::US("isdefault"));
}

TEST(DefaultGroupRecordsStayEqual)
{
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    CHECK(environment.globals.getS(dvr::US("defaultgroup")).empty());
    // With no groups and an empty global setting there is no default, which is what lets the first
    // group created below take that place.
    CHECK(!manager.getDefaultGroup());

    std::shared_ptr<dvrGroup> const g1 = manager.createGroup(dvr::US("Group1"));
    std::shared_ptr<dvrGroup> const g2 = manager.createGroup(dvr::US("Group2"));
    CHECK(g1->getSettingSet()->getS(dvr::US("name")) == dvr::US("Group1"));

    struct Step {
        char const* name;
        std::function<void()> action;
        // Compared by pointer, so a step expects this very group and not merely one of the same
        // name.
        std::shared_ptr<dvrGroup> expected; // null: no default group
    };
    // The group and the value are captured by copy, because the returned action runs later, from
    // the loop, when the parameters of setMark are gone.
    auto setMark = [](std::shared_ptr<dvrGroup> const& group, int value) {
        return [group, value] { group->getSettingSet()->setB(dvr::US("isdefault"), value); };
    };
    // The name is copied for the same reason, while the environment is held by reference and
    // outlives the steps.
    auto setGlobal = [&](UString const& name) {
        return [&environment, name] { environment.globals.setS(dvr::US("defaultgroup"), name); };
    };
    // The steps share one state and build on each other, so they cannot be reordered. Clearing the
    // mark on g1, for instance, changes nothing because g2 is the default by then; clearing it on
    // g2 leaves no default at all.
    Step const steps[] = {
        {"the first group created", [] {}, g1},
        {"setDefaultGroup of the default", [&] { manager.setDefaultGroup(g1->getName()); }, g1},
        {"setDefaultGroup of another", [&] { manager.setDefaultGroup(g2->getName()); }, g2},
        {"setDefaultGroup of nothing", [&] { manager.setDefaultGroup(UString()); }, nullptr},
        {"setDefaultGroup of nothing again", [&] { manager.setDefaultGroup(UString()); }, nullptr},
        {"mark set on a group", setMark(g1, 1), g1},
        {"mark set on another group", setMark(g2, 1), g2},
        {"mark set on the default again", setMark(g2, 1), g2},
        {"mark cleared on another group", setMark(g1, 0), g2},
        {"mark cleared on the default", setMark(g2, 0), nullptr},
        {"global setting names a group", setGlobal(g1->getName()), g1},
        {"global setting names no group", setGlobal(dvr::US("unknown")), nullptr},
        {"global setting names a group again", setGlobal(g2->getName()), g2},
        {"global setting emptied", setGlobal(UString()), nullptr},
    };
    for (Step const& step : steps) {
        step.action();
        CHECK_CASE(step.name, manager.getDefaultGroup() == step.expected);
        // Checking both marks after each step shows that the old default loses its mark when
        // another group takes over. With null expected, both comparisons are false and neither
        // group may be marked.
        CHECK_CASE_EQUAL(step.name, step.expected == g1, isDefault(g1));
        CHECK_CASE_EQUAL(step.name, step.expected == g2, isDefault(g2));
        // Without a default the setting may still hold a name that matches no group, as after
        // "unknown", so its text is compared only when a group is expected.
        if (step.expected)
            CHECK_CASE(step.name, environment.globals.getS(dvr::US("defaultgroup")) == step.expected->getName());
    }
}

TEST(DefaultGroupChangedThroughBothRecordsOnTwoThreadsAtOnce)
{
    // Each record's change reaches the manager, which changes the other record from inside that
    // delivery. One thread naming groups in "defaultgroup" while another marks groups "isdefault"
    // crosses the two deliveries; held across the observer calls, their locks would deadlock.
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    std::shared_ptr<dvrGroup> const g1 = manager.createGroup(dvr::US("Group1"));
    std::shared_ptr<dvrGroup> const g2 = manager.createGroup(dvr::US("Group2"));
    constexpr int kRounds = 100;

    // In the same round this side asks for the group that the other side does not: g1 by name
    // against g2 by mark in even rounds, the reverse in odd ones. Both sides thus keep having
    // something to change.
    auto byName = std::async(std::launch::async, [&] {
        for (int round = 0; round < kRounds; ++round)
            environment.globals.setS(dvr::US("defaultgroup"), (round % 2 == 0 ? g1 : g2)->getName());
    });
    auto byMark = std::async(std::launch::async, [&] {
        for (int round = 0; round < kRounds; ++round)
            (round % 2 == 0 ? g2 : g1)->getSettingSet()->setB(dvr::US("isdefault"), 1);
    });
    // A bounded wait is used because a plain get() would hang for good on a deadlock.
    for (std::future<void>* const side : {&byName, &byMark})
        if (side->wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "the default group's records are still changing after 20 s: deadlock\n");
            // The process is ended instead of failing a check: the destructor of a future from
            // std::async waits for its thread, so leaving the test with a deadlocked thread would
            // hang as well.
            std::abort();
        }

    // Settled on one thread, the two records agree again.
    manager.setDefaultGroup(g1->getName());
    // Which group the race leaves as default is open, so nothing is checked until this thread has
    // set one itself.
    CHECK(manager.getDefaultGroup() == g1);
    CHECK(isDefault(g1));
    CHECK(!isDefault(g2));
}

TEST(DeletingGroups)
{
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    std::shared_ptr<dvrGroup> const g1 = manager.createGroup(dvr::US("Group1"));
    std::shared_ptr<dvrGroup> const g2 = manager.createGroup(dvr::US("Group2"));
    // Attached after both groups exist, so their creation is not counted.
    users_fixture::NotifyCounter changes(manager, DVR_NOTIFY_CHANGED);

    CHECK(!manager.delGroup(dvr::US("no such group")));
    CHECK(!manager.delGroup(dvr::US("Group1"))); // a display name is no object name
    // A deletion that finds nothing must not announce a change either.
    CHECK_EQUAL(0, changes.count);

    // The deleted default group stays named, and names nothing.
    CHECK(manager.delGroup(g1->getName()));
    CHECK_EQUAL(1, changes.count);
    CHECK(environment.globals.getS(dvr::US("defaultgroup")) == g1->getName());
    // The remaining Group2 does not move up: deleting the default leaves the system without one
    // until something sets it.
    CHECK(!manager.getDefaultGroup());
    CHECK(!manager.group(g1->getName()));

    CHECK(manager.delGroup(g2->getName()));
    std::shared_ptr<dvrGroup> const g3 = manager.createGroup(dvr::US("Group3"));
    // The global setting still names the deleted Group1, and a name that matches no group counts
    // as no default. A newly created group therefore takes the place, just as the first one does.
    CHECK(manager.getDefaultGroup() == g3);
    CHECK(isDefault(g3));
    // Two deletions and one creation; making Group3 the default adds no announcement of its own.
    CHECK_EQUAL(3, changes.count);
}

TEST(GroupsAddedFromTheSettingsFile)
{
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    UString const uuid = dvr::US("01234567-89ab-cdef-0123-456789abcdef");
    users_fixture::NotifyCounter changes(manager, DVR_NOTIFY_CHANGED);

    CHECK(manager.addGroup(uuid));
    CHECK(manager.group(uuid));
    // A text in UUID form becomes the object name itself, so adding it twice would give two groups
    // of one name.
    CHECK(!manager.addGroup(uuid));

    CHECK(manager.addGroup(dvr::US("oldgroup")));
    std::shared_ptr<dvrGroup> const old = manager.groups().back();
    // A text that is not a UUID is kept as the legacy name, and the group receives a UUID of its
    // own as object name. Lookups must use that UUID from then on.
    CHECK(old->hasUUID());
    CHECK(old->getLegacyName() == dvr::US("oldgroup"));
    CHECK(manager.group(old->getName()) == old);
    // The repeated legacy name is recognised although the group's object name is a different text
    // by now. Otherwise reading the same entry twice would double the group.
    CHECK(!manager.addGroup(dvr::US("oldgroup")));
    CHECK_EQUAL(2u, manager.groups().size());
    // The two refused additions announced nothing.
    CHECK_EQUAL(2, changes.count);

    // "defaultgroup" holding a legacy name is rewritten to the UUID of the group it names.
    environment.globals.setSn(dvr::US("defaultgroup"), dvr::US("legacy"));
    // The setting names the group before it exists. Adding it has to match the legacy name, make
    // the group the default and replace the text, since lookups do not find legacy names.
    CHECK(manager.addGroup(dvr::US("legacy")));
    std::shared_ptr<dvrGroup> const legacy = manager.groups().back();
    CHECK(manager.getDefaultGroup() == legacy);
    CHECK(isDefault(legacy));
    CHECK(environment.globals.getS(dvr::US("defaultgroup")) == legacy->getName());
}

TEST(LookupsFollowRenamesAndKeepListOrder)
{
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    UString const uuid = dvr::US("01234567-89ab-cdef-0123-456789abcdef");
    UString const otherUuid = dvr::US("fedcba98-7654-3210-fedc-ba9876543210");
    CHECK(manager.addGroup(dvr::US("old"))); // a UUID of its own and the legacy name "old"
    std::shared_ptr<dvrGroup> const old = manager.groups().back();
    std::shared_ptr<dvrGroup> const g1 = manager.createGroup(dvr::US("Group1"));
    std::shared_ptr<dvrGroup> const g2 = manager.createGroup(dvr::US("Group2"));
    // Setting "uuid" changes the object name of a group that the manager already holds, so a
    // lookup must not rely on the name it had when it was added.
    auto setUuid = [](std::shared_ptr<dvrGroup> const& group, UString const& text) {
        return [group, text] { group->getSettingSet()->setS(dvr::US("uuid"), text); };
    };

    struct Step {
        char const* name;
        std::function<void()> action;
        UString lookedUp;
        std::shared_ptr<dvrGroup> expected; // what group answers; null: none
    };
    // The list order is old, g1, g2, and the steps build on each other. When g1 takes g2's UUID
    // the earlier g1 is found; when g1 moves on, g2 must be found again. An index with one entry
    // per name that simply dropped g1's entry would lose g2 here.
    Step const steps[] = {
        {"a legacy name is no object name", [] {}, dvr::US("old"), nullptr},
        {"a display name is no object name", [] {}, dvr::US("Group2"), nullptr},
        {"a new UUID", setUuid(g2, uuid), uuid, g2},
        {"the same UUID on an earlier group", setUuid(g1, uuid), uuid, g1},
        {"the earlier group renamed again", setUuid(g1, otherUuid), uuid, g2},
        {"no UUID: the legacy name becomes the object name", setUuid(old, UString()), dvr::US("old"), old},
        {"a display name set to a UUID", [&] { g1->getSettingSet()->setS(dvr::US("name"), uuid); }, uuid, g2},
        {"two groups of one name: the first", setUuid(g2, otherUuid), otherUuid, g1},
        {"deleting takes the first", [&] { CHECK(manager.delGroup(otherUuid)); }, otherUuid, g2},
    };
    for (Step const& step : steps) {
        step.action();
        CHECK_CASE(step.name, manager.group(step.lookedUp) == step.expected);
    }

    // Adding checks legacy names too, deleting only object names.
    CHECK(manager.addGroup(dvr::US("legacy")));
    std::shared_ptr<dvrGroup> const legacy = manager.groups().back();
    CHECK(!manager.addGroup(dvr::US("legacy")));
    CHECK(!manager.delGroup(dvr::US("legacy")));
    CHECK(manager.delGroup(legacy->getName()));
    CHECK(manager.addGroup(dvr::US("legacy")));
    // The steps deleted g1, which leaves old and g2; "legacy" was then added, deleted and added
    // once more.
    CHECK_EQUAL(3u, manager.groups().size());
}

TEST(MembershipChangesReachTheManagersObservers)
{
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    std::shared_ptr<dvrGroup> const group = manager.createGroup(dvr::US("Team"));
    dvrSharedObject<dvrUser> const user = environment.looseUser(dvr::US("u"));
    users_fixture::NotifyCounter changes(manager, DVR_NOTIFY_CHANGED);
    group->addMember(user);
    // How many announcements one membership change causes is left open, so the test asks for at
    // least one and then for more than before.
    CHECK(changes.count >= 1);
    int const joined = changes.count;
    group->removeMember(user);
    CHECK(changes.count > joined);

    // A deleted group is no longer followed.
    CHECK(manager.delGroup(group->getName()));
    int const deleted = changes.count;
    // The test's own pointer keeps the deleted group alive, so it can still announce a change; the
    // manager must no longer pass that on.
    group->notify(DVR_NOTIFY_GROUP_CHANGED);
    CHECK_EQUAL(deleted, changes.count);
}

TEST(AddingAGroupWhileALoginStateFollowsItsUsersGroup)
{
    Environment environment;
    dvrGroupManager& manager = *environment.groupManager;
    std::shared_ptr<dvrGroup> const group = manager.createGroup(dvr::US("Team"));
    dvrSharedObject<dvrUser> const user = environment.looseUser(dvr::US("u"));
    group->addMember(user);
    dvr::LoginState state;
    dvrUser::setLoggedIn(state, user);
    // The user is in the group and logged in before this call, so the state has a group to look up
    // when the additions below announce their changes.
    state.permissionsChangedSignal();

    // Building the group announces permission changes; the state then looks its user's group up
    // here, so the manager's lock must not be held meanwhile.
    CHECK(manager.addGroup(dvr::US("added")));
    CHECK(manager.createGroup(dvr::US("created")));
    CHECK_EQUAL(3u, manager.groups().size());
}

TEST(LabelOfAConvertedUsersGroup)
{
    users_fixture::Environment const environment;
    // The label is built from the login name alone; this user was never added to the manager and
    // belongs to no group.
    dvrUser user(nullptr);
    user.setLoginName(dvr::US("kim"));
    CHECK_EQUAL("Permission Group kim", dvrGroupManager::defaultGroupLabel(user).getUTF8());
}

} // namespace
