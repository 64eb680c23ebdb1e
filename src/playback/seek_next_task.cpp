// The seek task: the next or previous recorded second of a view's record sources.
#include "playback/seek_next_task.h"

#include "records/time_lookups.h"

#include <cstdint>

namespace dvr {

namespace {

// Written as a subtraction because 2147483648 does not fit a 32-bit long, and the minus sign is
// applied only after the literal is read.
constexpr long lowestSecond = -2147483647L - 1;
constexpr long highestSecond = 2147483647L;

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

// A result equal to m_start means nothing found yet, so the first second on the right side is
// accepted. Forward from 100: 130 is taken, 120 then replaces it, 125 is refused, and 100 or 90
// never count. Backward mirrors this.
bool SeekNextTask::isBetter(long second, long result) const
{
    if (m_direction == FORWARD)
        return second > m_start && (result == m_start || second < result);
    return second < m_start && (result == m_start || second > result);
}

void SeekNextTask::execute()
{
    for (SearchPair const& pair : m_searches) {
        // Leaves m_result at the best second of the sources searched so far.
        if (m_aborted)
            return;
        dvrSharedObject<dvrFrameCache const> cache;
        pair.first.getFrameCache(cache);
        long found = m_start;
        // Without a lookup, found stays at the start and counts as no hit, but the source's frame
        // cache is still searched. closeLookup is called only after a successful open.
        if (std::shared_ptr<TimeLookupReader> const lookup = openLookup(pair.first)) {
            found = lookup->seekNext(m_start, pair.second, m_direction);
            closeLookup();
        }
        if (found != m_start && isBetter(found, m_result.load()))
            m_result = found;
        if (cache)
            seekFrameCache(*cache, pair.second);
    }
}

void SeekNextTask::seekFrameCache(dvrFrameCache const& cache, dvrRecordSearch const& search)
{
    dvrRecordSearch::CameraMap const& cameras = search.getCameras();
    std::uint64_t index = cache.getLowerBound();
    // The upper bound is read again after each pass, so entries appended meanwhile are visited
    // too; index is never set back, and the scan ends once a pass has brought nothing new.
    for (std::uint64_t upper = cache.getUpperBound(); index < upper; upper = cache.getUpperBound()) {
        for (; index < upper; ++index) {
            dvrDataIndex const& entry = cache[index];
            long const second = entry.t.secs();
            long const result = m_result.load();
            // Skips the second already held before the costlier camera lookup; many frames share
            // one second. The search's time range includes begin and excludes end.
            if (second == result || entry.t < search.begin || !(entry.t < search.end))
                continue;
            if (!isBetter(second, result))
                continue;
            auto const found = cameras.find(dvrCameraID(entry.device, entry.channel));
            if (found == cameras.end())
                continue;
            // With an area search, an entry counts only if its motion touches the area: area 0110
            // and motion 0010 overlap, area 0110 and motion 1000 do not.
            if (found->second.areaSearch && (found->second.searchArea & entry.motionMask) == 0)
                continue;
            m_result = second;
        }
    }
}

} // namespace dvr
