// The recording store's crash harness: a child process records a synthetic video stream into a store,
// the parent kills it with SIGKILL at a random moment, reopens the store and checks what survived.
//
// Usage: vorelt_store_crash_harness [--rounds N] [--seed S] [--folder PATH]
//   N rounds (default 16; a long run by hand takes hundreds), kill moments drawn from seed S (default:
//   the time), in a fresh temporary folder or in PATH (kept afterwards). Exit status 0 when every
//   round passed. The child mode (--child) is internal.
//
// After every kill the parent checks that
//   - every index row names a complete record whose header fields (payload length, flags, codec,
//     camera, capture time) match the row (the shipped store check), and that the row and the payload
//     are those of the frame the child made for that time;
//   - the reopened store resumes behind every indexed record of its page, and earlier rounds' rows stay
//     valid (so no later round overwrote an indexed record);
//   - the frames of the round are indexed without holes, and of the frames the child had queued only
//     those queued in the last second before the kill are missing (by the clock of their queueing: a
//     child that the machine starved catches up with a burst of frames, all of them recent).
// It prints the rounds and the largest loss seen.
#include "database/db_sql.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/store_check.h"
#include "testing/locale.h"
#include "testing/temp_folder.h"

#include <wx/init.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using dvr::UString;

namespace {

// The stream: 25 frames per second, a keyframe every 25 frames, about 4 Mbit/s (500,000 bytes a
// second: keyframes near 80,000 bytes, the others near 17,500).
constexpr std::int64_t frameMs = 40;
constexpr std::uint64_t gopLength = 25;
dvrCameraID const camera(5, 0);

UString U(std::string const& text)
{
    return UString::fromUTF8(text);
}

std::uint64_t mix(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33);
}

bool isKey(std::uint64_t sequence)
{
    return sequence % gopLength == 0;
}

std::uint32_t frameSize(std::uint64_t sequence)
{
    std::uint32_t const mean = isKey(sequence) ? 80000 : 17500;
    std::uint32_t const spread = mean * (isKey(sequence) ? 30 : 60) / 100;
    return mean - spread / 2 + static_cast<std::uint32_t>(mix(sequence) % spread);
}

unsigned char payloadByte(std::uint64_t sequence, std::uint32_t i)
{
    return static_cast<unsigned char>(sequence * 131 + i * 7 + (i >> 9));
}

std::vector<unsigned char> payload(std::uint64_t sequence)
{
    std::vector<unsigned char> bytes(frameSize(sequence));
    for (std::uint32_t i = 0; i < bytes.size(); ++i)
        bytes[i] = payloadByte(sequence, i);
    return bytes;
}

// The store every round reopens: eight pages of 1.5 MiB, about 24 s of the stream, so that long runs
// recycle pages; the inserter commits every 10 s as in the product.
dvrFileSystemPointer storeTable()
{
    dvrFileSystemPointer pointer;
    pointer.partitions[0] = {'a', 5};
    pointer.partitions[1] = {'b', 3};
    pointer.count = 2;
    return pointer;
}

dvrStoreOptions storeOptions()
{
    dvrStoreOptions options;
    options.poolBlocks = 2048;
    options.fillLimit = dvrFileSystem::pageMargin + 1536 * 1024;
    options.cycleSeconds = 10;
    options.maxRecordDays = 0;
    options.gopIndex = false;
    return options;
}

dvrFileQueueData frameRecord(std::uint64_t sequence, std::int64_t baseMs)
{
    dvrFileQueueData data;
    data.head.length = frameSize(sequence);
    data.head.width = 1920;
    data.head.height = 1080;
    data.head.flags = isKey(sequence) ? dvrImageHeader::KEY : 0;
    data.head.codec = {'H', '2', '6', '4'};
    data.time = dvrTime::convertMillis(baseMs + static_cast<std::int64_t>(sequence) * frameMs);
    data.camera = camera;
    return data;
}

// What the child reports of each frame it queued: its number and when it was queued.
struct QueuedFrame {
    std::uint64_t sequence = 0;
    std::int64_t steadyNs = 0; // the steady clock, shared by the two processes
};

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Records from sequence first on in real time, reporting each queued frame on fd, until it is killed.
int runChild(std::string const& folder, std::uint64_t first, std::int64_t baseMs, int fd)
{
    dvrFileSystem store(storeTable(), U(folder), storeOptions());
    auto const start = std::chrono::steady_clock::now();
    for (std::uint64_t sequence = first;; ++sequence) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds((sequence - first) * frameMs));
        std::vector<unsigned char> const bytes = payload(sequence);
        if (!store.tryPushFile(bytes.data(), frameRecord(sequence, baseMs), 200))
            continue;
        QueuedFrame const queued{sequence, steadyNow()};
        if (::write(fd, &queued, sizeof queued) != static_cast<ssize_t>(sizeof queued))
            return 1;
    }
}

