// Checks for tables of cases: a failure names the case as well as the line.
#pragma once

#include <UnitTest++/UnitTestPP.h>

#include <sstream>
#include <string>

namespace dvr::testing {

// Reports a failure of the running test at the given line, with the case name before the message.
void reportCaseFailure(int line, std::string const& caseName, std::string const& message);

template <typename T>
std::string describe(T const& value)
{
    std::ostringstream out;
    if constexpr (requires { out << value; }) {
        out << value;
    } else {
        out << "<value>";
    }
    return out.str();
}

template <typename Name, typename Expected, typename Actual>
void checkCaseEqual(int line, Name const& caseName, Expected const& expected, Actual const& actual)
{
    if (!(expected == actual))
        reportCaseFailure(line, describe(caseName), "expected " + describe(expected) + " but was " + describe(actual));
}

} // namespace dvr::testing

// CHECK_CASE(name, condition): fails the current test, naming the case, when condition is false.
#define CHECK_CASE(caseName, condition)                                                                \
    do {                                                                                               \
        if (!(condition))                                                                              \
            ::dvr::testing::reportCaseFailure(__LINE__, ::dvr::testing::describe(caseName),            \
                                              "check failed: " #condition);                            \
    } while (0)

// CHECK_CASE_EQUAL(name, expected, actual): as CHECK_EQUAL, naming the case on failure. Both values
// are compared inside one call, so a reference into a temporary (temp().bytes()) stays valid.
#define CHECK_CASE_EQUAL(caseName, expected, actual)                                                   \
    ::dvr::testing::checkCaseEqual(__LINE__, caseName, expected, actual)
