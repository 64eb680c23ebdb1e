// Built-in check cases of the time value: arithmetic with carry and borrow, scaling, ordering across
// the whole seconds range and the stream form.
#include "selfcheck/self_check_registry.h"
#include "tools/time.h"

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace {
constexpr dvr::SelfCheckGroup kTimeChecks{"tests/TimeTest", 1};
} // namespace

DVR_SELF_CHECK(kTimeChecks, dvrTime_Multiplication)
{
    dvrTime const t(10, 10);
    CHECK_EQUAL(t, t * 1.0);
    CHECK_EQUAL(dvrTime(130, 130), t * 13.0);
    CHECK_EQUAL(dvrTime(0, 0), t * 0.0);
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_Addition)
{
    dvrTime const t(10, 10);
    CHECK_EQUAL(dvrTime(11, 10), t + dvrTime(1, 0));
    CHECK_EQUAL(dvrTime(10, 30), t + dvrTime(0, 20));
    CHECK_EQUAL(dvrTime(10, 10), t + dvrTime(0, 0));
    CHECK_EQUAL(dvrTime(12, 5), t + dvrTime(1, 995));
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_Subtraction)
{
    dvrTime const t(10, 10);
    CHECK_EQUAL(dvrTime(9, 10), t - dvrTime(1, 0));
    CHECK_EQUAL(dvrTime(9, 990), t - dvrTime(0, 20));
    CHECK_EQUAL(dvrTime(10, 10), t - dvrTime(0, 0));
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_Division)
{
    dvrTime const t(10, 10);
    CHECK_EQUAL(dvrTime(2, 2), t / 5.0);
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_LargeTimes)
{
    dvrTime const t(std::numeric_limits<std::int32_t>::max(), 999);
    CHECK_EQUAL(dvrTime(0, 0), t - t);
    CHECK_EQUAL(t, t - t + t);
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_TooLargeMilliseconds)
{
    CHECK_EQUAL(dvrTime(102, 999), dvrTime(100, 2999));
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_smallerThan)
{
    std::int32_t const largest = std::numeric_limits<std::int32_t>::max();
    std::int32_t const smallest = std::numeric_limits<std::int32_t>::min();
    CHECK(dvrTime(0, 0) < dvrTime(1, 0));
    CHECK(dvrTime(0, 999) < dvrTime(1, 0));
    CHECK(dvrTime(1, 999) < dvrTime(0, 2000));
    CHECK(dvrTime(largest / 1000, 0) < dvrTime(largest, 0));
    CHECK(!(dvrTime(1402988619, 173) < dvrTime(1402988619, 123)));
    CHECK(dvrTime(1402988619, 123) < dvrTime(1402988619, 173));
    CHECK(dvrTime(smallest, 0) < dvrTime(1402963200, 0));
    CHECK(!(dvrTime(1402963200, 0) < dvrTime(smallest, 0)));
}

DVR_SELF_CHECK(kTimeChecks, dvrTime_convString)
{
    std::stringstream stream;
    stream << dvrTime(1234567890, 123);
    CHECK_EQUAL(std::string("1234567890123"), stream.str());

    dvrTime read(0, 0);
    stream >> read;
    CHECK_EQUAL(dvrTime(1234567890, 123), read);
}
