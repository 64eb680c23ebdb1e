// Tests of the console line splitter: separators, the rest-of-line verbs, parameter limits, zero
// bytes, bytes that are not UTF-8 and long lines.
#include "core/command_parser.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using dvr::UString;

namespace {

// Feeds lines to parseCommand and compares the resulting verb and parameters with the expected
// ones. A table of these cases covers separators, limits and zero bytes; two further tests cover
// bytes that are not UTF-8 and very long words. Lines are std::string, not C strings, so that a
// zero byte can stand inside them.
struct ParseCase {
    char const* name;
    std::string line; // bytes, possibly with zero bytes
    std::string verb;
    std::vector<std::string> params;
};

// Copies only the slots that the command counts as used; the table test checks the remaining ones
// separately.
std::vector<std::string> paramsOf(dvrCommand const& command)
{
    std::vector<std::string> params;
    for (std::uint32_t i = 0; i < command.params; ++i)
        params.push_back(command.param[i].getUTF8());
    return params;
}

// Brackets keep empty parameters and inner spaces visible in a comparison: {"", "b"} becomes
// "[][b]", while no parameters at all give an empty text.
std::string joined(std::vector<std::string> const& params)
{
    std::string text;
    for (auto const& param : params)
        text += "[" + param + "]";
    return text;
}

} // namespace

SUITE(CommandParser)
{
    TEST(SplitsLinesAtSingleSpaces)
    {
        using namespace std::string_literals;
        // Lines with a zero byte need the s suffix, because a plain literal would be cut at that
        // byte when converted to std::string. The limits show in the long lines: "set" takes
        // everything after its fourth parameter as the fifth, "addrulenode" everything after its
        // fifth as the sixth, and other verbs drop the words after the seventh parameter.
        ParseCase const cases[] = {
            {"set with an int value",
             "set global global showfps int 0",
             "set",
             {"global", "global", "showfps", "int", "0"}},
            {"set keeps a value with spaces whole",
             "set global global recordername string Main  gate x",
             "set",
             {"global", "global", "recordername", "string", "Main  gate x"}},
            {"set ending in one space has an empty value",
             "set global global recordername string ",
             "set",
             {"global", "global", "recordername", "string", ""}},
            {"set without the value has four parameters",
             "set global global recordername string",
             "set",
             {"global", "global", "recordername", "string"}},
            {"addrulenode keeps its sixth parameter whole",
             "addrulenode r 1 2 3 4 text with  spaces",
             "addrulenode",
             {"r", "1", "2", "3", "4", "text with  spaces"}},
            {"other verbs split their last words", "add a b c d e f", "add", {"a", "b", "c", "d", "e", "f"}},
            {"nine words keep the first seven", "verb 1 2 3 4 5 6 7 8 9", "verb", {"1", "2", "3", "4", "5", "6", "7"}},
            {"two spaces give an empty parameter", "a  b", "a", {"", "b"}},
            {"a trailing space gives an empty last parameter", "a b ", "a", {"b", ""}},
            {"the empty line", "", "", {}},
            {"a leading space gives the empty verb", " quit", "", {"quit"}},
            {"a comment is the verb #", "# Camera settings", "#", {"Camera", "settings"}},
            {"a carriage return stays in the verb", "quit\r", "quit\r", {}},
            {"a carriage return stays in the last parameter", "del x\r", "del", {"x\r"}},
            {"tabs and line feeds are ordinary bytes", "a\tb c\nd", "a\tb", {"c\nd"}},
            {"quotes do not group words", "say \"hello world\"", "say", {"\"hello", "world\""}},
            {"a backslash escapes nothing", "a b\\ c", "a", {"b\\", "c"}},
            {"a zero byte ends the verb", "a\0b c"s, "a", {"b", "c"}},
            {"a zero byte ends a set value and the scan goes on",
             "set k i n string va\0lue x"s,
             "set",
             {"k", "i", "n", "string", "va", "lue x"}},
            {"a zero byte at the end gives a last empty parameter", "a b\0"s, "a", {"b", ""}},
            {"the case of the verb is kept", "SET a b", "SET", {"a", "b"}},
        };
        for (ParseCase const& test : cases) {
            UString const line = UString::fromUTF8(test.line);
            // Makes sure that the conversion kept every byte, zero bytes included; otherwise the
            // parser would be tested on a shorter line than the case states.
            CHECK_CASE(test.name, line.size() == test.line.size());
            dvrCommand const command = parseCommand(line);
            CHECK_CASE_EQUAL(test.name, test.verb, command.command.getUTF8());
            CHECK_CASE_EQUAL(test.name, joined(test.params), joined(paramsOf(command)));
            // Slots past the count must be empty, so code that reads a parameter without looking
            // at the count finds no leftover text.
            for (std::uint32_t i = command.params; i < dvrCommand::maxParams; ++i)
                CHECK_CASE(test.name, command.param[i].empty());
        }
    }

    TEST(AWordThatIsNotUtf8BecomesEmpty)
    {
        // Put together unchecked: the line itself holds bytes that are not UTF-8.
        UString line("ok ");
        // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so this word cannot be decoded.
        line += '\xff';
        line += '\xfe';
        line << UString(" caf\xc3\xa9");
        dvrCommand const command = parseCommand(line);
        CHECK_EQUAL("ok", command.command.getUTF8());
        // The undecodable word still counts as a parameter, so the word after it keeps index 1
        // instead of moving to 0.
        CHECK_EQUAL(2u, command.params);
        CHECK(command.param[0].empty());
        CHECK_EQUAL("caf\xc3\xa9", command.param[1].getUTF8());
    }

    TEST(LongLinesAreKeptWhole)
    {
        // The first line is 200000 + 1 + 200000 = 400001 bytes long, so a fixed-size buffer or a
        // length limit below that would show up as a cut word.
        std::string const word(200000, 'w');
        dvrCommand const command = parseCommand(UString::fromUTF8(word + " " + word));
        CHECK_EQUAL(word, command.command.getUTF8());
        CHECK_EQUAL(1u, command.params);
        CHECK_EQUAL(word, command.param[0].getUTF8());

        // As a "set" value the same text, space included, has to arrive in one piece as the fifth
        // parameter, at index 4.
        std::string const value = word + " " + word;
        dvrCommand const set = parseCommand(UString::fromUTF8("set a b c string " + value));
        CHECK_EQUAL(5u, set.params);
        CHECK_EQUAL(value, set.param[4].getUTF8());
    }
}
