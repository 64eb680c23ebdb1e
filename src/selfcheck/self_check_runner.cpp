// Runs the built-in check cases in two passes under two locales.
#include "selfcheck/self_check_runner.h"

#include "selfcheck/self_check_registry.h"

#include <UnitTest++/CurrentTest.h>
#include <UnitTest++/TestReporterStdout.h>
#include <UnitTest++/TestRunner.h>
#include <wx/string.h>

#include <clocale>
#include <cstdio>

namespace {

// The data folder: empty from program start until the first run stores its argument, then kept
// until the process ends (never destroyed, so cases in static destructors could still read it).
wxString& dataFolderText()
{
    static wxString* const folder = new wxString;
    return *folder;
}

// Sets the process locale for all categories by its UTF-8 name, else by its short name; false, after
// reporting both names on standard error, when neither exists.
bool setPassLocale(char const* name, char const* shortName)
{
    if (std::setlocale(LC_ALL, name) != nullptr || std::setlocale(LC_ALL, shortName) != nullptr)
        return true;
    std::fprintf(stderr, "error: Failed to set locale '%s' or '%s'\n", name, shortName);
    std::fflush(stderr);
    return false;
}

// Runs every case of the list once; the number of failed checks.
int runPass(UnitTest::TestList const& cases)
{
    UnitTest::TestReporterStdout reporter;
    UnitTest::TestRunner runner(reporter);
    int const failures = runner.RunTestsIf(cases, nullptr, UnitTest::True(), 0);
    std::fflush(stdout);
    return failures;
}

} // namespace

bool runUnitTests(wxString const& dataFolder)
{
    return dvr::runUnitTests(dataFolder, dvr::getSelfChecks());
}

wxString getUnitTestDataPath()
{
    return dataFolderText();
}

namespace dvr {

bool runUnitTests(wxString const& dataFolder, UnitTest::TestList const& cases)
{
    dataFolderText() = dataFolder;

    // The runner points these at its own results and cases; a surrounding test run needs its own back.
    UnitTest::TestResults* const outerResults = UnitTest::CurrentTest::Results();
    UnitTest::TestDetails const* const outerDetails = UnitTest::CurrentTest::Details();

    int failures = 0;
    struct Pass {
        char const* locale;
        char const* shortName;
    };
    for (Pass const pass : {Pass{"en_US.UTF-8", "en_US"}, Pass{"fi_FI.UTF-8", "fi_FI"}}) {
        if (!setPassLocale(pass.locale, pass.shortName))
            ++failures;
        failures += runPass(cases);
    }

    UnitTest::CurrentTest::Results() = outerResults;
    UnitTest::CurrentTest::Details() = outerDetails;
    return failures == 0;
}

} // namespace dvr
