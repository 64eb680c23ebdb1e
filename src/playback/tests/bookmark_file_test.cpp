// Tests of bookmark texts and file names: the forms written and the texts read back from files that
// others may have changed.
#include "playback/bookmark.h"
#include "playback/bookmark_file.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <optional>
#include <string>

using namespace std::string_literals;

// Runs tables of texts, file names and raw bytes through dvrBookmark and the bookmark_file
// functions and compares the results with literal values. One path goes from a time to its text
// form, to a file name and back to a time. The other goes from a description to file bytes and
// back, where decoding may refuse the bytes. The tests share no state, and each table row passes
// its own text or name to the check as a label.
SUITE(BookmarkFile)
{
    // Each half of the text is read as a leading number: blanks before it are skipped, a sign
    // counts, and reading stops at the first other character, so " -5:7x" gives -5 and 7. A half
    // without a number gives 0 instead of an error.
    TEST(TextFormsAndNames)
    {
        struct Case {
            char const* text; // parsed as seconds ":" milliseconds
            std::int32_t secs;
            std::uint16_t ms;
            char const* form;
        } const cases[] = {
            {"1402485798:123", 1402485798, 123, "1402485798_123"},
            {"no colon", 0, 0, "0_0"},
            {":123", 0, 123, "0_123"},
            {" -5:7x", -5, 7, "-5_7"},
            {"x:y", 0, 0, "0_0"},
        };
        for (auto const& test : cases) {
            dvrBookmark const bookmark(dvr::UString::fromUTF8(test.text));
            CHECK_CASE_EQUAL(test.text, test.secs, bookmark.getTime().secs());
            CHECK_CASE_EQUAL(test.text, test.ms, bookmark.getTime().ms_part());
            CHECK_CASE_EQUAL(test.text, std::string(test.form), bookmark.getString().getUTF8());
            CHECK_CASE(test.text, bookmark.getDescription().empty());
        }
        // A time of zero milliseconds still gets its "_0", so the form has two parts for every
        // time tested here.
        dvrBookmark const described(dvrTime(1402485798, 0), dvr::US("Gate"));
        CHECK_EQUAL("1402485798_0", described.getString().getUTF8());
        CHECK_EQUAL("Gate", described.getDescription().getUTF8());
        CHECK_EQUAL("1402485798_0.kbookmark", dvr::bookmark_file::nameOf(described.getString()));
    }

    // Whether a name is taken depends on its exact lower-case ending and on not starting with a
    // dot, not on the number: "door.kbookmark" is taken and reads as time 0. Milliseconds wrap at
    // 16 bits, so 70000 - 65536 leaves 4464.
    TEST(NamesReadAsTimes)
    {
        struct Case {
            char const* name;
            bool taken;
            std::int32_t secs;
            std::uint16_t ms;
        } const cases[] = {
            {"1402485798_123.kbookmark", true, 1402485798, 123},
            {"12.kbookmark", true, 12, 0},
            {"0012_05.kbookmark", true, 12, 5},   // not canonical: read as it reads
            {"door.kbookmark", true, 0, 0},       // no number
            {"7_70000.kbookmark", true, 7, 4464}, // kept in 16 bits
            {"1_2.KBOOKMARK", false, 0, 0},
            {".1_2.kbookmark", false, 0, 0},
            {"1_2.kbookmark.tmp", false, 0, 0},
            {"1_2.kbookmark~", false, 0, 0},
        };
        for (auto const& test : cases) {
            CHECK_CASE_EQUAL(test.name, test.taken, dvr::bookmark_file::isBookmarkFileName(test.name));
            // For a refused name the time columns are only fillers, so timeFromName is not asked.
            if (!test.taken)
                continue;
            dvrTime const time = dvr::bookmark_file::timeFromName(test.name);
            CHECK_CASE_EQUAL(test.name, test.secs, time.secs());
            CHECK_CASE_EQUAL(test.name, test.ms, time.ms_part());
        }
    }

    // A byte-order mark decides the encoding, and a body that breaks it is refused. Without a
    // mark, bytes that are not valid UTF-8, such as a lone fc, are read as ISO-8859-1. CR LF and
    // CR become line feeds and one final line end is dropped. The UTF-32 LE mark begins with the
    // UTF-16 LE mark, so the longer one has to be recognised first.
    TEST(FileTextsByEncoding)
    {
        struct Case {
            char const* name;
            // Must be a std::string built with the s suffix: the UTF-16 and UTF-32 rows contain
            // zero bytes, at which a plain C string would end. Where "A" follows \xfe the literal
            // is split, as the A would otherwise be read as another hex digit.
            std::string bytes;
            std::optional<std::string> description; // UTF-8; nothing for a file that is refused
        } const cases[] = {
            {"empty", ""s, ""s},
            {"one line", "Door opened\n"s, "Door opened"s},
            {"no final line end", "Door"s, "Door"s},
            {"two lines", "first\nsecond\n"s, "first\nsecond"s},
            {"empty last line kept", "first\n\n"s, "first\n"s},
            {"CR LF and CR", "a\r\nb\rc\r\n"s, "a\nb\nc"s},
            {"UTF-8", "T\xc3\xbcr\n"s, "T\xc3\xbcr"s},
            {"UTF-8 mark", "\xef\xbb\xbfT\xc3\xbcr\n"s, "T\xc3\xbcr"s},
            {"ISO-8859-1", "T\xfcr\n"s, "T\xc3\xbcr"s},
            {"UTF-16 LE", "\xff\xfeT\0\xfc\0\n\0"s, "T\xc3\xbc"s},
            {"UTF-16 BE pair", "\xfe\xff\xd8\x3d\xde\x00"s, "\xf0\x9f\x98\x80"s},
            {"UTF-32 LE",
             "\xff\xfe\0\0"
             "A\0\0\0\r\0\0\0B\0\0\0"s,
             "A\nB"s},
            {"UTF-32 BE", "\0\0\xfe\xff\0\x01\xf6\x00"s, "\xf0\x9f\x98\x80"s},
            {"UTF-8 mark, broken body", "\xef\xbb\xbf\xff"s, std::nullopt},
            {"UTF-16 cut unit",
             "\xff\xfe"
             "A"s,
             std::nullopt},
            {"UTF-16 lone low surrogate", "\xff\xfe\x00\xdc"s, std::nullopt},
            {"UTF-16 high surrogate at end", "\xfe\xff\xd8\x3d"s, std::nullopt},
            {"UTF-32 above range", "\0\0\xfe\xff\0\x11\0\0"s, std::nullopt},
            {"UTF-32 surrogate", "\xff\xfe\0\0\x00\xd8\0\0"s, std::nullopt},
            {"UTF-32 cut unit",
             "\xff\xfe\0\0"
             "AB"s,
             std::nullopt},
        };
        for (auto const& test : cases) {
            std::optional<dvr::UString> const text = dvr::bookmark_file::decodeText(test.bytes);
            CHECK_CASE_EQUAL(test.name, test.description.has_value(), text.has_value());
            // Contents are compared only when both sides hold a text, so a row that already failed
            // the check above does not dereference an empty optional.
            if (text && test.description)
                CHECK_CASE_EQUAL(test.name, *test.description, text->getUTF8());
        }
    }

    TEST(WrittenTextsReadBack)
    {
        // Encoding appends exactly one line feed and decoding drops exactly one, so "\n" is stored
        // as two line feeds and comes back as one.
        for (char const* description : {"", "Door opened", "first\nsecond", "ends with a line feed\n", "\n"}) {
            std::string const bytes = dvr::bookmark_file::encodeText(dvr::UString::fromUTF8(description));
            CHECK_CASE_EQUAL(description, std::string(description) + "\n", bytes);
            std::optional<dvr::UString> const back = dvr::bookmark_file::decodeText(bytes);
            CHECK_CASE(description, back.has_value());
            if (back)
                CHECK_CASE_EQUAL(description, std::string(description), back->getUTF8());
        }
        // A text that begins with the byte-order mark's character keeps it (a text drops one mark of
        // its bytes, so this one is made from two).
        dvr::UString const marked = dvr::UString::fromUTF8("\xef\xbb\xbf\xef\xbb\xbfmarked");
        // Ends the test if the mark did not survive fromUTF8, since the round trip below would
        // then prove nothing.
        REQUIRE CHECK(marked.getUTF8().rfind("\xef\xbb\xbf", 0) == 0);
        std::optional<dvr::UString> const back = dvr::bookmark_file::decodeText(dvr::bookmark_file::encodeText(marked));
        CHECK(back && back->getUTF8() == marked.getUTF8());
    }
}
