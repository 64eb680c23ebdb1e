// The order in which a connection's finished responses are written: small answers overtake large
// ones, live streams queue behind everything.
#pragma once

#include <cstdint>
#include <map>

namespace dvr {

// The weight of a response of size bytes: 1 below 2 bytes, else the smallest power of two, from 2
// up, not below the size.
std::uint64_t responseWeight(std::uint64_t size);

// The send-queue key for a new response of the given weight, given the keys already queued (the
// mapped values are not looked at). S = 2 × weight; every key given is a multiple of S and differs
// from every queued key. A stream (a live video or recording response) goes behind the largest key;
// any other response starts just above the smallest key and moves up by S for every queued entry,
// in ascending order, that lies below key + weight, stopping at the first that does not: so it lands
// before the first large response queued after the entry being sent. An empty queue gives 0.
template <typename Value> std::uint64_t sendOrderKey(std::map<std::uint64_t, Value> const& queue,
                                                     std::uint64_t weight, bool stream)
{
    if (queue.empty())
        return 0;
    std::uint64_t const step = 2 * weight;
    if (stream)
        return (queue.rbegin()->first / step + 1) * step;
    std::uint64_t key = (queue.begin()->first / step + 1) * step;
    for (auto const& entry : queue) {
        if (entry.first >= key + weight)
            break;
        key += step;
    }
    return key;
}

} // namespace dvr
