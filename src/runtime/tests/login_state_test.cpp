// Login states: shared cells between copies, detached copies, the per-object system flag and the
// per-thread current state.
#include "runtime/login_state.h"

#include "runtime/tests/bounded_wait.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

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

} // namespace
