// dvrInserterThread: commits the recording store's index rows, time-lookup rows and queued
// statements in one transaction per cycle, and removes recordings beyond their age.
#pragma once
#include "database/db_transaction.h"
#include "tools/camera_id.h"
#include "tools/time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class dvrDB_sql;
class dvrFileSystem;
class dvrIndexRepair;

// One frame the writer put into a page file, waiting for its rows. Only the first frame of a group
// (indexed) gets a Datum row; every frame adds to the time-lookup rows. A plain value.
struct dvrWrittenFrame {
    dvrTime t;
    std::int32_t durationMs = 0; // playing time of an audio frame, 0 for video
    std::uint32_t bytes = 0;     // payload length
    std::uint32_t flags = 0;
    std::uint32_t conditions = 0;
    char codec[5] = {};
    dvrCameraID camera{-1, -1};
    char mountpoint = 0;        // partition letter
    std::uint16_t page = 0;     // page file number
    std::uint32_t pointer = 0;  // record offset in the page file
    std::int64_t motionMask = -1;
    bool indexed = false;
};

// The whole seconds a frame of durationMs (at least 1 ms counted) starting at time covers: first and
// last second.
std::pair<std::int32_t, std::int32_t> getTimelineInterval(dvrTime const& time, std::int32_t durationMs);

// The index writer of one store, owned by it: started by startFileWrite, stopped (after the writer)
// by stopFileWrite. Callers on any thread append frames and statements to the pending queues; the
// thread takes both over at most every cycleSeconds (at once when flushed) and runs them with the
// retention statements in one transaction on its own connection.
//
// A failed transaction loses nothing it can keep: its frames stay for the next cycle (at most
// maxRetryFrames, the oldest dropped beyond, logged), and so do its statements when the failure may
// pass (the database busy, locked, full or failing to write); after any other failure only the
// page-recycling DELETEs stay, since one of the others may be what failed. The DELETEs are run again
// on their own at once and stay pending until they are committed, so that no page is written while
// rows still point into it; retried frames that lay on a page recycled meanwhile are dropped with it.
// While the database cannot be opened, every flush returns false at once, so that the writer never
// waits for a cycle that cannot run.
//
// A transaction that fails because the index is malformed (SQLite's "database disk image is
// malformed", or no database at all) starts a repair (dvrIndexRepair): the damaged file is copied
// aside, emptied in place and rebuilt from the page files one page per step, newest first, between
// the cycles, which go on committing what the writer hands over meanwhile. The failed cycle's frames
// and statements are kept for the next cycle as after a passing failure (the frames within the
// bound), and a frame whose record a step took is left out of every cycle after that step, so that
// each record gets its row once. "recordingindex" is raised when a repair starts. A stop lets a repair
// go on for up to the store's startScanSeconds after the writer has ended.
//
// Lock order: queue mutex before cycle mutex; database work holds only the cycle mutex.
class dvrInserterThread {
public:
    using LastSlots = std::map<long, std::map<dvrCameraID, std::pair<long, std::int64_t>>>;
    // Frames and statements a failed cycle keeps for the next one, at most.
    static constexpr std::size_t maxRetryFrames = 200000;
    static constexpr std::size_t maxRetryStatements = 20000;
    // Seconds before a repair of a malformed index that could not begin is tried again.
    static constexpr int repairRetrySeconds = 60;

    // The age limit of retention is the store's, read at every cycle.
    dvrInserterThread(dvrFileSystem& store, int cycleSeconds);
    ~dvrInserterThread();
    dvrInserterThread(dvrInserterThread const&) = delete;
    dvrInserterThread& operator=(dvrInserterThread const&) = delete;

    void start();
    // Asks the thread to end and joins it; it first commits what is pending.
    void stop();

