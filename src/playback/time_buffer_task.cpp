// The coverage task: the recorded seconds of a window, read from the time lookups of a view's sources,
// by one sub-task per source when there are several.
#include "playback/time_buffer_task.h"

#include "objects/core_services.h"
#include "playback/view.h"
#include "records/time_lookups.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"

#include <algorithm>
#include <optional>

namespace dvr {

namespace {

// Gives the first whole second at or after the time: 10 s 1 ms becomes 11, while 10 s 0 ms stays
// 10. An end inside a second therefore keeps that second within a half-open window.
long roundUp(dvrTime const& time)
{
    return static_cast<long>(time.secs()) + (time.ms_part() > 0 ? 1 : 0);
}

void setWindow(dvrRecordSearch& search, long begin, long end)
{
    search.begin = dvrTime(static_cast<std::int32_t>(begin), 0);
    search.end = dvrTime(static_cast<std::int32_t>(end), 0);
}

} // namespace

// Only m_begin and m_end are whole seconds: a search from 10.5 s to 20.2 s gives 10 and 21. The
// pair itself is kept as passed, milliseconds included.
TimeLookupTask::TimeLookupTask(SearchPair const& pair)
    : Task(0), m_begin(static_cast<std::int32_t>(pair.second.begin.secs())),
      m_end(static_cast<std::int32_t>(roundUp(pair.second.end))), m_searches{pair}
{
}

TimeLookupTask::TimeLookupTask(long begin, long end, dvrView const& view, MediaType type, int track)
    : Task(0), m_begin(static_cast<std::int32_t>(begin)), m_end(static_cast<std::int32_t>(end))
{
    std::vector<dvrRecordSource> const sources = view.getRecordSources();
    if (sources.empty()) {
        dvrRecordSearch search;
        setWindow(search, begin, end);
        m_searches.emplace_back(dvrRecordSource(), search);
        return;
    }
    bool const video = type == VIDEO || type == ALL;
    // No track: all tracks; -1: no audio.
    std::optional<int> audioTrack = -1;
    // Type AUDIO with track 1 asks for audio 1 and no video; type VIDEO leaves the -1 in place
    // whatever the track is.
    if (type == AUDIO || type == ALL)
        audioTrack = track < 0 ? std::nullopt : std::optional<int>(track);
    for (dvrRecordSource const& source : sources) {
        dvrRecordSearch search;
        view.getRecordSearch(search, &source, video, audioTrack);
        // Must follow getRecordSearch, so that the task's window stands whatever the view wrote
        // into the search.
        setWindow(search, begin, end);
        m_searches.emplace_back(source, search);
    }
}

TimeLookupTask::TimeLookupTask(long begin, long end, dvrViewCamera const& camera, MediaType type, int track)
    : Task(0), m_begin(static_cast<std::int32_t>(begin)), m_end(static_cast<std::int32_t>(end))
{
    dvrCameraID const recorded(camera.getRecordDeviceID(), camera.getRecordChannel());
    dvrRecordSearch search;
    dvrRecordSearch::CameraMap& streams = search.getCameras();
    // The filter applies to video as well, which has only stream 0 here: type ALL with track 1
    // gives audio 1 alone, and a negative track gives video 0 and audio 0 and 1.
    auto const wanted = [track](int number) { return track < 0 || track == number; };
    if ((type == VIDEO || type == ALL) && wanted(0)) {
        dvrRecordSearch::SearchArea& entry = streams[recorded.createIdOfType(VIDEO, 0)];
        if (camera.getAreaSearch()) {
            // An area already set in the entry is widened by the camera's; otherwise the camera's
            // area replaces the unused mask. The mask counts only with areaSearch on, as
            // TimeLookupContext::take shows.
            entry.searchArea = entry.areaSearch ? entry.searchArea | camera.getSearchArea() : camera.getSearchArea();
            entry.areaSearch = true;
        }
    }
    if (type == AUDIO || type == ALL)
        for (int number = 0; number < 2; ++number)
            if (wanted(number))
                streams[recorded.createIdOfType(AUDIO, static_cast<unsigned>(number))] = {};
    setWindow(search, begin, end);
    m_searches.emplace_back(camera.getRecordSource(), search);
}

void TimeLookupTask::abort()
{
    // The flag also covers the times when no lookup is open and interrupt finds nothing to stop:
    // startSubTasks tests it before each new sub-task.
    m_aborted = true;
    interrupt();
}

void TimeLookupTask::interrupt()
{
    std::shared_ptr<TimeLookupReader> lookup;
    {
        // The handle is copied under the lock and used outside it. The copy keeps the reader alive
        // if closeLookup drops the member meanwhile.
        std::lock_guard lock(m_lookupLock);
        lookup = m_lookup;
    }
    if (lookup)
        lookup->interrupt();
}

std::shared_ptr<TimeLookupReader> TimeLookupTask::openLookup(dvrRecordSource const& source)
{
    std::shared_ptr<TimeLookupReader> const lookup = service<TimeLookups>().open(source);
    // Locked only after the open has returned, so an interrupt never waits for a slow source. A
    // null result is stored too, which interrupt tests for.
    std::lock_guard lock(m_lookupLock);
    m_lookup = lookup;
    return lookup;
}

void TimeLookupTask::closeLookup()
{
    // Declared before the lock and so destroyed after it: if this was the last handle, the reader
    // is destroyed with m_lookupLock already free.
    std::shared_ptr<TimeLookupReader> released;
    std::lock_guard lock(m_lookupLock);
    released.swap(m_lookup);
}

TimeBufferTask::TimeBufferTask(long begin, long end, long resolution, TemporalDirection direction, dvrView const& view,
                               MediaType type, int track)
    : TimeLookupTask(begin, end, view, type, track), m_resolution(resolution), m_direction(direction)
{
}

TimeBufferTask::TimeBufferTask(long begin, long end, long resolution, TemporalDirection direction,
                               dvrViewCamera const& camera, MediaType type, int track)
    : TimeLookupTask(begin, end, camera, type, track), m_resolution(resolution), m_direction(direction)
{
}

TimeBufferTask::TimeBufferTask(long resolution, TemporalDirection direction, SearchPair const& pair)
    : TimeLookupTask(pair), m_resolution(resolution), m_direction(direction)
{
}

TimeBufferTask::~TimeBufferTask()
{
    // Has to run here, while the locks and the sub-task list that receiveNotify uses still exist.
    detachNotifiers();
}

void TimeBufferTask::execute()
{
    // Every constructor stores at least one search, so the other branch means two or more.
    // Sub-tasks are built from a single pair and take this branch, which keeps the nesting to one
    // level.
    if (m_searches.size() == 1)
        executeOne(m_searches.front());
    else
        executeSeveral();
}

void TimeBufferTask::executeOne(SearchPair const& pair)
{
    {
        std::unique_lock lock(m_contextsLock);
        m_contexts.clear();
        // Made before the lookup is opened, so a source whose index cannot be opened still hands
        // over its context.
        m_contexts.emplace_back(pair.first, pair.second);
    }
    std::shared_ptr<TimeLookupReader> const lookup = openLookup(pair.first);
    if (!lookup)
        return;
    dvrAreaSet<long> coverage;
    // The task passes itself as the abort checker, so the reader can ask for m_aborted. The set
    // stays local until the call returns; observers never see it half filled.
    lookup->addCoverage(coverage, m_resolution, pair.second, m_direction, this);
    m_timeBuffer.attach(new dvrAreaSet<long>(coverage));
    closeLookup();
    // Set after an aborted or interrupted read too. The end is rounded up: 10.0 s to 20.5 s gives
    // 10 to 21.
    m_finalArea.attach(new dvrAreaSet<long>(static_cast<long>(pair.second.begin.secs()), roundUp(pair.second.end)));
    m_searchedArea = m_finalArea;
    notify(DVR_NOTIFY_CHANGED);
}

void TimeBufferTask::executeSeveral()
{
    {
        std::unique_lock lock(m_contextsLock);
        m_contexts.clear();
    }
    startSubTasks();
    // Each pass waits for a report while a sub-task runs; with none running (none was taken, or
    // all have ended) it publishes at once and the run ends.
    for (;;) {
        bool running = false;
        {
            std::lock_guard lock(m_subTasksLock);
            running = std::any_of(m_subTasks.begin(), m_subTasks.end(), [](SubTask const& sub) { return sub.task; });
        }
        // A sub-task that ends between the test and this wait has raised m_reports by then or will
        // do so, so the wait cannot miss it.
        if (running)
            waitForReport();
        if (!mergeSubTasks())
            return;
    }
}

void TimeBufferTask::startSubTasks()
{
    {
        std::lock_guard lock(m_subTasksLock);
        m_subTasks.clear();
    }
    for (SearchPair const& pair : m_searches) {
        // Sources not yet started are skipped after an abort; the sub-tasks already listed are
        // aborted through m_subTasks.
        if (m_aborted)
            break;
        dvrSharedObject<TimeBufferTask> const sub(new TimeBufferTask(m_resolution, m_direction, pair));
        // Observers and list entry must both be in place before pushTask, because a worker may
        // finish the sub-task before that call returns. A lost end report would leave
        // executeSeveral waiting for good.
        sub->addObserver(this, DVR_NOTIFY_TASK_DONE);
        sub->addObserver(this, DVR_NOTIFY_CHANGED);
        {
            std::lock_guard lock(m_subTasksLock);
            m_subTasks.push_back(SubTask{pair.first, sub, {}, {}});
        }
        TaskScheduler* const scheduler = coreServices().taskScheduler();
        if (scheduler != nullptr && scheduler->pushTask(dvrSharedObject<Task>(sub)))
            continue;
        // A refused sub-task never reports, so its entry has to go or it would count as running
        // for ever.
        sub->removeObservers(this);
        std::lock_guard lock(m_subTasksLock);
        // Searched from the back, where the entry was just added.
        auto const refused = std::find_if(m_subTasks.rbegin(), m_subTasks.rend(),
                                          [&sub](SubTask const& entry) { return entry.task == sub; });
        // Turns the reverse iterator into a forward one to the same element: with three entries
        // and the last one found, this erases index 2.
        if (refused != m_subTasks.rend())
            m_subTasks.erase(std::next(refused).base());
    }
}

bool TimeBufferTask::mergeSubTasks()
{
    // New sets on each merge, because owners may still hold handles to the ones published before.
    auto* const coverage = new dvrAreaSet<long>;
    auto* const searched = new dvrAreaSet<long>;
    bool running = false;
    {
        std::lock_guard lock(m_subTasksLock);
        for (SubTask const& sub : m_subTasks) {
            if (sub.timeBuffer)
                *coverage |= *sub.timeBuffer;
            if (sub.searchedArea)
                *searched |= *sub.searchedArea;
            running = running || sub.task;
        }
    }
    m_timeBuffer.attach(coverage);
    // Stays empty while a sub-task runs, so that an owner keeps what it showed until all sources
    // have ended; then it equals the searched area.
    m_finalArea.attach(running ? new dvrAreaSet<long> : new dvrAreaSet<long>(*searched));
    m_searchedArea.attach(searched);
    notify(DVR_NOTIFY_CHANGED);
    return running;
}

void TimeBufferTask::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* /*data*/)
{
    if (flag != DVR_NOTIFY_CHANGED && flag != DVR_NOTIFY_TASK_DONE)
        return;
    {
        std::lock_guard lock(m_subTasksLock);
        // An entry whose end was already taken has no task and cannot match, so a late report
        // changes no data and merely causes one more merge.
        auto const found = std::find_if(m_subTasks.begin(), m_subTasks.end(), [notifier](SubTask const& sub) {
            return sub.task && static_cast<dvrNotifier*>(sub.task.operator->()) == notifier;
        });
        if (found != m_subTasks.end()) {
            TimeBufferTask& sub = *found->task;
            found->timeBuffer.attach(new dvrAreaSet<long>(*sub.timeBuffer()));
            // A sub-task has a single source, so its final area is empty until that source has
            // been read and its whole window afterwards.
            found->searchedArea.attach(new dvrAreaSet<long>(*sub.finalArea()));
            if (flag == DVR_NOTIFY_TASK_DONE) {
                // Taken at the end report only; taking them at DVR_NOTIFY_CHANGED as well would
                // list the same source twice.
                std::vector<TimeLookupContext> const handed = sub.contexts();
                {
                    std::unique_lock contextsLock(m_contextsLock);
                    m_contexts.insert(m_contexts.end(), handed.begin(), handed.end());
                }
                sub.removeObservers(this);
                // Comes after the copies, since an empty handle is what executeSeveral and
                // mergeSubTasks take as the end of this source.
                found->task = dvrSharedObject<TimeBufferTask>();
            }
        }
    }
    wakeUp();
}

void TimeBufferTask::abort()
{
    TimeLookupTask::abort();
    // The handles are collected under the lock and aborted outside it, and keep each sub-task
    // alive even if its end report empties the entry meanwhile.
    std::vector<dvrSharedObject<TimeBufferTask>> running;
    {
        std::lock_guard lock(m_subTasksLock);
        for (SubTask const& sub : m_subTasks)
            if (sub.task)
                running.push_back(sub.task);
    }
    for (dvrSharedObject<TimeBufferTask> const& sub : running)
        sub->abort();
    // Causes one more merge. The loop itself does not test the abort flag and still waits for the
    // sub-tasks to report their end.
    wakeUp();
}

std::vector<TimeLookupContext> TimeBufferTask::contexts() const
{
    std::shared_lock lock(m_contextsLock);
    return m_contexts;
}

void TimeBufferTask::wakeUp()
{
    {
        std::lock_guard lock(m_wakeLock);
        // A count, not a flag: two reports made before a wait let two waits through.
        ++m_reports;
    }
    m_wake.notify_one();
}

void TimeBufferTask::waitForReport()
{
    std::unique_lock lock(m_wakeLock);
    m_wake.wait(lock, [this] { return m_reports > 0; });
    --m_reports;
}

} // namespace dvr
