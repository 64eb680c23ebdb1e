// Tests of the log rotation: the size limit, the period between checks, the ring of three copies,
// the message and a missing log file. A temporary home folder holds the log; the clock is fixed.
#include "core/log_rotation.h"

#include "core/tests/services_fixture.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"
#include "tools/installation_layout.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using dvr::UString;

namespace {

// A home folder of its own, the log file's folder in it, and the application's two logging steps
// recorded (the reopening creates the new empty log file, as the real set-up does).
class LogFolder final : public core_fixture::ApplicationFake {
public:
    // The members are ready before this body runs. The new layout must be set before log() is
    // called, because the path is worked out from the home directory in force.
    LogFolder() : m_previous(dvr::installationLayout())
    {
        dvr::InstallationLayout layout = m_previous;
        layout.homeDirectory = UString::fromUTF8(m_folder.path().string());
        dvr::setInstallationLayout(layout);
        std::filesystem::create_directories(std::filesystem::path(log()).parent_path());
    }
    ~LogFolder() { dvr::setInstallationLayout(m_previous); }

    void directLogToStderr() override { loggingSteps.push_back("stderr"); }
    void setupLogging() override
    {
        loggingSteps.push_back("reopen");
        // Append mode creates a missing file but would leave an existing one's contents alone, so
        // the log is empty afterwards only if the rotation has moved the old one away.
        std::ofstream(LogFolder::log(), std::ios::app);
    }
    LogFolder(LogFolder const&) = delete;
    LogFolder& operator=(LogFolder const&) = delete;

    static std::string log() { return getPath(dvrPath::LogFile).getUTF8(); }
    static std::string copy(int number)
    {
        return getPathWithParams(dvrPathWithParams::RotatedLogFile, 1, UString::fromUTF8(std::to_string(number)), {},
                                 {})
            .getUTF8();
    }

    // Replaces the log file with text padded with "." to size bytes.
    static void writeLog(std::string const& text, std::size_t size)
    {
        // Sets the exact size: a shorter text is filled up with dots, a longer one would be cut.
        std::string content = text;
        content.resize(size, '.');
        std::ofstream(log(), std::ios::binary | std::ios::trunc) << content;
    }

    // Gives the first word up to the first dot, which is the text handed to writeLog as long as
    // that holds no dot or space. A missing file gives an empty string.
    static std::string firstLine(std::string const& file)
    {
        std::ifstream in(file);
        std::string text;
        in >> text;
        return text.substr(0, text.find('.'));
    }

    std::vector<std::string> loggingSteps;

private:
    dvr::InstallationLayout m_previous;
    dvr::testing::TempFolder m_folder;
    // Declared last, so the fake is registered after its other members exist and is the first of
    // them to be torn down.
    dvr::ScopedService<dvr::ApplicationServices> const m_installed{this};
};

} // namespace

