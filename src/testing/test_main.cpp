// The main of every area's test executable: framework start, UTF-8 locale, assertion handler, run.
//
// Usage: <tests> [name ...]   runs the tests or suites with these names, or all tests without names.
#include "testing/assert_capture.h"
#include "testing/locale.h"

#include <UnitTest++/TestReporterStdout.h>
#include <UnitTest++/UnitTestPP.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>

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

    UnitTest::TestReporterStdout reporter;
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
