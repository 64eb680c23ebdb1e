// The main of every area's test executable: framework start, UTF-8 locale, assertion handler, run.
//
// Usage: <tests> [name ...]   runs the tests or suites with these names, or all tests without names.
// With VORELT_TEST_TIMES=<seconds> set, each test that took at least that long is listed with its time
// on standard error, to find where a test run spends its time.
#include "testing/assert_capture.h"
#include "testing/locale.h"

#include <UnitTest++/TestReporterStdout.h>
#include <UnitTest++/UnitTestPP.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The framework's standard reporter, which also lists the tests that took at least a given time.
class TimingReporter : public UnitTest::TestReporterStdout {
public:
    explicit TimingReporter(float listFromSeconds) : m_listFrom(listFromSeconds) {}

    void ReportTestFinish(UnitTest::TestDetails const& test, float secondsElapsed) override
    {
        if (m_listFrom >= 0 && secondsElapsed >= m_listFrom)
            std::fprintf(stderr, "test time: %8.3f s  %s/%s\n", secondsElapsed, test.suiteName, test.testName);
    }

private:
    float const m_listFrom; // s; negative: list none
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    if (!dvr::testing::useUtf8Locale()) {
        std::fprintf(stderr, "no UTF-8 locale: run scripts/install-deps.sh\n");
        return 2;
    }
    dvr::testing::installAssertHandler();

    char const* const listTimes = std::getenv("VORELT_TEST_TIMES");
    TimingReporter reporter(listTimes != nullptr ? std::strtof(listTimes, nullptr) : -1.0f);
    UnitTest::TestRunner runner(reporter);
    auto selected = [argc, argv](UnitTest::Test const* test) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], test->m_details.testName) == 0 ||
                std::strcmp(argv[i], test->m_details.suiteName) == 0)
                return true;
        return false;
    };
    return runner.RunTestsIf(UnitTest::Test::GetTestList(), nullptr, selected, 0);
}
