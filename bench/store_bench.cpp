// Timing of the recording store: frame writes beside the disk's own sequential write rate, and the
// time to the first frame of a seek in a large index beside reading that frame straight away.
//
// Usage: bench_store [--writes] [folder]   builds its files in the folder (default: a new one under /tmp;
// it must lie on the disk to be measured) and prints (with --writes, the frame writes only):
//   - the bytes per second of 400 MiB of frames of a 4 Mbit/s, 25 fps stream's size mix (keyframes
//     near 80,000 bytes every 25 frames, the rest near 17,500) queued as fast as the pool takes them,
//     until the store has written and flushed them, beside a plain loop into a file of the same
//     folder that writes as the store's writer does: 1 MiB per call, the disk asked to start on each
//     MiB at once, fdatasync after every 8 MiB (goal: at least 0.9 of it). The two go in turns of
//     20 MiB, so that both meet the same load of a shared disk; the ratio is the median of the turns'
//     ratios (each store turn beside the plain turn next to it), printed with the ratio of the best
//     turns and of the totals, and the processor time each side spent per MB (all threads: the
//     store's producer, writer and inserter), which the disk's noise touches least. A third side
//     writes as the plain loop does data that another thread copied, frame by frame, into a ring as
//     large as the store's pool just before, as the store's producers do: what data that no longer
//     lies in the writer's cache costs a loop without a store. Then the rows
//     committed and the time the inserter takes at the stop to commit what is pending (it commits
//     once per cycle, never per frame);
//   - the milliseconds the inserter's transaction of one 10-second cycle of 16 cameras at 25 fps
//     (4000 Datum rows with their time-lookup rows) takes with its rows bound to statements compiled
//     once, beside the same rows as one statement text each, as the inserter wrote them before;
//   - the milliseconds from a seek time to the first frame's bytes: the index row looked up in an
//     index of 24 hours x 16 cameras (one row per one-second group) and the record read, beside the
//     record's read alone: again from the page file the seek opened, and with an opening of its own
//     (goal: under 50 ms).
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "records/page_file_reader.h"
#include "store/file.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/inserter_thread.h"
#include "tools/path.h"

#include <sqlite3.h>
#include <wx/init.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// The processor time (s) the process has spent, in user space and in the kernel, all threads.
double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto const value = [](timeval const& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return value(usage.ru_utime) + value(usage.ru_stime);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

dvr::UString U(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

std::uint32_t frameSize(std::uint64_t sequence, std::mt19937& random)
{
    bool const key = sequence % 25 == 0;
    std::uint32_t const mean = key ? 80000 : 17500;
    std::uint32_t const spread = mean * (key ? 30 : 60) / 100;
    return mean - spread / 2 + std::uniform_int_distribution<std::uint32_t>(0, spread - 1)(random);
}

void makeIndex(std::string const& path)
{
    auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), U(path));
    if (db) {
        dvrIndexSchema::createTables(*db);
        dvrIndexSchema::updateIndexDatabase(*db);
    }
}

// The plain loop's rounds: sequential 1 MiB writes into one file, each followed by a request to
// start writing it to the disk, and fdatasync after every 8 MiB and at the end of the round. The
// plain loop writes one buffer again and again, which the processor holds; with fresh set, a thread
// of its own copies the bytes first, in pieces of a frame's size, into a ring as large as the
// store's pool, and each MiB is written once it is there: data that comes from another thread, as
// the store's does.
class PlainWrites {
public:
    PlainWrites(std::string path, bool fresh)
        : m_path(std::move(path)), m_chunk(1 << 20, 'x'), m_fd(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644))
    {
        if (fresh)
            m_pool.assign(std::size_t{20480} * 8192, 'y');
    }
    ~PlainWrites()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        std::filesystem::remove(m_path);
    }
    PlainWrites(PlainWrites const&) = delete;
    PlainWrites& operator=(PlainWrites const&) = delete;

    // The time bytes more take; false when a call failed.
    bool round(std::uint64_t bytes, Clock::duration& spent)
    {
        if (m_fd < 0)
            return false;
        auto const start = Clock::now();
        std::size_t const chunk = m_chunk.size();
        std::atomic<std::uint64_t> ready = m_pool.empty() ? bytes : 0;
        std::atomic<bool> failed = false;
        std::thread producer;
        if (!m_pool.empty())
            producer = std::thread([&] {
                for (std::uint64_t done = 0; done < bytes && !failed.load(); done += chunk) {
                    char* const target = m_pool.data() + (m_poolAt + done) % m_pool.size();
                    for (std::size_t piece = 0; piece < chunk; piece += 20000)
                        std::memcpy(target + piece, m_chunk.data(), std::min<std::size_t>(20000, chunk - piece));
                    ready.store(done + chunk, std::memory_order_release);
                }
            });
        for (std::uint64_t done = 0; done < bytes && !failed.load(); done += chunk) {
            while (ready.load(std::memory_order_acquire) < done + chunk)
                std::this_thread::yield();
            char const* const data = m_pool.empty() ? m_chunk.data() : m_pool.data() + (m_poolAt + done) % m_pool.size();
            if (::pwrite(m_fd, data, chunk, static_cast<off_t>(m_offset)) != static_cast<ssize_t>(chunk)) {
                failed = true;
                break;
            }
            ::sync_file_range(m_fd, static_cast<off_t>(m_offset), static_cast<off_t>(chunk), SYNC_FILE_RANGE_WRITE);
            m_offset += chunk;
            if (m_offset % (8u << 20) == 0 && ::fdatasync(m_fd) != 0)
                failed = true;
        }
        if (producer.joinable())
            producer.join();
        if (!m_pool.empty())
            m_poolAt = (m_poolAt + bytes) % m_pool.size();
        bool const synced = ::fdatasync(m_fd) == 0;
        spent += Clock::now() - start;
        return synced && !failed.load();
    }

