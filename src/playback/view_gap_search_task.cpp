// The gap search: the nearest recorded second beyond a start, read coarse to fine from time lookups.
#include "playback/view_gap_search_task.h"

#include "playback/view.h"
#include "records/time_lookups.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace dvr {

namespace {

// The levels read, coarsest first; each is a level the recording index keeps.
constexpr std::array<long, 3> s_levels{3600, 60, 1};

// Seconds are stored as signed 32-bit numbers.
constexpr long s_lastSecond = INT32_MAX;

} // namespace

GapSearchTask::GapSearchTask(long start, TemporalDirection direction, dvrView const& view)
    : TimeLookupTask(0, s_lastSecond, view, VIDEO, -1), m_start(start), m_direction(direction), m_result(start)
{
    // Video and every audio track of the view's cameras, per record source.
    m_searches.clear();
    for (dvrRecordSource const& source : view.getRecordSources()) {
        dvrRecordSearch search;
        view.getRecordSearch(search, &source, true, std::nullopt);
        m_searches.emplace_back(source, search);
    }
}

void GapSearchTask::execute()
{
    bool const forward = m_direction == FORWARD;
    long const from = forward ? m_start + 1 : 0;
    long const to = forward ? s_lastSecond : m_start;
    std::optional<long> best;
    for (SearchPair const& pair : m_searches) {
        if (m_aborted || pair.second.getCameras().empty())
            continue;
        std::shared_ptr<TimeLookupReader> const lookup = openLookup(pair.first);
        if (!lookup)
            continue;
        int budget = MaxLookupsPerSource;
        std::optional<long> const found = find(*lookup, pair.second, from, to, 0, budget);
        closeLookup();
        if (found && (!best || (forward ? *found < *best : *found > *best)))
            best = found;
    }
    if (best && !m_aborted)
        m_result = *best;
}

std::optional<long> GapSearchTask::find(TimeLookupReader& lookup, dvrRecordSearch search, long from, long to,
                                        std::size_t index, int& budget)
{
    if (!(from < to) || m_aborted || budget <= 0)
        return std::nullopt;
    --budget;
    long const level = s_levels[index];
    bool const forward = m_direction == FORWARD;
    // The index keeps a bucket under the second it starts at: the bucket holding from starts before it.
    search.m_from = dvrTime(static_cast<std::int32_t>(from / level * level), 0);
    search.m_to = dvrTime(static_cast<std::int32_t>(to), 0);
    dvrAreaSet<long> coverage;
    lookup.addCoverage(coverage, level, search, m_direction, this);
    coverage &= dvrAreaSet<long>(from, to);
    std::vector<std::pair<long, long>> ranges = coverage.ranges();
    if (!forward)
        std::reverse(ranges.begin(), ranges.end());
    bool const finest = index + 1 == s_levels.size();
    for (auto const& [begin, end] : ranges) {
        if (finest)
            return forward ? begin : end - 1;
        // Each bucket of this level in the range, in the direction of the search, read one level finer.
        if (forward) {
            for (long bucket = begin; bucket < end; bucket = (bucket / level + 1) * level)
                if (auto const found =
                        find(lookup, search, bucket, std::min(end, (bucket / level + 1) * level), index + 1, budget))
                    return found;
        } else {
            for (long bucketEnd = end; bucketEnd > begin; bucketEnd = ((bucketEnd - 1) / level) * level)
                if (auto const found = find(lookup, search, std::max(begin, ((bucketEnd - 1) / level) * level),
                                            bucketEnd, index + 1, budget))
                    return found;
        }
        if (m_aborted || budget <= 0)
            break;
    }
    return std::nullopt;
}

} // namespace dvr
