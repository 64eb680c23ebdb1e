// Tests of the LAN search datagrams: the XTEA proof, the query and answer forms, and the escaping of
// the recorder name in the answer.
#include "network/parameter_escaping.h"
#include "network/search_proof.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <optional>
#include <string>
#include <vector>

using dvr::SearchBlock;
using dvr::SearchKey;

namespace {

// Query and check must use the same key, so the proof test passes this one to both sides and
// changes a copy for the failing case.
SearchKey const key = dvr::LanSearchSettings::defaultSearchKey;

} // namespace

SUITE(SearchProof)
{
    TEST(XteaMatchesThePublishedVectors)
    {
        struct Case {
            char const* name;
            SearchKey key;
            SearchBlock plain;
            SearchBlock cipher;
        };
        // Fixed results are needed besides the round trip: a cipher with a wrong constant could
        // still undo its own work, but would not give these words.
        std::vector<Case> const cases = {
            {"counting key",
             {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
             {0x41424344, 0x45464748},
             {0x497DF3D0, 0x72612CB5}},
            {"zero key", {0, 0, 0, 0}, {0, 0}, {0xDEE9D4D8, 0xF7131ED9}},
        };
        for (Case const& c : cases) {
            SearchBlock const enciphered = dvr::searchEncipher(c.plain, c.key);
            // The halves are compared one by one, so a failure shows which word is wrong.
            CHECK_CASE_EQUAL(c.name, c.cipher.first, enciphered.first);
            CHECK_CASE_EQUAL(c.name, c.cipher.second, enciphered.second);
            CHECK_CASE(c.name, dvr::searchDecipher(enciphered, c.key) == c.plain);
        }
    }

    TEST(QueryFormAndReading)
    {
        // Each word is written as eight upper-case hex digits with leading zeros, so the length is
        // fixed: 9 + 1 + 8 + 1 + 8 = 27 characters.
        std::string const query = dvr::searchQuery({0x1A2B, 0xFFFFFFFF});
        CHECK_EQUAL("DVRSEARCH 00001A2B FFFFFFFF", query);
        CHECK_EQUAL(27u, query.size());

        struct Case {
            char const* text;
            std::optional<SearchBlock> expected;
        };
        // Reading is looser than writing: short words and lower-case digits are accepted. Nine
        // digits are refused because they exceed 32 bits, and the keyword has to match in case.
        std::vector<Case> const cases = {
            {"DVRSEARCH 00000001 00000002", SearchBlock{1, 2}},
            {"DVRSEARCH 1 abcdef", SearchBlock{1, 0xABCDEF}},
            {"DVRSEARCH 00000001", std::nullopt},
            {"DVRSEARCH 123456789 00000002", std::nullopt},
            {"DVRSEARCH xyz 1", std::nullopt},
            {"dvrsearch 1 2", std::nullopt},
            {"DVR 00000001 00000002", std::nullopt},
            {"", std::nullopt},
        };
        for (Case const& c : cases)
            CHECK_CASE(c.text, dvr::parseSearchQuery(c.text) == c.expected);
    }

    TEST(AnswerTemplate)
    {
        // The serial is filled in at once, but the four %08X stay as text until fillSearchAnswer
        // puts the two blocks there. An empty name is replaced by "Recorder".
        CHECK_EQUAL("DVR 00000000 %08X %08X %08X %08X at 0 is Recorder ", dvr::searchAnswerTemplate(0, "", 0));
        CHECK_EQUAL("DVR 000004D2 %08X %08X %08X %08X at 9191 is Front\\ office ",
                    dvr::searchAnswerTemplate(1234, "Front office", 9191));
        // The serial appears in hex (987654321 is 3ADE68B1) and the port in decimal. The backslash
        // is doubled and the line end becomes the two characters \n, so the answer stays on one
        // line.
        CHECK_EQUAL("DVR 3ADE68B1 %08X %08X %08X %08X at 1 is a\\\\b\\nc ",
                    dvr::searchAnswerTemplate(987654321, "a\\b\nc", 1));
        // Only the four placeholders are filled; a fifth stays as it is.
        CHECK_EQUAL("00000001 00000002 00000003 00000004 %08X",
                    dvr::fillSearchAnswer("%08X %08X %08X %08X %08X", {1, 2}, {3, 4}));
    }

    TEST(AnswerProvesTheChallengeUnderTheSameKeyOnly)
    {
        std::string const answerTemplate =
            dvr::searchAnswerTemplate(0x1234, wxString::FromUTF8("K\xC3\xA4yt\xC3\xA4v\xC3\xA4 1"), 7000);
        // The answer is built from the query's text alone, so this runs the recorder's whole side:
        // read the challenge, encipher it and fill the template.
        std::optional<std::string> const answer =
            dvr::answerSearchQuery("DVRSEARCH 00000005 00000006", answerTemplate, key);
        CHECK(answer.has_value());
        // With no answer, the empty text is parsed instead and gives no result, so the test
        // reports both failures and returns before reading any field.
        std::optional<dvr::SearchAnswer> const read = dvr::parseSearchAnswer(answer.value_or(""));
        CHECK(read.has_value());
        if (!read)
            return;
        CHECK_EQUAL(0x1234u, read->serial);
        CHECK_EQUAL(7000, read->port);
        // The parsed name is still in its escaped form, with the backslash before the space. The
        // caller has to undo that with stringToParameter.
        CHECK_EQUAL("K\xC3\xA4yt\xC3\xA4v\xC3\xA4\\ 1", read->name);
        CHECK(dvr::answerProvesChallenge(*read, {5, 6}, key));
        // A challenge that differs in one word must fail, or an answer recorded for one query
        // would pass for another.
        CHECK(!dvr::answerProvesChallenge(*read, {5, 7}, key));
        SearchKey otherKey = key;
        // Flipping a single bit in the last of the key's words is enough to make the proof fail.
        otherKey[3] ^= 1;
        CHECK(!dvr::answerProvesChallenge(*read, {5, 6}, otherKey));

        CHECK(!dvr::answerSearchQuery("DVR 00000005 00000006", answerTemplate, key).has_value());
    }

    TEST(ReadingAnswers)
    {
        struct Case {
            char const* text;
            bool valid;
            char const* name;
        };
        // The port may be negative but must fit an int: 2147483648 is one above the largest 32-bit
        // value. All four hex words and the "is" are required, even though the name behind it may
        // be empty, and a space before "DVR" is refused.
        std::vector<Case> const cases = {
            {"DVR 00001234 00000001 00000002 00000003 00000004 at 9191 is Front\\ office ", true, "Front\\ office"},
            {"DVR 1234 1 2 3 4 at 9191 is", true, ""},
            {"DVR 1234 1 2 3 4 at -1 is x", true, "x"},
            {"DVR 1234 1 2 3 4 at 9191", false, ""},
            {"DVR 1234 1 2 3 at 9191 is x", false, ""},
            {"DVR 123456789 1 2 3 4 at 9191 is x", false, ""},
            {"DVR 1234 1 2 3 4 at 2147483648 is x", false, ""},
            {"DVR 1234 1 2 3 4 at x is y", false, ""},
            {" DVR 1234 1 2 3 4 at 1 is y", false, ""},
            {"DVRSEARCH 00000001 00000002", false, ""},
        };
        for (Case const& c : cases) {
            std::optional<dvr::SearchAnswer> const read = dvr::parseSearchAnswer(c.text);
            CHECK_CASE_EQUAL(c.text, c.valid, read.has_value());
            // The name is compared only when an answer was read; in the refused rows it is just a
            // filler.
            if (read)
                CHECK_CASE_EQUAL(c.text, std::string(c.name), read->name);
        }
    }

    TEST(NamesArriveWholeThroughTheAnswer)
    {
        // A name that ends in a space ends its escaped form in "\ ", right before the answer's
        // closing space: trimming must not take the escaped space, nor leave a lone backslash.
        std::vector<wxString> const names = {"Front door", "Front door ", "  ", "a\\", "a\\ ", "a\\\\ b",
                                             " lead", "line\nend"};
        for (wxString const& name : names) {
            std::string const answer = dvr::fillSearchAnswer(dvr::searchAnswerTemplate(1, name, 9191), {1, 2}, {3, 4});
            std::optional<dvr::SearchAnswer> const read = dvr::parseSearchAnswer(answer);
            CHECK_CASE(answer, read.has_value());
            if (read)
                CHECK_CASE_EQUAL(answer, name, stringToParameter(wxString::FromUTF8(read->name)));
        }
        // Blanks an older recorder sends behind the name still go.
        std::optional<dvr::SearchAnswer> const padded = dvr::parseSearchAnswer("DVR 1 1 2 3 4 at 1 is a\\\\   \t ");
        // The two backslashes form one escaped backslash, so the blank behind them is not escaped
        // and is trimmed. Looking only at the last backslash would wrongly keep a space here.
        CHECK(padded.has_value() && padded->name == "a\\\\");
    }
}

SUITE(ParameterEscaping)
{
    TEST(EscapingAndUndoing)
    {
        struct Case {
            char const* name;
            wxString plain;
            wxString word;
        };
        // An empty text is written as \0 so that it still fills a place as a word. CR LF and a
        // bare LF both become \n.
        std::vector<Case> const cases = {
            {"spaces", "a b c", "a\\ b\\ c"},
            {"line ends", "a\r\nb\nc", "a\\nb\\nc"},
            {"empty", "", "\\0"},
            {"backslash", "a\\b", "a\\\\b"},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.word, parameterToString(c.plain));
            // Escaping drops the CR for good, so "a\r\nb" comes back as "a\nb" and the expected
            // text has to lose its CRs first.
            wxString plainWithoutCR = c.plain;
            plainWithoutCR.Replace("\r", "");
            CHECK_CASE_EQUAL(c.name, plainWithoutCR, stringToParameter(c.word));
        }
    }

    TEST(EveryTextSurvivesTheRoundTrip)
    {
        // Texts whose escaped form holds a doubled backslash before an n, a 0 or a space: undoing
        // the three replacements one after the other would turn these into other texts.
        std::vector<wxString> const texts = {"\\n", "\\0", "\\ ", "a\\\\n", "\\", " ", "x\\"};
        // For example, a backslash followed by n is escaped as two backslashes and n. Replacing \n
        // first would find it in the second half and produce a line end.
        for (wxString const& text : texts)
            CHECK_CASE_EQUAL(text.utf8_string(), text, stringToParameter(parameterToString(text)));
        // An unknown escape keeps both of its characters, and a lone backslash at the end is kept
        // too, so unescaped input loses nothing.
        CHECK_EQUAL("a\\xb", stringToParameter("a\\xb"));
        CHECK_EQUAL("a\\", stringToParameter("a\\"));
    }
}