SUITE(LogRotation)
{
    TEST(RotatesAtTheLimitAndNotBelowIt)
    {
        LogFolder folder;
        dvr::FixedClock const clock(dvrTime(1700000000));
        dvr::testing::LogCapture const messages;

        // One byte below the limit: 1000 kB are 1000 * 1024 = 1024000 bytes, and reaching that
        // size is enough to rotate.
        LogFolder::writeLog("small", 1023999);
        dvr::LogRotation().checkAndRotate(60, 3, 1000);
        CHECK(!std::filesystem::exists(LogFolder::copy(1)));
        CHECK(folder.loggingSteps.empty());

        LogFolder::writeLog("full", 1024000);
        // A new object has no earlier check behind it, so the period does not suppress this call
        // although the clock stands still.
        dvr::LogRotation().checkAndRotate(60, 3, 1000);
        CHECK_EQUAL("full", LogFolder::firstLine(LogFolder::copy(1)));
        CHECK_EQUAL(1024000u, std::filesystem::file_size(LogFolder::copy(1)));
        CHECK_EQUAL(0u, std::filesystem::file_size(LogFolder::log()));
        // Logging goes to stderr before the file is moved and returns to the log file afterwards;
        // the order matters, so the whole sequence is compared.
        CHECK(folder.loggingSteps == (std::vector<std::string>{"stderr", "reopen"}));
        CHECK(messages.contains("Log size exceeded (1000 kB), rotating the log."));
    }

    TEST(ChecksAtMostOncePerPeriod)
    {
        LogFolder folder;
        dvr::FixedClock clock(dvrTime(1700000000));
        dvr::LogRotation rotation;
        dvr::testing::LogCapture const messages;

        LogFolder::writeLog("first", 100);
        // Finds only 100 bytes and rotates nothing, yet it starts the 60 second period.
        rotation.checkAndRotate(60, 3, 1);
        LogFolder::writeLog("second", 5000);
        // At 59.999 s the file is well over the limit of 1024 bytes but is not looked at; the
        // further millisecond below completes the period.
        clock.advance(dvrTime(59, 999));
        rotation.checkAndRotate(60, 3, 1);
        CHECK(!std::filesystem::exists(LogFolder::copy(1)));

        clock.advance(dvrTime(0, 1));
        rotation.checkAndRotate(60, 3, 1);
        CHECK_EQUAL("second", LogFolder::firstLine(LogFolder::copy(1)));
    }

    TEST(KeepsThreeCopiesNewestFirst)
    {
        LogFolder folder;
        dvr::FixedClock clock(dvrTime(1700000000));
        dvr::LogRotation rotation;
        dvr::testing::LogCapture const messages;
        // Each round writes a file over the 2048 byte limit and then lets a full period pass, so
        // every call rotates. Copies move up one place each time: after round 3 they are round3,
        // round2, round1, and round 4 pushes round1 out.
        for (int round = 1; round <= 4; ++round) {
            // Any size over the limit is reported as the limit.
            LogFolder::writeLog("round" + std::to_string(round), 1024 * 2 + round);
            rotation.checkAndRotate(60, 3, 2);
            clock.advance(dvrTime(60));
        }
        CHECK_EQUAL("round4", LogFolder::firstLine(LogFolder::copy(1)));
        CHECK_EQUAL("round3", LogFolder::firstLine(LogFolder::copy(2)));
        CHECK_EQUAL("round2", LogFolder::firstLine(LogFolder::copy(3)));
        // Round 2 wrote 2048 + 2 bytes, so the size too shows that the copy moved through the ring
        // unchanged.
        CHECK_EQUAL(2048u + 2, std::filesystem::file_size(LogFolder::copy(3)));
        CHECK(!std::filesystem::exists(LogFolder::copy(4)));
        CHECK(messages.contains("Log size exceeded (2 kB), rotating the log."));
    }

    // The checks come at 0, 30 and 60 seconds. A failed one also starts the period, so the call at
    // 30 is silent and two errors remain.
    TEST(AMissingLogFileIsReportedOncePerPeriod)
    {
        LogFolder folder;
        dvr::FixedClock clock(dvrTime(1700000000));
        dvr::LogRotation rotation;
        dvr::testing::LogCapture const messages;

        rotation.checkAndRotate(60, 3, 1000);
        clock.advance(dvrTime(30));
        rotation.checkAndRotate(60, 3, 1000);
        clock.advance(dvrTime(30));
        rotation.checkAndRotate(60, 3, 1000);

        int errors = 0;
        // Comparing with 0 asks for the text at the very start of the message.
        for (auto const& message : messages.messages())
            if (message.text.find("Error while getting information on file " + LogFolder::log()) == 0)
                ++errors;
        CHECK_EQUAL(2, errors);
        // A missing log is neither created nor rotated, and logging is not redirected.
        CHECK(!std::filesystem::exists(LogFolder::log()));
        CHECK(!std::filesystem::exists(LogFolder::copy(1)));
        CHECK(folder.loggingSteps.empty());
    }
}
