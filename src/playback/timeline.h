// dvrTimeline: the time axis of a playback view: its visible range and zoom scale, selections,
// dragging, and the coverage of recordings along it.
#pragma once

#include "playback/time_lookup_context.h"
#include "playback/view_camera.h"
#include "runtime/area_set.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "selection/interval_selector.h"
#include "tools/interval.h"
#include "tools/time.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

class dvrView;

namespace dvr {
class TimeBufferTask;
}

// The visible span in seconds at a zoom scale: 15 × 6.4906845^(5 - scale), so 5 shows 15 s and 0
// two days (172800 s). A scale outside [0, 5] is reported to the assertion handler and computed.
float convertScaleToSeconds(float scale);

// The visible range of a view's timeline and the coverage of recordings around it. The timeline
// queries a window two visible spans wider on each side (renewed only when less than one span of
// margin is left or a finer level is needed), at the coarsest time-lookup level that still gives one
// bucket per unit of width, and keeps per media type the seconds that hold recordings there. It
// draws nothing: an owner subclasses it, reports its width in units and implements paint; it sets
// the repaint flag, the owner clears it after drawing.
//
// Coverage comes from coverage tasks on the core's scheduler: per media type one forward task from
// the centre of the visible range to the window's end and one backward task from the window's start
// to the centre, over the attached playback camera when there is one, else over the view. Each
// report of a task replaces the coverage inside the task's final area, drops what lies outside the
// window and adds the task's partial results elsewhere; the frame-cache contexts the task hands over
// then add the seconds recorded since (flushFrameCaches, on every report and refresh). Coverage
// slots (index = media type): 0 video, 1 audio, 2 reserved (always empty), 3 the part of the window
// no task has searched yet since the last full query. Every set is replaced whole, so a handle from
// getTimeBuffer is a consistent snapshot.
//
// Raises DVR_NOTIFY_TIMELINE_BOUNDS (37) when the query window changes (inside m_rangeLock) and
// DVR_NOTIFY_CHANGED when a selection operation changed the selections.
//
// Threads: the owner's thread calls setBounds, setScale, refresh, queryTimes, the selection
// operations and the getters; task reports arrive on scheduler workers and the view's notifications
// on the view's threads. Lock order: m_tasksLock, then a task's contexts lock (released again), then
// m_rangeLock, then m_buffersLock; no lock is held while notifying observers except m_rangeLock
// around DVR_NOTIFY_TIMELINE_BOUNDS. Owned by its owner; tasks still running when it goes are not
// waited for (they stop reporting to it).
class dvrTimeline : public dvrObserver, public dvrNotifier {
public:
    // Bit of the flags: the visible range follows the view's time.
    static constexpr int FOLLOW_PLAYBACK = 4;
    static constexpr float s_maxScale = 5.0F;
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
    virtual int GetHeight() const { return 0; }
    virtual std::wstring getToolTip() const { return {}; }
    // Called after the visible range changed.
    virtual void onBoundsChange(dvrTime const& /*oldBegin*/, dvrTime const& /*oldEnd*/) {}
    // Every 5 s an incremental query for remote sources without a frame cache; a full query when
    // due; then follows the view and flushes the frame caches.
    virtual void refresh();

    // The zoom scale, 0 (two days visible) to 5 (15 s), 3 at first.
    virtual float getScale() const { return m_scale; }
    float getCurrentScale() const { return m_scale; }
    // Clamps the scale to [0, 5] and shows its span centred on the current time.
    virtual void setScale(float scale);
    static void validateScale(float& scale);

    // Sets the visible range; the same range again does nothing. Renewing the query window notifies
    // DVR_NOTIFY_TIMELINE_BOUNDS and makes the next refresh query in full. Requests a repaint.
    void setBounds(dvrTime const& begin, dvrTime const& end);
    dvrTime getBegin() const { return m_begin; }
    dvrTime getEnd() const { return m_end; }
    // The query window in seconds [begin, end) and its level.
    long getQueryBegin() const;
    long getQueryEnd() const;
    long getQueryLevel() const;
    bool isDirty() const { return m_dirty.load(); }

    // The time at position x of the width; the begin while the width is 0.
    virtual dvrTime getTime(double x) const;
    // The view's exact time; the last time seen without a view.
    dvrTime getTime() const;
    // Seeks the view to the time (when it differs and lies in the supported dates, 2000 to 2037),
    // then syncWithView.
    void setTime(dvrTime const& time);
    // The playback state at the last sync; 1 for live.
    int getSpeed() const;
    bool isDragging() const { return m_dragging; }
    // With a view and a changed value: grabs or releases the view's time cursor.
    void setDragging(bool dragging);
    dvrSharedObject<dvrView> getView() const;
    // Observes the view (its camera changes make the next refresh query in full) and queries over the
    // playback camera instead when one is given; the same view again changes nothing, the camera
    // included.
    void attachView(dvrSharedObject<dvrView> const& view,
                    dvrSharedObject<dvrViewCamera> const& camera = dvrSharedObject<dvrViewCamera>());
    // Stops observing the view; the playback camera stays.
    void detachView();
    // Takes the view's time and playback state; with FOLLOW_PLAYBACK a time that moved inside the
    // visible range shifts the range along.
    void syncWithView();
    // Whether the last full query had cameras to search.
    bool hasCameras() const { return m_hasCameras; }