private:
    std::string m_path;
    std::vector<char> m_chunk;
    std::vector<char> m_pool;
    std::uint64_t m_poolAt = 0;
    int m_fd;
    std::uint64_t m_offset = 0;
};

// The store's rounds: frames of the size mix queued as fast as the pool takes them, until the store
// has written and flushed them (the cursor moves on once a batch is on the disk).
class StoreWrites {
public:
    explicit StoreWrites(dvrFileSystem& store) : m_store(store), m_payload(100000, 0x5a) {}

    bool round(std::uint64_t bytes, Clock::duration& spent)
    {
        auto const start = Clock::now();
        std::uint64_t const target = m_bytes + bytes;
        while (m_bytes < target) {
            dvrFileQueueData frame;
            frame.head.length = frameSize(m_frames, m_random);
            frame.head.flags = m_frames % 25 == 0 ? dvrImageHeader::KEY : 0;
            frame.head.codec = {'H', '2', '6', '4'};
            frame.time = dvrTime::convertMillis(m_baseMs + static_cast<std::int64_t>(m_frames) * 40);
            frame.camera = dvrCameraID(1, 0);
            if (!m_store.tryPushFile(m_payload.data(), frame, 100000))
                return false;
            m_bytes += frame.head.length + dvrFileSystem::recordHeaderSize;
            ++m_frames;
        }
        while (m_store.getFileSystemPointerCopy().current_pos < m_bytes)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // As the plain loop ends with a flush: the writer would flush the rest on its own shortly.
        m_store.flushWrites();
        spent += Clock::now() - start;
        return true;
    }
    std::uint64_t bytes() const { return m_bytes; }
    std::uint64_t frames() const { return m_frames; }

private:
    dvrFileSystem& m_store;
    std::vector<unsigned char> m_payload;
    std::mt19937 m_random{7};
    std::int64_t const m_baseMs = dvrTime::now().toMilliSeconds();
    std::uint64_t m_bytes = 0;
    std::uint64_t m_frames = 0;
};

