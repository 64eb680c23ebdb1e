// Tests of the language module: native names, the installed languages found from the catalogue
// folder, and the UTF-8 character type that start-up guarantees.
#include "app/language.h"

#include "home_installation.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/intl.h>

#include <clocale>
#include <fstream>
#include <langinfo.h>
#include <string>

using dvr::testing::HomeInstallation;

SUITE(Language)
{
    // The lookup is exact: "fi" gives "suomi", while "FI" is not found and comes back unchanged.
    // Two codes may share a name, as "nd" and "nr" do, so a name does not identify a code.
    TEST(NativeNamesComeFromTheTableAndUnknownCodesComeBack)
    {
        struct Case {
            char const* code;
            char const* name;
        } const cases[] = {
            {"en", "English"},    {"fi", "suomi"},      {"sv", "svenska"}, {"ru", "Русский"}, {"ja", "日本語"},
            {"nd", "isiNdebele"}, {"nr", "isiNdebele"}, {"", ""},          {"FI", "FI"},      {"xx", "xx"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.code, std::string(c.name),
                             dvr::findNativeName(dvr::UString::fromUTF8(c.code)).getUTF8());
    }

    TEST(AvailableLanguagesAreEnglishAndTheInstalledCataloguesEachOnce)
    {
        HomeInstallation installation;
        std::vector<dvrLangEntry> const none = getAvailableLanguages();
        // The test must stop here if the size is wrong, since the next lines index the vector.
        REQUIRE CHECK_EQUAL(1u, none.size());
        CHECK_EQUAL("English", none[0].name.getUTF8());
        CHECK_EQUAL(static_cast<int>(wxLANGUAGE_ENGLISH), none[0].language);

        std::filesystem::create_directories(installation.path("share/vorelt/languages/fi"));
        std::filesystem::create_directories(installation.path("share/vorelt/languages/sv"));
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the languages are listed. Its text is no real catalogue, which shows that the
        // listing does not depend on valid content.
        std::ofstream(installation.path("share/vorelt/languages/fi/main.mo")) << "catalogue";
        std::ofstream(installation.path("share/vorelt/languages/sv/main.mo")) << "catalogue";
        std::vector<dvrLangEntry> const installed = getAvailableLanguages();
        std::vector<std::string> names;
        for (dvrLangEntry const& entry : installed)
            names.push_back(entry.name.getUTF8());
        REQUIRE CHECK_EQUAL(3u, names.size());
        // English comes first though no catalogue was installed for it; the other two follow in
        // the order checked here.
        CHECK_EQUAL("English", names[0]);
        CHECK_EQUAL("suomi", names[1]);
        CHECK_EQUAL("svenska", names[2]);
        CHECK_EQUAL(static_cast<int>(wxLANGUAGE_FINNISH), installed[1].language);
    }

    TEST(TheCharacterTypeBecomesUtf8UnderAnAsciiLocale)
    {
        // With a null locale, setlocale just reports the current one. The answer is copied because
        // later calls may overwrite the buffer it points to.
        std::string const previous = std::setlocale(LC_ALL, nullptr);
        // The "C" locale is the starting point without UTF-8, so the code set checked below must
        // come from ensureUtf8CharacterType.
        std::setlocale(LC_ALL, "C");
        CHECK(dvr::ensureUtf8CharacterType());
        CHECK_EQUAL("UTF-8", std::string(::nl_langinfo(CODESET)));
        // The locale belongs to the whole process and would otherwise stay changed for the tests
        // that follow.
        std::setlocale(LC_ALL, previous.c_str());
    }
}
