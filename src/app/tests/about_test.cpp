// Tests of the about page: the uptime line, the ends of the list for a web page and for a program
// with a Help menu, the word size of the build, and translator credits without a catalogue.
#include "app/about.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

SUITE(About)
{
    TEST(UptimeShowsWholeDaysHoursAndMinutes)
    {
        struct Case {
            long seconds;
            char const* text;
        } const cases[] = {
            {59, "Uptime: 0d 00:00"},
            {86400 + 3600 + 60 + 1, "Uptime: 1d 01:01"},
            {41 * 86400 + 15 * 3600 + 59 * 60 + 59, "Uptime: 41d 15:59"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.text), about::uptimeText(1000, 1000 + c.seconds).getUTF8());
    }

    TEST(TheListEndsInLinksOnAWebPageAndInTheMenuPathElsewhere)
    {
        std::vector<about::AboutItem> const web = about::aboutDialogItems(true);
        std::vector<about::AboutItem> const program = about::aboutDialogItems(false);
        CHECK_EQUAL(web.size(), program.size() + 1);
        REQUIRE CHECK(web.size() > 4);
        CHECK(web.front().type == about::AboutItemType::Title);
        CHECK(web[web.size() - 2].type == about::AboutItemType::Link);
        CHECK_EQUAL("/Licences.pdf", web[web.size() - 2].link.getUTF8());
        CHECK_EQUAL("/EULA.pdf", web.back().link.getUTF8());
        CHECK_EQUAL("For complete license information, please see Help > About... > License texts...",
                    program.back().text.getUTF8());

        std::string const wordSize = std::to_string(sizeof(void*) * 8) + "-bit";
        CHECK_EQUAL(wordSize, web[3].text.getUTF8());
        int ids = 0;
        for (about::AboutItem const& item : web)
            ids += item.id == "started" || item.id == "uptime";
        CHECK_EQUAL(2, ids);
        CHECK(!about::getTranslatorCredits());
    }
}