void benchWrites(std::string const& folder)
{
    // Less than a page: the page change, which waits for the index, is not part of the write rate.
    // Short rounds of each side in turn, so that both meet the same load of the disk.
    constexpr int rounds = 20;
    constexpr std::uint64_t roundBytes = 20ull << 20;

    std::string const storeFolder = folder + "/write";
    std::filesystem::create_directories(storeFolder);
    makeIndex(storeFolder + "/index.db");
    dvrFileSystemPointer pointer;
    pointer.partitions[0] = {'a', 8};
    pointer.count = 1;
    dvrStoreOptions options;
    options.maxRecordDays = 0;
    options.gopIndex = false;
    Clock::duration plainSpent{};
    Clock::duration storeSpent{};
    Clock::duration committed{};
    double plainProcessor = 0;
    double storeProcessor = 0;
    std::vector<double> plainRates;
    std::vector<double> storeRates;
    std::vector<double> ratios;
    Clock::duration freshSpent{};
    std::vector<double> freshRates;
    std::vector<double> freshRatios;
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    bool ok = true;
    {
        dvrFileSystem store(pointer, U(storeFolder), options);
        PlainWrites plain(folder + "/plain.bin", false);
        PlainWrites fresh(folder + "/fresh.bin", true);
        StoreWrites writes(store);
        auto const plainRound = [&] {
            Clock::duration spent{};
            double const before = processorSeconds();
            if (!plain.round(roundBytes, spent))
                return false;
            plainProcessor += processorSeconds() - before;
            plainSpent += spent;
            plainRates.push_back(static_cast<double>(roundBytes) / seconds(spent));
            return true;
        };
        auto const freshRound = [&] {
            Clock::duration spent{};
            if (!fresh.round(roundBytes, spent))
                return false;
            freshSpent += spent;
            freshRates.push_back(static_cast<double>(roundBytes) / seconds(spent));
            return true;
        };
        auto const storeRound = [&] {
            Clock::duration spent{};
            std::uint64_t const start = writes.bytes();
            double const before = processorSeconds();
            if (!writes.round(roundBytes, spent))
                return false;
            storeProcessor += processorSeconds() - before;
            storeSpent += spent;
            storeRates.push_back(static_cast<double>(writes.bytes() - start) / seconds(spent));
            return true;
        };
        for (int round = 0; round < rounds && ok; ++round) {
            if (round % 2 == 0)
                ok = plainRound() && storeRound() && freshRound();
            else
                ok = freshRound() && storeRound() && plainRound();
            if (ok) {
                ratios.push_back(storeRates.back() / plainRates.back());
                freshRatios.push_back(storeRates.back() / freshRates.back());
            }
        }
        bytes = writes.bytes();
        frames = writes.frames();
        // Stopping commits the rows still pending.
        auto const stopStart = Clock::now();
        store.stopFileWrite();
        committed = Clock::now() - stopStart;
    }
    if (!ok) {
        std::printf("frame writes: a write failed\n");
        std::filesystem::remove_all(storeFolder);
        return;
    }
    std::size_t rows = 0;
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE),
                                      U(storeFolder + "/index.db"), false, false);
        dvrDBCustomQuery count{U("SELECT id FROM Datum")};
        if (db && db->executeQuery(count))
            rows = count.getRows().size();
    }
    double const rate = static_cast<double>(bytes) / seconds(storeSpent);
    double const baseline = static_cast<double>(rounds * roundBytes) / seconds(plainSpent);
    double const bestStore = *std::max_element(storeRates.begin(), storeRates.end());
    double const bestPlain = *std::max_element(plainRates.begin(), plainRates.end());
    double const storeMs = storeProcessor * 1000 / (static_cast<double>(bytes) / 1e6);
    double const plainMs = plainProcessor * 1000 / (static_cast<double>(rounds * roundBytes) / 1e6);
    std::printf("frame writes: %.1f MB/s (%llu frames, %.1f MB in %d turns)\n", rate / 1e6,
                static_cast<unsigned long long>(frames), static_cast<double>(bytes) / 1e6, rounds);
    std::printf("plain writes with fdatasync: %.1f MB/s\n", baseline / 1e6);
    std::printf("ratio: %.2f median of the turns (goal: at least 0.90); best turns %.1f / %.1f MB/s, %.2f; totals %.2f\n",
                median(ratios), bestStore / 1e6, bestPlain / 1e6, bestStore / bestPlain, rate / baseline);
    std::printf("turn ratios: from %.2f to %.2f\n", *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("plain writes of data another thread copied just before: %.1f MB/s, best turn %.1f MB/s; frame writes "
                "beside it: %.2f median of the turns, best turns %.2f\n",
                static_cast<double>(rounds * roundBytes) / seconds(freshSpent) / 1e6,
                *std::max_element(freshRates.begin(), freshRates.end()) / 1e6, median(freshRatios),
                bestStore / *std::max_element(freshRates.begin(), freshRates.end()));
    std::printf("processor time per MB: %.3f ms frame writes, %.3f ms plain writes, ratio %.2f\n", storeMs, plainMs,
                plainMs / storeMs);
    std::printf("rows committed: %zu of %llu frames; writer and inserter stopped in %.0f ms\n", rows,
                static_cast<unsigned long long>(frames), seconds(committed) * 1000);
    std::filesystem::remove_all(storeFolder);
}

