// The coverage task: the recorded seconds of a window, read from the time lookups of a view's sources.
#include "playback/time_buffer_task.h"

#include "playback/view.h"
#include "records/time_lookups.h"
#include "runtime/notify_flag.h"

#include <optional>

namespace dvr {

namespace {

long roundUp(dvrTime const& time)
{
    return static_cast<long>(time.secs()) + (time.ms_part() > 0 ? 1 : 0);
}

} // namespace

TimeLookupTask::TimeLookupTask(SearchPair const& pair)
    : Task(0), m_begin(static_cast<std::int32_t>(pair.second.m_from.secs())),
      m_end(static_cast<std::int32_t>(roundUp(pair.second.m_to))), m_searches{pair}
{
}

TimeLookupTask::TimeLookupTask(long begin, long end, dvrView const& view, MediaType type, int track)
    : Task(0), m_begin(static_cast<std::int32_t>(begin)), m_end(static_cast<std::int32_t>(end))
{
    dvrTime const from(static_cast<std::int32_t>(begin), 0);
    dvrTime const to(static_cast<std::int32_t>(end), 0);
    std::vector<dvrRecordSource> const sources = view.getRecordSources();
    if (sources.empty()) {
        dvrRecordSearch search;
        search.m_from = from;
        search.m_to = to;
        m_searches.emplace_back(dvrRecordSource(), search);
        return;
    }
    bool const video = type == VIDEO;
    std::optional<int> audioTrack;
    if (type != AUDIO)
        audioTrack = -1;
    else if (track >= 0)
        audioTrack = track;
    for (dvrRecordSource const& source : sources) {
        dvrRecordSearch search;
        view.getRecordSearch(search, &source, video, audioTrack);
        search.m_from = from;
        search.m_to = to;
        m_searches.emplace_back(source, search);
    }
}

void TimeLookupTask::abort()
{
    m_aborted = true;
    interrupt();
}

void TimeLookupTask::interrupt()
{
    std::shared_ptr<TimeLookupReader> lookup;
    {
        std::lock_guard lock(m_lookupLock);
        lookup = m_lookup;
    }
    if (lookup)
        lookup->interrupt();
}

std::shared_ptr<TimeLookupReader> TimeLookupTask::openLookup(dvrRecordSource const& source)
{
    std::shared_ptr<TimeLookupReader> const lookup = service<TimeLookups>().open(source);
    std::lock_guard lock(m_lookupLock);
    m_lookup = lookup;
    return lookup;
}

void TimeLookupTask::closeLookup()
{
    std::shared_ptr<TimeLookupReader> released;
    std::lock_guard lock(m_lookupLock);
    released.swap(m_lookup);
}

TimeBufferTask::TimeBufferTask(long begin, long end, long resolution, TemporalDirection direction, dvrView const& view,
                               MediaType type, int track)
    : TimeLookupTask(begin, end, view, type, track), m_resolution(resolution), m_direction(direction)
{
}

TimeBufferTask::TimeBufferTask(long resolution, TemporalDirection direction, SearchPair const& pair)
    : TimeLookupTask(pair), m_resolution(resolution), m_direction(direction)
{
}

void TimeBufferTask::execute()
{
    dvrAreaSet<long> coverage;
    dvrAreaSet<long> searched;
    bool const several = m_searches.size() > 1;
    for (SearchPair const& pair : m_searches) {
        if (m_aborted)
            break;
        std::shared_ptr<TimeLookupReader> const lookup = openLookup(pair.first);
        if (!lookup)
            continue;
        lookup->addCoverage(coverage, m_resolution, pair.second, m_direction, this);
        closeLookup();
        searched.insertArea(static_cast<long>(pair.second.m_from.secs()), roundUp(pair.second.m_to));
        // With several sources the area is final only once all of them are done.
        publish(coverage, searched, !several);
    }
    if (several)
        publish(coverage, searched, true);
}

void TimeBufferTask::publish(dvrAreaSet<long> const& coverage, dvrAreaSet<long> const& searched, bool final)
{
    m_timeBuffer.attach(new dvrAreaSet<long>(coverage));
    m_searchedArea.attach(new dvrAreaSet<long>(searched));
    m_finalArea.attach(final ? new dvrAreaSet<long>(searched) : new dvrAreaSet<long>);
    notify(DVR_NOTIFY_CHANGED);
}

} // namespace dvr