class Harness {
public:
    Harness(std::string folder, std::uint64_t seed)
        : m_folder(std::move(folder)), m_check(m_folder, m_folder + "/index.db"), m_random(seed)
    {
    }

    bool prepare()
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE),
                                                    U(m_folder + "/index.db"));
        if (!db || !dvrIndexSchema::createTables(*db))
            return false;
        dvrIndexSchema::updateIndexDatabase(*db);
        m_baseMs = dvrTime::now().toMilliSeconds() / 1000 * 1000;
        return true;
    }

    // One round: a child records until it is killed, then the store is reopened and checked.
    bool round(int index)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return fail("cannot make a pipe");
        // Everything the child needs is made before the fork: it only calls exec.
        std::string const firstText = std::to_string(m_next), baseText = std::to_string(m_baseMs),
                          fdText = std::to_string(pipeEnds[1]);
        char const* const arguments[] = {"crash_harness",  "--child",      m_folder.c_str(), firstText.c_str(),
                                         baseText.c_str(), fdText.c_str(), nullptr};
        pid_t const child = ::fork();
        if (child < 0)
            return fail("cannot start a child");
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::execv("/proc/self/exe", const_cast<char* const*>(arguments));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // Some kills fall into the child's start, where it recovers what the last one left.
        int const delayMs = std::uniform_int_distribution<int>(0, 4000)(m_random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::int64_t const killNs = steadyNow();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::optional<std::uint64_t> lastQueued;
        std::map<std::uint64_t, std::int64_t> queuedAt;
        QueuedFrame queued;
        while (::read(pipeEnds[0], &queued, sizeof queued) == static_cast<ssize_t>(sizeof queued)) {
            lastQueued = queued.sequence;
            queuedAt[queued.sequence] = queued.steadyNs;
        }
        ::close(pipeEnds[0]);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return fail("the child ended before it was killed, status " + std::to_string(status));

        std::uint64_t const first = m_next;
        if (!reopenAndCheck())
            return false;
        std::vector<std::uint64_t> ofRound;
        for (dvr::StoreRow const& row : m_rows) {
            std::uint64_t const s = sequenceOf(row);
            if (s >= first)
                ofRound.push_back(s);
        }
        std::sort(ofRound.begin(), ofRound.end());
        for (std::size_t i = 0; i < ofRound.size(); ++i)
            if (ofRound[i] != first + i)
                return fail("round " + std::to_string(index) + ": frame " + std::to_string(first + i) +
                            " is missing before frame " + std::to_string(ofRound[i]));
        std::uint64_t const indexedEnd = first + ofRound.size(); // the first frame not indexed
        std::uint64_t const queuedEnd = lastQueued ? *lastQueued + 1 : first;
        if (indexedEnd > queuedEnd)
            return fail("more frames indexed than queued");
        std::uint64_t const lost = queuedEnd - indexedEnd;
        // The age at the kill of the oldest frame lost.
        auto const oldest = queuedAt.find(indexedEnd);
        std::int64_t const lostAgeMs = lost == 0 || oldest == queuedAt.end() ? 0 : (killNs - oldest->second) / 1000000;
        m_largestLoss = std::max(m_largestLoss, lost);
        m_largestLossAgeMs = std::max(m_largestLossAgeMs, lostAgeMs);
        m_queued += queuedEnd - first;
        std::printf("round %3d: killed after %4d ms, %4llu frames queued, %3llu lost, queued within %lld ms before the "
                    "kill\n",
                    index, delayMs, static_cast<unsigned long long>(queuedEnd - first),
                    static_cast<unsigned long long>(lost), static_cast<long long>(lostAgeMs));
        if (lostAgeMs > 1000)
            return fail("round " + std::to_string(index) + " lost frames queued before the last second");
        // The next child goes on behind what the index holds, as a camera's clock goes on.
        m_next = std::max(queuedEnd, indexedEnd);
        return true;
    }

    void summary(int rounds) const
    {
        std::printf("%d rounds, %llu frames queued, %zu rows indexed now, largest loss %llu frames (%lld ms of "
                    "stream), the oldest queued %lld ms before its kill\n",
                    rounds, static_cast<unsigned long long>(m_queued), m_rows.size(),
                    static_cast<unsigned long long>(m_largestLoss), static_cast<long long>(m_largestLoss) * frameMs,
                    static_cast<long long>(m_largestLossAgeMs));
    }

