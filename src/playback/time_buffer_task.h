// dvr::TimeLookupTask and dvr::TimeBufferTask: the recorded seconds of a time window, computed on the
// task scheduler from the index of every record source of a view or of one playback camera.
#pragma once

#include "playback/time_lookup_context.h"
#include "records/record_search.h"
#include "records/record_source.h"
#include "runtime/area_set.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

class dvrView;
class dvrViewCamera;

namespace dvr {

class TimeLookupReader;

// The common part of the tasks that read time lookups: the time window in whole seconds, one search
// per record source, the abort flag and the lookup running now, which abort and interrupt stop.
//
// Made on the owner's thread, run once on a scheduler worker under the owner's login (priority 0), or
// synchronously by calling execute; abort and interrupt may come from any thread while execute runs.
class TimeLookupTask : public Task, public dvrAbortChecker, public Abortable {
public:
    using SearchPair = std::pair<dvrRecordSource, dvrRecordSearch>;

    // One search: the window runs from the whole seconds of its begin to its end rounded up.
    explicit TimeLookupTask(SearchPair const& pair);
    // One search per record source of the view's cameras, each filled by the view for the media type
    // (VIDEO, AUDIO or ALL; audio: the given track, or both when track is negative) and limited to
    // [begin, end) seconds. A view without cameras gives one search of the local store that names no
    // stream and so finds nothing.
    TimeLookupTask(long begin, long end, dvrView const& view, MediaType type, int track);
    // One search of the playback camera's record source for the recorded camera it plays: its video
    // (with the camera's motion area while its area search is on) and audio tracks 0 and 1, as the
    // media type and track ask.
    TimeLookupTask(long begin, long end, dvrViewCamera const& camera, MediaType type, int track);

    // Sets the abort flag and stops the lookup running now.
    void abort() override;
    bool checkForAbort() override { return m_aborted.load(); }
    // Stops the lookup running now, leaving the abort flag alone: the task goes on with what it found.
    void interrupt();

    std::int32_t begin() const { return m_begin; }
    std::int32_t end() const { return m_end; }
    std::vector<SearchPair> const& searches() const { return m_searches; }

protected:
    // The lookup of the source, kept where interrupt finds it until closeLookup; null when the source's
    // index cannot be opened.
    std::shared_ptr<TimeLookupReader> openLookup(dvrRecordSource const& source);
    void closeLookup();

    std::atomic<bool> m_aborted{false};
    std::int32_t m_begin = 0;
    std::int32_t m_end = 0;
    std::vector<SearchPair> m_searches;

private:
    std::mutex m_lookupLock;
    std::shared_ptr<TimeLookupReader> m_lookup; // guarded by m_lookupLock
};

// The coverage of a time window: the recorded seconds of the searched streams at the chosen
// resolution, walked in the given direction. Publishes three sets, each replaced whole: the coverage
// found, the searched area (the window once a source has been searched) and the final area (the
// window once every source has been searched: there the coverage replaces what an owner showed). It
// also hands over one frame-cache context per source (contexts), which an owner flushes later for
// the seconds recorded after the lookup.
//
// With one source the task reads it itself. With several it runs one sub-task per source on the
// core's scheduler, so that a slow remote source does not hold up the others, and republishes after
// every report of a sub-task; it returns once none runs any more (at once when the scheduler took
// none). A source whose index cannot be opened contributes nothing; a task with a single such source
// publishes nothing. An aborted task aborts its sub-tasks and still publishes what it found.
//
// Observers hear DVR_NOTIFY_CHANGED after every publication, on the worker, and DVR_NOTIFY_TASK_DONE
// when the run has ended. Lock order: m_subTasksLock, then a sub-task's m_contextsLock, then this
// task's m_contextsLock.
class TimeBufferTask : public TimeLookupTask, public virtual dvrObserver {
public:
    TimeBufferTask(long begin, long end, long resolution, TemporalDirection direction, dvrView const& view,
                   MediaType type, int track);
    TimeBufferTask(long begin, long end, long resolution, TemporalDirection direction, dvrViewCamera const& camera,
                   MediaType type, int track);
    TimeBufferTask(long resolution, TemporalDirection direction, SearchPair const& pair);
    ~TimeBufferTask() override;

    void execute() override;
    // Aborts the lookup and every sub-task still running, and wakes the wait for them.
    void abort() override;

    // Copies of the published handles; any thread.
    dvrSharedObject<dvrAreaSet<long> const> timeBuffer() const { return m_timeBuffer; }
    dvrSharedObject<dvrAreaSet<long> const> finalArea() const { return m_finalArea; }
    dvrSharedObject<dvrAreaSet<long> const> searchedArea() const { return m_searchedArea; }
    // A copy of the frame-cache contexts handed over so far; any thread.
    std::vector<TimeLookupContext> contexts() const;

    using dvrObserver::receiveNotify;
    // The reports of the sub-tasks.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    struct SubTask {
        dvrRecordSource source;
        dvrSharedObject<TimeBufferTask> task; // empty once it has reported its end
        dvrSharedObject<dvrAreaSet<long> const> timeBuffer;
        dvrSharedObject<dvrAreaSet<long> const> searchedArea;
    };

    void executeOne(SearchPair const& pair);
    void executeSeveral();
    // Starts the sub-tasks; false when the scheduler took none.
    void startSubTasks();
    // One merge of the sub-tasks' reports; true when a sub-task was still running during it.
    bool mergeSubTasks();
    void wakeUp();
    void waitForReport();

    long const m_resolution;
    TemporalDirection const m_direction;
    dvrSharedObject<dvrAreaSet<long> const> m_timeBuffer{new dvrAreaSet<long>};
    dvrSharedObject<dvrAreaSet<long> const> m_finalArea{new dvrAreaSet<long>};
    dvrSharedObject<dvrAreaSet<long> const> m_searchedArea{new dvrAreaSet<long>};

    mutable std::shared_mutex m_contextsLock;
    std::vector<TimeLookupContext> m_contexts; // guarded by m_contextsLock

    mutable std::mutex m_subTasksLock;
    std::vector<SubTask> m_subTasks; // guarded by m_subTasksLock

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    int m_reports = 0; // guarded by m_wakeLock: the wake-ups not waited for yet
};

} // namespace dvr
