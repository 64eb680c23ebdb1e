// Failure reporting for the table-of-cases checks.
#include "testing/case_check.h"

#include <UnitTest++/CurrentTest.h>
#include <UnitTest++/TestDetails.h>
#include <UnitTest++/TestResults.h>

#include <cstdio>

namespace dvr::testing {

void reportCaseFailure(int line, std::string const& caseName, std::string const& message)
{
    std::string const text = "case \"" + caseName + "\": " + message;
    UnitTest::TestResults* results = UnitTest::CurrentTest::Results();
    UnitTest::TestDetails const* details = UnitTest::CurrentTest::Details();
    if (results == nullptr || details == nullptr) {
        std::fprintf(stderr, "%s (line %d, outside a test)\n", text.c_str(), line);
        return;
    }
    results->OnTestFailure(UnitTest::TestDetails(*details, line), text.c_str());
}

} // namespace dvr::testing
