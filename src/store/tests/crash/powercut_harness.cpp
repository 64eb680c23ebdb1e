// The recording store's power-cut check: a store records a synthetic stream while every write, flush
// and folder flush of its page files and every committed index transaction is recorded; then the
// files are rebuilt as they could stand after a power cut at many points, the store is started on
// each and its invariants are checked.
//
// Usage: vorelt_store_powercut [--points N] [--frames F] [--seed S] [--folder PATH]
//   N cut points (default 40; runs by hand take thousands), F frames recorded (default 400), the
//   random choices drawn from seed S (default: the time), in a fresh temporary folder or in PATH.
//   Exit status 0 when every cut point passed.
//
// A power cut keeps what was flushed and loses the rest in any order: at a cut after operation c,
//   - a page-file write is kept when a flush (fdatasync) of its file follows it before c; an unflushed
//     write before c is kept whole, kept in part (a prefix in 512-byte sectors) or lost, at random;
//   - a page file made before c exists when a flush of its folder follows its making before c, else
//     at random (lost with all its bytes);
//   - the index stands as after its last committed transaction before c (SQLite's own journal keeps
//     a committed transaction across a power cut).
// Half of the points are cut right after a flush (every flushed prefix, spread evenly when there are
// more), half anywhere. On each the store starts, stops, and must leave
//   1. every index row naming a complete record whose header says what the row says;
//   2. every row committed before the cut still there (no record older than the newest row lost);
//   3. its write position behind every row of its page, and after three more frames are written,
//      every row still naming its record (the writer overwrote nothing it accounts for).
#include "database/db_sql.h"
#include "store/file_calls.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/store_check.h"
#include "testing/locale.h"
#include "testing/temp_folder.h"

#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using dvr::UString;
namespace fs = std::filesystem;

namespace {

UString U(std::string const& text)
{
    return UString::fromUTF8(text);
}

// One recorded operation. Paths are relative to the recorded folder.
struct Operation {
    enum class Kind { Make, Write, Truncate, Flush, FolderFlush, Commit };
    Kind kind = Kind::Write;
    std::string path;
    std::uint64_t offset = 0; // Truncate: the new length
    std::vector<unsigned char> bytes;
    int snapshot = 0; // Commit: the copy of the index made then
};

// The store's file calls, made and recorded in the order they return.
class RecordingCalls : public dvr::StoreFileCalls {
public:
    RecordingCalls(fs::path folder, fs::path snapshots) : m_folder(std::move(folder)), m_snapshots(std::move(snapshots))
    {
    }

    int open(char const* path, int flags, mode_t mode) override
    {
        struct stat status {};
        bool const made = ::stat(path, &status) != 0;
        int const descriptor = StoreFileCalls::open(path, flags, mode);
        std::lock_guard lock(m_lock);
        if (descriptor >= 0) {
            m_paths[descriptor] = relative(path);
            if (made)
                m_log.push_back(Operation{Operation::Kind::Make, relative(path), 0, {}, 0});
        }
        return descriptor;
    }
    ssize_t pwrite(int descriptor, void const* data, size_t size, off_t offset) override
    {
        ssize_t const written = StoreFileCalls::pwrite(descriptor, data, size, offset);
        if (written > 0) {
            auto const* bytes = static_cast<unsigned char const*>(data);
            record(descriptor, offset, std::vector<unsigned char>(bytes, bytes + written));
        }
        return written;
    }
    ssize_t pwritev(int descriptor, iovec const* vectors, int count, off_t offset) override
    {
        ssize_t const written = StoreFileCalls::pwritev(descriptor, vectors, count, offset);
        if (written > 0) {
            std::vector<unsigned char> bytes;
            for (int i = 0; i < count && bytes.size() < static_cast<std::size_t>(written); ++i) {
                auto const* base = static_cast<unsigned char const*>(vectors[i].iov_base);
                std::size_t const take = std::min(vectors[i].iov_len, static_cast<std::size_t>(written) - bytes.size());
                bytes.insert(bytes.end(), base, base + take);
            }
            record(descriptor, offset, std::move(bytes));
        }
        return written;
    }
    int ftruncate(int descriptor, off_t length) override
    {
        int const result = StoreFileCalls::ftruncate(descriptor, length);
        std::lock_guard lock(m_lock);
        if (result == 0 && m_paths.count(descriptor) != 0)
            m_log.push_back(Operation{Operation::Kind::Truncate, m_paths[descriptor], static_cast<std::uint64_t>(length), {}, 0});
        return result;
    }
    int fdatasync(int descriptor) override
    {
        int const result = StoreFileCalls::fdatasync(descriptor);
        std::lock_guard lock(m_lock);
        if (result == 0 && m_paths.count(descriptor) != 0)
            m_log.push_back(Operation{Operation::Kind::Flush, m_paths[descriptor], 0, {}, 0});
        return result;
    }
    int syncFolder(char const* path) override
    {
        int const result = StoreFileCalls::syncFolder(path);
        std::lock_guard lock(m_lock);
        if (result == 0)
            m_log.push_back(Operation{Operation::Kind::FolderFlush, relative(path), 0, {}, 0});
        return result;
    }
    void indexCommitted(char const* path) override
    {
        std::lock_guard lock(m_lock);
        int const snapshot = m_snapshotCount++;
        for (char const* suffix : {"", "-wal"}) {
            fs::path const from = std::string(path) + suffix;
            std::error_code error;
            if (fs::exists(from, error))
                fs::copy_file(from, m_snapshots / (std::to_string(snapshot) + ".db" + suffix), error);
        }
        m_log.push_back(Operation{Operation::Kind::Commit, {}, 0, {}, snapshot});
    }

