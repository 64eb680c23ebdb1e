// dvrFileThread: the recording store's writer, laying queued frames into page files.
#pragma once
#include "store/file.h"
#include "store/inserter_thread.h"
#include "store/write_queue.h"

#include <boost/optional/optional.hpp>

#include <atomic>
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
// by stopFileWrite. Takes every queued frame at once and writes each group of frames into one page
// at the cursor. Written data is flushed to the disk before its frames and the cursor's new position
// go to the inserter, so no committed row points at bytes that may not be on the disk. A record left
// with NEXT_FRAME_FOLLOWS when its group is cut short (page change, write failure, stop) has the flag
// cleared in the file, so that readers stop at it.
//
// The thread holds the store's cursor lock and batch lock while it writes a batch. It reports to the
// watchdog (dvr::StoreWatchdog) from start to end, at least every 500 ms while it waits for frames.
class dvrFileThread {
public:
    explicit dvrFileThread(dvrFileSystem& store) : m_store(store) {}
    ~dvrFileThread();
    dvrFileThread(dvrFileThread const&) = delete;
    dvrFileThread& operator=(dvrFileThread const&) = delete;

    void start();
    // Forgets the page recycled ahead: the store's table or pending work was replaced. Cursor lock
    // and batch lock held.
    void forgetRecycledAhead() { m_recycledAhead.reset(); }
    // Asks the thread to end and joins it; frames queued and groups still open are written first.
    void stop();

private:
    // The record written last when it carried NEXT_FRAME_FOLLOWS.
    struct OpenRecord {
        dvrFile file;
        char letter = 0;
        std::uint16_t page = 0;
        std::uint32_t offset = 0;
        dvrImageHeader head;
    };

    void entry();
    void writeBatch(std::vector<dvrWriteQueue::Frame>& batch);
    // Writes one record at the cursor; its length, or -1 when a write failed.
    std::int32_t writeFrameWithHeaders(dvrFile& file, dvrFileQueueData& record, std::vector<char*> const& blocks,
                                       bool first);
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
    // Flushes the files written to and hands their frames with the cursor to the inserter.
    void handOver();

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
    std::vector<dvrWrittenFrame> m_written;
    std::vector<dvrFile> m_touched;
};
