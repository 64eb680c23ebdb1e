// Tests of storing bookmarks as files.
#include "playback/bookmark_collection.h"

#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>

SUITE(Bookmarks)
{
    TEST(EachBookmarkIsOneFile)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const bookmarks = folder.file("Bookmarks");
        dvrBookmarkCollection collection(dvr::UString::fromUTF8(bookmarks.string()));
        dvrTime const time(1700000000, 250);
        CHECK(collection.addBookmark(time, dvr::US("Door opened")));
        CHECK(collection.addBookmark(time, dvr::US("Second at the same time")));
        CHECK_EQUAL("Door opened", dvr::testing::TempFolder::read(bookmarks / "bookmark-1700000000250.txt"));
        CHECK_EQUAL("Second at the same time",
                    dvr::testing::TempFolder::read(bookmarks / "bookmark-1700000000250-2.txt"));
    }

    TEST(UnwritableFolderFails)
    {
        dvr::testing::TempFolder folder;
        folder.write("file", "x");
        dvrBookmarkCollection collection(dvr::UString::fromUTF8(folder.file("file").string()));
        dvr::testing::LogCapture log;
        CHECK(!collection.addBookmark(dvrTime(1, 0), dvr::US("x")));
        CHECK(log.contains("could not be created"));
    }
}
