// dvrFileSystem: the recording store, here with what the core and the start-up use of it.
#pragma once

#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The recording store. One process-wide instance, g_filesystem, exists while storage is configured.
// While it exists it takes the text events of the whole process (the core's answer to the object
// model's dvr::CoreServices::pushTextEvent queues them here).
//
// FIXME: the recording store replaces the least behaviour here: page files, the index database with
// its TextEvent table, the writer and inserter threads. Until then text events wait in a queue that
// the index writer will drain.
//
// Any thread may push text events; the queue has its own lock.
class dvrFileSystem {
public:
    // One row of the index's text events: time in seconds since 1970, text, extra text, link.
    struct TextEventRow {
        std::int64_t time = 0;
        dvr::UString text;
        dvr::UString extraText;
        dvr::UString link;
    };

    // The system-error id "recordingconf": storage has not been set up.
    static dvr::UString const sc_recordingConfigurationError;

    dvrFileSystem() = default;
    ~dvrFileSystem() = default;
    dvrFileSystem(dvrFileSystem const&) = delete;
    dvrFileSystem& operator=(dvrFileSystem const&) = delete;

    // Queues a text event for the recording index and returns at once. Ignored after stopFileWrite.
    void pushTextEvent(std::int64_t time, dvr::UString const& text, dvr::UString const& extraText,
                       dvr::UString const& link);
    // Hands over the queued rows in queuing order and empties the queue.
    std::vector<TextEventRow> takeTextEvents();

    // Stops the writer: nothing is queued or written afterwards.
    void stopFileWrite();
    bool isWriting() const { return m_writing.load(); }

private:
    mutable std::mutex m_lock;
    std::vector<TextEventRow> m_textEvents; // guarded by m_lock
    std::atomic<bool> m_writing = true;
};

// The process-wide recording store; null while no storage is configured.
extern dvrFileSystem* g_filesystem;

// Queues a task on the core's task scheduler that rebuilds the time-lookup index and returns at once.
// FIXME: the time-lookup index comes with the recording store; until then there is nothing to
// rebuild and no task is queued.
void rebuildTimeLookupTables();
