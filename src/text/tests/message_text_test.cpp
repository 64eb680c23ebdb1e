// Tests of line-end conversion, line-break and mnemonic stripping, and quotation marks.
#include "text/message_text.h"

#include "testing/case_check.h"
#include "text/ustring.h"
#include "translation_fixture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <string>

namespace {

std::string viaUString(dvr::UString (*convert)(dvr::UString const&), std::string const& text)
{
    return convert(dvr::UString::fromUTF8(text)).getUTF8();
}

SUITE(MessageText)
{
    TEST(LineEndsConvertWithoutDoublingExistingPairs)
    {
        struct Case {
            std::string text;
            std::string dos;
            std::string unix;
        };
        Case const cases[] = {
            {"CR:\rLF:\nCRLF:\r\nLFCR:\n\rCRLFCR:\r\n\r:LFCRLF:\n\r\n",
             "CR:\rLF:\r\nCRLF:\r\nLFCR:\r\n\rCRLFCR:\r\n\r:LFCRLF:\r\n\r\n",
             "CR:\rLF:\nCRLF:\nLFCR:\n\rCRLFCR:\n\r:LFCRLF:\n\n"},
            {"\r\r\n", "\r\r\n", "\r\n"},
            {"", "", ""},
            {"\n\n", "\r\n\r\n", "\n\n"},
        };
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.text, c.dos, viaUString(st::unix2dos, c.text));
            CHECK_CASE_EQUAL(c.text, c.unix, viaUString(st::dos2unix, c.text));
        }
    }

    TEST(StripNewlinesKeepsEverythingElse)
    {
        struct Case {
            std::string text;
            std::string expected;
        };
        Case const cases[] = {
            {"a b c", "a b c"}, {"a\r\nb\nc", "abc"}, {"", ""}, {"\nm\n\ra\r\ng\r\na\r", "maga"}, {"\ta\t", "\ta\t"},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.text, c.expected, viaUString(dvr::stripNewlines, c.text));
    }

    TEST(StripAmpersandKeepsDoubledMarkersAsOne)
    {
        struct Case {
            std::string text;
            std::string expected;
        };
        Case const cases[] = {
            {"", ""},
            {"Nothing to replace", "Nothing to replace"},
            {"&", ""},
            {"&Help", "Help"},
            {"He&lp", "Help"},
            {"F&ish&&Chips", "Fish&Chips"},
            {"&&&", "&"},
            {"Save&", "Save"},
            {"a_*_**ESCAPEDAMPERSAND**_*_b&", "a&b"},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.text, c.expected, viaUString(st::stripAmpersand, c.text));
    }

    TEST(QuoteWithoutTranslationsUsesBacktickAndApostrophe)
    {
        CHECK_EQUAL("`text text'", dvr::quote(std::string("text text")).getUTF8());
        CHECK_EQUAL("`'", dvr::quote(std::string()).getUTF8());
        CHECK_EQUAL("`k\xC3\xA4si'", dvr::quote(dvr::UString::fromUTF8("k\xC3\xA4si")).getUTF8());
        CHECK_EQUAL("`x'", dvr::quotewx("x").utf8_string());
    }

    TEST(QuoteUsesTheTranslatedMarks)
    {
        dvr::testing::InstalledCatalogue catalogue({{"`", "", {"\xC2\xBB"}}, {"'", "", {"\xC2\xAB"}}}, 2, "(n != 1)");
        CHECK(catalogue.isLoaded());
        CHECK_EQUAL("\xC2\xBBtext text\xC2\xAB", dvr::quote(std::string("text text")).getUTF8());
        CHECK_EQUAL("\xC2\xBBx\xC2\xAB", dvr::quote(dvr::UString("x")).getUTF8());
    }
}

} // namespace
