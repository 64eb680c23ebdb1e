// The self-check runner: two passes under two locales, failures reported and counted, the data
// folder, and the exit statuses of the start-up options. The cases run here live in lists of their
// own, never among the daemon's registered cases.
#include "selfcheck/self_check_options.h"
#include "selfcheck/self_check_registry.h"
#include "selfcheck/self_check_runner.h"

#include "objects/tests/core_services_fake.h"
#include "output_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

UnitTest::TestList& passingList()
{
    static UnitTest::TestList list;
    return list;
}

UnitTest::TestList& brokenList()
{
    static UnitTest::TestList list;
    return list;
}

UnitTest::TestList& fixtureList()
{
    static UnitTest::TestList list;
    return list;
}

dvr::SelfCheckGroup const kPassing{"tests/Passing", 0, &passingList()};
dvr::SelfCheckGroup const kBroken{"tests/Broken", 0, &brokenList()};
dvr::SelfCheckGroup const kFixtures{"tests/Fixtures", 0, &fixtureList()};

// The locale each run of the passing case saw, and what the data folder read then.
std::vector<std::string> g_localesSeen;
std::vector<std::string> g_foldersSeen;
int g_brokenRuns = 0;

// Puts the test executable's own locale back after a run, which leaves the second pass's locale.
struct RestoreLocale {
    ~RestoreLocale() { std::setlocale(LC_ALL, "en_US.UTF-8"); }
};

int countOf(std::string const& text, std::string const& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Counts the fresh fixture objects each run gets.
struct CountingFixture {
    static inline int built = 0;
    static inline int alive = 0;
    CountingFixture()
    {
        ++built;
        ++alive;
    }
    ~CountingFixture() { --alive; }
};

struct ThrowingFixture {
    ThrowingFixture() { throw 42; }
};

} // namespace

DVR_SELF_CHECK(kPassing, RecordsItsPass)
{
    char const* locale = std::setlocale(LC_ALL, nullptr);
    g_localesSeen.emplace_back(locale != nullptr ? locale : "");
    g_foldersSeen.emplace_back(getUnitTestDataPath().ToStdString());
    CHECK(true);
}

DVR_SELF_CHECK(kBroken, PassesBeforeTheBrokenOne)
{
    CHECK_EQUAL(1, 1);
}

DVR_SELF_CHECK(kBroken, DeliberatelyBroken)
{
    ++g_brokenRuns;
    CHECK_EQUAL(1, 2);
    CHECK(false);
}

DVR_SELF_CHECK_FIXTURE(kFixtures, CountingFixture, RunsOnAFreshFixture)
{
    CHECK_EQUAL(1, alive);
}

DVR_SELF_CHECK_FIXTURE(kFixtures, ThrowingFixture, FixtureThatCannotBeBuilt)
{
    CHECK(false);
}

SUITE(SelfCheckRunner)
{
    TEST(DataFolderIsEmptyBeforeTheFirstRun)
    {
        CHECK(getUnitTestDataPath().empty());
    }

    TEST(RunsEveryCaseInBothLocalesAndStoresTheFolderAsGiven)
    {
        RestoreLocale restore;
        g_localesSeen.clear();
        g_foldersSeen.clear();
        dvr::testing::OutputCapture capture(1);
        bool const passed = dvr::runUnitTests(wxString("relative/data"), passingList());
        std::string const output = capture.text();

        CHECK(passed);
        std::vector<std::string> const locales{"en_US.UTF-8", "fi_FI.UTF-8"};
        CHECK(locales == g_localesSeen);
        std::vector<std::string> const folders{"relative/data", "relative/data"};
        CHECK(folders == g_foldersSeen);
        CHECK_EQUAL("relative/data", getUnitTestDataPath().ToStdString());
        CHECK_EQUAL(2, countOf(output, "Success: 1 tests passed."));
        // The process locale stays as the second pass set it.
        CHECK_EQUAL("fi_FI.UTF-8", std::string(std::setlocale(LC_ALL, nullptr)));
    }

    TEST(FailedChecksAreReportedWithTheirGroupInBothPasses)
    {
        RestoreLocale restore;
        g_brokenRuns = 0;
        dvr::testing::OutputCapture capture(1);
        dvr::testing::OutputCapture errors(2);
        bool const passed = dvr::runUnitTests(wxString("data"), brokenList());
        std::string const output = capture.text() + errors.text();

        CHECK(!passed);
        CHECK_EQUAL(2, g_brokenRuns);
        CHECK_EQUAL(4, countOf(output, "tests/Broken:")); // two failed checks a pass
        CHECK_EQUAL(2, countOf(output, "Failure in DeliberatelyBroken: Expected 1 but was 2"));
        CHECK_EQUAL(2, countOf(output, "Failure in DeliberatelyBroken: false"));
        CHECK_EQUAL(0, countOf(output, "PassesBeforeTheBrokenOne"));
        CHECK_EQUAL(2, countOf(output, "FAILURE: 1 out of 2 tests failed (2 failures)."));
    }

    TEST(FixtureCasesGetAFreshFixtureAndReportOneThatCannotBeBuilt)
    {
        RestoreLocale restore;
        CountingFixture::built = 0;
        dvr::testing::OutputCapture capture(1);
        dvr::testing::OutputCapture errors(2);
        bool const passed = dvr::runUnitTests(wxString("data"), fixtureList());
        std::string const output = capture.text() + errors.text();

        CHECK(!passed);
        CHECK_EQUAL(2, CountingFixture::built);
        CHECK_EQUAL(0, CountingFixture::alive);
        CHECK_EQUAL(2, countOf(output, "Unhandled exception while constructing fixture ThrowingFixture"));
        CHECK_EQUAL(0, countOf(output, "RunsOnAFreshFixture"));
    }

    // What start-up does with the options: the exit status, or nothing when it goes on.
    TEST(OptionsEndTheProcessWithTheRightStatus)
    {
        RestoreLocale restore;
        struct Case {
            char const* name;
            std::optional<wxString> utdata;
            bool tonly;
            UnitTest::TestList const* cases;
            std::optional<int> status;
            int brokenRuns;
        };
        std::optional<wxString> const none;
        Case const cases[] = {
            {"nothing given", none, false, &brokenList(), std::nullopt, 0},
            {"tonly alone", none, true, &brokenList(), 0, 0},
            {"empty utdata", wxString(), false, &brokenList(), std::nullopt, 0},
            {"empty utdata with tonly", wxString(), true, &brokenList(), 0, 0},
            {"passing checks", wxString("data"), false, &passingList(), std::nullopt, 0},
            {"passing checks with tonly", wxString("data"), true, &passingList(), 0, 0},
            {"failing checks", wxString("data"), false, &brokenList(), 1, 2},
            {"failing checks with tonly", wxString("data"), true, &brokenList(), 1, 2},
        };
        for (Case const& c : cases) {
            g_brokenRuns = 0;
            dvr::SelfCheckOptions options;
            options.utdata = c.utdata;
            options.tonly = c.tonly;
            dvr::testing::OutputCapture capture(1);
            dvr::testing::OutputCapture errors(2);
            std::optional<int> const status = dvr::handleSelfCheckOptions(options, *c.cases);
            capture.text();
            errors.text();
            CHECK_CASE_EQUAL(c.name, c.status.has_value(), status.has_value());
            CHECK_CASE_EQUAL(c.name, c.status.value_or(-1), status.value_or(-1));
            CHECK_CASE_EQUAL(c.name, c.brokenRuns, g_brokenRuns);
        }
    }
}

