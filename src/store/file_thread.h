// dvrFileThread: the recording store's writer, laying queued frames into page files.
#pragma once
#include "store/file.h"
#include "store/inserter_thread.h"
#include "store/write_queue.h"

#include <boost/optional/optional.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class dvrFileSystem;
struct dvrFileSystemPointer;

// The free bytes of the disk that holds a folder; none when they cannot be queried.
using dvrFreeSpaceQuery = std::function<std::optional<std::int64_t>(dvr::UString const& folder)>;
// The free bytes an unprivileged user may use on the disk that holds folder (statvfs).
std::optional<std::int64_t> systemFreeSpace(dvr::UString const& folder);
// Whether the disk of the default capture folder of partition letter runs short of room for the index
// database at databasePath: only when the database lies in that folder, and then when the free bytes
// are fewer than the database's size + 100 MiB. A failed query counts as room enough (logged).
bool tooLowDiskSpace(char letter, dvr::UString const& databasePath, dvrFreeSpaceQuery const& freeSpace);

// The index entry of a record the writer put at offset of the page file (letter, page); first tells
// whether it starts its group and so gets a Datum row. Audio records carry their playing time.
dvrWrittenFrame describeRecord(dvrImageHeader const& head, dvrTime const& time, dvrCameraID const& camera,
                               char letter, std::uint16_t page, std::uint32_t offset, bool first);

// The writer of one store, owned by it: started by startFileWrite and stopped (before the inserter)
// by stopFileWrite. Takes the queued frames in batches of whole groups of about syncBytes and writes
// each group of frames into one page at the cursor. The records go to the page file about
// writeBytes a call, gathered straight from the queue's blocks with their headers beside them, so
// that every payload byte is copied once, by the kernel: a page file is cut at the cursor when the
// writer comes onto it, so a write that a kill stops part way leaves the file ending inside the torn
// record, which no reader takes for a record. Where a page cannot be cut, the records go with zeros
// in place of the headers and the headers follow, each with the payloads up to the next header when
// these are small.
//
// Written data is flushed to the disk (fdatasync) before its frames and the cursor's new position go
// to the inserter, so no committed row points at bytes that may not be on the disk. Frames that come
// one at a time to an idle writer wait up to gatherMs in the queue for more, so that they go out in
// fewer writes. The flush comes once syncBytes were written since the last one, or syncIntervalMs
// after the first write since the last one, or at a page change, a stop or a flushWritten call:
// frames that reach the writer one at a time, as cameras send them, share one flush across cameras.
// A power cut therefore loses at most the frames written in the last syncIntervalMs besides those
// still queued; a kill loses only the queued ones (the rows of written frames are recovered from the
// page files at the next start). A record left with NEXT_FRAME_FOLLOWS when its group is cut short
// (page change, write failure, stop) has the flag cleared in the file, so that readers stop at it.
//
// A full disk (ENOSPC, EDQUOT) keeps the cursor where it is (moving on would only recycle recordings
// for nothing): the batch is dropped, "recording" is raised once as "Recording stopped: disk full."
// with the free bytes, and the writer drops what comes for a pause of diskFullRetryMs that doubles
// up to 30 s after each failed try; the first write that goes through resolves it. Each change of
// state is logged once.
//
// The thread holds the store's cursor lock and batch lock while it writes a batch, and the cursor
// lock whenever it touches what it wrote and has not handed over. It reports to the watchdog
// (dvr::StoreWatchdog) from start to end, at least every 500 ms while it waits for frames.
class dvrFileThread {
public:
    // Bytes (about) of one write call and of one batch; a flush follows at the latest once syncBytes
    // were written since the last one.
    static constexpr std::uint32_t writeBytes = 1u << 20;
    static constexpr std::uint32_t syncBytes = 8u << 20;
    // Frames that reach an idle writer, fewer than gatherBlocks queue blocks, wait up to gatherMs for
    // more before it takes them; frames that came while it wrote are taken at once.
    static constexpr std::uint32_t gatherBlocks = writeBytes / 8192;
    static constexpr int gatherMs = 40;
    // The longest time (ms) written data waits for its flush: what a power cut may take of the
    // frames the writer took.
    static constexpr int syncIntervalMs = 500;
    // On a page that could not be cut: payloads up to this size (bytes) between two headers are
    // written again with the headers; larger ones are written once (see writeStaged).
    static constexpr std::uint32_t rewriteLimit = 64u << 10;

    explicit dvrFileThread(dvrFileSystem& store) : m_store(store) {}
    ~dvrFileThread();
    dvrFileThread(dvrFileThread const&) = delete;
    dvrFileThread& operator=(dvrFileThread const&) = delete;

    void start();
    // Forgets the page recycled ahead: the store's table or pending work was replaced. Cursor lock
    // and batch lock held.
    void forgetRecycledAhead() { m_recycledAhead.reset(); }
    // Drops the frames written since the last flush without handing them to the inserter: the
    // store's table was replaced and its pending rows went with it. Cursor lock held.
    void discardWritten()
    {
        m_written.clear();
        m_openGroup.reset();
    }
    // Asks the thread to end and joins it; frames queued and groups still open are written first.
    void stop();
    // Flushes what was written since the last flush and hands its frames with the cursor to the
    // inserter now (nothing when all was handed over). Any thread; cursor lock held.
    void flushWritten() { handOver(); }

private:
    // The record written last when it carried NEXT_FRAME_FOLLOWS.
    struct OpenRecord {
        dvrFile file;
        char letter = 0;
        std::uint16_t page = 0;
        std::uint32_t offset = 0;
        dvrImageHeader head;
    };

