// Login states: shared cells between copies, detached copies, the per-object system flag, the
// per-thread current state, the change signals and the permissions-changed wiring.
#include "runtime/login_state.h"

#include "runtime/tests/bounded_wait.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>

namespace {

// Counts its deliveries and runs an optional action inside each.
class Counter : public dvr::Slot<> {
public:
    ~Counter() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal() override
    {
        ++count;
        if (action)
            action();
    }

    int count = 0;
    std::function<void()> action;
};

// A user account as a login state sees it. The identities of the account and of its group are mere
// addresses here: a state only compares them.
class TestUser : public dvr::LoginUser {
public:
    explicit TestUser(dvrObject const* group = nullptr) : m_group(group) {}
    ~TestUser() override { destroyed.signal(); }

    dvrObject const* identity() const { return reinterpret_cast<dvrObject const*>(this); }
    bool isAffectedByPermissionChangeOf(dvrObject const* object) const override
    {
        return object == identity() || object == m_group;
    }

private:
    dvrObject const* m_group = nullptr;
};

using UserHandle = dvrSharedObject<TestUser>;

UserHandle makeUser(dvrObject const* group = nullptr)
{
    return UserHandle(new TestUser(group));
}

dvrWeakSharedObject<dvr::LoginUser> weak(UserHandle const& user)
{
    return dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user));
}

TestUser* resolved(dvr::LoginState const& state)
{
    return dynamic_cast<TestUser*>(state.user.getVal().get().operator->());
}

TEST(SharedPropertyHoldersSeeOneCell)
{
    dvr::SharedProperty<int> first(5);
    dvr::SharedProperty<int> copy(first);
    CHECK_EQUAL(5, *first);
    CHECK_EQUAL(5, copy.getVal());
    first.setVal(7);
    CHECK_EQUAL(7, copy.getVal());
    copy.setVal(-5);
    CHECK_EQUAL(-5, first.getVal());

    dvr::SharedProperty<int> other;
    CHECK_EQUAL(0, other.getVal());
    other = first;
    CHECK(other.sharesCellWith(copy));
    CHECK_EQUAL(-5, other.getVal());
}

TEST(LoginStateCopiesShareAndDetachedCopiesDoNot)
{
    dvr::LoginState s1;
    CHECK(!s1.forceAdminMode);
    CHECK(!s1.dualAuthorized.getVal());
    s1.forceAdminMode = true;

    dvr::LoginState s2;
    dvr::LoginState const s3(s1);
    s2 = s1;
    dvr::LoginState const s4 = s1.createDetachedCopy();
    CHECK(s2.forceAdminMode && s3.forceAdminMode && s4.forceAdminMode);

    s1.dualAuthorized.setVal(true);
    CHECK(s2.dualAuthorized.getVal());
    CHECK(s3.dualAuthorized.getVal());
    CHECK(!s4.dualAuthorized.getVal());

    // The system flag belongs to each object.
    s1.forceAdminMode = false;
    CHECK(s2.forceAdminMode);

    // Assigning a new default state cuts the copy loose and leaves the source alone.
    s2 = dvr::LoginState();
    CHECK(!s2.forceAdminMode);
    CHECK(!s2.dualAuthorized.getVal());
    CHECK(s1.dualAuthorized.getVal());

    dvr::LoginState& same = s1;
    s1 = same; // assignment to itself changes nothing
    CHECK(s1.dualAuthorized.getVal());
}

