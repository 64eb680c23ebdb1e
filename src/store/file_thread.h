// dvrFileThread: the recording store's writer, laying queued frames into page files.
#pragma once
#include "store/file.h"
#include "store/inserter_thread.h"
#include "store/write_queue.h"

#include <boost/optional/optional.hpp>

#include <atomic>
#include <thread>
#include <vector>

class dvrFileSystem;

// The writer of one store, owned by it: started by startFileWrite and stopped (before the inserter)
// by stopFileWrite. Takes every queued frame at once and writes each group of frames into one page
// at the cursor. Written data is flushed to the disk before its frames and the cursor's new position
// go to the inserter, so no committed row points at bytes that may not be on the disk. A record left
// with NEXT_FRAME_FOLLOWS when its group is cut short (page change, write failure, stop) has the flag
// cleared in the file, so that readers stop at it.
//
// The thread holds the store's cursor lock and batch lock while it writes a batch.
class dvrFileThread {
public:
    explicit dvrFileThread(dvrFileSystem& store) : m_store(store) {}
    ~dvrFileThread();
    dvrFileThread(dvrFileThread const&) = delete;
    dvrFileThread& operator=(dvrFileThread const&) = delete;

    void start();
    // Asks the thread to end and joins it; frames queued and groups still open are written first.
    void stop();

private:
    // The record written last when it carried NEXT_FRAME_FOLLOWS.
    struct OpenRecord {
        dvrFile file;
        std::uint32_t offset = 0;
        dvrImageHeader head;
    };

    void entry();
    void writeBatch(std::vector<dvrWriteQueue::Frame>& batch);
    // Writes one record at the cursor; its length, or -1 when a write failed.
    std::int32_t writeFrameWithHeaders(dvrFile& file, dvrFileQueueData& record, std::vector<char*> const& blocks,
                                       bool first);
    // Moves the cursor to the next page once that page's rows are committed as deleted; false (the
    // cursor unchanged) when the store has no partitions or the deletion could not be committed.
    bool changePage();
    void closeOpenGroup();
    // Flushes the files written to and hands their frames with the cursor to the inserter.
    void handOver();

    dvrFileSystem& m_store;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    boost::optional<OpenRecord> m_openGroup;
    std::vector<dvrWrittenFrame> m_written;
    std::vector<dvrFile> m_touched;
};