// Kept after the runner's own tests: running a group stores the data folder, which the first of them
// expects to be empty.
SUITE(URLTemplateChecks)
{
    // Runs one registered case from a list of the test's own (a case can sit in one list only).
    class CaseInOwnList : public UnitTest::Test {
    public:
        explicit CaseInOwnList(UnitTest::Test& inner)
            : UnitTest::Test(inner.m_details.testName, inner.m_details.suiteName, inner.m_details.filename,
                             inner.m_details.lineNumber),
              m_inner(inner)
        {
        }

    private:
        void RunImpl() const override { m_inner.Run(); }
        UnitTest::Test& m_inner;
    };

    // The installed data folder beside the sources: this test's data folder is src/selfcheck/tests/data.
    std::string installedDataFolder()
    {
        std::string const here = VORELT_TEST_DATA_DIR;
        return here.substr(0, here.rfind("/src/selfcheck/tests/data")) + "/resources/utdata";
    }

    TEST(TheGroupPassesWithTheSampleRepliesAndFailsWithoutThem)
    {
        RestoreLocale restore;
        objects_fixture::InstalledCoreServices<> core;
        UnitTest::TestList cases;
        std::vector<std::unique_ptr<CaseInOwnList>> wrappers;
        for (UnitTest::Test* check = dvr::getSelfChecks().GetHead(); check != nullptr; check = check->m_nextTest) {
            if (std::string(check->m_details.filename) == "tests/URLTemplateTest") {
                wrappers.push_back(std::make_unique<CaseInOwnList>(*check));
                cases.Add(wrappers.back().get());
            }
        }
        CHECK_EQUAL(3u, wrappers.size());

        dvr::testing::OutputCapture capture(1);
        dvr::testing::OutputCapture errors(2);
        bool const passed = dvr::runUnitTests(wxString::FromUTF8(installedDataFolder()), cases);
        bool const passedWithoutReplies = dvr::runUnitTests(wxString("/nonexistent/utdata"), cases);
        std::string const output = capture.text();
        errors.text();
        CHECK(passed);
        CHECK(!passedWithoutReplies);
        // Without the files only the reply case fails: its four emptiness checks and nine values.
        CHECK_EQUAL(2, countOf(output, "FAILURE: 1 out of 3 tests failed (13 failures)."));
    }

    TEST(TheDomeProtocolCasesPassInBothPasses)
    {
        RestoreLocale restore;
        UnitTest::TestList cases;
        std::vector<std::unique_ptr<CaseInOwnList>> wrappers;
        for (UnitTest::Test* check = dvr::getSelfChecks().GetHead(); check != nullptr; check = check->m_nextTest) {
            if (std::string(check->m_details.filename) == "tests/DomeProtocolTest") {
                wrappers.push_back(std::make_unique<CaseInOwnList>(*check));
                cases.Add(wrappers.back().get());
            }
        }
        CHECK_EQUAL(13u, wrappers.size());
        dvr::testing::OutputCapture capture(1);
        bool const passed = dvr::runUnitTests(wxString("/nonexistent/utdata"), cases);
        std::string const output = capture.text();
        CHECK(passed);
        CHECK_EQUAL(2, countOf(output, "Success: 13 tests passed."));
    }
}
