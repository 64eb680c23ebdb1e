// Tests of the log file: lines with their time stamps appended across reopenings, the owner-only
// mode of a new file, the lines held for it before it opens and its debugging lines, a log file that
// cannot be opened, and the switch back to standard error.
#include "app/log_file.h"

#include "home_installation.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using dvr::testing::HomeInstallation;

namespace {

// Keeps the test executable's log target aside while a test installs targets of its own.
class LogTargetScope {
public:
    LogTargetScope() : m_previous(wxLog::SetActiveTarget(new wxLogStderr)) {}
    // The order matters. directLogToStderr closes an open log file and installs a target of its
    // own, so it must run while the previous target is still aside. Only then is the previous one
    // put back and the active one deleted.
    ~LogTargetScope()
    {
        directLogToStderr();
        delete wxLog::SetActiveTarget(m_previous);
        wxLog::SetRepetitionCounting(false);
    }
    // A copy would put the same target back twice and delete it the second time.
    LogTargetScope(LogTargetScope const&) = delete;
    LogTargetScope& operator=(LogTargetScope const&) = delete;

private:
    wxLog* m_previous;
};

// The message of a line that begins with a time stamp "YYYY-MM-DD hh:mm:ss: "; none without one.
std::string afterStamp(std::string const& line)
{
    // A "d" stands for a digit and the other characters for themselves. The shape is 21 characters
    // long, so a stamped line "...: first 1" leaves "first 1".
    std::string const shape = "dddd-dd-dd dd:dd:dd: ";
    // Shorter lines are turned away first, because the loop indexes the line up to the length of
    // the shape.
    if (line.size() < shape.size())
        return "(no stamp)";
    // The condition is true on a mismatch, whichever branch is taken. The cast is needed because
    // isdigit is undefined for negative char values.
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return "(no stamp)";
    return line.substr(shape.size());
}

// The line ends are dropped, and an empty file gives an empty vector.
std::vector<std::string> lines(std::string const& file)
{
    std::istringstream in(dvr::testing::TempFolder::read(file));
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace

SUITE(LogFile)
{
    TEST(LinesWithTimeStampsAppendedAcrossReopenings)
    {
        HomeInstallation test;
        std::filesystem::create_directories(test.home() + "/Vorelt");
        std::string const file = test.home() + "/Vorelt/vorelt.log";
        {
            LogTargetScope scope;
            REQUIRE CHECK(setupLogging());
            CHECK(g_logfile != nullptr);
            wxLogMessage("first %d", 1);
            REQUIRE CHECK(setupLogging()); // still open: closed and opened again
            wxLogError("second");
            // The first "same" is written at once and the next two are counted. The count goes out
            // when a different message arrives, so three calls give two lines: "same" and "The
            // previous message repeated 2 times."
            wxLogMessage("same");
            wxLogMessage("same");
            wxLogMessage("same");
            wxLogMessage("last");
            CHECK(directLogToStderr());
            CHECK(g_logfile == nullptr);
        }
        // Octal 0600 is reading and writing for the owner and nothing for group or others.
        CHECK_EQUAL(0600, dvr::testing::permissions(file));

        std::vector<std::string> const written = lines(file);
        std::vector<std::string> const expected = {"first 1", "Error: second", "same",
                                                   "The previous message repeated 2 times.", "last"};
        // Stops the test on a wrong count, since the loop indexes both vectors with the same i.
        REQUIRE CHECK_EQUAL(expected.size(), written.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            CHECK_CASE_EQUAL(written[i].c_str(), expected[i], afterStamp(written[i]));

        {
            LogTargetScope scope;
            REQUIRE CHECK(setupLogging());
            wxLogMessage("after a restart");
        }
        // The five earlier lines are still there and one is added, so 6 are expected; a file
        // truncated on opening would have 1.
        CHECK_EQUAL(expected.size() + 1, lines(file).size());
    }

    TEST(LinesLoggedBeforeTheFileOpensReachItFirstDebuggingLinesIncluded)
    {
        HomeInstallation test;
        std::filesystem::create_directories(test.home() + "/Vorelt");
        {
            LogTargetScope scope;
            // Holding must begin before the first line is logged. The two lines below are kept
            // until setupLogging opens the file and are written ahead of the later ones.
            holdLogForLogFile();
            wxLogDebug("made %s", "/home/v/Vorelt");
            wxLogWarning("early");
            REQUIRE CHECK(setupLogging());
            wxLogDebug("later");
            wxLogMessage("last");
        }
        std::vector<std::string> const written = lines(test.home() + "/Vorelt/vorelt.log");
        // Debug, warning and error lines carry their level as a prefix, while a plain wxLogMessage
        // line has none.
        std::vector<std::string> const expected = {"Debug: made /home/v/Vorelt", "Warning: early", "Debug: later",
                                                   "last"};
        REQUIRE CHECK_EQUAL(expected.size(), written.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            CHECK_CASE_EQUAL(written[i].c_str(), expected[i], afterStamp(written[i]));
    }

    TEST(MissingProductFolderLeavesLoggingWhereItWas)
    {
        HomeInstallation test;
        // The capture is the active target when opening fails. That it receives the error shows
        // that setupLogging left the target in place.
        dvr::testing::LogCapture log;
        CHECK(!setupLogging());
        CHECK(g_logfile == nullptr);
        CHECK(log.contains("Log file could not be opened!"));
        CHECK_EQUAL(wxLOG_Error, log.messages().at(0).level);
    }

    TEST(StandardErrorWithoutLogFileOnlySwitchesTarget)
    {
        LogTargetScope scope;
        wxLog* before = wxLog::GetActiveTarget();
        CHECK(directLogToStderr());
        // The scope had already installed a wxLogStderr, so the type alone would not show a
        // switch; the changed pointer does.
        CHECK(wxLog::GetActiveTarget() != before);
        CHECK(dynamic_cast<wxLogStderr*>(wxLog::GetActiveTarget()) != nullptr);
        CHECK(g_logfile == nullptr);
    }
}
