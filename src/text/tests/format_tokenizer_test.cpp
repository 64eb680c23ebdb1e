// Tests of the format-string tokenizer: literal texts between conversions, in order.
#include "text/format_tokenizer.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> allTokens(char const* format)
{
    dvr::FormatTokenizer tokenizer(wxString::FromUTF8(format));
    std::vector<std::string> tokens;
    while (tokenizer.hasMoreTokens())
        tokens.push_back(tokenizer.getToken().utf8_string());
    return tokens;
}

std::string bracketedTokens(std::vector<std::string> const& tokens)
{
    std::string text;
    for (auto const& token : tokens)
        text += "[" + token + "]";
    return text;
}

SUITE(FormatTokenizer)
{
    TEST(TokensAreTheTrimmedTextsBetweenConversions)
    {
        struct Case {
            char const* format;
            std::vector<std::string> tokens;
        };
        Case const cases[] = {
            {"Hello world", {"Hello world"}},
            {"%s", {}},
            {"%03d", {}},
            {"%.1f per cent", {"per cent"}},
            {"%s in camera %s, hold for %d seconds", {"in camera", ", hold for", "seconds"}},
            {"Agent, %03d, unit 7", {"Agent,", ", unit 7"}},
            {"Path %s and the %s in the %s", {"Path", "and the", "in the"}},
            {"Hold for %d seconds.", {"Hold for", "seconds."}},
            {"%d = 110%%", {"= 110%"}},
            {"On my left I have 100%% cotton sort.", {"On my left I have 100% cotton sort."}},
            {"%%home/%s", {"%home/"}},
            {"%%%d", {"%"}},
            {"%d%x%%%s", {"", "%"}},
            {"%d ", {""}},
            {" %d", {""}},
            {"%d", {}},
            {"%ld and %5 d", {"and"}},
            {"a %5%b", {"a", "b"}},
            {"abc %5", {"abc"}},
            {"50 %", {"50"}},
            {"x%ny%d", {"x", "d"}},
            {"a %5 d b", {"a", "b"}},
            {"", {}},
            {"%", {}},
            {"z", {"z"}},
            {"\xC3\xA4 %d \xE2\x82\xAC", {"\xC3\xA4", "\xE2\x82\xAC"}},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.format, bracketedTokens(c.tokens), bracketedTokens(allTokens(c.format)));
    }

    TEST(ExhaustedTokenizerKeepsGivingEmptyText)
    {
        dvr::FormatTokenizer tokenizer("Hold for %d second.");
        CHECK_EQUAL("Hold for", tokenizer.getToken().utf8_string());
        CHECK_EQUAL("second.", tokenizer.getToken().utf8_string());
        CHECK(!tokenizer.hasMoreTokens());
        CHECK(tokenizer.getToken().empty());
        CHECK(tokenizer.getToken().empty());
        CHECK(!tokenizer.hasMoreTokens());

        dvr::FormatTokenizer none("%s");
        CHECK(!none.hasMoreTokens());
        CHECK(none.getToken().empty());
    }
}

} // namespace