    void insert(dvrWrittenFrame const& frame);
    void insert(dvr::UString const& statement);
    // Appends a batch of frames and the statement that follows them (the cursor's update) together,
    // so that no cycle takes one without the other.
    void insertBatch(std::vector<dvrWrittenFrame> const& frames, dvr::UString const& statement);
    // Waits until everything queued before the call went through a transaction. True when no
    // page-recycling DELETE is left uncommitted. False at once while the database cannot be opened.
    // Never on the inserter thread.
    bool flush();
    // Frames kept from failed cycles, waiting for their rows.
    std::size_t retryFrameCount();
    // Drops everything pending (the store was pointed at other pages).
    void discardPending();

    // The cycle that takes what is queued now, and whether that cycle has been committed with every
    // page-recycling DELETE: how the writer checks, without waiting, that a page recycled ahead is
    // free.
    std::uint64_t nextCycle();
    bool isCommitted(std::uint64_t cycle);

    // Appends the Datum and time-lookup statements of the frames to out.
    static void createFrameQueries(std::vector<dvrWrittenFrame> const& frames, dvrDBTransaction& out, bool separate,
                                   LastSlots& lastSlots);

private:
    enum class CycleOutcome { Committed, Failed, Malformed };

    void entry();
    void end();
    CycleOutcome runCycle(dvrDB_sql& db);
    // After a cycle failed on a malformed index: starts its repair (see the class comment). Inserter
    // thread; no lock held.
    void startRepair(dvrDB_sql& db);
    // Between cycles: repair steps until the cycle from start on is due, a flush or a stop asks for
    // it, or the repair is done. Inserter thread; no lock held.
    void repairUntilDue(dvrDB_sql& db, std::chrono::steady_clock::time_point due);
    // What a committed cycle tells the repair and the set of recycled pages: pages whose rows it
    // deleted, and pages it indexed frames of. Inserter thread.
    void noteCommitted(std::vector<dvr::UString> const& statements, std::vector<dvrWrittenFrame> const& frames);
    // After a failed transaction: keeps what may be retried (see the class comment). Cycle mutex held.
    // frames: those kept from earlier cycles; fresh: the failed cycle's own.
    void keepForRetry(dvrDB_sql& db, std::vector<dvr::UString> statements, std::vector<dvrWrittenFrame> frames,
                      std::vector<dvrWrittenFrame> const& fresh, bool transient);
    void appendRetention(dvrDB_sql& db, dvrDBTransaction& out, bool separate) const;
    // The deletions of plate readings and vehicle stays older than the store's plate days; only the
    // main store's connections reach the event database, so a backup store appends none.
    void appendPlateRetention(dvrDBTransaction& out) const;

    dvrFileSystem& m_store;
    int const m_cycleSeconds;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;

    std::mutex m_queueMutex;
    dvrDBTransaction m_pendingTransaction;       // guarded by m_queueMutex
    std::vector<dvrWrittenFrame> m_pendingFrames; // guarded by m_queueMutex
    bool m_wake = false;                          // guarded by m_queueMutex
    std::uint64_t m_taken = 0;                    // cycles that took the queues; guarded by m_queueMutex
    std::condition_variable m_wakeCondition;

    std::mutex m_cycleMutex;
    std::condition_variable m_cycleDone;
    std::uint64_t m_cycles = 0;                // the last finished cycle; guarded by m_cycleMutex
    bool m_ended = false;                      // guarded by m_cycleMutex
    bool m_noDatabase = false;                 // the last open failed; guarded by m_cycleMutex
    // Statements (recycling DELETEs among them) and frames of failed cycles, in the order queued;
    // guarded by m_cycleMutex.
    std::vector<dvr::UString> m_retryStatements;
    std::vector<dvrWrittenFrame> m_retryFrames;
    LastSlots m_lastSlots;               // inserter thread only
    // The pages whose rows a committed cycle deleted and no committed frame was written into since;
    // inserter thread only.
    std::set<std::pair<char, std::uint16_t>> m_recycledUnwritten;
    std::unique_ptr<dvrIndexRepair> m_repair; // the last repair started; inserter thread only
    // When a repair last failed to begin (the index could not be emptied or given its tables), so that
    // it is tried again only after repairRetrySeconds, not at every cycle; inserter thread only.
    std::optional<std::chrono::steady_clock::time_point> m_repairFailedAt;
};