TEST(SharedPropertyRaisesChangedOnlyOnTheHolderThatChanged)
{
    dvr::SharedProperty<int> first(5);
    dvr::SharedProperty<int> copy(first);
    Counter firstChanged;
    Counter copyChanged;
    first.changed.connect(firstChanged);
    copy.changed.connect(copyChanged);

    first.setVal(7);
    CHECK_EQUAL(7, *copy);
    CHECK_EQUAL(1, firstChanged.count);
    CHECK_EQUAL(0, copyChanged.count);
    copy.setVal(-5);
    CHECK_EQUAL(-5, *first);
    CHECK_EQUAL(1, copyChanged.count);
    first.setVal(-5);
    copy.setVal(-5);
    CHECK_EQUAL(2, firstChanged.count + copyChanged.count);

    // Taking over a cell raises only when the value seen through the holder changes.
    dvr::SharedProperty<int> other(-5);
    Counter otherChanged;
    other.changed.connect(otherChanged);
    other = first;
    CHECK_EQUAL(0, otherChanged.count);
    other = dvr::SharedProperty<int>(3);
    CHECK_EQUAL(1, otherChanged.count);
    other = other;
    CHECK_EQUAL(1, otherChanged.count);

    CHECK(!dvr::SharedProperty<bool>().getVal());
    CHECK(!dvr::SharedProperty<dvrWeakSharedObject<dvr::LoginUser>>().getVal().get());
}

TEST(UserCellIsSharedByCopiesAndNotByDetachedCopies)
{
    UserHandle const u1 = makeUser();
    UserHandle const u2 = makeUser();
    dvr::LoginState s1;
    dvr::LoginState s2;
    CHECK(resolved(s1) == nullptr);
    s1.user.setVal(weak(u1));
    s2.user.setVal(weak(u2));

    dvr::LoginState const s3(s1);
    s2 = s1;
    dvr::LoginState const s4 = s1.createDetachedCopy();
    CHECK(resolved(s2) == u1.operator->() && resolved(s3) == u1.operator->() && resolved(s4) == u1.operator->());

    s1.user.setVal(weak(u2));
    CHECK(resolved(s2) == u2.operator->() && resolved(s3) == u2.operator->());
    CHECK(resolved(s4) == u1.operator->());

    // A user that goes resolves to nobody in every holder; an expired handle stores an empty one.
    UserHandle u3 = makeUser();
    dvrWeakSharedObject<dvr::LoginUser> const gone = weak(u3);
    s1.user.setVal(gone);
    u3 = UserHandle();
    CHECK(resolved(s1) == nullptr && resolved(s2) == nullptr);
    s1.user.setVal(gone);
    CHECK(resolved(s1) == nullptr);
}

TEST(AssignmentRaisesTheChangedSignalsOfTheValuesThatDiffer)
{
    UserHandle const u1 = makeUser();
    dvr::LoginState source;
    source.user.setVal(weak(u1));

    struct Case {
        char const* name;
        bool sameUser;
        bool flag;
        int userChanges;
        int flagChanges;
    };
    Case const cases[] = {
        {"other user, same flag", false, false, 1, 0},
        {"same user, other flag", true, true, 0, 1},
        {"both differ", false, true, 1, 1},
        {"same values in other cells", true, false, 0, 0},
    };
    for (Case const& c : cases) {
        dvr::LoginState target;
        if (c.sameUser)
            target.user.setVal(weak(u1));
        source.dualAuthorized.setVal(c.flag);
        Counter userChanged;
        Counter flagChanged;
        target.user.changed.connect(userChanged);
        target.dualAuthorized.changed.connect(flagChanged);
        target = source;
        CHECK_CASE_EQUAL(c.name, c.userChanges, userChanged.count);
        CHECK_CASE_EQUAL(c.name, c.flagChanges, flagChanged.count);

        // Now both cells are shared: neither assigning again nor assigning to itself raises.
        target = source;
        dvr::LoginState& same = target;
        target = same;
        CHECK_CASE_EQUAL(c.name, c.userChanges, userChanged.count);
        CHECK_CASE_EQUAL(c.name, c.flagChanges, flagChanged.count);
    }
}

