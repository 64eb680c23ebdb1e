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

} // namespace dvr::testing

// CHECK_CASE(name, condition): fails the current test, naming the case, when condition is false.
#define CHECK_CASE(caseName, condition)                                                                \
    do {                                                                                               \
        if (!(condition))                                                                              \
            ::dvr::testing::reportCaseFailure(__LINE__, ::dvr::testing::describe(caseName),            \
                                              "check failed: " #condition);                            \
    } while (0)

// CHECK_CASE_EQUAL(name, expected, actual): as CHECK_EQUAL, naming the case on failure.
#define CHECK_CASE_EQUAL(caseName, expected, actual)                                                   \
    do {                                                                                               \
        auto const& vorelt_expected_ = (expected);                                                     \
        auto const& vorelt_actual_ = (actual);                                                         \
        if (!(vorelt_expected_ == vorelt_actual_))                                                     \
            ::dvr::testing::reportCaseFailure(__LINE__, ::dvr::testing::describe(caseName),            \
                                              "expected " + ::dvr::testing::describe(vorelt_expected_) + \
                                                  " but was " + ::dvr::testing::describe(vorelt_actual_)); \
    } while (0)
