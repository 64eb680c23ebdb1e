// Unique names of exported clips.
#include "web/ui/clip_file.h"

#include "testing/temp_folder.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTest++.h>

#include <sys/stat.h>

#include <string>

SUITE(ClipFile)
{
    TEST(ClipsOfTheSameMinuteGetNumberedNamesAndAReleasedNameIsFreeAgain)
    {
        dvr::testing::TimeZoneScope const zone("UTC");
        dvr::testing::TempFolder const temp;
        dvr::UString const folder = dvr::UString::fromUTF8((temp.path() / "Cache").string());
        // 2016-03-03 14:05:30 UTC
        dvrTime const begin(1457013930, 0);
        std::optional<dvr::UString> const first = dvr::reserveClipFile(folder, begin);
        std::optional<dvr::UString> const second = dvr::reserveClipFile(folder, begin);
        std::optional<dvr::UString> const third = dvr::reserveClipFile(folder, dvrTime(1457013959, 0));
        CHECK(first && *first == dvr::US("2016-03-03_1405.mp4"));
        CHECK(second && *second == dvr::US("2016-03-03_1405_2.mp4"));
        CHECK(third && *third == dvr::US("2016-03-03_1405_3.mp4"));
        struct stat info{};
        CHECK_EQUAL(0, ::stat((folder.getUTF8() + "/2016-03-03_1405_2.mp4").c_str(), &info));

        dvr::releaseClipFile(folder, *second);
        std::optional<dvr::UString> const again = dvr::reserveClipFile(folder, begin);
        CHECK(again && *again == dvr::US("2016-03-03_1405_2.mp4"));
    }

    TEST(AFolderThatCannotBeMadeGivesNoName)
    {
        CHECK(!dvr::reserveClipFile(dvr::US("/proc/no/such/folder"), dvrTime(1000, 0)).has_value());
        CHECK(!dvr::reserveClipFile(dvr::UString(), dvrTime(1000, 0)).has_value());
    }
}