// One inserter cycle's frames: 10 s of 16 cameras at 25 fps, starting at second.
std::vector<dvrWrittenFrame> cycleFrames(std::int64_t second)
{
    std::vector<dvrWrittenFrame> frames;
    for (int tick = 0; tick < 250; ++tick)
        for (int camera = 0; camera < 16; ++camera) {
            dvrWrittenFrame frame;
            frame.t = dvrTime::convertMillis(second * 1000 + tick * 40 + camera);
            frame.camera = dvrCameraID(camera + 1, 0);
            frame.bytes = tick % 25 == 0 ? 80000 : 17500;
            frame.flags = tick % 25 == 0 ? dvrImageHeader::KEY : 0;
            frame.indexed = true;
            frame.mountpoint = 'a';
            frame.pointer = static_cast<std::uint32_t>(tick * 16 + camera) * 20000;
            frame.motionMask = tick % 7 == 0 ? 1 << (tick % 32) : 0;
            std::snprintf(frame.codec, sizeof frame.codec, "H264");
            frames.push_back(frame);
        }
    return frames;
}

// The mean milliseconds of `cycles` committed cycles into a new index, with bound rows or as texts.
double cycleMs(std::string const& path, bool bound, int cycles)
{
    std::filesystem::remove(path);
    makeIndex(path);
    auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), U(path), false, false);
    if (!db)
        return 0;
    dvrInserterThread::LastSlots slots;
    Clock::duration spent{};
    std::int64_t const base = dvrTime::now().secs();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        dvrDBTransaction rows;
        dvrInserterThread::createFrameQueries(cycleFrames(base + cycle * 10), rows, false, slots);
        dvrDBTransaction texts;
        if (!bound)
            for (std::size_t i = 0; i < rows.size(); ++i)
                for (dvr::UString const& text : rows.literalStatements(i))
                    texts.add(text);
        dvrDBTransaction& transaction = bound ? rows : texts;
        auto const start = Clock::now();
        if (!db->executeTransaction(transaction))
            std::printf("cycle failed: %s\n", transaction.getErrorText().getUTF8().c_str());
        spent += Clock::now() - start;
    }
    std::filesystem::remove(path);
    return seconds(spent) * 1000 / cycles;
}

void benchCycles(std::string const& folder)
{
    int const cycles = 12;
    // Alternated, so that neither side has the warmer cache throughout.
    double text = 0;
    double bound = 0;
    for (int round = 0; round < 2; ++round) {
        text += cycleMs(folder + "/cycle-text.db", false, cycles);
        bound += cycleMs(folder + "/cycle-bound.db", true, cycles);
    }
    std::printf("inserter cycle of 4000 frames: %.1f ms with bound rows, %.1f ms as statement texts, ratio %.2f\n",
                bound / 2, text / 2, bound / text);
}

// An index of 24 h x 16 cameras, one row per second per camera, pointing at 400 records of one page.
constexpr int seekCameras = 16;
constexpr std::int64_t seekSeconds = 24 * 3600;
constexpr std::uint32_t recordSlots = 400;
constexpr std::uint32_t slotBytes = 20000;

void buildSeekIndex(std::string const& folder, std::int64_t baseMs)
{
    makeIndex(folder + "/index.db");
    sqlite3* handle = nullptr;
    sqlite3_open_v2((folder + "/index.db").c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
                       "phys_fn, phys_offset, motion_mask) VALUES (?, ?, 1, 0, 'H264', ?, 'a', 0, ?, 0)",
                       -1, &insert, nullptr);
    std::uint64_t row = 0;
    for (std::int64_t second = 0; second < seekSeconds; ++second)
        for (int camera = 0; camera < seekCameras; ++camera, ++row) {
            sqlite3_bind_int64(insert, 1, baseMs + second * 1000 + camera);
            sqlite3_bind_int64(insert, 2, slotBytes - dvrFileSystem::recordHeaderSize);
            sqlite3_bind_int64(insert, 3, dvrCameraID(camera + 1, 0).toInt64());
            sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>((row % recordSlots) * slotBytes));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(handle);

    // The page the rows point into: records of the right length at every slot.
    std::filesystem::create_directories(folder + "/a");
    dvrFile page(getCaptureFilePath('a', 0, U(folder)), false);
    std::vector<unsigned char> record(slotBytes, 0x33);
    dvrImageHeader head;
    head.length = slotBytes - dvrFileSystem::recordHeaderSize;
    head.flags = dvrImageHeader::KEY | dvrImageHeader::EXTENDED;
    head.extHeaderSize = dvrExtendedImageHeader::SIZE;
    head.serialize(record.data());
    dvrExtendedImageHeader extended;
    extended.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
    extended.timestamp.tv_sec = static_cast<std::int32_t>(baseMs / 1000);
    extended.serialize(record.data() + dvrImageHeader::SIZE);
    for (std::uint32_t slot = 0; slot < recordSlots; ++slot)
        page.write(record.data(), slotBytes, slot * slotBytes);
    page.sync();
}

