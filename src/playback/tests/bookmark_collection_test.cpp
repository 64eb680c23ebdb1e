// Tests of the bookmark collection: its searches, the files of its changes, what it tells its
// observers, and reading a folder that others may have changed.
#include "playback/bookmark_collection.h"

#include "playback/bookmark_file.h"
#include "runtime/notify_flag.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bookmark_collection_test {

using dvr::testing::TempFolder;

// Counts the additions and removals a collection reports.
class Counter : public dvrObserver {
public:
    // Counting starts here: what the collection loaded in its own constructor is not included. The
    // collection must outlive the counter, whose destructor still calls it.
    explicit Counter(dvrBookmarkCollection& collection) : m_collection(collection)
    {
        collection.addObserver(this, DVR_NOTIFY_ITEM_ADDED);
        collection.addObserver(this, DVR_NOTIFY_ITEM_REMOVED);
    }
    ~Counter() override { m_collection.removeObservers(this); }

    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_ITEM_ADDED)
            ++added;
        if (flag == DVR_NOTIFY_ITEM_REMOVED)
            ++removed;
    }

    int added = 0;
    int removed = 0;

private:
    dvrBookmarkCollection& m_collection;
};

// The entries of a folder by name, with the contents of the plain files among them (a pipe is not
// opened).
std::map<std::string, std::string> filesIn(std::filesystem::path const& folder)
{
    std::map<std::string, std::string> files;
    // A dangling link is no regular file either and gets empty contents like the pipe. The map
    // sorts by name, so comparisons do not depend on the order in which the folder is listed.
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_regular_file() ? TempFolder::read(entry.path()) : "";
    return files;
}

dvr::UString folderText(TempFolder const& folder)
{
    return dvr::UString::fromUTF8(folder.path().string());
}

// The time of a search result, or -1 s for none.
dvrTime timeOf(dvrBookmark const* bookmark)
{
    return bookmark == nullptr ? dvrTime(-1, 0) : bookmark->getTime();
}

dvrTime const T(100000000, 0);

} // namespace bookmark_collection_test

using namespace bookmark_collection_test;

