// Tests of the brand values: reading the brand file's texts and the accessors over the repository's
// brand file.
#include "tools/brand.h"

#include "layout_scope.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <map>
#include <string>

using dvr::UString;

namespace {

using Table = std::map<UString, UString>;

void parse(Table& table, std::string const& text)
{
    // Data and size are handed over separately, so the parser does not depend on a closing null
    // byte. The table is not cleared first: the tests call this repeatedly on one table to see
    // texts added and replaced.
    dvr::parseBrandConfig(table, text.data(), text.size());
}

} // namespace

SUITE(Brand)
{
    TEST(ParsingAddsAndOverwritesTexts)
    {
        Table table;
        parse(table, "{\"abc\": \"dfg\"}");
        CHECK(table == Table({{UString("abc"), UString("dfg")}}));

        // The pair from the first call stays, two are added, and the member with the value true is
        // passed over without spoiling its neighbours.
        parse(table, "{\n\t\"hij\": \"klm\",\n\"tosi on\": true,\n\t\"Kärsä\": \"mäki\"\n}");
        CHECK(table == Table({{UString("abc"), UString("dfg")}, {UString("hij"), UString("klm")},
                              {UString("Kärsä"), UString("mäki")}}));

        // Text that is not JSON leaves the table as it was and throws nothing that would end the
        // test.
        parse(table, "roskaa");
        CHECK_EQUAL(3u, table.size());

        parse(table, "{\"abc\": \"123\", \"tosi on\": false}");
        CHECK_EQUAL(3u, table.size());
        CHECK_EQUAL(UString("123"), table[UString("abc")]);
    }

    TEST(OnlyTextMembersOfAnObjectCount)
    {
        Table table;
        // Comments of both kinds are accepted. Members that are not texts are skipped whole, so
        // "k" inside the nested object does not turn up as a key. The text "true" counts while the
        // plain value true does not, escapes are resolved, and an empty key is a key like the
        // others.
        parse(table, "/* brand */ {\n"
                     "  \"number\": 5, \"null\": null, \"array\": [\"a\"], \"object\": {\"k\": \"v\"},\n"
                     "  \"flag\": true, // line comment\n"
                     "  \"text\": \"true\", \"escaped\": \"\\u00e4\", \"\": \"empty key\"\n"
                     "}");
        CHECK(table == Table({{UString("text"), UString("true")}, {UString("escaped"), UString("ä")},
                              {UString(""), UString("empty key")}}));

        Table others;
        // An array or a single text at the top level yields nothing. Bytes that are not valid
        // UTF-8, in a key or in a value, cost just the member they stand in, so "good" is still
        // read. The 2000 nested arrays must end in an ordinary return, too.
        parse(others, "[\"a\", \"b\"]");
        parse(others, "\"text\"");
        parse(others, "{\"bad\xff\": \"x\", \"value\": \"\xe4\", \"good\": \"y\"}");
        parse(others, std::string(2000, '[') + std::string(2000, ']'));
        CHECK(others == Table({{UString("good"), UString("y")}}));
    }

    TEST(AccessorsReadTheRepositoryBrandFile)
    {
        dvr::InstallationLayout layout;
        layout.resourcesDirectory = UString::fromUTF8(VORELT_SOURCE_RESOURCES);
        // Declared outside the inner block so that the value can be read again once the layout
        // scope has ended.
        UString const* configName = nullptr;
        {
            dvr::testing::LayoutScope scope(layout);
            CHECK_EQUAL(UString("Vorelt"), getProductName());
            configName = &getBrandString("configdirname");
            CHECK_EQUAL(UString("vorelt"), *configName);
            // An unknown key gives an empty text, so a caller cannot tell it from a key whose
            // value is empty.
            CHECK(getBrandString("no such key").empty());
            CHECK(getBrandString("ProductName").empty());
        }
        // The reference outlives a change of layout.
        CHECK_EQUAL(UString("vorelt"), *configName);
    }

    TEST(MissingBrandFileGivesNoValues)
    {
        // The folder has no brand file in it. It is declared before the scope and so destroyed
        // after it: the layout in force never points to a folder already removed.
        dvr::testing::TempFolder folder;
        dvr::InstallationLayout layout;
        layout.resourcesDirectory = UString::fromUTF8(folder.path().string());
        dvr::testing::LayoutScope scope(layout);
        CHECK(getProductName().empty());
        CHECK(getBrandString("configdirname").empty());
    }

    TEST(ProductFromBinaryName)
    {
        struct Case {
            char const* name;
            char const* expected;
        };
        // Exactly one trailing lower-case "d" is taken off, whatever stands before it: "dd" keeps
        // its first letter, "voreltD" stays whole, and "vorelt.d" keeps the dot because no file
        // extension is looked for.
        Case const cases[] = {
            {"voreltd", "vorelt"}, {"vorelt", "vorelt"}, {"", ""},        {"d", ""},
            {"dd", "d"},           {"voreltD", "voreltD"}, {"vorelt.d", "vorelt."},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.expected), extractProductFromBinaryName(c.name).ToStdString());
    }
}
