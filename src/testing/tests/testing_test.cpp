// Tests of the test helpers themselves: a helper that silently passes would hide real faults.
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/scoped_global.h"
#include "testing/temp_folder.h"

#include <UnitTest++/CurrentTest.h>
#include <UnitTest++/TestDetails.h>
#include <UnitTest++/TestReporter.h>
#include <UnitTest++/TestResults.h>
#include <UnitTest++/UnitTestPP.h>
#include <wx/debug.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a body as if it were a test of its own and returns the failures it reported.
class FailureRecorder : public UnitTest::TestReporter {
public:
    void ReportTestStart(UnitTest::TestDetails const&) override {}
    void ReportFailure(UnitTest::TestDetails const&, char const* failure) override { failures.emplace_back(failure); }
    void ReportTestFinish(UnitTest::TestDetails const&, float) override {}
    void ReportSummary(int, int, int, float) override {}
    std::vector<std::string> failures;
};

template <typename Body>
std::vector<std::string> failuresOf(Body body)
{
    FailureRecorder recorder;
    UnitTest::TestResults results(&recorder);
    UnitTest::TestResults* const outer = UnitTest::CurrentTest::Results();
    UnitTest::CurrentTest::Results() = &results;
    body();
    UnitTest::CurrentTest::Results() = outer;
    return recorder.failures;
}

} // namespace

SUITE(TestHelpers)
{
    TEST(TempFolderHoldsFilesAndIsRemoved)
    {
        std::filesystem::path kept;
        {
            dvr::testing::TempFolder folder;
            kept = folder.path();
            CHECK(std::filesystem::is_directory(kept));
            auto const file = folder.write("sub/a.txt", std::string("x\0y", 3));
            CHECK_EQUAL(std::string("x\0y", 3), dvr::testing::TempFolder::read(file));
            CHECK(folder.file("b") == kept / "b");
        }
        CHECK(!std::filesystem::exists(kept));
    }

    TEST(CaseChecksNameTheFailingCase)
    {
        auto const failures = failuresOf([] {
            CHECK_CASE_EQUAL("two plus two", 4, 2 + 2);
            CHECK_CASE_EQUAL("empty text", std::string("a"), std::string());
            CHECK_CASE(7, 1 > 2);
        });
        CHECK_EQUAL(2u, failures.size());
        if (failures.size() == 2) {
            CHECK_EQUAL("case \"empty text\": expected a but was ", failures[0]);
            CHECK_EQUAL("case \"7\": check failed: 1 > 2", failures[1]);
        }
    }

    // A wait ends as soon as its condition holds, also when another thread makes it hold; one that
    // never holds fails the test naming what it waited for, once, after its bound.
    TEST(EventuallyEndsWhenTheConditionHoldsAndNamesWhatTimedOut)
    {
        std::atomic<bool> set{false};
        std::thread setter([&set] { set = true; });
        int asked = 0;
        auto const failures = failuresOf([&] {
            CHECK(dvr::testing::eventually("the flag", [&] { return set.load(); }));
            CHECK(dvr::testing::eventually("nothing", [&] { return ++asked > 0; }));
        });
        setter.join();
        CHECK(failures.empty());
        CHECK_EQUAL(1, asked);

        auto const start = std::chrono::steady_clock::now();
        bool held = true;
        auto const timedOut = failuresOf([&] {
            held = dvr::testing::eventually("a closed door", [] { return false; }, std::chrono::milliseconds(30));
        });
        CHECK(!held);
        CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(30));
        CHECK_EQUAL(1u, timedOut.size());
        if (!timedOut.empty())
            CHECK_EQUAL("timed out after 30 ms waiting for a closed door", timedOut[0]);
    }

    TEST(ScopedGlobalsNestAndPutThePreviousValueBack)
    {
        static int* installed = nullptr;
        int first = 1;
        int second = 2;
        {
            dvr::testing::ScopedGlobal<int*> const outer(installed, &first);
            {
                dvr::testing::ScopedGlobal<int*> const inner(installed, &second);
                CHECK(installed == &second);
                CHECK(inner.previous() == &first);
            }
            CHECK(installed == &first);
        }
        CHECK(installed == nullptr);
    }

    TEST(LogCaptureCollectsAndRestores)
    {
        wxLog* const before = wxLog::GetActiveTarget();
        {
            dvr::testing::LogCapture log;
            wxLogError("disk %s is full", "ä");
            wxLogWarning("second");
            auto const messages = log.messages();
            CHECK_EQUAL(2u, messages.size());
            CHECK(log.contains("disk ä is full"));
            CHECK(!log.contains("third"));
            log.clear();
            CHECK(log.messages().empty());
        }
        CHECK(wxLog::GetActiveTarget() == before);
    }

    TEST(AssertionsFailTheTestUnlessExpected)
    {
        auto const failures = failuresOf([] { wxFAIL_MSG("broken expectation"); });
        CHECK_EQUAL(1u, failures.size());
        if (!failures.empty())
            CHECK(failures[0].find("broken expectation") != std::string::npos);

        dvr::testing::ExpectAsserts expected;
        wxASSERT_MSG(1 + 1 == 3, "arithmetic");
        CHECK_EQUAL(1u, expected.count());
    }

    TEST(TestsRunUnderUtf8)
    {
        CHECK_EQUAL("UTF-8", std::string(nl_langinfo(CODESET)));
    }
}