    // A record staged for the next write: where it lies from the start of the write, its payload's
    // length and blocks (in the batch being written).
    struct StagedRecord {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
        std::vector<char*> const* blocks = nullptr;
    };

    void entry();
    // Takes whole groups from the main queue until they hold syncBytes or the queue is empty. Queue
    // lock held.
    std::vector<dvrWriteQueue::Frame> takeBatch();
    void writeBatch(std::vector<dvrWriteQueue::Frame>& batch);
    // The handle of the page file at the cursor, opened (with the partition's folder made) when the
    // cursor came onto another page; null when the file cannot be opened.
    dvrFile* pageFile();
    // Stages the record behind the records staged before, at the cursor plus the bytes staged: its
    // headers are laid out, its payload stays in its blocks until the write.
    void stageRecord(dvrFileQueueData& record, std::vector<char*> const& blocks, bool first);
    // Writes the staged records into the page file and moves the cursor behind them; their frames
    // then wait for the next flush. False when a write failed: nothing staged counts as written,
    // the cursor stays, and the staged records are dropped (m_failedFirst names the first of them).
    bool writeStaged();
    // Forgets the staged records.
    void dropStaged();
    // After a failed write: reports it, closes the open group and changes page. The batch index to go
    // on from: the first dropped record when it began a group and no retry was used yet, else the
    // next group's first record; none when there is no page to go on with.
    std::optional<std::size_t> afterFailedWrite(std::vector<dvrWriteQueue::Frame> const& batch, int& retries);
    // Moves the cursor to the next page once that page's rows are committed as deleted; false (the
    // cursor unchanged) when the store has no partitions or the deletion could not be committed. In
    // the main store, while the index database's disk runs low, the page after the new one is
    // removed from the disk as well.
    bool changePage();
    // Main store: removes up to three pages ahead of the cursor from the disk while the index
    // database's disk runs low.
    void deletePagesAhead();
    // Deletes the rows of page and, once that is committed, its page file too when physically (a
    // page file is never removed while rows point into it). False when the deletion failed.
    bool deletePage(dvrFileSystemPointer const& page, bool physically);
    bool diskSpaceLow(char letter) const;
    void closeOpenGroup();
    // A write failed for want of room: reports it once, keeps the cursor and pauses writing (see
    // diskFullPause).
    void enterDiskFull();
    // While the disk is full and the pause is not over: true, and the batch is dropped unwritten.
    bool diskFullPause();
    // Flushes the files written to and hands their frames with the cursor to the inserter.
    void handOver();
    // Adds file to those the next flush goes over; the flush is due syncIntervalMs after the first.
    void touch(dvrFile const& file);
    // Whether what was written is due for its flush (see syncBytes and syncIntervalMs).
    bool syncDue() const;
    // How long the thread may wait for frames before a flush is due, at most 500 ms.
    std::chrono::milliseconds waitForFrames() const;
    // Appends the pieces of the staged record's payload to m_pieces.
    void appendPayload(StagedRecord const& record);

    dvrFileSystem& m_store;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    boost::optional<OpenRecord> m_openGroup;
    // The page after the current one, whose rows were handed to the inserter for deletion when the
    // cursor came onto the current page, and the inserter's cycle that commits that.
    struct RecycledAhead {
        char letter = 0;
        std::uint16_t page = 0;
        std::uint64_t cycle = 0;
    };
    boost::optional<RecycledAhead> m_recycledAhead;
    // While the disk is full: when the next write is tried and the pause after that one.
    std::optional<std::chrono::steady_clock::time_point> m_diskFullRetryAt;
    std::chrono::milliseconds m_diskFullPause{0};
    // What was written since the last flush: the frames, the files, their bytes and when the flush
    // is due.
    std::vector<dvrWrittenFrame> m_written;
    std::vector<dvrFile> m_touched;
    std::uint64_t m_unsyncedBytes = 0;
    std::optional<std::chrono::steady_clock::time_point> m_syncDue;

    // The page file at the cursor and where it is.
    std::optional<dvrFile> m_pageFile;
    char m_pageLetter = 0;
    std::uint16_t m_pagePage = 0;
    // Whether the page file was cut at the cursor when the writer came onto it: then nothing lies
    // behind what the writer wrote, and records go out with their headers in one write.
    bool m_pageCut = false;
    // Where in the page file the disk was not yet asked to start writing: the writer asks for whole
    // memory pages only, so that no page is written to the disk twice.
    std::uint32_t m_writeBackFrom = 0;
    // The records staged for the next write, their headers (recordHeaderSize bytes each), their
    // bytes, their frames, and the batch index of the first. Empty between batches.
    std::vector<unsigned char> m_stagedHeaders;
    std::vector<StagedRecord> m_staged;
    std::uint32_t m_stagedBytes = 0;
    std::vector<std::pair<void const*, std::uint32_t>> m_pieces; // reused between writes
    std::vector<dvrWrittenFrame> m_stagedFrames;
    dvrImageHeader m_lastStagedHead;
    std::size_t m_stagedFirst = 0;
    std::size_t m_failedFirst = 0;
};
