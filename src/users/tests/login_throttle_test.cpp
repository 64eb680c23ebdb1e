// Tests of the wait after failed logins: its growth and bound, the separate counts by address and by
// name, their clearing, and the bounded tables.
#include "users/login_throttle.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

using dvr::LoginThrottle;
using dvr::US;

TEST(FailedLoginsMakeTheNextAttemptWaitLongerUpToTheBound)
{
    LoginThrottle throttle;
    std::int64_t now = 1000;
    CHECK_EQUAL(now, throttle.waitUntil(US("anna"), "10.0.0.1", now));
    struct Case {
        int failures;
        std::int64_t wait;
    };
    Case const cases[] = {{1, 250}, {2, 500}, {3, 1000}, {7, 16000}, {8, 30000}, {100, 30000}};
    int failed = 0;
    for (Case const& c : cases) {
        while (failed < c.failures) {
            now = throttle.waitUntil(US("anna"), "10.0.0.1", now);
            // Admitted attempts count as failures; one made before its time is refused uncounted.
            CHECK(throttle.admit(US("anna"), "10.0.0.1", now));
            CHECK(!throttle.admit(US("anna"), "10.0.0.9", now));
            ++failed;
        }
        std::string const name = std::to_string(c.failures) + " failures";
        CHECK_CASE_EQUAL(name, now + c.wait, throttle.waitUntil(US("anna"), "10.0.0.1", now));
        // The same name from elsewhere, and another name from the same address, wait as long.
        CHECK_CASE_EQUAL(name, now + c.wait, throttle.waitUntil(US("anna"), "10.0.0.2", now));
        CHECK_CASE_EQUAL(name, now + c.wait, throttle.waitUntil(US("bert"), "10.0.0.1", now));
        CHECK_CASE_EQUAL(name, now, throttle.waitUntil(US("bert"), "10.0.0.2", now));
    }
    // Once the wait has passed, an attempt may go ahead.
    now += 30000;
    CHECK_EQUAL(now, throttle.waitUntil(US("anna"), "10.0.0.1", now));
    // A success clears its name's and its address's counts.
    throttle.recordSuccess(US("anna"), "10.0.0.1");
    CHECK(throttle.admit(US("carl"), "10.0.0.3", now));
    CHECK_EQUAL(now + 250, throttle.waitUntil(US("carl"), "10.0.0.3", now));
    CHECK_EQUAL(now, throttle.waitUntil(US("anna"), "10.0.0.1", now));
    // Counts without a new failure for a quarter of an hour start again.
    now += 250;
    CHECK(throttle.admit(US("carl"), "10.0.0.3", now));
    now += LoginThrottle::forgetAfterMs;
    CHECK(throttle.admit(US("carl"), "10.0.0.3", now));
    CHECK_EQUAL(now + 250, throttle.waitUntil(US("carl"), "10.0.0.3", now));
}

TEST(ThrottleTablesStayBoundedAndEmptyKeysAreNotCounted)
{
    LoginThrottle throttle;
    CHECK(throttle.admit(US(""), "", 0));
    CHECK(throttle.admit(US(""), "", 0));
    CHECK(throttle.admit(US("first"), "192.0.2.1", 0));
    // Each name once, from an address of its own, all at one moment.
    for (std::size_t i = 0; i < LoginThrottle::maxEntries; ++i) {
        std::string const text = std::to_string(i);
        CHECK_CASE(text, throttle.admit(dvr::UString::fromUTF8("user" + text), "10.1.0." + text, 1));
    }
    // The oldest address and name made room for the last ones.
    CHECK_EQUAL(5, throttle.waitUntil(US("first"), "192.0.2.1", 5));
    CHECK_EQUAL(251, throttle.waitUntil(US("user7"), "203.0.113.9", 5));
    CHECK_EQUAL(251, throttle.waitUntil(US("other"), "10.1.0.7", 5));
}

} // namespace
