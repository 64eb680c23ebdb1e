// The daemon's crash harness: the daemon records the loopback demo camera (the local GStreamer RTSP
// source, H.264 at 15 frames/s with mu-law audio), is killed with SIGKILL at a random moment and started
// again, round after round, and the recording space is checked with the shipped store check.
//
// Usage: vorelt_daemon_crash_harness [--rounds N] [--seed S] [--home PATH]
//   N rounds (default 3; a long run by hand takes 30 or more), kill moments drawn from seed S (default:
//   the time), the daemon's home in a fresh temporary folder or in PATH (kept afterwards). Exit status
//   0 when every round kept every invariant, 1 when one was broken, 2 when the test could not run; a
//   machine without the GStreamer source skips it with status 0.
//
// A round starts the source and the daemon, waits for the daemon's start-up, lets it record until rows
// of this run are indexed and kills it up to 10 s later (the inserter commits every 10 s, so the kill
// falls anywhere in its cycle). One round in four is killed instead during its start-up, where the
// daemon recovers what the kill before left. After every kill and after every start-up it checks that
//   - every index row names a complete record whose header fields match the row (the store check);
//   - every row indexed at the last kill is still there with the same record bytes: nothing indexed was
//     overwritten or dropped by the restart or by recording after it (the space of 1 GiB holds the whole
//     run, so no page is recycled);
//   - at most the last second of video frames was lost by the kill.
// The loss of a kill: the kill's wall-clock time minus the capture time of the newest video frame of the
// killed run indexed after the next start-up (which indexes what the writer had put into the page but
// the inserter had not committed), in frames of 1/15 s. The daemon stamps a frame with its own clock
// when it arrives (never earlier than its arrival, re-anchored when more than 1 s ahead), and on
// loopback a frame arrives as it is sent: the frames between that newest one and the kill are those the
// daemon had received but not recorded. The measure errs low by at most the jitter of the source's
// delivery: a frame that arrives late moves the stamps of the frames after it ahead of their arrival.
#include "daemon_process.h"

#include "store/store_check.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;

namespace {

constexpr std::int64_t framesPerSecond = 15;
// The most frames a kill may lose: the last second.
constexpr std::int64_t allowedLoss = framesPerSecond;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A row as it was at a kill, with its record's bytes.
struct Snapshot {
    dvr::StoreRow row;
    std::vector<unsigned char> record;
};

class Harness {
public:
    Harness(std::filesystem::path home, std::uint64_t seed)
        : m_home(std::move(home)), m_captureRoot(m_home / "capture"), m_random(seed)
    {
    }

    // Makes the home with the settings of the demo camera on the port.
    void prepare(int port)
    {
        std::filesystem::create_directories(m_home / ".vorelt");
        std::filesystem::create_directories(m_captureRoot / "a");
        std::string const camera = "d0000000-0000-4000-8000-00000000c723";
        // The demo camera as the run script adds it: recorded by motion detection into space "a" of 1 GiB.
        std::ofstream(m_home / ".vorelt" / "dvr.conf") << "set global global usenewrecordingspacesettings int 1\n"
                                                          "set global global recordingspaceid0 string a\n"
                                                          "set global global recordingspacesize0 int 1\n"
                                                          "set global global recordingspaceisdb0 int 1\n"
                                                          "adddevice rtsp " +
                                                              camera +
                                                              "\n"
                                                              "set device " +
                                                              camera +
                                                              " name string Demo camera\n"
                                                              "set device " +
                                                              camera +
                                                              " host string 127.0.0.1\n"
                                                              "set device " +
                                                              camera + " rtsp_port int " + std::to_string(port) +
                                                              "\n"
                                                              "set device " +
                                                              camera +
                                                              " rtsp_path string h264\n"
                                                              "set device " +
                                                              camera +
                                                              " user string demo\n"
                                                              "set device " +
                                                              camera +
                                                              " password string demo\n"
                                                              "set device " +
                                                              camera +
                                                              " transprot int 0\n"
                                                              "set device " +
                                                              camera +
                                                              " setupaudio int 1\n"
                                                              "set device " +
                                                              camera +
                                                              " hassuccessfullyreceivedaframeinthepast int 1\n";
        m_port = port;
    }

