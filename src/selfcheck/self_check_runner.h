// The runner of the daemon's built-in check cases and the data folder the cases read sample files from.
#pragma once

class wxString;

namespace UnitTest {
class TestList;
}

// Stores dataFolder as the data folder, then runs every registered check case (dvr::getSelfChecks)
// twice: first under the locale "en_US.UTF-8" (or "en_US"), then under "fi_FI.UTF-8" (or "fi_FI"),
// reporting each failed check and a summary per pass on standard output through UnitTest++'s reporter.
// A locale that cannot be set under either name is reported on standard error as
// "error: Failed to set locale '<name>' or '<short name>'" and counts as one failure; the pass runs
// anyway, under the locale left before. True only when both passes found no failed check and both
// locales were set. Leaves the process locale as the second pass set it.
//
// Main thread only, before the daemon starts threads of its own. The data folder is stored as given:
// nothing checks that it exists, no "/" is appended and it is not made absolute.
bool runUnitTests(wxString const& dataFolder);

// A copy of the data folder that runUnitTests stored; empty before the first run. Check cases join a
// file name to it with "/" between them.
wxString getUnitTestDataPath();

namespace dvr {

// As runUnitTests above over the given list of cases instead of the registered ones. Can run inside a
// running UnitTest++ test: the runner's current test and results are restored afterwards.
bool runUnitTests(wxString const& dataFolder, UnitTest::TestList const& cases);

} // namespace dvr
