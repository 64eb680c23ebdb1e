// Tests of the text type as a value: ordering, prefixes, appending, joining, streams, numbers, format.
#include "text/ustring.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <algorithm>
#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using dvr::UString;

// Checks UString as a value: comparing, appending, joining, streaming, reading numbers and
// formatting. The tests share one picture of the type: it holds UTF-8 bytes, sizes and positions
// count bytes, and the framework and wide forms are views that must follow each change. Bytes that
// are not valid UTF-8 mostly end as the empty text and not as an exception, though single
// characters may be appended unchecked. Direction exists to show that format prints an enumeration
// through its stream operator.
enum class Direction { Left, Right };

// Stands in the same namespace as the enumeration, so that argument-dependent lookup finds it from
// inside format.
std::ostream& operator<<(std::ostream& out, Direction direction)
{
    return out << (direction == Direction::Left ? "left" : "right");
}

SUITE(UStringOps)
{
    TEST(OrderingIsTheByteOrderOfTheUTF8Form)
    {
        struct Case {
            char const* smaller;
            char const* larger;
        };
        // Bytes have to be compared as unsigned: in the last row 7F comes before C2, but as a
        // signed char C2 would be negative and come first. A text that is the beginning of another
        // is the smaller one.
        Case const cases[] = {
            {"", "a"}, {"abcd", "abcd1234"}, {"Z", "a"}, {"9", "A"}, {"z", "ä"}, {"ä", "ö"}, {"a\x7f", "a\xC2\x80"},
        };
        for (auto const& c : cases) {
            UString const smaller = UString::fromUTF8(c.smaller);
            UString const larger = UString::fromUTF8(c.larger);
            CHECK_CASE(c.smaller, smaller < larger);
            CHECK_CASE(c.smaller, !(larger < smaller));
            CHECK_CASE(c.smaller, smaller.compare(larger) < 0);
            CHECK_CASE(c.smaller, larger.compare(smaller) > 0);
            CHECK_CASE(c.smaller, smaller != larger);
        }
        UString const a = UString::fromUTF8("same");
        UString const b = UString::fromUTF8("same");
        CHECK(a == b);
        // Neither being smaller must go along with equality, since ordered containers treat such
        // values as one key.
        CHECK(!(a < b) && !(b < a));
        CHECK_EQUAL(0, a.compare(b));
        // Embedded NUL bytes take part like any other byte.
        CHECK(UString::fromUTF8(std::string("a\0b", 3)) != UString::fromUTF8(std::string("a\0c", 3)));

        // The set sorts by operator<, which gives byte order and not the order of an alphabet: B
        // is 42, a is 61, b is 62, and ä begins with C3.
        std::set<UString> const sorted = {UString("b"), UString("ä"), UString("B"), UString("a")};
        std::vector<std::string> order;
        for (auto const& text : sorted)
            order.push_back(text.getUTF8());
        CHECK(order == (std::vector<std::string>{"B", "a", "b", "ä"}));
    }

    TEST(ComparisonWithCStrings)
    {
        UString const text = UString::fromUTF8("ääni");
        CHECK(text == "ääni");
        CHECK("ääni" == text);
        CHECK(text != "aani");
        CHECK(!(text == "ään"));
        CHECK(UString() == "");
        // A null pointer counts as the empty text. The cast is needed to choose the comparison
        // with a C string.
        CHECK(UString() == static_cast<char const*>(nullptr));
    }

    TEST(PrefixesAndSuffixes)
    {
        struct Case {
            char const* text;
            char const* affix;
            bool prefix;
            bool suffix;
        };
        // The empty affix matches any text, the empty one included. An affix longer than the text
        // gives false, also when the text is its tail, as with "xabcd1234". Blanks are compared
        // like other bytes and not trimmed, so " abcd1234" does not start with "abcd".
        Case const cases[] = {
            {"", "", true, true},
            {"", " ", false, false},
            {"", "a", false, false},
            {"", "ä", false, false},
            {"abcd1234", "", true, true},
            {"abcd1234", "abcd", true, false},
            {"abcd1234", "1234", false, true},
            {"abcd1234", " ", false, false},
            {"abcd1234", "bcd", false, false},
            {"abcd1234", "123", false, false},
            {"abcd1234", "abcd12345", false, false},
            {"abcd1234", "xabcd1234", false, false},
            {"abcd1234", "ä", false, false},
            {" abcd1234", " ", true, false},
            {" abcd1234", " abcd", true, false},
            {" abcd1234", "abcd", false, false},
            {" abcd1234", " abcd12345 ", false, false},
            {"abcd1234 ", " ", false, true},
            {"abcd1234 ", "1234 ", false, true},
            {"abcd1234 ", "1234", false, false},
            {"abcd1234 ", "abcd1234  ", false, false},
            {"ääkkösiä", "ä", true, true},
            {"ääkkösiä", "ääkkösiä", true, true},
            {"ääkkösiä", " ", false, false},
        };
        for (auto const& c : cases) {
            // The same text stands in many rows, so the name of a case needs the affix as well.
            std::string const name = std::string(c.text) + "/" + c.affix;
            UString const text = UString::fromUTF8(c.text);
            CHECK_CASE_EQUAL(name, c.prefix, text.startsWith(UString::fromUTF8(c.affix)));
            CHECK_CASE_EQUAL(name, c.suffix, text.endsWith(UString::fromUTF8(c.affix)));
        }
    }

    TEST(AppendingDropsTheViews)
    {
        UString text;
        // Asking for the views while the text is empty gives the object a chance to keep them. If
        // the append below did not drop them, the later checks would still see empty views.
        CHECK(text.getLegacy().empty());
        CHECK(text.getWX().empty());
        UString const aa = UString::fromUTF8("aa");
        text += aa;
        CHECK(text == aa);
        CHECK_EQUAL("aa", text.getLegacy());
        CHECK(text.getWX() == wxString("aa"));
        CHECK_EQUAL("aa", aa.getUTF8());

        // Source and target are the same object here, and the text must come out doubled exactly
        // once.
        text += text;
        CHECK_EQUAL("aaaa", text.getUTF8());
        // Takes at most 10 bytes from position 1 on, which gives "yz" because the count is cut at
        // the end of the source. Both appends return the text, so they can be chained.
        text.append(UString::fromUTF8("xyz"), 1, 10).append(2, '-');
        CHECK_EQUAL("aaaayz--", text.getUTF8());
        // Position 4 lies beyond the 3 bytes of the source. The target must be unchanged after the
        // exception.
        CHECK_THROW(text.append(UString::fromUTF8("xyz"), 4, 1), std::out_of_range);
        CHECK_EQUAL("aaaayz--", text.getUTF8());

        // A character appended one byte at a time is whole again after its last byte.
        UString bytes;
        bytes << '\xC3';
        // Half a character has no wide form, so the view is empty. Reading it here also checks
        // that the next append does not leave this empty view in place.
        CHECK(bytes.getWStr().empty());
        bytes << '\xA4';
        CHECK(bytes.getWStr() == L"\u00E4");
    }

    TEST(ChainedAppendsOfLiteralsNumbersAndStrings)
    {
        UString text;
        text << "abc" << 456u << ' ' << UString::fromUTF8("tee") << 123;
        CHECK_EQUAL("abc456 tee123", text.getUTF8());
        // The suffixes choose a different integer type for each number, and the long long values
        // do not fit in 32 bits.
        text << " " << 1234567890UL << " " << 1234567890987654321ULL << " " << -456 << " " << -1234567890L << " "
             << -1234567890987654321LL;
        CHECK_EQUAL("abc456 tee123 1234567890 1234567890987654321 -456 -1234567890 -1234567890987654321",
                    text.getUTF8());
        // An appended literal is validated.
        text.clear();
        // The first literal is not valid UTF-8 and is dropped whole, with its J, while the text
        // goes on taking the next one.
        text << "J\xE4\xE4"
             << "ok";
        CHECK_EQUAL("ok", text.getUTF8());
    }

    TEST(JoiningValidates)
    {
        UString const joined = UString::fromUTF8("ää") + UString::fromUTF8("ni");
        CHECK_EQUAL("ääni", joined.getUTF8());
        CHECK_EQUAL("kalaääni", ("kala" + joined).getUTF8());

        UString broken;
        // A single character is taken without a check, which is how a broken text can arise.
        // Joining checks the whole result, so the valid "x" is lost too.
        broken << '\xC3';
        CHECK((broken + UString::fromUTF8("x")).empty());
        UString mark;
        // These three bytes are the UTF-8 byte order mark, which joining removes from the front of
        // the result.
        mark << '\xEF' << '\xBB' << '\xBF';
        CHECK_EQUAL("x", (mark + UString::fromUTF8("x")).getUTF8());
    }

    TEST(IterationOverTheBytes)
    {
        UString const text = UString::fromUTF8("aä");
        CHECK_EQUAL(std::string("a\xC3\xA4"), std::string(text.begin(), text.end()));
        // Going backwards visits bytes and not characters, so the two bytes of ä come out swapped.
        // The literal is in two parts because an a right after \xC3 would be read as another hex
        // digit.
        CHECK_EQUAL(std::string("\xA4\xC3"
                                "a"),
                    std::string(text.rbegin(), text.rend()));
        // The text has 3 bytes, so index 3 is its end and reads as NUL, as with std::string.
        CHECK_EQUAL('\0', text[3]);
        CHECK_EQUAL('a', text[0]);
    }

    TEST(StreamsWriteBytesAndReadWords)
    {
        std::ostringstream out;
        // The width counts bytes: ä has 2, so 4 dots fill it up to 6. The second text has exactly
        // 3 bytes with its NUL and gets no fill. A width holds for one output, so the bars are not
        // padded.
        out << std::setw(6) << std::setfill('.') << UString::fromUTF8("ä") << '|' << std::left << std::setw(3)
            << UString::fromUTF8(std::string("a\0b", 3)) << '|';
        // The length 11 is given because the literal contains a NUL, at which it would otherwise
        // end.
        CHECK_EQUAL(std::string("....\xC3\xA4|a\0b|", 11), out.str());

        std::istringstream in("  first second");
        UString word = UString::fromUTF8("old");
        // Reading replaces the old value, skips leading blanks and stops before the next one,
        // which stays in the stream.
        CHECK(static_cast<bool>(in >> word));
        CHECK_EQUAL("first", word.getUTF8());
        std::string rest;
        std::getline(in, rest);
        CHECK_EQUAL(" second", rest);

        std::istringstream latin1("J\xE4\xE4 next");
        // The stream succeeds because a word was there, but its bytes are not UTF-8 and the value
        // becomes empty. Success therefore does not mean that there is text.
        CHECK(static_cast<bool>(latin1 >> word));
        CHECK(word.empty());

        std::istringstream ended("   ");
        // The old value is set so that a failed read which left it in place would be noticed.
        word = UString::fromUTF8("old");
        CHECK(!(ended >> word));
        CHECK(word.empty());
    }

    TEST(ReadingNumbers)
    {
        struct Case {
            char const* text;
            int value;
        };
        // Leading blanks are skipped and reading stops at the first character that is no digit, so
        // " 42abc" gives 42. Without digits the result is 0, which cannot be told from a real
        // zero. Numbers beyond the range of int stop at its limits.
        Case const cases[] = {
            {" 42abc", 42},
            {"-17", -17},
            {"", 0},
            {"abc", 0},
            {"+", 0},
            {"99999999999", 2147483647},
            {"-99999999999", -2147483648},
        };
        for (auto const& c : cases) {
            UString const text = UString::fromUTF8(c.text);
            CHECK_CASE_EQUAL(c.text, c.value, atoi(text));
            CHECK_CASE_EQUAL(c.text, c.value, wxAtoi(text));
        }
        CHECK_EQUAL("true", dvr::boolString(true));
        CHECK_EQUAL("false", dvr::boolString(false));
    }

    TEST(FormatAdaptsTextArgumentsOfEveryForm)
    {
        struct Case {
            char const* name;
            UString actual;
        };
        wxString const umlaut = wxString::FromUTF8("ä");
        wxString const shcha = wxString::FromUTF8("щ");
        UString const format = UString::fromUTF8("%s (%s)");
        // The same output is expected whichever string type carries the argument. The last two
        // rows pass plain char pointers, which are read in the locale's encoding, so they need a
        // UTF-8 locale.
        Case const cases[] = {
            {"UString", UString::format(format, "ASCII", UString::fromUTF8("ä"))},
            {"wxString", UString::format(format, "ASCII", umlaut)},
            {"wxCStrData", UString::format(format, "ASCII", umlaut.c_str())},
            {"C string in the locale encoding", UString::format(format, "ASCII", "ä")},
            {"char pointer", UString::format(format, "ASCII", const_cast<char*>("ä"))},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string("ASCII (ä)"), std::string(c.actual.getUTF8()));

        // Unlike ä, this letter does not exist in Latin-1, so a detour through that encoding would
        // lose it.
        CHECK_EQUAL("ASCII (щ)", UString::format(format, "ASCII", UString::fromUTF8("щ")).getUTF8());
        CHECK_EQUAL("ASCII (щ)", UString::format(format, "ASCII", shcha).getUTF8());
        CHECK_EQUAL("ASCII (щ)", UString::format(format, "ASCII", shcha.c_str()).getUTF8());
        // A wxCStrData past the start gives the characters from its offset on.
        CHECK_EQUAL("bc", UString::format("%s", wxString("abc").c_str() + 1).getUTF8());
        // Literal text outside ASCII is kept as it stands.
        CHECK_EQUAL("Håkan (ä)", UString::format(UString::fromUTF8("Håkan (%s)"), umlaut).getUTF8());
    }

    TEST(FormatOddCases)
    {
        // The results are computed while the table is built, so an exception from one format call
        // would end the test before a single row is checked.
        struct Case {
            char const* name;
            std::string expected;
            UString actual;
        };
        // Output stops at the first conversion that has no argument left, while arguments left
        // over are appended at the end. That is why the format cut at its NUL gives "a7": only "a"
        // is read, and 7 is left over. Widths and precisions count bytes: ä has 2, so %5s adds 3
        // blanks, %.3s keeps "äb", and %.1s cuts ä in half, which makes the result invalid and so
        // empty. The type of the argument outweighs the conversion letter, so text under %d is
        // still printed as text.
        Case const cases[] = {
            {"escaped percent", "50%", UString::format("%d%%", 50)},
            {"lone percent after the last argument", "50", UString::format("%d%", 50)},
            {"conversion without argument", "x and ", UString::format("%s and %s", UString("x"))},
            {"argument without conversion", "12", UString::format("%d", 1, 2)},
            {"unknown conversion formats its argument as text", "x 5", UString::format("%q %d", UString("x"), 5)},
            {"unknown conversion after the last argument ends the output", "abc ", UString::format("abc %q def")},
            {"text under a number conversion", "ä", UString::format("%d", UString::fromUTF8("ä"))},
            {"width counts bytes", "[   ä]", UString::format("[%5s]", UString::fromUTF8("ä"))},
            {"precision counts bytes", "äb", UString::format("%.3s", UString::fromUTF8("äbc"))},
            {"precision cutting a character gives empty", "", UString::format("%.1s", UString::fromUTF8("äbc"))},
            {"invalid C string argument gives empty text", "[]", UString::format("[%s]", "J\xE4\xE4")},
            {"enumeration", "left, 3", UString::format("%s, %d", Direction::Left, 3)},
            {"mixed list", "a b 1 2 3", UString::format("%s %s %d %d %d", UString("a"), wxString("b"), 1, 2, 3)},
            {"char and long long", "x 9000000000", UString::format("%c %lld", 'x', 9000000000LL)},
            {"two literals", "one two", UString::format("%s %s", "one", "two")},
            {"format read up to its first NUL", "a7", UString::format(UString::fromUTF8(std::string("a\0%d", 4)), 7)},
            {"no arguments", "100%", UString::format("100%%")},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, std::string(c.actual.getUTF8()));
    }
}

} // namespace
