// dvrTimeline: the time axis of a playback view and the coverage of recordings along it.
#pragma once

#include "runtime/area_set.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "tools/time.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

class dvrView;

namespace dvr {
class TimeBufferTask;
}

// The visible range of a view's timeline and the coverage of recordings around it. The timeline
// queries a window two visible spans wider on each side (renewed only when less than one span of
// margin is left or a finer level is needed), at the coarsest time-lookup level that still gives one
// bucket per unit of width, and keeps per media type the seconds that hold recordings there. It
// draws nothing: an owner subclasses it, reports its width in units and implements paint.
//
// Coverage comes from coverage tasks on the core's scheduler: per media type one forward task from
// the centre of the visible range to the window's end and one backward task from the window's start
// to the centre. Each report of a task replaces the coverage inside the task's final area, drops
// what lies outside the window and adds the task's partial results elsewhere. Coverage slots (index
// = media type): 0 video, 1 audio, 2 reserved (always empty), 3 the part of the window no task has
// searched yet since the last full query. Every set is replaced whole, so a handle from
// getTimeBuffer is a consistent snapshot.
//
// Threads: the owner's thread calls setBounds, refresh, queryTimes and the getters; task reports
// arrive on scheduler workers and the view's notifications on the view's threads. Lock order:
// m_tasksLock, then m_rangeLock, then m_buffersLock; no lock is held while notifying observers
// except m_rangeLock around DVR_NOTIFY_TIMELINE_BOUNDS. Owned by its owner; tasks still running when
// it goes are not waited for (they stop reporting to it).
//
// FIXME: the zoom scale, selections, dragging, moving the view's time, repaint and grid bookkeeping
// and the playback-camera form are not built; the coverage of seconds recorded after a query is not
// followed through the frame caches but by an incremental query at most every 5 s (see refresh).
class dvrTimeline : public dvrObserver, public dvrNotifier {
public:
    // Bit of the flags: the visible range follows the view's time.
    static constexpr int FOLLOW_PLAYBACK = 4;
    // Coverage slots.
    static constexpr int VideoSlot = 0;
    static constexpr int AudioSlot = 1;
    static constexpr int ReservedSlot = 2;
    static constexpr int PendingSlot = 3;

    // Attaches the view and shows now ± 1800 s, which marks a full query due at the first refresh.
    dvrTimeline(dvrSharedObject<dvrView> const& view, int flags);
    // Stops observing; running tasks are not aborted.
    ~dvrTimeline() override;
    dvrTimeline(dvrTimeline const&) = delete;
    dvrTimeline& operator=(dvrTimeline const&) = delete;

    // The owner's drawing; never called by the timeline.
    virtual void paint(bool full) = 0;
    // The width in the owner's units; the query level gives about one bucket per unit.
    virtual int GetWidth() const { return 0; }
    // Called after the visible range changed.
    virtual void onBoundsChange(dvrTime const& /*oldBegin*/, dvrTime const& /*oldEnd*/) {}
    // Requeries coverage when due, follows the view's time.
    virtual void refresh();

    // Sets the visible range; the same range again does nothing. Renewing the query window notifies
    // DVR_NOTIFY_TIMELINE_BOUNDS and makes the next refresh query in full.
    void setBounds(dvrTime const& begin, dvrTime const& end);
    dvrTime getBegin() const { return m_begin; }
    dvrTime getEnd() const { return m_end; }
    // The query window in seconds [begin, end) and its level.
    long getQueryBegin() const;
    long getQueryEnd() const;
    long getQueryLevel() const;

    // The view's exact time; the last time seen without a view.
    dvrTime getTime() const;
    // The playback state at the last sync; 1 for live.
    int getSpeed() const;
    dvrSharedObject<dvrView> getView() const;
    // Observes the view (its camera changes make the next refresh query in full); the same view
    // again changes nothing.
    void attachView(dvrSharedObject<dvrView> const& view);
    void detachView();
    // Takes the view's time and playback state; with FOLLOW_PLAYBACK a time that moved inside the
    // visible range shifts the range along.
    void syncWithView();

    // Starts coverage tasks. Full: every task of both media types is aborted and a forward and a
    // backward task started per media type. Incremental: per media type with coverage, only a
    // forward task from the end of its last covered range (the backward task keeps running); a
    // media type without coverage, and every one after it, is queried in full. Without a view no
    // task starts and the slots are emptied.
    void queryTimes(bool incremental);
    // A copy of the handle of a coverage slot (0 to 3); an empty set for any other index.
    dvrSharedObject<dvrAreaSet<long> const> getTimeBuffer(int slot) const;
    // Whether a coverage task is still running (has not reported its end).
    bool isQuerying() const;
    // Stops the database work of every running coverage task; they end soon with what they found.
    void interruptQueries();

    using dvrObserver::receiveNotify;
    // Task reports (DVR_NOTIFY_CHANGED, DVR_NOTIFY_TASK_DONE) and the view's camera changes.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    // Task slots: forward video, forward audio, backward video, backward audio.
    static int forwardSlot(int type) { return type; }
    static int backwardSlot(int type) { return 2 + type; }
    void takeReport(dvrNotifier* notifier, bool done);
    // Merges what the task of the media type found into the coverage, within the query window.
    void mergeReport(dvr::TimeBufferTask const& task, int type);
    void abortTask(int slot);
    void startTask(int slot, dvr::TimeBufferTask* task);

    dvrWeakSharedObject<dvrView> m_view;
    int const m_flags;
    std::atomic<bool> m_dirty{false};
    std::atomic<bool> m_recreateAreas{false};
    std::time_t m_lastRemoteCheck = std::time(nullptr);

    dvrTime m_begin;                 // owner's thread
    dvrTime m_end;                   // owner's thread
    dvrTime m_time = dvrTime::now(); // owner's thread
    int m_speed = 0;                 // owner's thread

    mutable std::mutex m_rangeLock;
    long m_queryBegin = 0; // guarded by m_rangeLock
    long m_queryEnd = 0;   // guarded by m_rangeLock
    long m_queryLevel = 1; // guarded by m_rangeLock

    mutable std::recursive_mutex m_tasksLock;
    std::array<dvrSharedObject<dvr::TimeBufferTask>, 4> m_tasks; // guarded by m_tasksLock

    mutable std::mutex m_buffersLock; // serialises the replacement of coverage sets
    std::array<dvrSharedObject<dvrAreaSet<long> const>, 4> m_timeBuffers;
};
