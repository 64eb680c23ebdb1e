// Tests of record sources (text form, identity, ordering) and of storing bookmarks as files.
#include "playback/bookmark_collection.h"
#include "playback/record_source.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <map>
#include <string>

// Checks how a record source is turned into text, compared and ordered, and how a bookmark
// collection stores its entries as files. The source tests work on values alone, while the
// bookmark tests write into a temporary folder of their own and look at the resulting files or the
// log.
SUITE(RecordSource)
{
    TEST(TextFormIdentifiesTheSource)
    {
        struct Case {
            char const* location;
            char const* parameters;
            char const* text;
        };
        Case const cases[] = {
            {"", "", ""},
            {"", "/media/backup", "|/media/backup"},
            {"remote", "", "remote"},
            {"remote", "1234", "remote|1234"},
            {"a|b", "", "a\\|b"},
            {"a", "b", "a|b"},
            {"a\\", "b", "a\\\\|b"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.text),
                             dvrRecordSource(dvr::UString::fromUTF8(c.location), dvr::UString::fromUTF8(c.parameters))
                                 .toString()
                                 .getUTF8());

        // A "|" inside the location cannot make two sources look the same.
        CHECK(dvrRecordSource(dvr::US("a|b"), dvr::UString()) != dvrRecordSource(dvr::US("a"), dvr::US("b")));
        CHECK(dvrRecordSource().isLocal());
        CHECK(dvrRecordSource(dvr::UString(), dvr::UString()) == dvrRecordSource());
        // Parameters alone are enough to make a source non-local, even with an empty location.
        CHECK(!dvrRecordSource(dvr::UString(), dvr::US("/x")).isLocal());
    }

    TEST(SourcesKeyOrderedMapsByTextForm)
    {
        // The keys sort as "", "a|x" and "b", so the local source comes first. The second "b"
        // equals the first and replaces its value 1 with 4, leaving three entries.
        std::map<dvrRecordSource, int> map;
        map[dvrRecordSource(dvr::US("b"), dvr::UString())] = 1;
        map[dvrRecordSource(dvr::US("a"), dvr::US("x"))] = 2;
        map[dvrRecordSource()] = 3;
        map[dvrRecordSource(dvr::US("b"), dvr::UString())] = 4;
        CHECK_EQUAL(3u, map.size());
        CHECK_EQUAL(3, map.begin()->second);
        CHECK_EQUAL(4, map.rbegin()->second);
    }
}

SUITE(Bookmarks)
{
    TEST(EachBookmarkIsOneFile)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const bookmarks = folder.file("Bookmarks");
        dvrBookmarkCollection collection(dvr::UString::fromUTF8(bookmarks.string()));
        // The file name holds the time in milliseconds: 1700000000 * 1000 + 250 gives
        // 1700000000250. A second bookmark at that time gets "-2" and leaves the first file as it
        // was.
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
        // A plain file stands where the collection needs its folder, so creating the folder fails
        // whatever rights the user has.
        folder.write("file", "x");
        dvrBookmarkCollection collection(dvr::UString::fromUTF8(folder.file("file").string()));
        dvr::testing::LogCapture log;
        CHECK(!collection.addBookmark(dvrTime(1, 0), dvr::US("x")));
        CHECK(log.contains("could not be created"));
    }
}
