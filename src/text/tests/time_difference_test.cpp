// Tests of the human-readable time differences, untranslated and through a catalogue.
#include "text/time_difference.h"

#include "testing/case_check.h"
#include "translation_fixture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <climits>

namespace {

// Checks how a number of seconds is worded as a time difference, first in English and then through
// catalogues built in memory. Calls go through said, which returns UTF-8 bytes for comparison with
// plain literals. Each catalogue is a local of its test, so the process-wide translations are
// removed when the test ends and the English phrases hold again for the tests that follow.
std::string said(int seconds)
{
    return dvr::humanTimeDiff(seconds).utf8_string();
}

SUITE(HumanTimeDiff)
{
    TEST(UntranslatedPhrasesPickOneUnitByThresholds)
    {
        // Positive seconds lie in the past and negative ones in the future. The future rows stay
        // in seconds however large the count is.
        struct Case {
            int seconds;
            char const* expected;
        };
        // A unit takes over one second past its threshold, and the count is rounded down: 120
        // stays in seconds, while 121 / 60 gives 2 minutes. In the same way 3600 is still 60
        // minutes and 3601 is 1 hour. 6048000 seconds are 70 days, which give 2 months. INT_MIN
        // has no positive counterpart in an int, so its count stops at 2147483647, the same as for
        // INT_MIN + 1.
        Case const cases[] = {
            {-41, "41 seconds in the future"},
            {-1, "1 second in the future"},
            {-7200, "7200 seconds in the future"},
            {INT_MIN + 1, "2147483647 seconds in the future"},
            {INT_MIN, "2147483647 seconds in the future"},
            {0, "now"},
            {1, "1 second in the past"},
            {55, "55 seconds in the past"},
            {120, "120 seconds in the past"},
            {121, "2 minutes in the past"},
            {200, "3 minutes in the past"},
            {3600, "60 minutes in the past"},
            {3601, "1 hour in the past"},
            {26000, "7 hours in the past"},
            {86400, "24 hours in the past"},
            {86401, "1 day in the past"},
            {345600, "4 days in the past"},
            {2678400, "31 days in the past"},
            {2678401, "1 month in the past"},
            {6048000, "2 months in the past"},
            {31536000, "11 months in the past"},
            {31536001, "1 year in the past"},
            {94731456, "3 years in the past"},
            {INT_MAX, "68 years in the past"},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.seconds, std::string(c.expected), said(c.seconds));
    }

    TEST(CataloguePicksThePluralFormAndPlacesTheCount)
    {
        // A three-form language: one, two, many. The count may stand anywhere in the translation.
        dvr::testing::InstalledCatalogue catalogue(
            {
                {"%d second in the past", "%d seconds in the past", {"yksi: %d", "kaksi: %d", "monta: %d"}},
                {"%d hour in the past", "%d hours in the past", {"tunti %1$d", "tunnit %1$d", "tunteja %1$d"}},
                {"now", "", {"nyt 100%%"}},
            },
            3, "(n==1 ? 0 : n==2 ? 1 : 2)");
        // Comes first because a refused catalogue would make the phrases below fail for a reason
        // that has nothing to do with plurals.
        CHECK(catalogue.isLoaded());
        CHECK_EQUAL("yksi: 1", said(1));
        CHECK_EQUAL("kaksi: 2", said(2));
        CHECK_EQUAL("monta: 55", said(55));
        // 26000 / 3600 gives 7, for which the rule picks the third form.
        CHECK_EQUAL("tunteja 7", said(26000));
        // The doubled percent comes out single, so the text is treated as a format even though it
        // takes no count.
        CHECK_EQUAL("nyt 100%", said(0));
        // Rows the catalogue does not translate keep the English texts.
        CHECK_EQUAL("3 minutes in the past", said(200));
    }

    TEST(TranslationWithAForeignPlaceholderFallsBackToEnglish)
    {
        // The translations ask for a string where a number is passed, for two numbers where there
        // is one, and for an argument where there is none. Formatting with them would read
        // arguments wrongly, so the English phrase is expected instead.
        dvr::testing::InstalledCatalogue catalogue(
            {
                {"%d minute in the past", "%d minutes in the past", {"%s minuutti", "%s minuuttia"}},
                {"%d day in the past", "%d days in the past", {"%d/%d paiva", "%d/%d paivaa"}},
                {"now", "", {"nyt %s"}},
            },
            2, "(n != 1)");
        // Shows that the English below comes from turning down the texts and not from a catalogue
        // that failed to load.
        CHECK(catalogue.isLoaded());
        CHECK_EQUAL("3 minutes in the past", said(200));
        CHECK_EQUAL("4 days in the past", said(345600));
        CHECK_EQUAL("now", said(0));
    }
}

} // namespace
