// dvrFileSystem: the recording store: write cursor over page files, frame queue, writer and inserter.
#pragma once
#include "runtime/shared_object.h"
#include "store/file_system_pointer.h"
#include "store/frame_cache_owner.h"
#include "store/write_queue.h"
#include "text/ustring.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class dvrDB_sql;
class dvrFileThread;
class dvrInserterThread;
struct dvrPlateReading;

// Sizes and limits of a store; tests shrink them.
struct dvrStoreOptions {
    std::uint32_t poolBlocks = 20480;    // blocks of 8192 bytes and frame records in the pool
    std::uint32_t fillLimit = 533725184; // bytes of a page that records may fill (509 MiB)
    int cycleSeconds = 10;               // the inserter's cycle
    // Days recordings are kept, 0 without age limit; none: the global setting "maxrecorddays".
    std::optional<int> maxRecordDays;
    // Whether the main store groups each camera's frames itself; none: the global setting "gopindex".
    std::optional<bool> gopIndex;
    // The free bytes of the disk that holds a folder; empty: the system's answer.
    std::function<std::optional<std::int64_t>(dvr::UString const& folder)> freeDiskSpace;
    // Days plate readings and vehicle stays are kept by the main store, 0 without age limit; none: the
    // global settings "showanprcontrols", "anpr_maxplatedaysenabled" and "anpr_maxplatedays".
    std::optional<int> maxPlateDays{};
    // The first pause (ms) of the writer after the disk was found full; it doubles up to 30 s.
    int diskFullRetryMs = 1000;
    // Seconds the start may spend on indexing recordings the index lacks (only when it lacks some),
    // and on checking the rows of the newest pages against their records (at every start).
    int startScanSeconds = 60;
    int rowCheckSeconds = 10;
    // Whether the store speaks for the recorder: raises the system errors of a pool that cannot keep
    // up ("recording_tooslow") and keeps the statistic of the pool's free blocks. Set for the main
    // store the daemon records into, not for a backup's or a test's.
    bool raiseSystemErrors = false;
};

// The recording store. Producers queue frames (pushFile); the writer thread lays them as records
// (220-byte image header, 32-byte extended header, payload) into the page files "vlx%04d.tt" of the
// partitions at the write cursor, flushes the data to the disk and only then hands the frames and
// the cursor's new position to the inserter thread, which commits their index rows. When the next
// group does not fit into the page, the cursor moves on and the next page is recycled: its rows are
// deleted and committed before anything is written into it.
//
// The main store (empty folder) writes into the default capture folders of the installation layout
// and the recording index at the core's database path; a store with a folder writes into that folder
// and its "index.db". A default-constructed store records nothing and only queues text events.
//
// Lock order, outermost first: cursor lock, batch lock, queue lock; the threads lock is taken inside
// the cursor lock, never around it. Producers take only the queue lock, never while copying a
// payload. Any thread may push frames.
class dvrFileSystem {
public:
    struct TextEventRow {
        std::int64_t time = 0;
        dvr::UString text;
        dvr::UString extraText;
        dvr::UString link;
    };
    using WriteQueue = dvrWriteQueue;

    static constexpr std::uint32_t s_queueBlockSize = 8192;
    static constexpr std::uint32_t maxPayload = 10485759;
    static constexpr std::uint32_t recordHeaderSize = 252;
    static constexpr std::uint32_t pageMargin = 16384;
    // How far (ms) a recovered record may lie before the newest one taken before it: frames of several
    // cameras reach the writer slightly out of time order.
    static constexpr std::uint32_t recoveryBackstepMs = 5000;
    // With no row at all to compare with, records of the last hour (ms) are recovered.
    static constexpr std::uint32_t recoveryWithoutRowsMs = 3600000;
    static dvr::UString const sc_recordingConfigurationError;

    dvrFileSystem();
    // Builds a store over the pointer's partitions, finds the cursor and starts the threads.
    dvrFileSystem(dvrFileSystemPointer const& pointer, dvr::UString const& folder, dvrStoreOptions const& options = {});
    ~dvrFileSystem();
    dvrFileSystem(dvrFileSystem const&) = delete;
    dvrFileSystem& operator=(dvrFileSystem const&) = delete;

    // A store writing into folder: 25 partitions "a" to "y" of 10,000 pages each.
    static dvrFileSystem* createBackup(dvr::UString const& folder, dvrStoreOptions const& options = {});

