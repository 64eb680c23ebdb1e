// Tests of the least recording store: the text-event queue.
#include "store/file_system.h"

#include <UnitTest++/UnitTest++.h>

#include <memory>

using dvr::UString;

// Pushes one event, stops the writer and pushes another: only the first is taken, with its time
// and link, and taking the rows empties the queue, so a second call returns none.
SUITE(Store)
{
    TEST(TextEventsQueueUntilTheWriterStops)
    {
        dvrFileSystem store;
        store.pushTextEvent(10, dvr::US("a"), dvr::US("b"), dvr::US("c"));
        store.stopFileWrite();
        store.pushTextEvent(11, dvr::US("late"), UString(), UString());
        std::vector<dvrFileSystem::TextEventRow> const rows = store.takeTextEvents();
        REQUIRE CHECK_EQUAL(1u, rows.size());
        CHECK_EQUAL(10, rows[0].time);
        CHECK_EQUAL("c", rows[0].link.getUTF8());
        CHECK(store.takeTextEvents().empty());
    }
}