TEST(WiredStateAnnouncesEveryChangeOfItsPermissionsOnce)
{
    int const groupToken = 0;
    int const otherToken = 0;
    auto const* group = reinterpret_cast<dvrObject const*>(&groupToken);
    auto const* other = reinterpret_cast<dvrObject const*>(&otherToken);
    UserHandle const grouped = makeUser(group);
    UserHandle const ungrouped = makeUser();

    dvr::LoginState state;
    state.user.setVal(weak(grouped));
    Counter announced;
    state.permissionsChangedSignal().connect(announced);
    state.permissionsChangedSignal(); // wiring twice connects nothing twice

    struct Step {
        char const* name;
        std::function<void()> action;
        int announcements;
    };
    Step const steps[] = {
        {"global signal naming the user",
         [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(grouped->identity()); }, 1},
        {"global signal naming its group", [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(group); }, 1},
        {"global signal naming another object", [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(other); },
         0},
        {"null object, user with a group", [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(nullptr); }, 0},
        {"flag set", [&] { state.dualAuthorized.setVal(true); }, 1},
        {"flag set again", [&] { state.dualAuthorized.setVal(true); }, 0},
        {"user changed", [&] { state.user.setVal(weak(ungrouped)); }, 1},
        {"null object, user without a group", [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(nullptr); },
         1},
        {"old user named", [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(grouped->identity()); }, 0},
        {"logged out", [&] { state.user.setVal({}); }, 1},
        {"no user, null object", [&] { dvr::LoginState::s_globalPermissionChangeSignal.signal(nullptr); }, 0},
    };
    for (Step const& step : steps) {
        int const before = announced.count;
        step.action();
        CHECK_CASE_EQUAL(step.name, step.announcements, announced.count - before);
    }
}

TEST(WiredStateHearsTheEndOfItsCurrentUserOnly)
{
    UserHandle first = makeUser();
    UserHandle second = makeUser();
    dvr::LoginState state;
    state.user.setVal(weak(first));
    Counter announced;
    state.permissionsChangedSignal().connect(announced);

    // Assigning another state moves the user-gone connection to that state's user.
    dvr::LoginState replacement;
    replacement.user.setVal(weak(second));
    state = replacement;
    CHECK_EQUAL(1, announced.count);
    first = UserHandle();
    CHECK_EQUAL(1, announced.count);
    second = UserHandle();
    CHECK_EQUAL(2, announced.count);
    CHECK(resolved(state) == nullptr);

    // An unwired state raises only the changed signals of its properties.
    UserHandle third = makeUser();
    dvr::LoginState unwired;
    Counter userChanged;
    unwired.user.changed.connect(userChanged);
    unwired.user.setVal(weak(third));
    third = UserHandle();
    CHECK_EQUAL(1, userChanged.count);
}

TEST(ListenerMayLogInAnotherUserWhenTheUserEnds)
{
    UserHandle first = makeUser();
    UserHandle const second = makeUser();
    dvr::LoginState state;
    state.user.setVal(weak(first));
    Counter announced;
    announced.action = [&] { state.user.setVal(weak(second)); };
    state.permissionsChangedSignal().connect(announced);

    first = UserHandle(); // must not wait for its own delivery
    CHECK(resolved(state) == second.operator->());
    CHECK_EQUAL(2, announced.count);
}

TEST(EachThreadHasItsOwnCurrentState)
{
    dvr::LoginState& mine = dvr::LoginState::current();
    CHECK_EQUAL(&mine, &dvr::LoginState::current());
    mine.forceAdminMode = true;
    bool otherSawFlag = true;
    {
        bounded_wait::BoundedThread other([&] { otherSawFlag = dvr::LoginState::current().forceAdminMode; });
    }
    CHECK(!otherSawFlag);
    mine.forceAdminMode = false;
}

TEST(SystemScopeRestoresTheSavedFlagAlsoOnExceptions)
{
    dvr::LoginState& mine = dvr::LoginState::current();
    for (bool const before : {false, true}) {
        mine.forceAdminMode = before;
        {
            dvr::LoginState::SystemScope const outer;
            CHECK(mine.forceAdminMode);
            mine.forceAdminMode = false; // work inside may clear it; the nested scope still restores
            {
                dvr::LoginState::SystemScope const inner;
                CHECK(mine.forceAdminMode);
            }
            CHECK(!mine.forceAdminMode);
        }
        CHECK_EQUAL(before, mine.forceAdminMode);
        try {
            dvr::LoginState::SystemScope const thrown;
            throw 1;
        } catch (int) {
        }
        CHECK_EQUAL(before, mine.forceAdminMode);
    }
    mine.forceAdminMode = false;
}

} // namespace
