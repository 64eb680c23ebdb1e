// Tests of the text type's searching, cutting, replacing, splitting, trimming and case.
#include "text/ustring.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using dvr::UString;

// Reduces each piece to its UTF-8 bytes, in order, so that one vector comparison checks the number
// of pieces, their order, their contents and any empty ones among them.
std::vector<std::string> bytesOf(std::vector<UString> const& pieces)
{
    std::vector<std::string> bytes;
    for (auto const& piece : pieces)
        bytes.push_back(piece.getUTF8());
    return bytes;
}

// Offsets and counts in this suite are in bytes of the UTF-8 form, not in characters. In "äbc" the
// ä takes offsets 0 and 1, so b is at 2 and the length is 4; expected values for new cases have to
// be counted the same way.
SUITE(UStringSearch)
{
    TEST(FindAndRfind)
    {
        UString const text = UString::fromUTF8("banaani");
        CHECK_EQUAL(1u, text.find(UString("a")));
        CHECK_EQUAL(3u, text.find(UString("a"), 2));
        CHECK_EQUAL(UString::npos, text.find(UString("abc")));
        // An empty pattern matches at the start offset itself as long as that is not past the end:
        // "banaani" has 7 bytes, so 7 still matches and 8 gives npos.
        CHECK_EQUAL(0u, text.find(UString("")));
        CHECK_EQUAL(7u, text.find(UString(""), 7));
        CHECK_EQUAL(UString::npos, text.find(UString(""), 8));
        CHECK_EQUAL(4u, text.rfind(UString("a")));
        // The second argument is the last offset where a match may start. The a at 3 therefore
        // counts, while the one at 4, which the unlimited search finds, does not.
        CHECK_EQUAL(3u, text.rfind(UString("a"), 3));
        // Searching backwards, an empty pattern matches at the length, 7, or at the limit when
        // that is smaller.
        CHECK_EQUAL(7u, text.rfind(UString("")));
        CHECK_EQUAL(2u, text.rfind(UString(""), 2));
        CHECK_EQUAL(2u, text.find('n'));
        CHECK_EQUAL(5u, text.rfind('n'));
        CHECK_EQUAL(2u, text.find_first_of('n'));
        CHECK_EQUAL(5u, text.find_last_of('n'));
        CHECK_EQUAL(UString::npos, text.find_last_of('x'));
    }

    TEST(ByteAccessChecksTheRange)
    {
        UString text = UString::fromUTF8("abc");
        CHECK_EQUAL('c', text.at(2));
        // Offset 3 equals the length and is already out of range, so at() does not give access to
        // a terminating NUL.
        CHECK_THROW(text.at(3), std::out_of_range);
        CHECK_THROW(UString().at(0), std::out_of_range);

        // The URL form is asked for before the write, so the check after it shows that a write
        // through at() also reaches a form that was already read.
        CHECK_EQUAL("abc", text.getURL());
        text.at(0) = 'x';
        CHECK_EQUAL("xbc", text.getURL());
        // Through a const reference the call takes the const at(), which must check its range as
        // well.
        UString const& constant = text;
        CHECK_THROW(constant.at(3), std::out_of_range);
    }

    TEST(SubstringsAndTheirRanges)
    {
        UString const text = UString::fromUTF8("äbc");
        CHECK_EQUAL("bc", text.substr(2).getUTF8());
        CHECK_EQUAL("b", text.substr(2, 1).getUTF8());
        // A start equal to the length is allowed and gives the empty string; only a start beyond
        // it, such as 5 here, throws.
        CHECK(text.substr(4, 10).empty());
        CHECK_THROW(text.substr(5, 1), std::out_of_range);
        // The first byte of a two-byte character alone is not text.
        CHECK(text.substr(0, 1).empty());

        // The substring constructor copies bytes unchecked.
        UString const half(text, 0, 1);
        // The single byte taken is C3, the first half of ä (C3 A4). It is the same cut for which
        // substr gives the empty string above.
        CHECK_EQUAL("\xC3", half.getUTF8());
        // A count that reaches past the end is shortened to what is left: 99 bytes from offset 2
        // give the two bytes "bc".
        CHECK_EQUAL("bc", UString(text, 2, 99).getUTF8());
        CHECK_THROW(UString(text, 5, 1), std::out_of_range);
    }

    TEST(CutsAroundAByte)
    {
        // One row holds the results of all four cuts for one byte; the byte itself belongs to none
        // of them.
        struct Case {
            char byte;
            char const* beforeFirst;
            char const* beforeLast;
            char const* afterFirst;
            char const* afterLast;
        };
        // The byte 2 stands at offsets 1 and 5 of "1234321", so the cuts give "1", "12343",
        // "34321" and "1". With a single occurrence, as for 4, the first and last variants agree.
        // For a byte that does not occur, beforeFirst and afterLast give the whole text, while
        // beforeLast and afterFirst give nothing. NUL counts as such a byte, because the
        // terminator is no part of the text.
        Case const cases[] = {
            {'1', "", "123432", "234321", ""},    {'2', "1", "12343", "34321", "1"},
            {'4', "123", "123", "321", "321"},    {'a', "1234321", "", "", "1234321"},
            {'\0', "1234321", "", "", "1234321"},
        };
        UString const text = UString::fromUTF8("1234321");
        for (auto const& c : cases) {
            std::string const name(1, c.byte);
            CHECK_CASE_EQUAL(name, std::string(c.beforeFirst), std::string(text.beforeFirst(c.byte).getUTF8()));
            CHECK_CASE_EQUAL(name, std::string(c.beforeLast), std::string(text.beforeLast(c.byte).getUTF8()));
            CHECK_CASE_EQUAL(name, std::string(c.afterFirst), std::string(text.afterFirst(c.byte).getUTF8()));
            CHECK_CASE_EQUAL(name, std::string(c.afterLast), std::string(text.afterLast(c.byte).getUTF8()));
        }
        // A byte from 0x80 up that matches inside a character cuts it: the result is empty.
        CHECK(UString::fromUTF8("aäb").beforeFirst('\xA4').empty());
    }

    TEST(ReplacingCopies)
    {
        // The last two fields are the expected results of replacing every match and of replacing
        // the first match only.
        struct Case {
            char const* text;
            char const* what;
            char const* with;
            char const* all;
            char const* first;
        };
        // The search goes on behind each replacement and does not look into it, so replacing a by
        // aa ends: "banaani" becomes "baanaaaani". Matches do not overlap either: in "aaa" the
        // pattern aa matches at 0, the single a left over stays, and the result is "ba". An empty
        // pattern changes nothing, even in an empty text.
        Case const cases[] = {
            {"banaani", "a", "aa", "baanaaaani", "baanaani"},
            {"banaani", "abc", "x", "banaani", "banaani"},
            {"banaani", "", "x", "banaani", "banaani"},
            {"abcdcba", "b", "xxx", "axxxcdcxxxa", "axxxcdcba"},
            {"abcdcba", "b", "c", "accdcca", "accdcba"},
            {"abcdcba", "b", "", "acdca", "acdcba"},
            {"abcdefg", "abc", "XYZ", "XYZdefg", "XYZdefg"},
            {"abcdefg", "efg", "", "abcd", "abcd"},
            {"abcdefg", "cde", "X", "abXfg", "abXfg"},
            {"abcdefg", "g", "XYZ", "abcdefXYZ", "abcdefXYZ"},
            {"aaa", "aa", "b", "ba", "ba"},
            {"", "a", "b", "", ""},
            {"", "", "b", "", ""},
            {"ääniötökkä", "ö", "o", "ääniotokkä", "ääniotökkä"},
        };
        for (auto const& c : cases) {
            // The name joins all three inputs, because the same text occurs in several rows and
            // would not tell which one failed.
            std::string const name = std::string(c.text) + "/" + c.what + "/" + c.with;
            UString const text = UString::fromUTF8(c.text);
            CHECK_CASE_EQUAL(
                name, std::string(c.all),
                std::string(text.replaceAllCopy(UString::fromUTF8(c.what), UString::fromUTF8(c.with)).getUTF8()));
            CHECK_CASE_EQUAL(
                name, std::string(c.first),
                std::string(text.replaceFirstCopy(UString::fromUTF8(c.what), UString::fromUTF8(c.with)).getUTF8()));
            // Both copies were made from this one object, which must still hold its original
            // bytes.
            CHECK_CASE_EQUAL(name, std::string(c.text), std::string(text.getUTF8()));
        }
    }

    TEST(ReplaceInPlace)
    {
        UString text = UString::fromUTF8("abcdef");
        // Reads the URL form first, so that the same check after replace() would catch a form left
        // over from the old bytes.
        CHECK_EQUAL("abcdef", text.getURL());
        // The arguments are an offset and a count: the two bytes "bc" go and three come in, so the
        // length grows from 6 to 7.
        UString const result = text.replace(1, 2, UString("XYZ"));
        CHECK_EQUAL("aXYZdef", text.getUTF8());
        CHECK_EQUAL("aXYZdef", text.getURL());
        CHECK_EQUAL("aXYZdef", result.getUTF8());
        // The text is 7 bytes long by now, so offset 8 is out of range. The next check shows that
        // the throwing call has changed nothing.
        CHECK_THROW(text.replace(8, 1, UString("x")), std::out_of_range);
        CHECK_EQUAL("aXYZdef", text.getUTF8());

        // The object takes the bytes as they are; the returned copy is validated.
        UString umlaut = UString::fromUTF8("ä");
        // Offset 1 is the second byte of ä (C3 A4). Replacing it leaves C3 followed by an x, which
        // is not well-formed UTF-8.
        UString const cut = umlaut.replace(1, 1, UString("x"));
        CHECK_EQUAL("\xC3x", umlaut.getUTF8());
        CHECK(cut.empty());
    }

    TEST(Splitting)
    {
        using Pieces = std::vector<std::string>;
        struct Case {
            char const* text;
            char const* separator;
            Pieces pieces;
        };
        // Each match of the separator ends one piece, so n matches give n + 1 pieces, including
        // empty ones at the ends: ",a," gives three. A longer separator matches only as a whole,
        // so two blanks cut "Empty  between" once, where a single blank cuts it twice. An empty
        // text gives no pieces at all rather than one empty piece, and an empty separator leaves a
        // non-empty text in one piece.
        Case const cases[] = {
            {"ääni,ötökkä,banaani", ",", {"ääni", "ötökkä", "banaani"}},
            {"Ei erottimia", ",", {"Ei erottimia"}},
            {"Empty  between", " ", {"Empty", "", "between"}},
            {"Empty  between", "  ", {"Empty", "between"}},
            {"ääniötökkäbanaani", "ötökkä", {"ääni", "banaani"}},
            {",a,", ",", {"", "a", ""}},
            {",", ",", {"", ""}},
            {"", ",", {}},
            {"", "", {}},
            {"abc", "", {"abc"}},
        };
        for (auto const& c : cases) {
            std::string const name = std::string(c.text) + "/" + c.separator;
            CHECK_CASE(name, bytesOf(UString::fromUTF8(c.text).split(UString::fromUTF8(c.separator))) == c.pieces);
        }
        CHECK(bytesOf(UString::fromUTF8("ääni,ötökkä,banaani").split(',')) == (Pieces{"ääni", "ötökkä", "banaani"}));
        CHECK(UString().split(',').empty());
        // C3 is the first byte of ä, yet splitting at it does not cut the character: the text
        // comes back as one piece.
        CHECK(bytesOf(UString::fromUTF8("aä").split('\xC3')) == Pieces{"aä"});
    }

    TEST(Trimming)
    {
        struct Case {
            std::string text;
            std::string left;
            std::string right;
            std::string both;
        };
        // Blanks are the space, tab, newline, vertical tab, form feed and carriage return. The
        // no-break space C2 A0 is not one of them and stays, as do blanks between words. In the
        // last row the text begins with a blank, so neither fromUTF8 nor trimRight finds a mark at
        // the front to drop, and both marks survive there.
        Case const cases[] = {
            {" abc  ", "abc  ", " abc", "abc"},
            {"  a  b   c    ", "a  b   c    ", "  a  b   c", "a  b   c"},
            {"\t\ta  b   c\t\t", "a  b   c\t\t", "\t\ta  b   c", "a  b   c"},
            {"\n\v\f\r x \r\n", "x \r\n", "\n\v\f\r x", "x"},
            {"   ", "", "", ""},
            {"", "", "", ""},
            {"ä ", "ä ", "ä", "ä"},
            {" ä", "ä", " ä", "ä"},
            {"a\xC2\xA0", "a\xC2\xA0", "a\xC2\xA0", "a\xC2\xA0"},
            // A piece that starts with a byte-order mark loses it; the blank behind it is trimmed too.
            {" \xEF\xBB\xBF \xEF\xBB\xBF x ", "x ", " \xEF\xBB\xBF \xEF\xBB\xBF x", "x"},
        };
        for (auto const& c : cases) {
            UString const text = UString::fromUTF8(c.text);
            CHECK_CASE_EQUAL(c.text, c.left, std::string(text.trimLeft().getUTF8()));
            CHECK_CASE_EQUAL(c.text, c.right, std::string(text.trimRight().getUTF8()));
            CHECK_CASE_EQUAL(c.text, c.both, std::string(text.trim().getUTF8()));
        }
    }

    TEST(CaseByCharacter)
    {
        struct Case {
            char const* text;
            char const* lower;
            char const* upper;
        };
        // Letters outside ASCII change case too, as Ä and ö do, while the blank and the
        // exclamation mark stay as they are.
        Case const cases[] = {
            {"camelCase", "camelcase", "CAMELCASE"},
            {"CAPSEJA KEHIIN!", "capseja kehiin!", "CAPSEJA KEHIIN!"},
            {"banaani", "banaani", "BANAANI"},
            {"Ääkköset", "ääkköset", "ÄÄKKÖSET"},
            {"", "", ""},
        };
        for (auto const& c : cases) {
            UString const text = UString::fromUTF8(c.text);
            // Kept in a variable so that the UTF-8 form and the framework string are both read
            // from the same lowered object.
            UString const lower = text.lower();
            CHECK_CASE_EQUAL(c.text, std::string(c.lower), std::string(lower.getUTF8()));
            CHECK_CASE_EQUAL(c.text, std::string(c.upper), std::string(text.upper().getUTF8()));
            CHECK_CASE(c.text, lower.getWX() == wxString::FromUTF8(c.lower));
        }
    }
}

} // namespace
