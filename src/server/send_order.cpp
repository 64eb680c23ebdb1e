// The weight of a response in the send order.
#include "server/send_order.h"

namespace dvr {

std::uint64_t responseWeight(std::uint64_t size)
{
    if (size < 2)
        return 1;
    std::uint64_t weight = 2;
    while (weight < size && weight < (std::uint64_t{1} << 62))
        weight *= 2;
    return weight;
}

} // namespace dvr