    // One round; false when the test cannot go on (broken invariants are counted, not fatal).
    bool round(int index, bool last)
    {
        dvr::testing::LocalRtspSource const source("digest", m_port, "demo", "demo");
        if (source.port() != m_port)
            return fail("the demo camera did not start on port " + std::to_string(m_port));
        // Each run logs into a new file, so that its start-up line is its own; the last ones are kept.
        std::error_code ignored;
        std::filesystem::rename(m_home / "Vorelt" / "vorelt.log",
                                m_home / "Vorelt" / ("vorelt-before-round-" + std::to_string(index) + ".log"), ignored);
        std::int64_t const startMs = nowMs();
        if (m_pendingLoss && !m_pendingLoss->nextStartMs)
            m_pendingLoss->nextStartMs = startMs;
        DaemonProcess daemon({"--disable-watchdog", "--captureroot=" + m_captureRoot.string()},
                             DaemonProcess::Options::inHome(m_home));
        if (!daemon.started())
            return fail("the daemon did not start");
        bool const early = !last && std::uniform_int_distribution<int>(0, 3)(m_random) == 0;
        if (early) {
            int const delayMs = std::uniform_int_distribution<int>(0, 3000)(m_random);
            daemon.waitForOutput(never, std::chrono::milliseconds(delayMs));
            killDaemon(daemon);
            std::printf("round %3d: killed %4d ms into the start-up\n", index, delayMs);
            check("after the kill of round " + std::to_string(index));
            return true;
        }
        if (!daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 180s))
            return fail("the daemon did not start up in round " + std::to_string(index) + ":\n" +
                        tail(dvr::e2e::readFile(daemon.logFile())));
        std::vector<dvr::StoreRow> const rows = check("after the start-up of round " + std::to_string(index));
        measureLoss(rows);
        if (last) {
            daemon.signal(SIGTERM);
            daemon.wait(120s);
            return true;
        }
        // Records until rows of this run are committed, then a little more.
        auto const deadline = std::chrono::steady_clock::now() + 90s;
        while (!hasRowsFrom(startMs)) {
            if (std::chrono::steady_clock::now() > deadline || daemon.ended())
                return fail("no frame of round " + std::to_string(index) + " was indexed:\n" +
                            tail(dvr::e2e::readFile(daemon.logFile())));
            daemon.waitForOutput(never, 500ms);
        }
        int const delayMs = std::uniform_int_distribution<int>(0, 10000)(m_random);
        daemon.waitForOutput(never, std::chrono::milliseconds(delayMs));
        std::int64_t const killMs = killDaemon(daemon);
        m_pendingLoss = PendingLoss{killMs, startMs, std::nullopt, index};
        std::printf("round %3d: killed %5d ms after the first rows were indexed\n", index, delayMs);
        check("after the kill of round " + std::to_string(index));
        return true;
    }

    // Prints the totals; the exit status.
    int summary(int rounds) const
    {
        std::printf("%d rounds, %d kills while recording, largest loss %lld frames (%lld ms), %zu rows indexed, "
                    "%zu invariants broken\n",
                    rounds, m_recordingKills, static_cast<long long>(m_largestLoss * framesPerSecond / 1000),
                    static_cast<long long>(m_largestLoss), m_lastRows, m_broken.size());
        for (std::string const& broken : m_broken)
            std::printf("BROKEN: %s\n", broken.c_str());
        return m_broken.empty() ? 0 : 1;
    }

private:
    struct PendingLoss {
        std::int64_t killMs = 0;
        std::int64_t startMs = 0;                // the start of the killed run
        std::optional<std::int64_t> nextStartMs; // the first start after the kill
        int round = 0;
    };

    static constexpr char never[] = "\x7f\x7f never printed";

    bool fail(std::string const& message)
    {
        std::fprintf(stderr, "FAILED: %s\n", message.c_str());
        return false;
    }

    void broken(std::string const& message)
    {
        std::printf("BROKEN: %s\n", message.c_str());
        m_broken.push_back(message);
    }

    static std::string tail(std::string const& text)
    {
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }

    // Kills the daemon; the time of the kill.
    static std::int64_t killDaemon(DaemonProcess& daemon)
    {
        daemon.signal(SIGKILL);
        std::int64_t const killMs = nowMs();
        daemon.wait(60s);
        return killMs;
    }

    dvr::StoreCheck store() const { return dvr::StoreCheck(m_captureRoot, m_captureRoot / "a" / "index.db"); }

    bool hasRowsFrom(std::int64_t startMs) const
    {
        std::optional<std::vector<dvr::StoreRow>> const rows = store().readRows();
        return rows && std::any_of(rows->begin(), rows->end(),
                                   [startMs](dvr::StoreRow const& row) { return row.timeMs >= startMs; });
    }

    // Runs the store check and compares with the rows of the last kill; after a kill the rows become the
    // new snapshot. The rows read.
    std::vector<dvr::StoreRow> check(std::string const& when)
    {
        // A daemon killed early in its first start-up may not have made its index yet.
        std::error_code ignored;
        if (m_snapshot.empty() && !std::filesystem::exists(m_captureRoot / "a" / "index.db", ignored))
            return {};
        dvr::StoreCheckResult const result = store().run();
        if (!result.error.empty()) {
            broken(when + ": " + result.summary());
            return {};
        }
        for (dvr::StoreFault const& fault : result.faults)
            broken(when + ": row " + std::to_string(fault.row.id) + " at " + fault.row.where() + ": " + fault.reason);
        std::map<std::int64_t, dvr::StoreRow const*> byId;
        for (dvr::StoreRow const& row : result.rows)
            byId[row.id] = &row;
        std::size_t vanished = 0;
        std::size_t changed = 0;
        for (Snapshot const& before : m_snapshot) {
            auto const now = byId.find(before.row.id);
            if (now == byId.end() || now->second->where() != before.row.where() ||
                now->second->timeMs != before.row.timeMs) {
                ++vanished;
                continue;
            }
            if (store().recordBytes(*now->second) != before.record)
                ++changed;
        }
        if (vanished != 0)
            broken(when + ": " + std::to_string(vanished) + " rows indexed at the last kill are gone or moved");
        if (changed != 0)
            broken(when + ": " + std::to_string(changed) + " records indexed at the last kill were overwritten");
        if (when.starts_with("after the kill")) {
            m_snapshot.clear();
            for (dvr::StoreRow const& row : result.rows)
                m_snapshot.push_back(Snapshot{row, store().recordBytes(row).value_or(std::vector<unsigned char>{})});
        }
        m_lastRows = result.rows.size();
        return result.rows;
    }