private:
    bool fail(std::string const& message)
    {
        std::fprintf(stderr, "FAILED: %s\n", message.c_str());
        return false;
    }

    std::uint64_t sequenceOf(dvr::StoreRow const& row) const
    {
        return static_cast<std::uint64_t>((row.timeMs - m_baseMs) / frameMs);
    }

    bool reopenAndCheck()
    {
        dvrFileSystemPointer cursor;
        {
            dvrFileSystem store(storeTable(), U(m_folder), storeOptions());
            cursor = store.getFileSystemPointerCopy();
            store.stopFileWrite();
        }
        std::string error;
        std::optional<std::vector<dvr::StoreRow>> rows = m_check.readRows(&error);
        if (!rows)
            return fail("cannot read the index: " + error);
        m_rows = std::move(*rows);
        std::sort(m_rows.begin(), m_rows.end(),
                  [](dvr::StoreRow const& a, dvr::StoreRow const& b) { return a.timeMs < b.timeMs; });
        for (dvr::StoreRow const& row : m_rows) {
            std::string const where = row.where();
            if (std::string const fault = checkRecord(row); !fault.empty())
                return fail("the row of " + where + " does not name its record: " + fault);
            if (row.partition.size() == 1 && row.partition[0] == cursor.currentLetter() &&
                row.page == cursor.current.page &&
                row.offset + dvrFileSystem::recordHeaderSize + row.bytes > cursor.current_pos)
                return fail("the store resumes at " + std::to_string(cursor.current_pos) + ", over the record of " +
                            where);
        }
        return true;
    }

    // Why the row is not the frame the child made for its time; empty when it is.
    std::string checkRecord(dvr::StoreRow const& row) const
    {
        if (std::string const fault = m_check.checkRow(row); !fault.empty())
            return fault;
        std::uint64_t const sequence = sequenceOf(row);
        std::int64_t const wantFlags = (isKey(sequence) ? dvrImageHeader::KEY : 0) | dvrImageHeader::EXTENDED;
        if (row.bytes != frameSize(sequence) || row.flags != wantFlags || row.camera != camera.toInt64())
            return "the record is not the frame made for its time";
        std::optional<std::vector<unsigned char>> const bytes = m_check.recordBytes(row);
        if (!bytes || bytes->size() != dvrFileSystem::recordHeaderSize + static_cast<std::size_t>(row.bytes))
            return "the record cannot be read";
        std::vector<unsigned char> const expected = payload(sequence);
        if (!std::equal(expected.begin(), expected.end(), bytes->begin() + dvrFileSystem::recordHeaderSize))
            return "the payload is not the frame made for its time";
        return {};
    }

    std::string m_folder;
    dvr::StoreCheck m_check;
    std::mt19937_64 m_random;
    std::int64_t m_baseMs = 0;
    std::uint64_t m_next = 0; // the next child's first frame
    std::uint64_t m_largestLoss = 0;
    std::int64_t m_largestLossAgeMs = 0;
    std::uint64_t m_queued = 0;
    std::vector<dvr::StoreRow> m_rows;
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk() || !dvr::testing::useUtf8Locale()) {
        std::fprintf(stderr, "cannot initialise the framework or a UTF-8 locale\n");
        return 2;
    }
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoll(argv[4], nullptr, 10),
                        std::atoi(argv[5]));

    int rounds = 16;
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::string folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[i + 1];
    }
    std::unique_ptr<dvr::testing::TempFolder> temporary;
    if (folder.empty()) {
        temporary = std::make_unique<dvr::testing::TempFolder>();
        folder = temporary->path().string();
    } else {
        std::filesystem::create_directories(folder);
    }
    std::printf("seed %llu, folder %s\n", static_cast<unsigned long long>(seed), folder.c_str());
    std::fflush(stdout);

    Harness harness(folder, seed);
    if (!harness.prepare()) {
        std::fprintf(stderr, "FAILED: cannot make the index in %s\n", folder.c_str());
        return 1;
    }
    for (int round = 1; round <= rounds; ++round) {
        std::fflush(stdout);
        if (!harness.round(round)) {
            harness.summary(round);
            return 1;
        }
    }
    harness.summary(rounds);
    return 0;
}
