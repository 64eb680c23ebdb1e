// Tests of the two parameter-string forms: the stored samples, reading and writing rules, failures
// that keep what was read, and round trips of every kind of byte.
#include "tools/parameter_string.h"
#include "tools/serializable_parameters.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <boost/optional.hpp>

#include <algorithm>
#include <string>
#include <vector>

using dvr::SerializableParameters;
using dvr::SerializableStringVector;
using dvr::UString;

namespace {

// A stored sample without the line feed that ends the file.
std::string readSample(std::string const& name)
{
    std::string text = dvr::testing::TempFolder::read(std::string(VORELT_TOOLS_TEST_DATA) + "/" + name);
    // The empty test comes first because back() must not be called on an empty string. A single
    // line feed is removed, so further ones would remain part of the sample.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Takes the map by const reference, so a test can pass a braced list directly. The map sorts its
// keys, which makes the text independent of the order of insertion.
std::string written(std::map<UString, UString> const& params)
{
    return dvr::createParameterString(params);
}

// Every printable and control byte from 0x01 to 0x7F, then characters of two, three and four bytes.
UString oddText()
{
    std::string bytes;
    // Starts at 1, so the zero byte is left out here; the golden sample covers it. The range
    // includes the characters with a meaning in the two forms: space, %, =, [ and ].
    for (int c = 1; c < 0x80; ++c)
        bytes += static_cast<char>(c);
    bytes += "äö€😀";
    return UString::fromUTF8(bytes);
}

} // namespace

SUITE(SimpleParameterString)
{
    TEST(SampleWithEmptyValuesReadsAndWritesInKeyOrder)
    {
        std::map<UString, UString> params;
        // Runs of spaces separate the entries and may also stand at either end. A key without =
        // and a key with nothing after it both read as an empty value, so both are written back
        // with =.
        CHECK(dvr::parseParameterString("   Avain%20ilman%20arvoa     Avain%20tyhj%c3%a4ll%c3%a4%20arvolla= "
                                        "Avain%20arvolla=T%c3%a4m%c3%a4%20on%20arvo ",
                                        params));
        // The size is checked before the lookups because operator[] would insert a missing key and
        // hide the error.
        CHECK_EQUAL(3u, params.size());
        CHECK_EQUAL(UString(""), params[UString("Avain ilman arvoa")]);
        CHECK_EQUAL(UString(""), params[UString("Avain tyhjällä arvolla")]);
        CHECK_EQUAL(UString("Tämä on arvo"), params[UString("Avain arvolla")]);
        CHECK_EQUAL("Avain%20arvolla=T%c3%a4m%c3%a4%20on%20arvo Avain%20ilman%20arvoa= "
                    "Avain%20tyhj%c3%a4ll%c3%a4%20arvolla=",
                    written(params));
    }

    TEST(WritingEncodesKeysAndValues)
    {
        CHECK_EQUAL("", written({}));
        CHECK_EQUAL("=", written({{UString(""), UString("")}}));
        // A = or a space inside a key or value is escaped, so the raw ones in the text can only be
        // separators. The hex digits are written in lower case.
        CHECK_EQUAL("a%3db=c%20%5b%5d%25 %c3%a4=", written({{UString("a=b"), UString("c []%")}, {UString("ä"), UString("")}}));
    }

    TEST(ReadingTable)
    {
        struct Case {
            char const* name;
            std::string text;
            bool ok;
            std::string after; // the map written after reading into an empty map
        };
        // On a fault reading stops, and what was entered so far stays. A key is entered before its
        // value is read: in "a=1 b=x=y c=3" the fault in the value leaves b with an empty value,
        // and c is never reached. A fault in the key itself enters nothing, so "a=1 %zz=2" leaves
        // only a. The rows with a zero byte give the length, as the literal would otherwise end
        // there.
        std::vector<Case> const cases = {
            {"empty", "", true, ""},
            {"only white space", " \t\n\v\f\r", true, ""},
            {"empty key", "=v", true, "=v"},
            {"lone =", "=", true, "="},
            {"later value wins", "k=1 k=2", true, "k=2"},
            {"bare key keeps value", "k=1 k", true, "k=1"},
            {"escapes kept as read", "%C3%A4=%c3%A4", true, "%C3%A4=%c3%A4"},
            {"second = in value", "a=1 b=x=y c=3", false, "a=1 b="},
            {"bad escape in key", "a=1 %zz=2", false, "a=1"},
            {"bad escape in value", "a=%2", false, "a="},
            {"raw plus", "a=1+2", false, "a="},
            {"raw tilde", "a~b", false, ""},
            {"raw bracket", "a=[1]", false, "a="},
            {"raw high byte", "a=\xE4", false, "a="},
            {"raw zero byte", std::string("a=1\0b", 5), false, "a="},
            {"escaped invalid utf-8", "a=%e4", false, "a="},
        };
        for (Case const& c : cases) {
            std::map<UString, UString> params;
            CHECK_CASE_EQUAL(c.name, c.ok, dvr::parseParameterString(c.text, params));
            // Checked after failures too, since the entries kept are part of the contract.
            CHECK_CASE_EQUAL(c.name, c.after, written(params));
        }
    }

    TEST(ReadingMergesIntoTheMap)
    {
        // One key for each outcome: a gets the new value, b is named without a value and keeps its
        // old one, and c is new and becomes empty.
        std::map<UString, UString> params = {{UString("a"), UString("old")}, {UString("b"), UString("keep")}};
        CHECK(dvr::parseParameterString("a=new b c", params));
        CHECK_EQUAL("a=new b=keep c=", written(params));
    }

    TEST(GoldenSampleRoundTrips)
    {
        std::map<UString, UString> params;
        CHECK(dvr::parseParameterString(readSample("simple_parameters.in"), params));
        std::string const expected = readSample("simple_parameters.expected");
        CHECK_EQUAL(expected, written(params));
        // The length 12 counts the zero byte before the x; without it the string would end after
        // the plus sign.
        CHECK_EQUAL(UString::fromUTF8(std::string("!'()*-._~+\0x", 12)), params[UString("odd")]);

        // Reads the written text once more: it must give the same map and then the same text, so a
        // second pass changes nothing.
        std::map<UString, UString> again;
        CHECK(dvr::parseParameterString(expected, again));
        CHECK(again == params);
        CHECK_EQUAL(expected, written(again));
    }

    TEST(OddBytesRoundTrip)
    {
        UString const odd = oddText();
        // The odd text is used both as key and as value, so the escaping is tested on either side
        // of the =.
        std::map<UString, UString> const params = {{odd, odd}, {UString("empty"), UString("")}, {UString("x"), odd}};
        std::string const text = written(params);
        // Nothing of the odd bytes may pass raw: the only white space is the two separators.
        CHECK(text.find_first_of("\t\n\v\f\r") == std::string::npos);
        // Three entries need two separators and three equals signs. The odd text itself holds a
        // space and a =, so one that passed unescaped would raise a count.
        CHECK_EQUAL(2, std::count(text.begin(), text.end(), ' '));
        CHECK_EQUAL(3, std::count(text.begin(), text.end(), '='));
        std::map<UString, UString> back;
        CHECK(dvr::parseParameterString(text, back));
        CHECK(back == params);
    }
}

SUITE(ListParameterString)
{
    TEST(ListReadingTable)
    {
        struct Case {
            char const* name;
            std::string text;
            bool ok;
            std::vector<UString> values;
        };
        // Text without brackets is one value, and with brackets each group is one value. A fault
        // keeps the groups already closed, so "[abc][" leaves abc, while a fault in a single value
        // or in the first group leaves nothing.
        std::vector<Case> const cases = {
            {"empty", "", true, {}},
            {"single", "a%20b", true, {UString("a b")}},
            {"two groups", "[4.%20avaimen%20arvo%20%231][4.%20avaimen%20arvo%20%232]", true,
             {UString("4. avaimen arvo #1"), UString("4. avaimen arvo #2")}},
            {"empty groups", "[][x][]", true, {UString(""), UString("x"), UString("")}},
            {"escaped bracket is a single value", "%5bx%5d", true, {UString("[x]")}},
            {"raw high bytes", "aaa\xE4\xE5", false, {}},
            {"lone [", "[", false, {}},
            {"unclosed", "[abc", false, {}},
            {"bad escape in group", "[cde%z3]", false, {}},
            {"trailing [", "[abc][", false, {UString("abc")}},
            {"text between groups", "[a]x[b]", false, {UString("a")}},
            {"text after groups", "[a]b", false, {UString("a")}},
            {"raw ] in single value", "a]", false, {}},
            {"raw zero byte", std::string("[a\0]", 4), false, {}},
        };
        for (Case const& c : cases) {
            SerializableStringVector list;
            CHECK_CASE_EQUAL(c.name, c.ok, list.deserialize(c.text));
            // The list is compared after failures as well, to pin down which values are kept.
            CHECK_CASE(c.name, std::vector<UString>(list) == c.values);
        }
    }

    TEST(ListWritingForms)
    {
        // No values and one empty value must differ in the text: the first is written as nothing,
        // the second as a pair of brackets.
        CHECK_EQUAL("", SerializableStringVector().serialize());
        CHECK_EQUAL("[]", SerializableStringVector(UString("")).serialize());
        // A single value needs no brackets. Its own [ is escaped, or reading would take it for the
        // start of a group.
        CHECK_EQUAL("%5bx", SerializableStringVector(UString("[x")).serialize());
        // From two values on, each gets its own brackets, so empty values in the middle and at the
        // end survive.
        CHECK_EQUAL("[Eka%20parametri][Toinen%20parametri][][T%c3%a4m%c3%a4%20onkin%20jo%20nelj%c3%a4s][]",
                    SerializableStringVector({UString("Eka parametri"), UString("Toinen parametri"), UString(""),
                                              UString("Tämä onkin jo neljäs"), UString("")})
                        .serialize());
    }

    TEST(FiveKeyMapWritesLookupsAndChanges)
    {
        SerializableParameters params;
        // Naming the key is enough: operator[] inserts it with an empty list, which is written as
        // the bare key without a =.
        params[UString("1. avain")];
        params[UString("2. avain on tässä")] = UString("Toinen arvo on epätyhjä");
        // Assigning a string gives the list exactly one value, here an empty one, hence the =[] in
        // the text. This is not the same state as the first key, which has no values.
        params[UString("3. avain")] = UString("");
        params[UString("4. avain")].push_back(UString("4. avaimen arvo #1"));
        params[UString("4. avain")].push_back(UString("4. avaimen arvo #2"));
        params[UString("5. avain")] = UString("Vain yksi arvo");
        CHECK_EQUAL("1.%20avain 2.%20avain%20on%20t%c3%a4ss%c3%a4=Toinen%20arvo%20on%20ep%c3%a4tyhj%c3%a4 3.%20avain=[] "
                    "4.%20avain=[4.%20avaimen%20arvo%20%231][4.%20avaimen%20arvo%20%232] 5.%20avain=Vain%20yksi%20arvo",
                    params.serialize());

        CHECK(!params.try_find(UString("absent")));
        // A key without values is still found; what is empty is its list. The first operand guards
        // the access in the second.
        CHECK(params.try_find(UString("1. avain")) && params.try_find(UString("1. avain"))->empty());
        CHECK(params.hasKey(UString("1. avain")));
        CHECK(!params.hasKey(UString("absent")));
        CHECK(!params.try_find_single_value(UString("absent")));
        // A single value is found only if the list holds exactly one: this key has none, and the
        // fourth has two.
        CHECK(!params.try_find_single_value(UString("1. avain")));
        CHECK(!params.try_find_single_value(UString("4. avain")));
        // One empty value does count as a single value, so the result is present and the string in
        // it is empty.
        CHECK(params.try_find_single_value(UString("3. avain")) && params.try_find_single_value(UString("3. avain"))->empty());
        CHECK_EQUAL(UString("Toinen arvo on epätyhjä"), *params.try_find_single_value(UString("2. avain on tässä")));
        CHECK_EQUAL(UString("Vain yksi arvo"), *params.try_find_single_value(UString("5. avain")));

        // The second value changes the written form from plain to bracketed groups.
        params[UString("5. avain")].push_back(UString("Toinen arvo"));
        SerializableParameters fifth({{UString("5. avain"), params[UString("5. avain")]}});
        CHECK_EQUAL("5.%20avain=[Vain%20yksi%20arvo][Toinen%20arvo]", fifth.serialize());
        // Assigning a string replaces the whole list, so both former values go and the plain form
        // returns.
        fifth[UString("5. avain")] = UString("Taas vain yksi arvo");
        CHECK_EQUAL(1u, fifth[UString("5. avain")].size());
        CHECK_EQUAL("5.%20avain=Taas%20vain%20yksi%20arvo", fifth.serialize());
    }

    TEST(ReadingTable)
    {
        struct Case {
            char const* name;
            std::string text;
            bool ok;
            std::string after; // the map written after reading into an empty map
        };
        // Unlike the simple form, a repeated key adds its values instead of replacing them, and a
        // key with nothing after the = has no values and is written bare. In "a=1 b=[x][%zz] c=3"
        // the fault comes after x was stored, so b is written as b=x and c is not reached. An
        // empty key without values is written as a lone =, since a bare empty key would leave no
        // trace in the text.
        std::vector<Case> const cases = {
            {"empty", "", true, ""},
            {"white space only", " \t\r\n", true, ""},
            {"key twice collects", "k=a k=b", true, "k=[a][b]"},
            {"bare key keeps values", "k=a k", true, "k=a"},
            {"key ending in =", "k=", true, "k"},
            {"empty value", "k=[]", true, "k=[]"},
            {"value with =", "k=a=b", false, "k"},
            {"bad key", "a=1 %g=2", false, "a=1"},
            {"values before the fault stay", "a=1 b=[x][%zz] c=3", false, "a=1 b=x"},
            {"empty key with a value", "=x", true, "=x"},
            {"empty key without values", "=", true, "="},
            {"empty key left by a fault", "=\x02", false, "="},
        };
        for (Case const& c : cases) {
            SerializableParameters params;
            CHECK_CASE_EQUAL(c.name, c.ok, params.deserialize(c.text));
            CHECK_CASE_EQUAL(c.name, c.after, params.serialize());
            // What was read, the entries before a fault included, reads back from what was written.
            SerializableParameters again;
            CHECK_CASE(c.name, again.deserialize(params.serialize()) && again == params);
        }
    }

    TEST(GoldenSampleRoundTrips)
    {
        SerializableParameters params;
        CHECK(params.deserialize(readSample("list_parameters.in")));
        std::string const expected = readSample("list_parameters.expected");
        CHECK_EQUAL(expected, params.serialize());
        // The size is checked apart from the text, so that values wrongly joined or split show up
        // even if the two texts agree.
        CHECK(params.try_find(UString("lista")) && params.try_find(UString("lista"))->size() == 6);

        SerializableParameters again;
        // The expected text is in written form already, so reading and writing it must give it
        // back unchanged.
        CHECK(again.deserialize(expected));
        CHECK(again == params);
        CHECK_EQUAL(expected, again.serialize());
    }

    TEST(OddBytesRoundTrip)
    {
        UString const odd = oddText();
        SerializableParameters params;
        // A single value in plain form that contains both brackets, so they must be escaped even
        // where no groups are written.
        params[odd] = odd;
        // An empty value and lone brackets between the odd texts test that each group ends where
        // it should.
        params[UString("many")] = SerializableStringVector({odd, UString(""), UString("["), UString("]"), odd});
        // Inserted without values, next to a key with one empty value: the two must stay distinct
        // after the round trip.
        params[UString("none")];
        params[UString("one empty")] = UString("");
        SerializableParameters back;
        CHECK(back.deserialize(params.serialize()));
        CHECK(back == params);
    }
}
