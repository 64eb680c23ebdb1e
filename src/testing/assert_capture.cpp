// Assertion handling for tests.
#include "testing/assert_capture.h"

#include "testing/case_check.h"

#include <UnitTest++/CurrentTest.h>
#include <UnitTest++/TestDetails.h>
#include <UnitTest++/TestResults.h>
#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace dvr::testing {
namespace {

// Turns wxWidgets assertions into test results once the handler is installed. While an
// ExpectAsserts object lives, their texts are collected for the test to inspect; otherwise an
// assertion fails the running UnitTest++ test. The flag and list below link handler and object,
// and the mutex guards both across threads.
std::mutex collectedMutex;
bool collecting = false;
std::vector<std::string> collected;

void onAssert(wxString const& file, int line, wxString const& func, wxString const& cond, wxString const& msg)
{
    std::string const text = std::string(file.utf8_str()) + ":" + std::to_string(line) + ": " +
                             std::string(cond.utf8_str()) + ": " + std::string(msg.utf8_str());
    {
        std::lock_guard lock(collectedMutex);
        if (collecting) {
            collected.push_back(text);
            return;
        }
    }
    UnitTest::TestResults* results = UnitTest::CurrentTest::Results();
    UnitTest::TestDetails const* details = UnitTest::CurrentTest::Details();
    // With no current test there is nothing to record the failure against, so the process ends
    // instead of losing it.
    if (results == nullptr || details == nullptr) {
        std::fprintf(stderr, "assertion failed outside a test in %s: %s\n",
                     static_cast<char const*>(func.utf8_str()), text.c_str());
        std::abort();
    }
    std::string const failure = "assertion failed: " + text;
    results->OnTestFailure(*details, failure.c_str());
}

} // namespace

void installAssertHandler()
{
    wxSetAssertHandler(onAssert);
}

// Keep one alive at a time: flag and list are shared, so a second would empty the first's list
// and, when destroyed, end collecting for both.
ExpectAsserts::ExpectAsserts()
{
    std::lock_guard lock(collectedMutex);
    collecting = true;
    collected.clear();
}

ExpectAsserts::~ExpectAsserts()
{
    std::lock_guard lock(collectedMutex);
    collecting = false;
    collected.clear();
}

std::vector<std::string> ExpectAsserts::asserts() const
{
    std::lock_guard lock(collectedMutex);
    // The copy is made under the lock, so the caller can read it while other threads still assert.
    return collected;
}

std::size_t ExpectAsserts::count() const
{
    std::lock_guard lock(collectedMutex);
    return collected.size();
}

} // namespace dvr::testing
