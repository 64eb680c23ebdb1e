// dvrView::BufferFiller: the thread that keeps the frame index of one record source filled around a
// view's playback time and hands it to the view's cameras of that source.
#pragma once

#include "playback/view.h"
#include "playback/view_index.h"
#include "records/record_source.h"
#include "runtime/login_state.h"
#include "tools/time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class dvrDataIndex;
class dvrFrameCacheReader;

// Keeps an index of the recorded frames of one record source from about 10 s before the playback time
// to about 10 s after it: the frame rows of the source's index database (dvr::ViewIndex) and the
// entries of its frame cache, which holds frames recorded so recently that the database may lack
// them. It queries again only when the playback time comes within 2 s of an edge of its window
// [bufBegin, bufEnd) or leaves it, and then only the part of [t - 10 s, t + 10 s) the window lacks; an
// edge more than 20 s away is trimmed to 10 s. Every fill publishes a new set (never changed
// afterwards) and hands it with the window to each camera of the view that reads from the source
// (dvrView::updateIndexBuffer). A seek out of the window interrupts the query in progress: its rows
// are for the wrong window, and the window and set stay as they were.
//
// Owned by its view, which makes, resumes and destroys it (updateFillers, syncCameras, the view's
// destructor). Threads: its own thread runs the fills under a copy of the creating thread's login;
// resume, destroy and the getters on any other thread. Lock order: the view's fillers lock before
// m_timeMutex and m_dbMutex; m_viewMutex is held across every call the thread makes into the view.
// Times in ms.
class dvrView::BufferFiller {
public:
    using Rows = std::set<dvrDataIndex>;

    // The distance from an edge that starts a refill, the distance filled on each side and the
    // distance beyond which an edge is trimmed.
    static constexpr std::int64_t EdgeMs = 2000;
    static constexpr std::int64_t FillMs = 10000;
    static constexpr std::int64_t TrimMs = 20000;
    // The longest wait while the frame cache holds entries older than the playback time, so newly
    // recorded frames reach playback near the present.
    static constexpr std::int64_t CachePollMs = 40;
    // After a cycle failed (its source threw: a service missing, a database gone), the thread logs it
    // and pauses before the next cycle: FirstFailurePauseMs, doubled after each further failure up to
    // LongestFailurePauseMs, measured on dvrSteadyClock; a good cycle starts over. destroy ends a
    // pause at once; resume does not.
    static constexpr std::int64_t FirstFailurePauseMs = 100;
    static constexpr std::int64_t LongestFailurePauseMs = 5000;
    static constexpr std::int64_t FailureSliceMs = 50;

    // The window starts empty at the view's whole playback second; the thread starts with start.
    BufferFiller(dvrView& view, dvrRecordSource source);
    // destroy.
    ~BufferFiller();
    BufferFiller(BufferFiller const&) = delete;
    BufferFiller& operator=(BufferFiller const&) = delete;

    void start();
    // Asks for the index around t; with reset the index is handed out again even when the window is
    // good (new cameras of the source receive it). A t outside the window interrupts the running query.
    void resume(dvrTime const& t, bool reset);
    // Lets go of the view, interrupts the running query, ends the thread and joins it; idempotent.
    void destroy();

    dvrRecordSource const& getSource() const { return m_source; }
    dvrTime getBufBegin() const { return dvrTime::convertMillis(m_bufBegin.load()); }
    dvrTime getBufEnd() const { return dvrTime::convertMillis(m_bufEnd.load()); }
    // A copy of the published index handle; null before the first fill.
    std::shared_ptr<Rows const> getBuffer() const;

private:
    void entry();
    // One cycle: wait, then refill when the window no longer serves the playback time.
    void cycle();
    void refill(dvrTime const& t, dvrRecordSearch search);
    // Waits for resume or destroy, at most ms (unlimited when ms is negative).
    void wait(std::int64_t ms);
    bool stopping() const { return m_stop.load(); }
    // Hands the index out to the view's cameras of the source; nothing once the view let go.
    void handOut();
    // The reader of the source's frame cache, made anew so its next flush starts at the oldest entry.
    void restartReader();
    // Logs a failed cycle and waits before the next (see FirstFailurePauseMs).
    void pauseAfterFailure(char const* what);

    std::mutex m_viewMutex;
    dvrView* m_view; // guarded by m_viewMutex; null once the filler let go of the view

    std::mutex m_timeMutex;
    dvrTime m_time;        // guarded by m_timeMutex
    bool m_reset = false;  // guarded by m_timeMutex
    bool m_posted = false; // guarded by m_timeMutex
    std::condition_variable m_wakeup;

    // Written by the filler thread only; read by resume to decide whether to interrupt.
    std::atomic<std::int64_t> m_bufBegin;
    std::atomic<std::int64_t> m_bufEnd;

    dvrRecordSource const m_source;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_bufferMutex;
    std::shared_ptr<Rows const> m_buffer; // guarded by m_bufferMutex

    // The index database, kept from one refill to the next while it serves (see
    // dvr::ViewIndex::Connection::reusable); filler thread only, released when the thread ends.
    std::unique_ptr<dvr::ViewIndex::Connection> m_connection;
    std::mutex m_dbMutex;
    dvr::ViewIndex::Connection* m_db = nullptr; // guarded by m_dbMutex; the connection of the running fill

    std::unique_ptr<dvrFrameCacheReader> m_reader; // filler thread only
    std::int64_t m_failurePauseMs = 0;             // filler thread only; 0 after a good cycle
    dvr::LoginState const m_login;
    std::mutex m_stopLock; // serialises destroy
    std::thread m_thread;
};
