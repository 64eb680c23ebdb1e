// The seek task: the next or previous recorded second of a view's record sources.
#include "playback/seek_next_task.h"

#include "records/time_lookups.h"

#include <algorithm>
#include <cstdint>

namespace dvr {

namespace {

constexpr long lowestSecond = -2147483647L - 1;
constexpr long highestSecond = 2147483647L;
// The first window a seek reads, in seconds; each further one is four times wider, so that a seek
// over years without recordings costs a dozen queries and one over dense recordings reads little.
constexpr std::int64_t firstWindow = 3600;

dvrRecordSearch within(dvrRecordSearch search, std::int64_t begin, std::int64_t end)
{
    search.m_from = dvrTime(static_cast<std::int32_t>(begin), 0);
    search.m_to = dvrTime(static_cast<std::int32_t>(end), 0);
    return search;
}

} // namespace

SeekNextTask::SeekNextTask(long start, TemporalDirection direction, dvrView const& view)
    : TimeLookupTask(lowestSecond, highestSecond, view, ALL, -1), m_start(start), m_result(start),
      m_direction(direction)
{
}

SeekNextTask::SeekNextTask(long start, TemporalDirection direction, dvrViewCamera const& camera)
    : TimeLookupTask(lowestSecond, highestSecond, camera, ALL, -1), m_start(start), m_result(start),
      m_direction(direction)
{
}

bool SeekNextTask::isBetter(long second, long result) const
{
    if (m_direction == FORWARD)
        return second > m_start && (result == m_start || second < result);
    return second < m_start && (result == m_start || second > result);
}

void SeekNextTask::execute()
{
    for (SearchPair const& pair : m_searches) {
        if (m_aborted)
            return;
        dvrSharedObject<dvrFrameCache const> cache;
        pair.first.getFrameCache(cache);
        long found = m_start;
        if (std::shared_ptr<TimeLookupReader> const lookup = openLookup(pair.first)) {
            found = seekIndex(*lookup, pair.second);
            closeLookup();
        }
        if (found != m_start && isBetter(found, m_result.load()))
            m_result = found;
        if (cache)
            seekFrameCache(*cache, pair.second);
    }
}

// FIXME: reads coverage at the finest level in widening windows; the reader's own seek, one query of
// the smallest (or first the largest) level, replaces this once the reader offers it.
long SeekNextTask::seekIndex(TimeLookupReader& lookup, dvrRecordSearch const& search)
{
    std::int64_t const searchBegin = search.m_from.secs();
    std::int64_t const searchEnd = std::int64_t{search.m_to.secs()} + (search.m_to.ms_part() > 0 ? 1 : 0);
    std::int64_t width = firstWindow;
    if (m_direction == FORWARD) {
        for (std::int64_t from = std::max<std::int64_t>(std::int64_t{m_start} + 1, searchBegin);
             from < searchEnd && !m_aborted; from = std::min(searchEnd, from + width), width *= 4) {
            std::int64_t const to = std::min(searchEnd, from + width);
            dvrAreaSet<long> found;
            lookup.addCoverage(found, 1, within(search, from, to), FORWARD, this);
            for (auto const& [begin, end] : found.ranges())
                if (end > from)
                    return static_cast<long>(std::max<std::int64_t>(begin, from));
        }
        return m_start;
    }
    for (std::int64_t to = std::min<std::int64_t>(m_start, searchEnd); to > searchBegin && !m_aborted;
         to = std::max(searchBegin, to - width), width *= 4) {
        std::int64_t const from = std::max(searchBegin, to - width);
        dvrAreaSet<long> found;
        lookup.addCoverage(found, 1, within(search, from, to), BACKWARD, this);
        std::vector<std::pair<long, long>> const ranges = found.ranges();
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
            if (range->first < to)
                return static_cast<long>(std::min<std::int64_t>(range->second, to) - 1);
    }
    return m_start;
}

void SeekNextTask::seekFrameCache(dvrFrameCache const& cache, dvrRecordSearch const& search)
{
    dvrRecordSearch::CameraMap const& cameras = search.getCameras();
    std::uint64_t index = cache.getLowerBound();
    for (std::uint64_t upper = cache.getUpperBound(); index < upper; upper = cache.getUpperBound()) {
        for (; index < upper; ++index) {
            dvrDataIndex const& entry = cache[index];
            long const second = entry.t.secs();
            long const result = m_result.load();
            if (second == result || entry.t < search.m_from || !(entry.t < search.m_to))
                continue;
            if (!isBetter(second, result))
                continue;
            auto const found = cameras.find(dvrCameraID(entry.device, entry.channel));
            if (found == cameras.end())
                continue;
            if (found->second.restricted && (found->second.mask() & entry.motionMask) == 0)
                continue;
            m_result = second;
        }
    }
}

} // namespace dvr