// Reads the record at offset: header, then payload; false when it is not whole.
bool readRecord(dvrPageFileReader& page, std::uint32_t offset, std::vector<unsigned char>& buffer)
{
    dvrPageFileReader::Headers const headers = page.readHeaders(offset);
    if (!headers.isRecord())
        return false;
    buffer.resize(headers.record.head.length);
    return page.readPayload(headers, buffer.data()) == dvrPageFileReader::Outcome::Record;
}

void benchSeek(std::string const& folder)
{
    std::string const seekFolder = folder + "/seek";
    std::filesystem::create_directories(seekFolder);
    std::int64_t const baseMs = 1'700'000'000'000;
    auto const buildStart = Clock::now();
    buildSeekIndex(seekFolder, baseMs);
    std::printf("seek index: %lld rows built in %.1f s\n", static_cast<long long>(seekSeconds * seekCameras),
                seconds(Clock::now() - buildStart));

    std::mt19937_64 random(11);
    constexpr int seeks = 200;
    double worst = 0, sum = 0, worstRead = 0, sumRead = 0, worstOpening = 0, sumOpening = 0;
    int found = 0;
    std::vector<unsigned char> buffer;
    for (int i = 0; i < seeks; ++i) {
        std::int64_t const target = baseMs + static_cast<std::int64_t>(random() % (seekSeconds * 1000));
        int const camera = static_cast<int>(random() % seekCameras) + 1;
        // A seek as playback makes one: a connection of its own, the row, the page file, the frame.
        auto const start = Clock::now();
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE),
                                      U(seekFolder + "/index.db"), false, false);
        dvrDBCustomQuery query{U("SELECT phys_partition, phys_fn, phys_offset FROM Datum WHERE camera = " +
                                 std::to_string(dvrCameraID(camera, 0).toInt64()) + " AND time_ms >= " +
                                 std::to_string(target) + " ORDER BY time_ms LIMIT 1")};
        if (!db || !db->executeQuery(query) || query.getRows().empty())
            continue;
        std::uint32_t const offset =
            static_cast<std::uint32_t>(std::strtoul(query.getRows()[0].get(U("phys_offset")).getUTF8().c_str(), nullptr, 10));
        dvrPageFileReader page(getCaptureFilePath('a', 0, U(seekFolder)).getUTF8());
        if (!readRecord(page, offset, buffer))
            continue;
        double const ms = seconds(Clock::now() - start) * 1000;
        ++found;
        sum += ms;
        worst = std::max(worst, ms);

        auto const readStart = Clock::now();
        readRecord(page, offset, buffer);
        double const readMs = seconds(Clock::now() - readStart) * 1000;
        sumRead += readMs;
        worstRead = std::max(worstRead, readMs);

        auto const openingStart = Clock::now();
        dvrPageFileReader again(getCaptureFilePath('a', 0, U(seekFolder)).getUTF8());
        readRecord(again, offset, buffer);
        double const openingMs = seconds(Clock::now() - openingStart) * 1000;
        sumOpening += openingMs;
        worstOpening = std::max(worstOpening, openingMs);
    }
    std::printf("seek to the first frame: %.2f ms mean, %.2f ms worst over %d seeks (goal: under 50 ms)\n",
                found ? sum / found : 0.0, worst, found);
    std::printf("record read alone: %.3f ms mean, %.3f ms worst\n", found ? sumRead / found : 0.0, worstRead);
    std::printf("record read with opening its page file: %.3f ms mean, %.3f ms worst\n",
                found ? sumOpening / found : 0.0, worstOpening);
    std::filesystem::remove_all(seekFolder);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    bool writesOnly = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i];
        if (argument == "--writes") {
            writesOnly = true;
        } else if (argument.starts_with("-") || !folder.empty()) {
            std::fprintf(stderr, "usage: bench_store [--writes] [folder]\n");
            return 2;
        } else {
            folder = argument;
        }
    }
    bool const made = folder.empty();
    if (made) {
        char name[] = "/tmp/vorelt-store-bench-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            return 1;
        folder = name;
    }
    std::filesystem::create_directories(folder);
    benchWrites(folder);
    if (!writesOnly) {
        benchCycles(folder);
        benchSeek(folder);
    }
    if (made)
        std::filesystem::remove_all(folder);
    return 0;
}
