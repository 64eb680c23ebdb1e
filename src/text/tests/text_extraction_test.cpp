// Tests of text extraction: percent tails, marker pairs, key-value files, translation contexts, splitters.
#include "text/text_extraction.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace {

// Checks the functions that cut pieces out of texts, chiefly through tables that pair an input
// with its expected output. The split results are lists, so the two bracketedPieces overloads
// flatten a list into one string with square brackets around each piece, and the tables hold that
// string. An empty list gives an empty string while a list of one empty piece gives "[]", so the
// two outcomes stay apart. The key-value test alone needs files, which it writes into a temporary
// folder before reading them back.
std::string bracketedPieces(std::vector<std::string> const& pieces)
{
    std::string text;
    for (auto const& piece : pieces)
        text += "[" + piece + "]";
    return text;
}

// Goes through UTF-8 bytes so that framework lists can be compared with the same plain literals as
// lists of std::string.
std::string bracketedPieces(wxArrayString const& pieces)
{
    std::vector<std::string> bytes;
    for (auto const& piece : pieces)
        bytes.push_back(piece.utf8_string());
    return bracketedPieces(bytes);
}

SUITE(TextExtraction)
{
    TEST(FromFirstPercent)
    {
        // The result runs from the first percent to the end of the text, so the second conversion
        // and the words between stay in it.
        CHECK_EQUAL("%s is %d", dvr::fromFirstPercent("Value %s is %d").utf8_string());
        CHECK_EQUAL("%s on %s", dvr::fromFirstPercent("%s on %s").utf8_string());
        CHECK(dvr::fromFirstPercent("no percent").empty());
        CHECK(dvr::fromFirstPercent("").empty());
    }

    TEST(PickReplyBetweenMarkers)
    {
        struct Case {
            char const* reply;
            char const* start;
            char const* end;
            char const* expected;
        };
        // The end marker is searched for behind the start marker: in "<v>12>" the ">" that closes
        // "<v>" does not count, which leaves "12". Markers match exactly, spaces included, so
        // ">>ABC<<" has neither of them. An empty start marker matches at the beginning of the
        // reply, and an empty end marker matches at once and gives an empty result. A missing
        // marker and an empty middle both give the empty text.
        Case const cases[] = {
            {">> ABC <<", ">> ", " <<", "ABC"},
            {"asdf ghijk >> ABC << qwerty uiop", ">> ", " <<", "ABC"},
            {"asdf ghijk >>  << qwerty uiop", ">> ", " <<", ""},
            {">>ABC<<", ">> ", " <<", ""},
            {">> ABC", ">> ", " <<", ""},
            {"", ">> ", " <<", ""},
            {"<v>12>", "<v>", ">", "12"},
            {"x <a> 1 <b> 2 <b>", "<a>", "<b>", " 1 "},
            {"head|tail", "", "|", "head"},
            {"head|tail", "|", "", ""},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.reply, std::string(c.expected), dvr::pickReplyBetween(c.reply, c.start, c.end));
    }

    TEST(ReadKeyValueTakesTheFirstMatchingLine)
    {
        dvr::testing::TempFolder folder;
        // The key beta stands on two lines, and the first one must win. The last line has no line
        // end here, so the two files made from this text differ just in whether gamma is closed by
        // one.
        std::string const lines = "alpha: one\r\nbeta:two\r\nbeta: three\r\ngamma: four";
        auto const ended = dvr::UString::fromUTF8(folder.write("ended.txt", lines + "\r\n").string());
        auto const open = dvr::UString::fromUTF8(folder.write("open.txt", lines).string());
        // The key is all that stands before the colon, so the first line is found as "alpha " and
        // not as "alpha". White space before a value is dropped, but the blank and tab after
        // "spaced" belong to it. The lone carriage return at the end of the last line must not
        // reach the value.
        auto const odd = dvr::UString::fromUTF8(
            folder.write("odd.txt", "alpha : one\nnocolon\nv:  spaced \t\nempty:\nk\xC3\xA4y: \xC3\xA4\r").string());

        struct Case {
            dvr::UString const* file;
            char const* key;
            char const* expected;
        };
        // Keys are compared with their case, so "Alpha" finds nothing. A key that is absent, a
        // line without a colon and a key with no value all give the empty text, so a caller cannot
        // tell them apart.
        Case const cases[] = {
            {&ended, "alpha", "one"},  {&ended, "beta", "two"},
            {&ended, "gamma", "four"}, {&ended, "delta", ""},
            {&ended, "Alpha", ""},     {&open, "alpha", "one"},
            {&open, "beta", "two"},    {&open, "gamma", "four"},
            {&odd, "alpha", ""},       {&odd, "alpha ", "one"},
            {&odd, "v", "spaced \t"},  {&odd, "nocolon", ""},
            {&odd, "empty", ""},       {&odd, "k\xC3\xA4y", "\xC3\xA4"},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.key, std::string(c.expected), std::string(dvr::readKeyValue(*c.file, c.key).getUTF8()));

        // A path without a file, and below it a path that names a folder, give the empty text and
        // no exception.
        auto const missing = dvr::UString::fromUTF8(folder.file("missing.txt").string());
        CHECK(dvr::readKeyValue(missing, "alpha").empty());
        CHECK(dvr::readKeyValue(dvr::UString::fromUTF8(folder.path().string()), "alpha").empty());
    }

    TEST(RemoveTranslationContextInAllThreeForms)
    {
        struct Case {
            char const* text;
            char const* expected;
        };
        // The cut is made at the first colon, so "a:b: c" keeps "b: c", and white space behind it
        // goes too, tabs included. A colon that ends the text cuts nothing, yet "ctx:   " becomes
        // empty because something follows its colon. Trailing blanks stay, as in "In ".
        Case const cases[] = {
            {"key: Backspace", "Backspace"},
            {"Backspace", "Backspace"},
            {"", ""},
            {"a:b: c", "b: c"},
            {"trailing:", "trailing:"},
            {"ctx:   ", ""},
            {"Direction: In ", "In "},
            {"suunta:\t\xC3\x84t", "\xC3\x84t"},
        };
        for (auto const& c : cases) {
            std::string const expected = c.expected;
            CHECK_CASE_EQUAL(c.text, expected, dvr::removeTranslationContext(wxString::FromUTF8(c.text)).utf8_string());
            CHECK_CASE_EQUAL(c.text, expected,
                             std::string(dvr::removeTranslationContextU(dvr::UString::fromUTF8(c.text)).getUTF8()));
            CHECK_CASE_EQUAL(c.text, expected, dvr::removeTranslationContextS(c.text));
        }
        // Bytes the UTF-8 locale cannot read count as the empty text.
        CHECK_EQUAL("", dvr::removeTranslationContextS("ctx: \xFF"));
    }

    TEST(SplitFrameworkStringFollowsTheTokenizer)
    {
        struct Case {
            char const* text;
            char separator;
            char const* expected;
        };
        // A blank or tab as separator merges runs and drops the outer ones: "  a  b " gives two
        // pieces. With a comma, empty pieces at the front and in the middle stay but those at the
        // end go, so "a,,b,," gives three pieces, and "," alone gives one empty piece. In the last
        // row the separator is just the first byte of a two-byte character, and the character must
        // not be torn apart.
        Case const cases[] = {
            {"one,two,three", ',', "[one][two][three]"},
            {"onlyone", ',', "[onlyone]"},
            {"", ',', ""},
            {"one,,three", ',', "[one][][three]"},
            {"a,,b,,", ',', "[a][][b]"},
            {",a", ',', "[][a]"},
            {",", ',', "[]"},
            {"  a  b ", ' ', "[a][b]"},
            {"   ", ' ', ""},
            {"", ' ', ""},
            {"a\t\tb", '\t', "[a][b]"},
            {"x\xC3\xA4y", '\xC3', "[x\xC3\xA4y]"},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.expected),
                             bracketedPieces(dvr::split(wxString::FromUTF8(c.text), c.separator)));
    }

    TEST(SplitByteStringKeepsEveryEmptyPiece)
    {
        struct Case {
            char const* text;
            char const* separator;
            char const* expected;
        };
        // The number of pieces is one more than the number of separators found, so the empty text
        // gives one empty piece. Matches do not overlap: in "aaa" the separator "aa" is taken at 0
        // and the search goes on at 2, leaving "a". An empty separator leaves the text whole.
        Case const cases[] = {
            {"aa,bb,cc", ",", "[aa][bb][cc]"},
            {"aa\r\nbb\r\ncc\r\n", "\r\n", "[aa][bb][cc][]"},
            {"abcdef", ",", "[abcdef]"},
            {"", ",", "[]"},
            {"aaa", "aa", "[][a]"},
            {",a,,", ",", "[][a][][]"},
            {"one piece", "", "[one piece]"},
        };
        for (auto const& c : cases) {
            std::vector<std::string> pieces;
            dvr::split(pieces, c.text, c.separator);
            CHECK_CASE_EQUAL(c.text, std::string(c.expected), bracketedPieces(pieces));
        }

        // The call appends to what the list already holds. The returned iterator is the beginning
        // of the whole list, here the old "x", and not the first new piece.
        std::vector<std::string> pieces = {"x"};
        auto const first = dvr::split(pieces, "a,b", ",");
        CHECK_EQUAL("[x][a][b]", bracketedPieces(pieces));
        CHECK(first == pieces.begin());
        CHECK_EQUAL("x", *first);
    }

    TEST(SplitStdStringAtOneByte)
    {
        CHECK_EQUAL("[one][two][three]", bracketedPieces(dvr::splitStdString("one,two,three", ',')));
        CHECK_EQUAL("[a][b][]", bracketedPieces(dvr::splitStdString("a,b,", ',')));
        CHECK_EQUAL("[]", bracketedPieces(dvr::splitStdString("", ',')));
        // Blanks get no special treatment here: four separators give five pieces, where the
        // framework split above merges them.
        CHECK_EQUAL("[][a][][b][]", bracketedPieces(dvr::splitStdString(" a  b ", ' ')));
    }
}

} // namespace