    std::vector<Operation> log()
    {
        std::lock_guard lock(m_lock);
        return m_log;
    }

private:
    std::string relative(char const* path) const { return fs::path(path).lexically_relative(m_folder).string(); }
    void record(int descriptor, off_t offset, std::vector<unsigned char> bytes)
    {
        std::lock_guard lock(m_lock);
        if (m_paths.count(descriptor) != 0)
            m_log.push_back(Operation{Operation::Kind::Write, m_paths[descriptor], static_cast<std::uint64_t>(offset),
                                      std::move(bytes), 0});
    }

    fs::path const m_folder;
    fs::path const m_snapshots;
    std::mutex m_lock;
    std::map<int, std::string> m_paths;
    std::vector<Operation> m_log;
    int m_snapshotCount = 0;
};

dvrFileSystemPointer storeTable()
{
    dvrFileSystemPointer pointer;
    pointer.partitions[0] = {'a', 3};
    pointer.partitions[1] = {'b', 2};
    pointer.count = 2;
    return pointer;
}

dvrStoreOptions storeOptions()
{
    dvrStoreOptions options;
    options.poolBlocks = 512;
    options.fillLimit = dvrFileSystem::pageMargin + 512 * 1024;
    options.cycleSeconds = 1;
    options.maxRecordDays = 0;
    options.gopIndex = false;
    options.startScanSeconds = 10;
    return options;
}

bool makeIndex(fs::path const& file)
{
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), U(file.string()));
    if (!db || !dvrIndexSchema::createTables(*db))
        return false;
    dvrIndexSchema::updateIndexDatabase(*db);
    return true;
}

// Frame i of the stream: 25 a second, a group of ten frames ends with one without NEXT_FRAME_FOLLOWS.
dvrFileQueueData frameRecord(std::uint64_t i, std::int64_t baseMs, std::mt19937_64& random)
{
    dvrFileQueueData data;
    data.head.length = std::uniform_int_distribution<std::uint32_t>(i % 10 == 0 ? 20000 : 2000, 30000)(random);
    data.head.width = 1920;
    data.head.height = 1080;
    data.head.flags = (i % 10 == 0 ? dvrImageHeader::KEY : 0) | (i % 10 != 9 ? dvrImageHeader::NEXT_FRAME_FOLLOWS : 0);
    data.head.codec = {'H', '2', '6', '4'};
    data.time = dvrTime::convertMillis(baseMs + static_cast<std::int64_t>(i) * 40);
    data.camera = dvrCameraID(7, 0);
    return data;
}

struct RowKey {
    std::string partition;
    std::int64_t page = 0;
    std::int64_t offset = 0;
    std::int64_t timeMs = 0;
    bool operator<(RowKey const& other) const
    {
        return std::tie(partition, page, offset, timeMs) < std::tie(other.partition, other.page, other.offset, other.timeMs);
    }
};

std::set<RowKey> rowKeys(std::vector<dvr::StoreRow> const& rows)
{
    std::set<RowKey> keys;
    for (dvr::StoreRow const& row : rows)
        keys.insert(RowKey{row.partition, row.page, row.offset, row.timeMs});
    return keys;
}

class Harness {
public:
    Harness(fs::path folder, std::uint64_t seed) : m_folder(std::move(folder)), m_random(seed) {}