    // Queues a frame whose payload (idx.head.length bytes) starts at data. False when the pool has no
    // room (nothing queued). A payload of 0 or more than maxPayload bytes or more than the whole pool
    // holds ("recording_toolarge"), and a frame captured before 1970 (whose time the index cannot
    // hold), is dropped with true, so that producers do not retry.
    bool pushFile(unsigned char const* data, dvrFileQueueData const& idx);
    // pushFile, retried count times 5 ms apart while the pool is full.
    bool tryPushFile(unsigned char const* data, dvrFileQueueData const& idx, int count);
    // Ends the camera's open group (see mayCloseGOP for time); true when none is open or it was moved
    // to the writer, false when time keeps it open.
    bool flushGOP(dvrCameraID const& camera, dvrTime const* time);

    // Flushes what the writer wrote and has not flushed yet to the disk and hands its frames to the
    // inserter now, without waiting for the inserter (the writer does so on its own within
    // dvrFileThread::syncIntervalMs).
    void flushWrites();
    // Waits until everything written so far has been committed to the index.
    bool flushDbQueue();
    // True at once when no frame is queued for the writer; otherwise waits until the writer has taken
    // and written what was queued, at most timeoutMs when given, and answers whether it got there.
    // What time-lookup rebuilds wait for before each step, so that recording goes first. Any thread
    // but the writer's.
    bool waitUntilIdle(std::optional<int> timeoutMs = std::nullopt);
    // Runs a statement with the inserter's next transaction.
    void enqueueSQL(dvr::UString const& statement);

    dvrFileSystemPointer getFileSystemPointerCopy() const;
    // Replaces the cursor and partitions of the running store, dropping the frames queued for the
    // writer and the inserter's pending rows; the page-recycling DELETEs already queued stay.
    void setFileSystemPointer(dvrFileSystemPointer const& pointer);
    // Takes a new table of partitions into the running store and keeps its live position and pending
    // work: frames queued for the writer and the inserter's pending rows and statements stay. The
    // cursor stays on its page and offset when the table still has its partition letter with that
    // page (its index is looked up again); otherwise it moves so that the next frame goes to a page of
    // the new table that is recycled first. Waits for a batch being written.
    void applyLayout(dvrFileSystemPointer const& layout);
    dvr::UString const& getFolder() const { return m_folder; }
    // The partitions and the cursor as the start or the last new table set them (not as the writer
    // moved the cursor since): what a rebuild of the index goes over. Any thread, without waiting for
    // the writer.
    dvrFileSystemPointer partitionTable() const;
    // The statement that makes the Pointer row, which stores position as where writing goes on.
    static dvr::UString insertPointerStatement(dvrFileSystemPointer const& position);
    // The index database's file: the core's recording index for the main store, else folder/index.db.
    dvr::UString indexPath() const;
    // A connection to the store's index database; empty when it cannot be opened.
    dvrSharedObject<dvrDB_sql> openIndexDatabase() const;
    // The time (ms since 1970) of the oldest frame the index lists; none when it lists none or cannot
    // be opened. Opens a connection of its own, so any thread may ask.
    std::optional<std::int64_t> oldestDatumTime() const;

    void pushTextEvent(std::int64_t time, dvr::UString const& text, dvr::UString const& extraText,
                       dvr::UString const& link);
    std::vector<TextEventRow> takeTextEvents();
    // Queues a TextEventTask that stores the plate reading and updates the vehicle stays on the
    // core's task scheduler: 1 when queued, 2 when there is no scheduler or it refused the task (the
    // reading is then dropped). The reading's TextEvent row comes through pushTextEvent.
    int pushPlateReading(dvrPlateReading const& reading);
    dvrStoreOptions const& getOptions() const { return m_options; }

    // The published frame-index cache: the entries of the frames written whose rows the inserter may
    // not have committed yet, in the order written, one sequence number per frame from 0 since the
    // store was made. Any thread; never empty.
    dvrSharedObject<dvrFrameCache const> getFrameCache() const { return m_frameCache.current(); }
    // The frame cache's owner, for the writer (entries) and the inserter (cycles).
    dvrFrameCacheOwner& frameCacheOwner() { return m_frameCache; }
    // Stops the writer, then the inserter: frames queued before are written and committed, the
    // cursor is stored. Nothing is queued afterwards. Safe when not running.
    void stopFileWrite();
    bool isWriting() const { return m_writing.load(); }

