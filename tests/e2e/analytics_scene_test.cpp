// The daemon's analytics on a camera of the local GStreamer source showing a known scene: rules on
// the motion in an area where the ball passes and in one it never enters.
#include "daemon_home.h"
#include "daemon_process.h"
#include "picture_source.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::PictureSource;

namespace {

// The hexadecimal text of a packed 44 x 36 motion grid whose cells in the columns first to last of
// the rows top to bottom are set (bit i of byte j is cell 8j + i).
std::string areaCells(unsigned first, unsigned last, unsigned top, unsigned bottom)
{
    unsigned char packed[198] = {};
    for (unsigned row = top; row <= bottom; ++row)
        for (unsigned column = first; column <= last; ++column) {
            unsigned const cell = row * 44 + column;
            packed[cell / 8] = static_cast<unsigned char>(packed[cell / 8] | (1u << (cell % 8)));
        }
    std::string text;
    char const* const digits = "0123456789abcdef";
    for (unsigned char const byte : packed) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The texts of the bookmark files in the folder, one per bookmark.
std::vector<std::string> bookmarkTexts(std::filesystem::path const& folder)
{
    std::vector<std::string> texts;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".kbookmark")
            texts.push_back(dvr::e2e::readFile(entry.path()));
    return texts;
}

long countOf(std::vector<std::string> const& texts, std::string const& text)
{
    return std::count(texts.begin(), texts.end(), text);
}

} // namespace

SUITE(DaemonAnalyticsScenes)
{
    // The ball stays in the left half of the picture (columns 0 to 21 of the motion grid). A rule on
    // the top left quarter bookmarks each time the ball moves into it; one on the right half, which
    // the ball never enters, never does.
    TEST(AnAreaMotionRuleFiresOnlyWhileTheBallMovesInItsArea)
    {
        PictureSource source("left-ball", 240);
        if (!source.missing().empty()) {
            std::printf("Analytics scene test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        dvr::e2e::DaemonHome home;
        std::string const camera = "c0000000-0000-4000-8000-000000000081";
        std::string const rules = "addrule Inside\n"
                                  "addrulenode Inside 12 0 0 0 " +
                                  camera + "|" + areaCells(0, 21, 0, 17) +
                                  "\n"
                                  "addrulenode Inside 30 0 0 0 bookmark Ball_inside\n"
                                  "addrule Outside\n"
                                  "addrulenode Outside 12 0 0 0 " +
                                  camera + "|" + areaCells(25, 43, 0, 35) +
                                  "\n"
                                  "addrulenode Outside 30 0 0 0 bookmark Ball_outside\n";
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() +
                                         dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) +
                                         "# Rules\n" + rules));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));

        // Two bookmarks of the inside rule: the ball went in, came out and went in again.
        std::filesystem::path const folder = home.path() / ".vorelt" / "Bookmarks";
        for (auto const deadline = std::chrono::steady_clock::now() + 120s;
             countOf(bookmarkTexts(folder), "Ball inside\n") < 2 && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(200ms);
        std::vector<std::string> const texts = bookmarkTexts(folder);
        CHECK(countOf(texts, "Ball inside\n") >= 2);
        CHECK_EQUAL(0, countOf(texts, "Ball outside\n"));
        CHECK(dvr::e2e::readFile(daemon.logFile()).find("cannot be true yet") == std::string::npos);

        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
    }
}
