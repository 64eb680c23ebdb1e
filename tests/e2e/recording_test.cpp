// The daemon records a camera added with the console lines a user types: a generic RTSP camera on the
// local GStreamer source (a moving picture in H.264 with mu-law audio), behind a Digest login, recorded
// by motion detection, the camera's default, into a recording space. The index rows and the page
// files' frame records are read back after the daemon stopped.
#include "daemon_process.h"

#include "tools/image_headers.h"

#include <UnitTest++/UnitTestPP.h>

#include <sqlite3.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

struct IndexRow {
    std::int64_t timeMs = 0;
    std::int64_t bytes = 0;
    std::int64_t flags = 0;
    std::string codec;
    std::int64_t camera = 0;
    std::string partition;
    std::int64_t page = 0;
    std::int64_t offset = 0;
};

// The frame rows of the index, oldest first; empty when the index cannot be read (yet).
std::vector<IndexRow> readIndex(std::filesystem::path const& file)
{
    std::vector<IndexRow> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT time_ms, bytes, flags, codec, camera, phys_partition, phys_fn, phys_offset "
                           "FROM Datum ORDER BY id",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto text = [statement](int column) {
                unsigned char const* value = sqlite3_column_text(statement, column);
                return value == nullptr ? std::string() : std::string(reinterpret_cast<char const*>(value));
            };
            rows.push_back(IndexRow{sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                                    sqlite3_column_int64(statement, 2), text(3), sqlite3_column_int64(statement, 4),
                                    text(5), sqlite3_column_int64(statement, 6), sqlite3_column_int64(statement, 7)});
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Whether the page file holds, at the row's offset, a complete record whose headers say what the row
// says; the reason when it does not.
std::string checkRecord(std::filesystem::path const& captureRoot, IndexRow const& row)
{
    char name[24];
    std::snprintf(name, sizeof name, "vlx%04lld.tt", static_cast<long long>(row.page));
    std::filesystem::path const page = captureRoot / row.partition / name;
    std::ifstream in(page, std::ios::binary);
    if (!in)
        return "no page file " + page.string();
    std::array<char, dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE> headers{};
    in.seekg(row.offset);
    if (!in.read(headers.data(), headers.size()))
        return "no record header at " + std::to_string(row.offset);
    dvrImageHeader const head = dvrImageHeader::deserialize(headers.data());
    dvrExtendedImageHeader const extended = dvrExtendedImageHeader::deserialize(headers.data() + dvrImageHeader::SIZE);
    std::int64_t const timeMs = std::int64_t{extended.timestamp.tv_sec} * 1000 + extended.timestamp.tv_usec / 1000;
    if (!head.isValid() || head.length != row.bytes || head.flags != row.flags ||
        std::string(head.codec.data(), strnlen(head.codec.data(), head.codec.size())) != row.codec ||
        extended.type != dvrExtendedImageHeader::TYPE_FRAME_TIME || timeMs != row.timeMs ||
        extended.getCameraID().toInt64() != row.camera)
        return "the record at " + std::to_string(row.offset) + " does not match its row";
    // The whole payload is in the file.
    std::vector<char> payload(head.length);
    in.seekg(row.offset + static_cast<std::int64_t>(headers.size()));
    if (!in.read(payload.data(), static_cast<std::streamsize>(payload.size())))
        return "the record at " + std::to_string(row.offset) + " is cut short";
    return {};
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

        dvr::testing::TempFolder home;
        std::filesystem::create_directories(home.path() / ".vorelt");
        std::filesystem::path const captureRoot = home.path() / "capture";
        std::filesystem::create_directories(captureRoot / "a");
        // One recording space "a" of 1 GiB that holds the index, and the camera as a user adds it, its
        // audio switched on.
        std::string const uuid = "c0000000-0000-4000-8000-000000000021";
        std::ofstream(home.path() / ".vorelt" / "dvr.conf")
            << "set global global usenewrecordingspacesettings int 1\n"
               "set global global recordingspaceid0 string a\n"
               "set global global recordingspacesize0 int 1\n"
               "set global global recordingspaceisdb0 int 1\n"
               "adddevice rtsp " + uuid + "\n"
               "set device " + uuid + " name string Gate\n"
               "set device " + uuid + " host string 127.0.0.1\n"
               "set device " + uuid + " rtsp_port int " + std::to_string(source.port()) + "\n"
               "set device " + uuid + " rtsp_path string h264\n"
               "set device " + uuid + " user string admin\n"
               "set device " + uuid + " password string " + password + "\n"
               "set device " + uuid + " transprot int 0\n"
               "set device " + uuid + " setupaudio int 1\n";

        DaemonProcess daemon({"--disable-watchdog", "--captureroot=" + captureRoot.string()},
                             DaemonProcess::Options::inHome(home.path()));
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        // Two seconds of video at 15 frames/s, and some audio.
        std::filesystem::path const index = captureRoot / "a" / "index.db";
        auto counts = [&index] {
            std::pair<std::size_t, std::size_t> videoAndAudio;
            for (IndexRow const& row : readIndex(index))
                ++(row.codec == "H264" ? videoAndAudio.first : videoAndAudio.second);
            return videoAndAudio;
        };
        auto const deadline = std::chrono::steady_clock::now() + 90s;
        for (auto seen = counts(); (seen.first < 30 || seen.second < 1) && std::chrono::steady_clock::now() < deadline;
             seen = counts())
            std::this_thread::sleep_for(500ms);
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));

        std::vector<IndexRow> const rows = readIndex(index);
        REQUIRE CHECK(!rows.empty());
        std::size_t video = 0;
        std::size_t keyframes = 0;
        std::size_t audio = 0;
        for (IndexRow const& row : rows) {
            std::string const fault = checkRecord(captureRoot, row);
            CHECK_EQUAL("", fault);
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
        // The password stays out of the log and the output, and the settings file keeps it scrambled.
        CHECK(dvr::e2e::readFile(daemon.logFile()).find("pa:ss") == std::string::npos);
        CHECK(daemon.output().find("pa:ss") == std::string::npos);
        CHECK(dvr::e2e::readFile(home.path() / ".vorelt" / "dvr.conf").find("pa:ss") == std::string::npos);
    }
}
