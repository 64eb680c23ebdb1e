// Unique names of exported clips.
#include "web/ui/clip_file.h"

#include "testing/temp_folder.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTest++.h>

#include <sys/stat.h>

#include <regex>
#include <string>

SUITE(ClipFile)
{
    // The name is what a download asks for: beside the minute it carries 128 random bits, so that
    // knowing when another user's clip began does not find it.
    TEST(ClipNamesCarryTheMinuteAndUnguessableBits)
    {
        dvr::testing::TimeZoneScope const zone("UTC");
        dvr::testing::TempFolder const temp;
        dvr::UString const folder = dvr::UString::fromUTF8((temp.path() / "Cache").string());
        // 2016-03-03 14:05:30 UTC
        dvrTime const begin(1457013930, 0);
        std::optional<dvr::UString> const first = dvr::reserveClipFile(folder, begin);
        std::optional<dvr::UString> const second = dvr::reserveClipFile(folder, begin);
        REQUIRE CHECK(first && second);
        std::regex const form("2016-03-03_1405_[0-9a-f]{32}\\.mp4");
        CHECK(std::regex_match(first->getUTF8(), form));
        CHECK(std::regex_match(second->getUTF8(), form));
        CHECK(*first != *second);
        struct stat info{};
        CHECK_EQUAL(0, ::stat((folder.getUTF8() + "/" + second->getUTF8()).c_str(), &info));
        CHECK_EQUAL(0600u, info.st_mode & 0777u);

        dvr::releaseClipFile(folder, *second);
        CHECK(::stat((folder.getUTF8() + "/" + second->getUTF8()).c_str(), &info) != 0);
    }

    TEST(AFolderThatCannotBeMadeGivesNoName)
    {
        CHECK(!dvr::reserveClipFile(dvr::US("/proc/no/such/folder"), dvrTime(1000, 0)).has_value());
        CHECK(!dvr::reserveClipFile(dvr::UString(), dvrTime(1000, 0)).has_value());
    }
}