SUITE(Bookmarks)
{
    TEST(SearchesByTime)
    {
        dvrBookmarkCollection collection{dvr::UString()};
        dvrTime const A = T;
        dvrTime const B = T + dvrTime(10, 0);
        dvrTime const C = T + dvrTime(20, 0);
        dvrTime const D(200000000, 0);
        // Added out of order, so the searches below must go by time and not by the order of
        // insertion.
        for (dvrTime const& time : {D, B, A, C})
            collection.addBookmark(time, dvr::US("x"));
        dvrTime const none(-1, 0);
        auto at = [](int secs) { return T + dvrTime(secs, 0); };
        auto before = [](int secs) { return T - dvrTime(secs, 0); };
        // find wants the exact time; findNext and findPrevious leave out a bookmark at the asked
        // time itself, so T yields B and none. findCloseMatch takes the nearest bookmark less than
        // 5 s away: T - 4 s finds A, T - 5 s finds nothing. At T + 5.001 s, A is 5.001 s away and
        // B 4.999 s, so B is found.
        struct Case {
            char const* name;
            dvrTime asked;
            dvrTime found, next, previous, close;
        } const cases[] = {
            {"T - 6 s", before(6), none, A, none, none},
            {"T - 5 s", before(5), none, A, none, none},
            {"T - 4 s", before(4), none, A, none, A},
            {"T - 1 s", before(1), none, A, none, A},
            {"T", A, A, B, none, A},
            {"T + 1 s", at(1), none, B, A, A},
            {"T + 4 s", at(4), none, B, A, A},
            {"T + 4.999 s", T + dvrTime(4, 999), none, B, A, A},
            {"T + 5 s (both 5 s away)", at(5), none, B, A, none},
            {"T + 5.001 s", T + dvrTime(5, 1), none, B, A, B},
            {"T + 6 s", at(6), none, B, A, B},
            {"T + 1000 s", at(1000), none, D, C, none},
            {"after D", D + dvrTime(1, 0), none, none, D, D},
        };
        for (auto const& test : cases) {
            CHECK_CASE(test.name, timeOf(collection.find(test.asked)) == test.found);
            CHECK_CASE(test.name, timeOf(collection.findNext(test.asked)) == test.next);
            CHECK_CASE(test.name, timeOf(collection.findPrevious(test.asked)) == test.previous);
            CHECK_CASE(test.name, timeOf(collection.findCloseMatch(test.asked)) == test.close);
        }

        // Both ends of a range count.
        auto const range = collection.getBookmarks(B, C);
        CHECK_EQUAL(2u, range.size());
        // A range whose start lies after its end is empty, not swapped.
        CHECK(collection.getBookmarks(C, B).empty());

        // Of two equally near bookmarks the earlier one wins.
        dvrBookmarkCollection pair{dvr::UString()};
        pair.addBookmark(T - dvrTime(3, 0), dvr::US("before"));
        pair.addBookmark(T + dvrTime(3, 0), dvr::US("after"));
        CHECK(timeOf(pair.findCloseMatch(T)) == T - dvrTime(3, 0));
    }

    TEST(ChangesWriteTheirFilesBeforeTheyNotify)
    {
        TempFolder folder;
        dvrBookmarkCollection collection(folderText(folder));
        Counter counter(collection);
        dvrTime const time(1402485798, 123);

        collection.addBookmark(time, dvr::US("first_words"));
        // The same time again replaces the first bookmark: one entry and one file remain, yet a
        // second addition is reported. The underscore of the text becomes a space here, which
        // toggleBookmark below does not do.
        collection.addBookmark(time, dvr::US("Door_opened"));
        CHECK_EQUAL(1u, collection.getBookmarks().size());
        CHECK_EQUAL("Door opened", collection.find(time)->getDescription().getUTF8());
        // The file name is the seconds, an underscore and the milliseconds; the text is written
        // with a closing line break.
        CHECK((filesIn(folder.path()) ==
               std::map<std::string, std::string>{{"1402485798_123.kbookmark", "Door opened\n"}}));
        CHECK_EQUAL(2, counter.added);

        // Removing a time that holds nothing tells nothing.
        collection.removeBookmark(time + dvrTime(0, 1));
        // Still zero, which also shows that the replacement above reported no removal.
        CHECK_EQUAL(0, counter.removed);
        collection.removeBookmark(time);
        CHECK(collection.getBookmarks().empty());
        CHECK(filesIn(folder.path()).empty());
        CHECK_EQUAL(1, counter.removed);

        // A toggle near a bookmark 4 s earlier removes it and adds nothing; the next one adds, "_" kept.
        collection.addBookmark(time - dvrTime(4, 0), dvr::US("earlier"));
        // 4 s lies inside the 5 s window of the close match, so the toggle acts on the earlier
        // bookmark although its time differs.
        collection.toggleBookmark(time, dvr::US("gate_left"));
        CHECK(collection.getBookmarks().empty());
        CHECK(filesIn(folder.path()).empty());
        CHECK_EQUAL(2, counter.removed);
        collection.toggleBookmark(time, dvr::US("gate_left"));
        CHECK_EQUAL("gate_left", collection.find(time)->getDescription().getUTF8());
        CHECK((filesIn(folder.path()) ==
               std::map<std::string, std::string>{{"1402485798_123.kbookmark", "gate_left\n"}}));
        // Two additions from the start of the test, one for "earlier" and one for the second
        // toggle; the toggle that removed added none.
        CHECK_EQUAL(4, counter.added);

        collection.clearBookmarks();
        CHECK(filesIn(folder.path()).empty());
        CHECK_EQUAL(3, counter.removed);
        // Clearing an empty collection still tells.
        collection.clearBookmarks();
        CHECK_EQUAL(4, counter.removed);
    }

    TEST(BookmarksComeBackAfterARestart)
    {
        TempFolder folder;
        {
            // The inner scope ends this collection before the next one opens, so what comes back
            // can come from the files alone.
            dvrBookmarkCollection collection(folderText(folder));
            collection.addBookmark(dvrTime(1402485798, 123), dvr::US("first\nsecond"));
            // A negative time and an empty text must survive too; the file's name then starts with
            // a minus sign, and the milliseconds are not padded.
            collection.addBookmark(dvrTime(-20, 5), dvr::US(""));
            collection.addBookmark(dvrTime(1700000000, 0), dvr::UString::fromUTF8("T\xc3\xbcr"));
        }
        CHECK_EQUAL(3u, filesIn(folder.path()).size());
        dvrBookmarkCollection reopened(folderText(folder));
        std::vector<std::string> loaded;
        for (auto const& [time, bookmark] : reopened.getBookmarks())
            loaded.push_back(bookmark.getString().getUTF8() + "=" + bookmark.getDescription().getUTF8());
        // The entries come in order of time, the negative one first. The inner line break of the
        // first text is kept, while the closing one that writing added is gone.
        CHECK(
            (loaded == std::vector<std::string>{"-20_5=", "1402485798_123=first\nsecond", "1700000000_0=T\xc3\xbcr"}));
    }

    TEST(FolderReading)
    {
        TempFolder folder;
        // Windows line ends are read as plain line breaks and the last one is dropped, which gives
        // "first\nsecond" below.
        folder.write("1402485798_123.kbookmark", "first\r\nsecond\r\n");
        // A name without milliseconds counts as well and reads as 12 s and 0 ms.
        folder.write("12.kbookmark", "");
        folder.write("0012_000.kbookmark", "not canonical");
        // From here on nothing may load: a suffix in upper case, a hidden file, another suffix,
        // and a folder that merely has a bookmark's name.
        folder.write("13_0.KBOOKMARK", "upper case");
        folder.write(".14_0.kbookmark", "hidden");
        folder.write("notes.txt", "other");
        std::filesystem::create_directory(folder.file("15_0.kbookmark"));
        dvr::testing::LogCapture log;
        dvrBookmarkCollection collection(folderText(folder));
        std::vector<std::string> loaded;
        for (auto const& [time, bookmark] : collection.getBookmarks())
            loaded.push_back(bookmark.getString().getUTF8() + "=" + bookmark.getDescription().getUTF8());
        // "12" and "0012_000" are the same time: the one listed later wins, so only the time is checked.
        REQUIRE CHECK_EQUAL(2u, loaded.size());
        // Five characters cover the time and the equals sign; the text after them depends on which
        // of the two files was listed last.
        CHECK_EQUAL("12_0=", loaded[0].substr(0, 5));
        CHECK_EQUAL("1402485798_123=first\nsecond", loaded[1]);
        // Names that do not fit are passed over silently, unlike the unreadable bookmark files of
        // the next test.
        CHECK(log.messages().empty());

        // Removing the bookmark of a name that is not canonical leaves that file in place.
        collection.removeBookmark(dvrTime(12, 0));
        CHECK(std::filesystem::exists(folder.file("0012_000.kbookmark")));
    }

    TEST(HostileFilesAreSkippedAndLogged)
    {
        TempFolder folder;
        folder.write("1_0.kbookmark", "kept");
        // One byte above the limit is refused, while 4_0 below has exactly the limit and loads, so
        // the two fix the boundary from both sides.
        folder.write("2_0.kbookmark", std::string(dvr::bookmark_file::sc_maxFileBytes + 1, 'x'));
        // The literal is split because a hex escape takes in each hex digit that follows, and the
        // A would become part of it. The byte 0xff cannot occur in UTF-8.
        folder.write("3_0.kbookmark", std::string("\xff\xfe"
                                                  "A",
                                                  3));
        folder.write("4_0.kbookmark", std::string(dvr::bookmark_file::sc_maxFileBytes, 'y'));
        // A pipe would hold up a reader that waits for its writer.
        REQUIRE CHECK_EQUAL(0, ::mkfifo(folder.file("5_0.kbookmark").c_str(), 0600));
        // The link's target does not exist, so the name is listed but opening it fails.
        std::filesystem::create_symlink(folder.file("missing"), folder.file("6_0.kbookmark"));
        dvr::testing::LogCapture log;
        dvrBookmarkCollection collection(folderText(folder));
        std::vector<std::int32_t> loaded;
        for (auto const& [time, bookmark] : collection.getBookmarks())
            loaded.push_back(time.secs());
        CHECK((loaded == std::vector<std::int32_t>{1, 4}));
        CHECK_EQUAL(dvr::bookmark_file::sc_maxFileBytes, collection.find(dvrTime(4, 0))->getDescription().size());
        // One message each for 2_0, 3_0, 5_0 and 6_0; the two files that load log nothing.
        CHECK_EQUAL(4u, log.messages().size());
        CHECK(log.contains("2_0.kbookmark skipped: it is too large"));
        CHECK(log.contains("3_0.kbookmark skipped: its text is not in the encoding"));
        CHECK(log.contains("5_0.kbookmark skipped: it is not a plain file"));
        CHECK(log.contains("6_0.kbookmark skipped: it cannot be opened"));
        // The skipped files stay for whoever wants to look at them.
        CHECK_EQUAL(6u, filesIn(folder.path()).size());
    }

    TEST(FoldersWithoutBookmarksTellNothing)
    {
        TempFolder folder;
        folder.write("notes.txt", "other");
        for (std::filesystem::path const& path : {folder.path(), folder.file("missing")}) {
            dvrBookmarkCollection collection(dvr::UString::fromUTF8(path.string()));
            Counter counter(collection);
            // The constructor read the folder before the counter was attached, so a second load is
            // needed for a notice to be counted.
            collection.load();
            CHECK_CASE(path.string(), collection.getBookmarks().empty());
            CHECK_CASE_EQUAL(path.string(), 0, counter.added);
        }
        folder.write("7_0.kbookmark", "one");
        dvrBookmarkCollection collection(folderText(folder));
        Counter counter(collection);
        collection.load();
        // Loading again reports an addition although the constructor had already loaded the same
        // bookmark.
        CHECK_EQUAL(1, counter.added);
    }

    TEST(UnwritableFolderKeepsTheBookmarkInMemory)
    {
        TempFolder folder;
        folder.write("file", "x");
        // A plain file stands where the folder should be, so no file can be created below it,
        // whatever rights the user running the test has.
        dvrBookmarkCollection collection(dvr::UString::fromUTF8(folder.file("file").string()));
        Counter counter(collection);
        dvr::testing::LogCapture log;
        collection.addBookmark(dvrTime(1, 0), dvr::US("x"));
        CHECK(collection.find(dvrTime(1, 0)) != nullptr);
        // The addition is reported even though writing failed, since the bookmark is held in
        // memory.
        CHECK_EQUAL(1, counter.added);
        CHECK(log.contains("could not be written"));
    }
}

