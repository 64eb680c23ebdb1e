// The arithmetic of a clip's frame plan.
#include "backup/frame_plan.h"

#include <array>
#include <cmath>

namespace dvr {

namespace {

// Must stay in ascending order: lookupLevelFor keeps the last entry that still fits.
constexpr std::array<long, 7> kLevels = {1, 5, 15, 60, 300, 900, 3600};

} // namespace

unsigned gridSizeFor(std::size_t count)
{
    unsigned n = 1;
    while (static_cast<std::size_t>(n) * n < count)
        ++n;
    return n;
}

long lookupLevelFor(std::int64_t total, int length)
{
    if (length <= 0)
        return 1;
    std::int64_t const perSecond = total / length;
    long level = 1;
    for (long const candidate : kLevels)
        if (candidate <= perSecond)
            level = candidate;
    return level;
}

std::vector<std::int64_t> planMoments(std::vector<std::pair<long, long>> const& ranges, double step)
{
    std::vector<std::int64_t> moments;
    // A step of zero or less would keep the loop below from ever reaching the end of a range; the
    // negated test turns away NaN as well.
    if (!(step > 0))
        return moments;
    double carry = 0;
    for (auto const& [begin, end] : ranges) {
        double s = static_cast<double>(begin) + carry;
        double const e = static_cast<double>(end);
        // Counted from the range's start, so that rounding does not add up over long ranges.
        for (std::int64_t i = 1; s < e; ++i) {
            moments.push_back(static_cast<std::int64_t>(std::floor(s * 1000.0 + 1e-6)));
            s = static_cast<double>(begin) + carry + static_cast<double>(i) * step;
        }
        // With ranges [0, 1) and [5, 6) and a step of 0.4, the first gives 0, 400 and 800 ms and
        // ends at 1.2; the carry of 0.2 starts the second at 5.2, giving 5200 and 5600 ms.
        carry = s - e;
    }
    return moments;
}

std::int64_t totalSeconds(std::vector<std::pair<long, long>> const& ranges)
{
    std::int64_t total = 0;
    for (auto const& [begin, end] : ranges)
        if (begin < end)
            total += end - begin;
    return total;
}

} // namespace dvr
