// The daemon records a camera added with the console lines a user types: a generic RTSP camera on the
// local GStreamer source (a moving picture in H.264 with mu-law audio), behind a Digest login, recorded
// by motion detection, the camera's default, into a recording space. After the daemon stopped, the
// store's check reads the index rows back against the page files' frame records.
#include "daemon_home.h"
#include "daemon_process.h"

#include "records/page_file_reader.h"
#include "store/store_check.h"
#include "tools/image_headers.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

// The frame rows of the index, oldest first; empty when the index cannot be read (yet).
std::vector<dvr::StoreRow> readIndex(std::filesystem::path const& root, std::filesystem::path const& index)
{
    return dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>());
}

// The number of video rows of the index per device number of the camera column.
std::map<std::int64_t, std::size_t> videoRowsByDevice(std::filesystem::path const& root,
                                                      std::filesystem::path const& index)
{
    std::map<std::int64_t, std::size_t> counts;
    for (dvr::StoreRow const& row : readIndex(root, index))
        if (row.codec == "H264")
            ++counts[row.camera >> 32];
    return counts;
}

} // namespace

SUITE(DaemonRecording)
{
    TEST(AnRtspCameraAddedFromTheConsoleIsRecordedIntoTheStore)
    {
        std::string const password = "pa:ss@w/rd";
        dvr::testing::LocalRtspSource source("digest", 0, "admin", password);
        if (!source.missing().empty()) {
            std::printf("Daemon recording test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);

        dvr::e2e::DaemonHome home;
        std::filesystem::path const captureRoot = home.captureRoot();
        // One recording space "a" of 1 GiB that holds the index, and the camera as a user adds it, its
        // audio switched on.
        std::string const uuid = "c0000000-0000-4000-8000-000000000021";
        REQUIRE CHECK(home.writeSettings(
            dvr::e2e::recordingSpaceLines() +
            dvr::e2e::localRtspCameraLines({.id = uuid, .port = source.port(), .user = "admin", .password = password}) +
            "set device " + uuid + " setupaudio int 1\n"));

        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        // Two seconds of video at 15 frames/s, and some audio.
        std::filesystem::path const index = home.index();
        auto counts = [&] {
            std::pair<std::size_t, std::size_t> videoAndAudio;
            for (dvr::StoreRow const& row : readIndex(captureRoot, index))
                ++(row.codec == "H264" ? videoAndAudio.first : videoAndAudio.second);
            return videoAndAudio;
        };
        auto const deadline = std::chrono::steady_clock::now() + 90s;
        for (auto seen = counts(); (seen.first < 30 || seen.second < 1) && std::chrono::steady_clock::now() < deadline;
             seen = counts())
            std::this_thread::sleep_for(500ms);
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));

        // Every row names a complete record in a page file whose headers say what the row says.
        dvr::StoreCheckResult const check = dvr::StoreCheck(captureRoot, index).run();
        CHECK_EQUAL("", check.error);
        for (dvr::StoreFault const& fault : check.faults)
            CHECK_EQUAL("", fault.row.where() + ": " + fault.reason);
        std::vector<dvr::StoreRow> const& rows = check.rows;
        REQUIRE CHECK(!rows.empty());
        std::size_t video = 0;
        std::size_t keyframes = 0;
        std::size_t audio = 0;
        for (dvr::StoreRow const& row : rows) {
            // Video and audio are two tracks of the one camera.
            CHECK_EQUAL(rows.front().camera >> 32, row.camera >> 32);
            if (row.codec == "H264") {
                ++video;
                keyframes += (row.flags & dvrImageHeader::KEY) != 0 ? 1 : 0;
            } else {
                CHECK_EQUAL("MLAW", row.codec);
                CHECK((row.flags & dvrImageHeader::AUDIO_FRAME) != 0);
                ++audio;
            }
        }
        CHECK(video >= 30u);
        CHECK(keyframes >= 1u);
        CHECK(audio >= 1u);
        // A camera's compressed frames are stored without picture size (their parameter sets hold it);
        // audio records carry their sample rate and bits per sample there.
        dvrPageFileReader reader;
        for (dvr::StoreRow const& row : rows) {
            REQUIRE CHECK(reader.open((captureRoot / row.where().substr(0, row.where().find('@'))).string()));
            dvrPageFileReader::Headers const headers = reader.readHeaders(static_cast<std::uint64_t>(row.offset));
            REQUIRE CHECK(headers.isRecord());
            if (row.codec == "H264") {
                CHECK_EQUAL(0u, headers.record.head.width);
                CHECK_EQUAL(0u, headers.record.head.height);
            } else {
                CHECK_EQUAL(8000u, headers.record.head.width);
                CHECK(headers.record.head.height == 8u || headers.record.head.height == 16u);
            }
        }
        // The password stays out of the log and the output, and the settings file keeps it scrambled.
        CHECK(dvr::e2e::readFile(daemon.logFile()).find("pa:ss") == std::string::npos);
        CHECK(daemon.output().find("pa:ss") == std::string::npos);
        CHECK(dvr::e2e::readFile(home.path() / ".vorelt" / "dvr.conf").find("pa:ss") == std::string::npos);
    }

    TEST(ASecondCameraAddedByHandWithANewChecksumIsRecorded)
    {
        dvr::testing::LocalRtspSource first("digest", 0, "demo", "demo");
        dvr::testing::LocalRtspSource second("digest", 0, "demo", "demo");
        if (!first.missing().empty()) {
            std::printf("Daemon recording test skipped: %s\n", first.missing().c_str());
            return;
        }
        REQUIRE CHECK(first.port() > 0 && second.port() > 0);

        dvr::e2e::DaemonHome home;
        std::filesystem::path const folder = home.path() / ".vorelt";
        std::filesystem::path const captureRoot = home.captureRoot();
        std::filesystem::path const index = home.index();
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() +
                                         dvr::e2e::localRtspCameraLines({.id = "c0000000-0000-4000-8000-000000000031",
                                                                         .port = first.port(),
                                                                         .user = "demo",
                                                                         .password = "demo"})));
        auto runUntil = [&](auto const& done) {
            DaemonProcess daemon(home.arguments(), home.options());
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            auto const deadline = std::chrono::steady_clock::now() + 90s;
            while (!done() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(500ms);
            daemon.signal(SIGTERM);
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
            return daemon.output();
        };
        runUntil([&] { return !readIndex(captureRoot, index).empty(); });
        std::vector<dvr::StoreRow> const before = readIndex(captureRoot, index);
        REQUIRE CHECK(!before.empty());
        std::int64_t const firstDevice = before.front().camera >> 32;

        // The README's way: the daemon stopped, the lines added to the file it saved, its checksum
        // file written again with sha1sum, the daemon started again.
        std::string const uuid = "c0000000-0000-4000-8000-000000000032";
        std::ofstream(folder / "dvr.conf", std::ios::app)
            << dvr::e2e::localRtspCameraLines(
                   {.id = uuid, .port = second.port(), .name = "Yard", .user = "demo", .password = "demo"}) +
                   "set device " + uuid +
                   " hassuccessfullyreceivedaframeinthepast int 1\n";
        REQUIRE CHECK(dvr::e2e::runShell("cd '" + folder.string() + "' && sha1sum dvr.conf > .dvr.conf.SHA1SUM"));
        // The second camera's device is the one other than the first's.
        auto secondRows = [&] {
            std::map<std::int64_t, std::size_t> counts = videoRowsByDevice(captureRoot, index);
            counts.erase(firstDevice);
            return counts.size() == 1 ? counts.begin()->second : 0;
        };
        std::string const output = runUntil([&] { return secondRows() >= 30; });
        CHECK(output.find("does not match its checksum file") == std::string::npos);
        CHECK(secondRows() >= 30u);
        CHECK(dvr::e2e::readFile(folder / "dvr.conf").find(uuid) != std::string::npos);
    }
}