    // Records the stream with every file call logged.
    bool record(int frames)
    {
        fs::path const recorded = m_folder / "recorded";
        fs::path const snapshots = m_folder / "snapshots";
        fs::create_directories(recorded);
        fs::create_directories(snapshots);
        if (!makeIndex(recorded / "index.db"))
            return fail("cannot make the index");
        m_baseMs = dvrTime::now().toMilliSeconds() / 1000 * 1000;
        dvr::Installed<dvr::StoreFileCalls, RecordingCalls> calls(recorded, snapshots);
        {
            dvrFileSystem store(storeTable(), U(recorded.string()), storeOptions());
            calls.indexCommitted((recorded / "index.db").c_str()); // the state before the first frame
            std::vector<unsigned char> payload;
            for (int i = 0; i < frames; ++i) {
                dvrFileQueueData const data = frameRecord(static_cast<std::uint64_t>(i), m_baseMs, m_random);
                payload.assign(data.head.length, static_cast<unsigned char>(i));
                store.tryPushFile(payload.data(), data, 400);
                if (i % 10 == 9)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3)); // batches of a group or two
                if (i % 100 == 99)
                    store.flushDbQueue();
            }
            store.stopFileWrite();
        }
        m_log = calls.log();
        m_next = static_cast<std::uint64_t>(frames);
        return true;
    }

    // The cut points: right after flushes and anywhere, count in all.
    std::vector<std::size_t> cutPoints(int count)
    {
        std::vector<std::size_t> flushes;
        for (std::size_t i = 0; i < m_log.size(); ++i)
            if (m_log[i].kind == Operation::Kind::Flush)
                flushes.push_back(i + 1);
        std::vector<std::size_t> points;
        std::size_t const wanted = static_cast<std::size_t>(count) / 2;
        for (std::size_t k = 0; k < std::min(wanted, flushes.size()); ++k)
            points.push_back(flushes[k * flushes.size() / std::min(wanted, flushes.size())]);
        m_flushedPrefixes = points.size();
        while (points.size() < static_cast<std::size_t>(count))
            points.push_back(std::uniform_int_distribution<std::size_t>(0, m_log.size())(m_random));
        return points;
    }

    // The files as a power cut after operation cut leaves them, written into folder.
    bool rebuild(std::size_t cut, fs::path const& folder)
    {
        std::map<std::string, std::vector<unsigned char>> files;
        std::set<std::string> lost;
        int snapshot = 0;
        for (std::size_t j = 0; j < cut; ++j) {
            Operation const& op = m_log[j];
            if (op.kind == Operation::Kind::Commit) {
                snapshot = op.snapshot;
            } else if (op.kind == Operation::Kind::Make) {
                bool kept = false;
                std::string const parent = fs::path(op.path).parent_path().string();
                for (std::size_t s = j + 1; s < cut && !kept; ++s)
                    kept = m_log[s].kind == Operation::Kind::FolderFlush && m_log[s].path == parent;
                if (kept || coin())
                    files[op.path];
                else
                    lost.insert(op.path);
            } else if (op.kind == Operation::Kind::Truncate && lost.count(op.path) == 0) {
                // A cut not yet flushed may be lost: the file keeps its older bytes.
                if (!flushedLater(j, cut, op.path) && coin())
                    continue;
                std::vector<unsigned char>& file = files[op.path];
                if (file.size() > op.offset)
                    file.resize(op.offset);
            } else if (op.kind == Operation::Kind::Write && lost.count(op.path) == 0) {
                bool const flushed = flushedLater(j, cut, op.path);
                std::size_t length = op.bytes.size();
                if (!flushed) {
                    if (coin())
                        continue;
                    if (coin())
                        length = std::min(length, std::uniform_int_distribution<std::size_t>(0, length / 512)(m_random) * 512);
                }
                std::vector<unsigned char>& file = files[op.path];
                if (file.size() < op.offset + length)
                    file.resize(op.offset + length);
                std::copy(op.bytes.begin(), op.bytes.begin() + static_cast<std::ptrdiff_t>(length),
                          file.begin() + static_cast<std::ptrdiff_t>(op.offset));
            }
        }
        fs::create_directories(folder);
        for (auto const& [path, bytes] : files) {
            fs::create_directories((folder / path).parent_path());
            std::ofstream(folder / path, std::ios::binary)
                .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        for (char const* suffix : {"", "-wal"}) {
            fs::path const from = m_folder / "snapshots" / (std::to_string(snapshot) + ".db" + suffix);
            if (fs::exists(from))
                fs::copy_file(from, folder / (std::string("index.db") + suffix));
        }
        return true;
    }

    // Starts the store on the files of one cut point and checks the invariants.
    bool check(std::size_t cut, int number)
    {
        fs::path const folder = m_folder / ("cut" + std::to_string(number));
        rebuild(cut, folder);
        dvr::StoreCheck const checker(folder, folder / "index.db");
        std::optional<std::vector<dvr::StoreRow>> const before = checker.readRows();
        if (!before)
            return fail("cut " + std::to_string(cut) + ": the index as committed cannot be read");
        std::set<RowKey> const committed = rowKeys(*before);
        dvrFileSystemPointer resumed;
        {
            dvrFileSystem store(storeTable(), U(folder.string()), storeOptions());
            resumed = store.getFileSystemPointerCopy();
            store.stopFileWrite();
        }
        dvr::StoreCheckResult const started = checker.run();
        if (!started.ok())
            return fail(where(cut, folder) + "after the start: " + started.summary() +
                        (started.faults.empty() ? "" : ", " + started.faults[0].row.where() + ": " + started.faults[0].reason));
        std::set<RowKey> const kept = rowKeys(started.rows);
        for (RowKey const& row : committed)
            if (kept.count(row) == 0)
                return fail(where(cut, folder) + "the committed row of " + row.partition + std::to_string(row.page) + "@" +
                            std::to_string(row.offset) + " is gone after the start");
        std::string const letter(1, resumed.currentLetter());
        for (RowKey const& row : kept)
            if (row.partition == letter && row.page == resumed.current.page && row.offset >= resumed.current_pos)
                return fail(where(cut, folder) + "the write position " + std::to_string(resumed.current_pos) +
                            " lies before the row at " + std::to_string(row.offset));
        // Three frames more: whatever the writer overwrites, no row may still name it.
        dvrFileSystemPointer after;
        {
            dvrFileSystem store(storeTable(), U(folder.string()), storeOptions());
            std::vector<unsigned char> const payload(3000, 0xA5);
            for (std::uint64_t i = 0; i < 3; ++i) {
                dvrFileQueueData data = frameRecord(m_next + i, m_baseMs, m_random);
                data.head.length = 3000;
                data.head.flags = dvrImageHeader::KEY;
                store.tryPushFile(payload.data(), data, 400);
            }
            store.stopFileWrite();
            after = store.getFileSystemPointerCopy();
        }
        dvr::StoreCheckResult const written = checker.run();
        if (!written.ok())
            return fail(where(cut, folder) + "after writing on: " + written.summary() +
                        (written.faults.empty() ? "" : ", " + written.faults[0].row.where() + ": " + written.faults[0].reason));
        std::set<RowKey> const still = rowKeys(written.rows);
        bool const changedPage = !(after.current == resumed.current);
        for (RowKey const& row : kept)
            if (still.count(row) == 0 && !changedPage)
                return fail(where(cut, folder) + "writing on lost the row at " + row.partition + std::to_string(row.page) +
                            "@" + std::to_string(row.offset));
        m_rowsChecked += kept.size();
        fs::remove_all(folder);
        return true;
    }

    std::size_t operations() const { return m_log.size(); }
    std::size_t flushedPrefixes() const { return m_flushedPrefixes; }
    std::uint64_t rowsChecked() const { return m_rowsChecked; }

private:
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(m_random) == 1; }
    // Whether the file at path is flushed after operation j and before the cut.
    bool flushedLater(std::size_t j, std::size_t cut, std::string const& path) const
    {
        for (std::size_t s = j + 1; s < cut; ++s)
            if (m_log[s].kind == Operation::Kind::Flush && m_log[s].path == path)
                return true;
        return false;
    }
    static std::string where(std::size_t cut, fs::path const& folder)
    {
        return "cut after operation " + std::to_string(cut) + " (" + folder.string() + "): ";
    }
    bool fail(std::string const& why)
    {
        std::fprintf(stderr, "FAILED: %s\n", why.c_str());
        return false;
    }

    fs::path m_folder;
    std::mt19937_64 m_random;
    std::int64_t m_baseMs = 0;
    std::uint64_t m_next = 0;
    std::vector<Operation> m_log;
    std::size_t m_flushedPrefixes = 0;
    std::uint64_t m_rowsChecked = 0;
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk() || !dvr::testing::useUtf8Locale()) {
        std::fprintf(stderr, "cannot initialise the framework or a UTF-8 locale\n");
        return 2;
    }
    wxLog::SetLogLevel(wxLOG_Error); // the starts on damaged files say so at length; the verdict is ours
    int points = 40;
    int frames = 400;
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::string folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--points") == 0)
            points = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::max(20, std::atoi(argv[i + 1]));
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
        fs::create_directories(folder);
    }
    std::printf("seed %llu, folder %s\n", static_cast<unsigned long long>(seed), folder.c_str());
    Harness harness(folder, seed);
    if (!harness.record(frames))
        return 1;
    std::vector<std::size_t> const cuts = harness.cutPoints(points);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (!harness.check(cuts[i], static_cast<int>(i))) {
            std::printf("%zu of %zu cut points passed before the failure\n", i, cuts.size());
            return 1;
        }
    }
    std::printf("%zu cut points over %zu recorded operations (%zu right after a flush, %zu anywhere): every "
                "invariant held; %llu rows checked\n",
                cuts.size(), harness.operations(), harness.flushedPrefixes(), cuts.size() - harness.flushedPrefixes(),
                static_cast<unsigned long long>(harness.rowsChecked()));
    return 0;
}
