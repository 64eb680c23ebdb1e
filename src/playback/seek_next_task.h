// dvr::SeekNextTask: the nearest recorded second after or before a given second, over every record
// source of a view, found on the task scheduler for the view's jumps to the next recording.
#pragma once

#include "playback/time_buffer_task.h"

#include <atomic>

namespace dvr {

// Searches the time lookup index of each record source (video and all audio of the view's cameras)
// and the entries of the source's frame cache that the index may not hold yet, and keeps the nearest
// second found in the direction of the seek; a second equal to the start never counts. The result
// is the start when nothing was found, when no source can be read, or without the calling login's
// right to recordings (which yields no coverage and no frame cache).
//
// Run on a scheduler worker (observers hear DVR_NOTIFY_TASK_DONE) or synchronously with execute.
// abort stops it after the source being searched.
class SeekNextTask : public TimeLookupTask {
public:
    SeekNextTask(long start, TemporalDirection direction, dvrView const& view);
    SeekNextTask(long start, TemporalDirection direction, dvrViewCamera const& camera);

    void execute() override;

    long getStart() const { return m_start; }
    // The start until execute has found something; any thread.
    long getResult() const { return m_result.load(); }
    TemporalDirection getDirection() const { return m_direction; }

private:
    // Whether second is nearer than the present result.
    bool isBetter(long second, long result) const;
    void seekFrameCache(dvrFrameCache const& cache, dvrRecordSearch const& search);

    long const m_start;
    std::atomic<long> m_result;
    TemporalDirection const m_direction;
};

} // namespace dvr
