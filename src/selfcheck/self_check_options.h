// What start-up does with the options "speedtest", "utdata" and "tonly", before anything else of
// the daemon exists.
#pragma once

#include <wx/string.h>

#include <optional>

namespace UnitTest {
class TestList;
}

namespace dvr {

// The three options as the command line gave them; an option with a text value is absent or holds
// its value, which may be empty.
struct SelfCheckOptions {
    std::optional<wxString> speedtest;
    std::optional<wxString> utdata;
    bool tonly = false;
};

// Handles the options in this order: "speedtest" runs the registered timing runs with its value
// (all of them for an empty value); "utdata" with a non-empty value runs the registered check cases
// with it as the data folder (runUnitTests), and "utdata" with an empty value runs nothing; "tonly"
// ends the process. Answers the exit status the process must end with: 1 when the check cases
// failed, whether or not "tonly" was given; otherwise 0 when "tonly" was given; nothing when
// start-up goes on into normal operation. Main thread only, before the daemon starts threads.
std::optional<int> handleSelfCheckOptions(SelfCheckOptions const& options);

// The same with the given check cases in place of the registered ones.
std::optional<int> handleSelfCheckOptions(SelfCheckOptions const& options, UnitTest::TestList const& cases);

} // namespace dvr
