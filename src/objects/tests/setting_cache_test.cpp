// The cache of integer settings: values read at first use, changes followed, names the set lacks,
// and changes from other threads.
#include "objects/setting_cache.h"

#include "objects/setting_set.h"
#include "objects/tests/setting_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <thread>

SUITE(SettingCache)
{
    TEST(ValuesAreReadAtFirstUseAndFollowEveryChange)
    {
        setting_fixture::Services services;
        dvrSettingSet set;
        set.add("a", "A", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.setIn("a", 3);
        dvrSettingCache cache(set, {{"a", 7}, {"late", 9}, {"never", 5}});
        // Declared after the cache was made: read at its first use.
        set.add("late", "Late", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.setIn("late", 4);
        CHECK_EQUAL(3, cache.get(0));
        CHECK_EQUAL(4, cache.get(1));
        CHECK_EQUAL(5, cache.get(2)); // the fallback of a name the set lacks

        set.setIn("a", 11);
        set.setI("late", 12);
        CHECK_EQUAL(11, cache.get(0));
        CHECK_EQUAL(12, cache.get(1));
        set.setLimits("a", {0, 8}); // clamps through a change of its own
        CHECK_EQUAL(8, cache.get(0));
    }

    TEST(ChangesFromAnotherThreadEndOnTheNewestValue)
    {
        setting_fixture::Services services;
        dvrSettingSet set;
        set.add("a", "A", "", {DVR_NUMBER, DVR_VALUE_INT});
        dvrSettingCache cache(set, {{"a", 0}});
        std::atomic<bool> done = false;
        std::thread setter([&] {
            for (int i = 1; i <= 2000; ++i)
                set.setIn("a", i);
            done = true;
        });
        int last = 0;
        bool ordered = true;
        while (!done.load()) {
            int const now = cache.get(0);
            ordered = ordered && now >= last;
            last = now;
        }
        setter.join();
        CHECK(ordered);
        CHECK_EQUAL(2000, cache.get(0));
    }
}
