// dvr::GapSearchTask: the nearest recorded second beyond a start second, over every record source of a
// view, for the seek thread's jumps over gaps between recordings.
#pragma once

#include "playback/time_buffer_task.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace dvr {

// Searches the time lookups of every record source of the view (video and every audio track of its
// cameras, over all time) for the nearest recorded second strictly after the start (FORWARD) or
// strictly before it (BACKWARD), and answers the start itself when there is none. Each source is read
// coarse to fine: hours, then minutes, then seconds, each finer read only inside the first (last)
// coarse bucket that holds recordings, so a search costs a few small lookups however long the gap.
//
// Made on the seek thread, run once on a scheduler worker under the maker's login (priority 0);
// abort may come from any thread. result is read after DVR_NOTIFY_TASK_DONE, or at any time (the start
// until the run has finished). A source whose index cannot be opened contributes nothing.
//
// FIXME: the coverage tasks' own seek task takes this one's place once it exists.
class GapSearchTask final : public TimeLookupTask {
public:
    GapSearchTask(long start, TemporalDirection direction, dvrView const& view);

    void execute() override;

    long start() const { return m_start; }
    TemporalDirection direction() const { return m_direction; }
    // The nearest recorded second beyond the start, or the start; any thread.
    long result() const { return m_result.load(); }

    // The most lookups one source may cost: an index whose coarse levels claim recordings that its
    // finer levels lack must not make the search walk every bucket.
    static constexpr int MaxLookupsPerSource = 64;

private:
    // The nearest recorded second in [from, to) in the task's direction, reading level levels[index]
    // and finer.
    std::optional<long> find(TimeLookupReader& lookup, dvrRecordSearch search, long from, long to, std::size_t index,
                             int& budget);

    long const m_start;
    TemporalDirection const m_direction;
    std::atomic<long> m_result;
};

} // namespace dvr