    // Starts coverage tasks. Full: every task of both media types is aborted and a forward and a
    // backward task started per media type. Incremental: per media type with coverage, only a
    // forward task from the end of its last covered range (the backward task keeps running); a
    // media type without coverage, and every one after it, is queried in full. Without a view or a
    // playback camera no task starts and the slots are emptied.
    void queryTimes(bool incremental);
    // Adds the seconds the frame-cache contexts of the last reports find since their last flush;
    // returns at once when another thread is replacing coverage.
    void flushFrameCaches();
    // A copy of the handle of a coverage slot (0 to 3); an empty set for any other index.
    dvrSharedObject<dvrAreaSet<long> const> getTimeBuffer(int slot) const;
    // Whether a coverage task is still running (has not reported its end).
    bool isQuerying() const;
    // Stops the database work of every running coverage task; they end soon with what they found.
    void interruptQueries();

    // Repaint bookkeeping for the owner.
    void setNeedRepaint(bool need);
    bool needRepaint() const;
    void setRecreateAreas(bool recreate);
    bool recreateAreas() const;
    void setGridInterval(int interval);
    int getGridInterval() const { return m_gridInterval; }
    // While set, every refresh requests a repaint.
    void setAlert(bool alert) { m_alert = alert; }

    // Selections: the intervals a user marked, one of them the selected one. Each changing operation
    // notifies DVR_NOTIFY_CHANGED after its lock is released.
    Interval getSelectedInterval() const;
    int getSelectedIndex() const;
    void setSelectedInterval(int index);
    bool hasValidSelection() const;
    std::vector<Interval> getSelectedIntervals() const;
    void setSelectionBegin(dvrTime const& time);
    void setSelectionEnd(dvrTime const& time);
    // Removes the selected interval; the index moves to the one before (it stays at 0).
    void removeSelection();
    void clearSelections();
    // Adds an unset interval and selects it.
    void addSelection();
    // One interval from the first millisecond after 1970 to now.
    void selectAll();

    using dvrObserver::receiveNotify;
    // First the two-argument form (an owner's own handling), then task reports (DVR_NOTIFY_CHANGED,
    // DVR_NOTIFY_TASK_DONE), the view's camera changes and the selections' changes.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    class Filler;
    // Task slots: forward video, forward audio, backward video, backward audio.
    static int forwardSlot(int type) { return type; }
    static int backwardSlot(int type) { return 2 + type; }
    void takeReport(dvrNotifier* notifier, bool done);
    // Merges what the task of the media type found into the coverage, within the query window.
    void mergeReport(dvr::TimeBufferTask const& task, int type);
    void abortTask(int slot);
    void startTask(int slot, dvr::TimeBufferTask* task);
    // Whether a remote record source of the view has no frame cache to follow while its search names
    // a camera: its new recordings only reach the timeline by queries.
    bool hasRemoteSourceWithoutCache() const;
    void selectionChanged();

    dvrWeakSharedObject<dvrView> m_view;
    dvrWeakSharedObject<dvrViewCamera> m_viewer;
    int const m_flags;
    std::atomic<bool> m_dirty{false};
    std::atomic<bool> m_alert{false};
    std::atomic<bool> m_hasCameras{false};
    std::time_t m_lastRemoteCheck = std::time(nullptr);
    int m_gridInterval = 0;
    float m_scale = 3.0F;

    mutable std::mutex m_repaintLock;
    bool m_needRepaint = true; // guarded by m_repaintLock
    mutable std::mutex m_recreateLock;
    bool m_recreateAreas = false; // guarded by m_recreateLock

    // Written on the owner's thread under m_rangeLock, read there without it; task reports read
    // them under m_rangeLock.
    dvrTime m_begin;
    dvrTime m_end;
    dvrTime m_time = dvrTime::now(); // owner's thread
    int m_speed = 0;                 // owner's thread
    bool m_dragging = false;         // owner's thread

    mutable std::mutex m_rangeLock;
    long m_queryBegin = 0; // guarded by m_rangeLock
    long m_queryEnd = 0;   // guarded by m_rangeLock
    long m_queryLevel = 1; // guarded by m_rangeLock

    mutable std::recursive_mutex m_selectionLock;
    IntervalSelector m_selections{true}; // guarded by m_selectionLock
    int m_selectedInterval = 0;          // guarded by m_selectionLock

    mutable std::recursive_mutex m_tasksLock;
    std::array<dvrSharedObject<dvr::TimeBufferTask>, 4> m_tasks; // guarded by m_tasksLock

    mutable std::mutex m_buffersLock; // serialises the replacement of coverage sets and contexts
    std::array<dvrSharedObject<dvrAreaSet<long> const>, 4> m_timeBuffers;
    std::array<std::vector<dvr::TimeLookupContext>, 2> m_contexts; // guarded by m_buffersLock
};
