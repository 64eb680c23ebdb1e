// dvr::TimeLookupContext: follows the frame cache of one record source after a coverage query, so
// that seconds recorded since then join the coverage without a new query; dvr::TimeBufferProcessor
// receives those seconds.
#pragma once

#include "records/record_search.h"
#include "records/record_source.h"
#include "runtime/shared_object.h"
#include "store/frame_cache.h"
#include "tools/time.h"

#include <cstdint>

namespace dvr {

// Receives every second a context finds in a frame cache.
class TimeBufferProcessor {
public:
    virtual ~TimeBufferProcessor() = default;
    virtual void push(long second) = 0;
};

// One record source and media query of a coverage task: the source, the cache followed (empty once
// detached), the search's window and camera map, the sequence number of the next cache entry to read
// and the last second pushed. A plain value: one thread flushes it at a time; copies share the cache.
class TimeLookupContext {
public:
    // Copies both, starts at position 0 (the cache's first entry) and takes the source's current
    // frame cache, which is none without the calling login's right to recordings.
    TimeLookupContext(dvrRecordSource const& source, dvrRecordSearch const& search);

    // Pushes the seconds of every cache entry from the position on whose camera is in the search and
    // passes its area (each second of an entry that lasts longer, once; an entry whose last second is
    // the last one pushed adds nothing), up to the cache's end. At the end of a retired cache it moves
    // into the source's new one when that continues it; when entries were lost in between, or the
    // source has no cache any more, it detaches (empty cache, position 0) and flushes nothing more.
    void flush(TimeBufferProcessor& processor);
    bool isDetached() const { return !frameCache; }

    dvrRecordSource source;
    dvrSharedObject<dvrFrameCache const> frameCache;
    dvrTime begin;
    dvrTime end;
    dvrRecordSearch::CameraMap cameras;
    std::uint64_t nextIndex = 0;
    long lastSecond = 0;

private:
    // Pushes the seconds of one entry when it passes.
    void take(dvrDataIndex const& entry, TimeBufferProcessor& processor);
};

} // namespace dvr