    // The loss of the last kill while recording, once a start-up after it has indexed what it left.
    void measureLoss(std::vector<dvr::StoreRow> const& rows)
    {
        if (!m_pendingLoss || !m_pendingLoss->nextStartMs)
            return;
        std::optional<std::int64_t> newest;
        std::optional<std::int64_t> first; // of the killed run
        std::int64_t kept = 0;             // video frames of the killed run
        for (dvr::StoreRow const& row : rows) {
            if (row.codec != "H264" || row.timeMs >= *m_pendingLoss->nextStartMs)
                continue;
            newest = std::max(newest.value_or(row.timeMs), row.timeMs);
            if (row.timeMs >= m_pendingLoss->startMs) {
                first = std::min(first.value_or(row.timeMs), row.timeMs);
                ++kept;
            }
        }
        PendingLoss const pending = *m_pendingLoss;
        m_pendingLoss.reset();
        ++m_recordingKills;
        if (!newest) {
            broken("round " + std::to_string(pending.round) + ": no video frame indexed");
            return;
        }
        // Negative when the newest frame was stamped ahead of the kill (see the top of the file).
        std::int64_t const behindMs = pending.killMs - *newest;
        std::int64_t const lossMs = std::max<std::int64_t>(behindMs, 0);
        m_largestLoss = std::max(m_largestLoss, lossMs);
        // Beside it a count that the stamps cannot shift: the frames the source sent from the run's first
        // kept frame (stamped on its arrival) to the kill, less those kept. It also counts frames the
        // daemon passed over while it ran, so it bounds the loss of the kill from above.
        std::int64_t const sent = first ? (pending.killMs - *first) * framesPerSecond / 1000 + 1 : 0;
        std::printf("           the kill of round %d lost %lld frames (newest kept frame %lld ms before the kill); "
                    "the run kept %lld of %lld frames sent\n",
                    pending.round, static_cast<long long>(lossMs * framesPerSecond / 1000),
                    static_cast<long long>(behindMs), static_cast<long long>(kept), static_cast<long long>(sent));
        if (lossMs * framesPerSecond / 1000 > allowedLoss)
            broken("round " + std::to_string(pending.round) + " lost " +
                   std::to_string(lossMs * framesPerSecond / 1000) + " frames (" + std::to_string(lossMs) +
                   " ms), more than the last second");
    }

    std::filesystem::path m_home;
    std::filesystem::path m_captureRoot;
    std::mt19937_64 m_random;
    int m_port = 0;
    std::vector<Snapshot> m_snapshot;
    std::optional<PendingLoss> m_pendingLoss;
    std::int64_t m_largestLoss = 0; // ms
    int m_recordingKills = 0;
    std::size_t m_lastRows = 0;
    std::vector<std::string> m_broken;
};

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::string homeArgument;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--home") == 0)
            homeArgument = argv[i + 1];
    }
    // The port of the first source is taken again by the source of every round: the camera's settings
    // name it.
    int port = 0;
    {
        dvr::testing::LocalRtspSource probe("digest", 0, "demo", "demo");
        if (!probe.missing().empty()) {
            std::printf("Daemon crash harness skipped: %s\n", probe.missing().c_str());
            return 0;
        }
        port = probe.port();
    }
    if (port <= 0) {
        std::fprintf(stderr, "FAILED: the demo camera did not start\n");
        return 2;
    }
    std::unique_ptr<dvr::testing::TempFolder> temporary;
    std::filesystem::path home = homeArgument;
    if (home.empty()) {
        temporary = std::make_unique<dvr::testing::TempFolder>();
        home = temporary->path();
    }
    std::printf("seed %llu, home %s, demo camera on port %d\n", static_cast<unsigned long long>(seed), home.c_str(),
                port);
    Harness harness(home, seed);
    harness.prepare(port);
    // The last round only starts the daemon after the last kill and checks what the start-up made of it.
    for (int round = 1; round <= rounds + 1; ++round) {
        std::fflush(stdout);
        if (!harness.round(round, round == rounds + 1)) {
            harness.summary(round);
            return 2;
        }
    }
    return harness.summary(rounds);
}
