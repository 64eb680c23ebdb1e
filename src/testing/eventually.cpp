// The polling wait of the tests and its failure report.
#include "testing/eventually.h"

#include <UnitTest++/CurrentTest.h>
#include <UnitTest++/TestDetails.h>
#include <UnitTest++/TestResults.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace dvr::testing {

namespace {

// The tests run on the main thread, which initialises the statics.
std::thread::id const g_testThread = std::this_thread::get_id();

void reportTimeOut(std::string const& what, std::chrono::milliseconds bound, std::source_location const& where)
{
    std::string const text = "timed out after " + std::to_string(bound.count()) + " ms waiting for " + what;
    UnitTest::TestResults* const results = UnitTest::CurrentTest::Results();
    UnitTest::TestDetails const* const details = UnitTest::CurrentTest::Details();
    if (results == nullptr || details == nullptr || std::this_thread::get_id() != g_testThread) {
        // The results are the test thread's alone; elsewhere the caller sees false and acts on it.
        std::fprintf(stderr, "%s:%u: %s (outside the test's thread)\n", where.file_name(), where.line(),
                     text.c_str());
        return;
    }
    UnitTest::TestDetails const at(details->testName, details->suiteName, where.file_name(),
                                   static_cast<int>(where.line()));
    results->OnTestFailure(at, text.c_str());
}

} // namespace

bool eventually(std::string const& what, std::function<bool()> const& condition, std::chrono::milliseconds bound,
                std::source_location where)
{
    auto const end = std::chrono::steady_clock::now() + bound;
    std::chrono::milliseconds step{1};
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            if (condition())
                return true;
            reportTimeOut(what, bound, where);
            return false;
        }
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::milliseconds(5));
    }
    return true;
}

bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds bound, std::source_location where)
{
    return eventually("the condition", condition, bound, where);
}

} // namespace dvr::testing
