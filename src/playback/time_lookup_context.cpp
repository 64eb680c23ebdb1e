// Following a record source's frame cache for the seconds recorded after a coverage query.
#include "playback/time_lookup_context.h"

#include "store/inserter_thread.h"
#include "tools/camera_id.h"

namespace dvr {

TimeLookupContext::TimeLookupContext(dvrRecordSource const& source_, dvrRecordSearch const& search)
    : source(source_), begin(search.begin), end(search.end), cameras(search.getCameras())
{
    source.getFrameCache(frameCache);
}

void TimeLookupContext::take(dvrDataIndex const& entry, TimeBufferProcessor& processor)
{
    auto const [first, last] = getTimelineInterval(entry.t, entry.durationMs.value_or(0));
    if (last == lastSecond)
        return;
    auto const found = cameras.find(dvrCameraID(entry.device, entry.channel));
    if (found == cameras.end())
        return;
    // One common bit is enough to pass; an entry without any motion bits fails every area search.
    if (found->second.areaSearch && (found->second.searchArea & entry.motionMask) == 0)
        return;
    for (long second = first; second <= last; ++second) {
        lastSecond = second;
        processor.push(second);
    }
}

void TimeLookupContext::flush(TimeBufferProcessor& processor)
{
    if (!frameCache)
        return;
    // Entries the cache has already dropped are skipped: position 0 with a lower bound of 500
    // starts at 500.
    if (nextIndex < frameCache->getLowerBound())
        nextIndex = frameCache->getLowerBound();
    for (;;) {
        // The upper bound is read again after each run, to take in entries added while the loop
        // was busy.
        for (std::uint64_t upper = frameCache->getUpperBound(); nextIndex < upper;
             upper = frameCache->getUpperBound()) {
            for (; nextIndex < upper; ++nextIndex)
                take((*frameCache)[nextIndex], processor);
        }
        if (frameCache->isVolatile())
            return;
        // A retired cache: entries pushed before it was retired are read first.
        if (frameCache->getUpperBound() > nextIndex)
            continue;
        dvrSharedObject<dvrFrameCache const> current;
        source.getFrameCache(current);
        // The source has no successor yet, so cache and position are kept for the next flush.
        if (current.operator->() == frameCache.operator->())
            return;
        // Sequence numbers run on from cache to cache: at position 120, a new cache starting at
        // 120 or below continues the old one, while one starting at 121 has lost entry 120.
        if (!current || current->getLowerBound() > nextIndex) {
            frameCache = dvrSharedObject<dvrFrameCache const>();
            nextIndex = 0;
            return;
        }
        frameCache = current;
    }
}

} // namespace dvr
