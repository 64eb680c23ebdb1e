// Tests of the send order of responses: small answers overtake large ones, streams queue last.
#include "server/send_order.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <map>
#include <string>

namespace {

TEST(ResponseWeightIsTheNextPowerOfTwo)
{
    struct Case {
        std::uint64_t size;
        std::uint64_t weight;
    };
    Case const cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1000, 1024}, {1048576, 1048576}};
    for (Case const& c : cases)
        CHECK_EQUAL(c.weight, dvr::responseWeight(c.size));
}

// The queue of the worked example: a 1 MiB answer being sent, then small and middle-sized ones.
TEST(SmallResponsesOvertakeLargerOnesQueuedBehindTheFirst)
{
    std::map<std::uint64_t, int> queue;
    auto add = [&queue](std::uint64_t size, bool stream = false) {
        std::uint64_t const key = dvr::sendOrderKey(queue, dvr::responseWeight(size), stream);
        CHECK(queue.find(key) == queue.end());
        queue.emplace(key, 0);
        return key;
    };
    CHECK_EQUAL(0u, add(1048576));
    CHECK_EQUAL(4u, add(1));
    CHECK_EQUAL(6u, add(1));
    CHECK_EQUAL(8192u, add(1000));
    CHECK_EQUAL(8u, add(1));
    // A stream goes behind everything, and a small answer after it still overtakes it.
    std::uint64_t const stream = add(10, true);
    CHECK(stream > 8192u);
    CHECK(add(1) < 8192u);
}

} // namespace