// The bookmarks the console verb writes are bounded: their text, its lines, the bookmarks of one day
// and of the recorder; a refusal is logged and adds nothing.
SUITE(BookmarkBounds)
{
    TEST(TheVerbWritesOnlyBookmarksWithinTheBounds)
    {
        TempFolder folder;
        dvrBookmarkCollection collection(folderText(folder));
        dvrTime const midnight(1700006400); // a UTC midnight
        // The clock starts at 01:00 of that day and moves on by single seconds, which gives each
        // added bookmark a time of its own.
        dvr::FixedClock clock(midnight + dvrTime(3600));
        // Makes the local collection the one addBookmarkNow works on. Being declared after the
        // collection, it is destroyed first, so g_bookmarks is null again before the collection
        // goes.
        struct Installed {
            explicit Installed(dvrBookmarkCollection* collection)
            {
                std::lock_guard const lock(g_bookmarksMutex);
                g_bookmarks = collection;
            }
            ~Installed()
            {
                std::lock_guard const lock(g_bookmarksMutex);
                g_bookmarks = nullptr;
            }
        } const installed(&collection);

        // A text has one line more than it has breaks: sc_maxBookmarkLines - 1 breaks are the most
        // that fit. In the last case CR LF counts as one break, and with sc_maxBookmarkLines - 2
        // more it just reaches that number.
        struct Case {
            char const* name;
            std::string text;
            bool added;
        } const cases[] = {
            {"longest text", std::string(dvr::sc_maxBookmarkBytes, 'a'), true},
            {"one byte too long", std::string(dvr::sc_maxBookmarkBytes + 1, 'a'), false},
            {"most lines", std::string(dvr::sc_maxBookmarkLines - 1, '\n'), true},
            {"a line too many", std::string(dvr::sc_maxBookmarkLines, '\n'), false},
            {"carriage returns count", std::string(dvr::sc_maxBookmarkLines, '\r'), false},
            {"CR LF is one break", std::string("a\r\n", 3) + std::string(dvr::sc_maxBookmarkLines - 2, '\n'), true},
        };
        for (Case const& c : cases) {
            // Without a new moment an accepted text would replace the bookmark before it and the
            // size would not grow by one.
            clock.advance(dvrTime(1));
            // A fresh capture for each case, so the message of an earlier refusal cannot count for
            // this one.
            dvr::testing::LogCapture const log;
            std::size_t const before = collection.getBookmarks().size();
            CHECK_CASE_EQUAL(c.name, c.added, dvr::addBookmarkNow(dvr::UString::fromUTF8(c.text)));
            CHECK_CASE_EQUAL(c.name, before + (c.added ? 1 : 0), collection.getBookmarks().size());
            CHECK_CASE_EQUAL(c.name, !c.added, log.contains("The bookmark was not added"));
        }
        // The refused texts left no file behind: memory and folder hold the same number.
        CHECK_EQUAL(collection.getBookmarks().size(), filesIn(folder.path()).size());

        // The day fills up; the same moment may still be replaced, the next day starts afresh.
        while (collection.getBookmarks().size() < dvr::sc_maxBookmarksPerDay) {
            clock.advance(dvrTime(1));
            // Must end the test on a refusal, because the size would then stay below the limit and
            // the loop would not finish.
            REQUIRE CHECK(dvr::addBookmarkNow(dvr::US("x")));
        }
        // The refusal needs a moment that holds no bookmark yet; at the previous one "y" would
        // count as a replacement.
        clock.advance(dvrTime(1));
        CHECK(!dvr::addBookmarkNow(dvr::US("y")));
        CHECK(dvr::bookmarkRefusal(collection, clock.get(), dvr::US("y")).has_value());
        // The map is ordered by time, so its last key is the latest moment that holds a bookmark.
        // Replacing there adds none to the full day and is allowed.
        dvrTime const last = collection.getBookmarks().rbegin()->first;
        CHECK(!dvr::bookmarkRefusal(collection, last, dvr::US("y")).has_value());
        // 86400 s after midnight is the first moment of the next UTC day, and it already counts
        // for that day.
        clock.set(midnight + dvrTime(86400));
        CHECK(dvr::addBookmarkNow(dvr::US("z")));
        CHECK_EQUAL(dvr::sc_maxBookmarksPerDay + 1, collection.getBookmarks().size());
    }
}