    // The age limit of recordings in days (0: none) and whether the main store groups frames per
    // camera: the store's options, else the global settings as they are now.
    int maxRecordDays() const;
    bool gopIndex() const;
    // The age limit of plate readings and vehicle stays in days (0: none): the store's options, else
    // the global settings as they are now.
    int maxPlateDays() const;

private:
    friend class dvrFileThread;

    // Finds where writing resumes: from the index's stored position, and where the index is missing,
    // damaged or behind the page files from the records in them (see dvrStartRecovery), so that the
    // writer never starts on a recording the index does not account for; then drops rows of the
    // newest pages whose records are gone. Cursor lock taken; the partition table is noted.
    void initCursorPosition();
    // initCursorPosition's work. Cursor lock held.
    void findCursorPosition();
    // The stored position (or the page after the newest row's) with the recovery of what lies behind
    // it; false when the index holds neither. Cursor lock held.
    bool resumeFromIndex(dvrDB_sql& db);
    static std::optional<std::int64_t> newestRowMs(dvrDB_sql& db);

    // Indexes the records that the writer put behind the stored position and whose rows were not
    // committed when it ended without storing the cursor (a crash), and moves the cursor behind them:
    // complete records that follow on in time from the record before the position (or, at a page's
    // start, from the newest row). lastRow: the offset of the page's last row, where the walk to the
    // record before the position starts. Cursor lock held.
    void recoverUnindexedRecords(dvrDB_sql& db, std::uint32_t lastRow);
    // Clears NEXT_FRAME_FOLLOWS on the record that ends at the cursor, in its row and in the file: its
    // group was cut short. from: where the walk to that record starts. Cursor lock held.
    void closeGroupAtCursor(dvrDB_sql& db, std::uint32_t from);
    void startFileWrite();
    bool hasThreads() const;
    void doFlushGOP(WriteQueue& gop); // queue lock held
    // Wakes the writer when the main queue was empty before frames were added to it, or now holds
    // enough for a full write; in between, the writer gathers frames on its own. Queue lock held.
    void signalWriter(bool wasEmpty);
    // The statement that stores the cursor in the Pointer row. Cursor lock held.
    dvr::UString pointerStatement() const;
    // The statement that stores position in the Pointer row.
    static dvr::UString pointerStatement(dvrFileSystemPointer const& position);

    mutable std::mutex m_lock;
    std::vector<TextEventRow> m_textEvents; // guarded by m_lock
    std::atomic<bool> m_writing = true;

    dvrStoreOptions m_options;
    dvr::UString m_folder;
    mutable std::recursive_mutex m_cursorLock;
    dvrFileSystemPointer m_cursor; // guarded by m_cursorLock
    // Taken inside the cursor lock, never around another lock.
    mutable std::mutex m_tableLock;
    dvrFileSystemPointer m_table; // guarded by m_tableLock
    std::mutex m_batchLock;

    std::mutex m_queueLock;
    std::condition_variable m_queueSignal;
    std::condition_variable m_idleSignal; // the writer emptied the main queue; with m_queueLock
    std::uint64_t m_queuePosts = 0;                 // guarded by m_queueLock
    std::map<dvrCameraID, WriteQueue> m_gopQueues; // guarded by m_queueLock
    WriteQueue m_mainQueue;                        // guarded by m_queueLock
    std::deque<char*> m_freeData;                  // guarded by m_queueLock
    std::deque<dvrFileQueueData*> m_freeRecords;   // guarded by m_queueLock
    std::unique_ptr<char[]> m_blockStore; // poolBlocks blocks of s_queueBlockSize bytes
    std::vector<std::unique_ptr<dvrFileQueueData>> m_recordStore;

    // Guards replacing the two threads; held only briefly, never while joining them.
    mutable std::mutex m_threadsLock;
    std::unique_ptr<dvrInserterThread> m_inserter;
    std::unique_ptr<dvrFileThread> m_writer;

    dvrFrameCacheOwner m_frameCache;
};

// The page from start on, up to where the walk over the pages wraps, whose page file under root (the
// default capture folders when empty) was changed least recently, the first one on ties: where a
// main store without any index row starts writing. Pages without a readable file are passed over;
// with none, start.
dvrFileSystemPointer leastRecentlyChangedPage(dvrFileSystemPointer const& start, dvr::UString const& root);

// Queues a dvr::TimeLookupFillerTask over a new connection to the recording index at the core's
// database path on the core's task scheduler and returns at once; external chooses the per-level
// tables (the global setting "useexternaltimelookupdb"). Nothing is queued when the index cannot be
// opened or there is no scheduler.
void rebuildTimeLookupTables(bool external);
