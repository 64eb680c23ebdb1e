// Tests of the printf-style formatter: printf rules, forgiving mismatches, stream state, error reports.
#include "tinyformat/tinyformat.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
    char const* name;
    std::string expected;
    std::string actual;
};

std::vector<std::string> reports;

void collectReport(char const* reason)
{
    reports.emplace_back(reason);
}

// Formats through the iterator with an error handler, so that the reports can be counted.
template <typename... Args> std::string formatReporting(char const* fmt, Args const&... args)
{
    std::ostringstream out;
    tinyformat::detail::FormatIterator iterator(out, fmt, collectReport);
    (iterator.accept(args), ...);
    iterator.finish();
    return out.str();
}

enum class Colour { Red, Green };

std::ostream& operator<<(std::ostream& out, Colour colour)
{
    return out << (colour == Colour::Red ? "red" : "green");
}

SUITE(TinyFormat)
{
    TEST(PrintfConversionsFlagsWidthsAndPrecisions)
    {
        Case const cases[] = {
            {"plain decimal", "42 -7", tfm::format("%d %i", 42, -7)},
            {"unsigned and long", "7 8 9 10", tfm::format("%u %ld %lld %zu", 7u, 8L, 9LL, std::size_t{10})},
            {"hex, octal, alternate", "ff FF 0xff 10", tfm::format("%x %X %#x %o", 255, 255, 255, 8)},
            {"zero padding", "00042 -0042", tfm::format("%05d %05d", 42, -42)},
            {"plus sign", "+5 -5", tfm::format("%+d %+d", 5, -5)},
            {"space sign", " 5 -5", tfm::format("% d % d", 5, -5)},
            {"space sign, zero padded", " 0042", tfm::format("% 05d", 42)},
            {"plus wins over space", "+5", tfm::format("%+ d", 5)},
            {"right and left adjusted", "[   ab][ab   ]", tfm::format("[%5s][%-5s]", "ab", "ab")},
            {"string precision keeps bytes", "abc", tfm::format("%.3s", "abcdef")},
            {"string precision and width", "   ab|", tfm::format("%5.2s|", "abcdef")},
            {"fixed", "3.14 2.50", tfm::format("%.2f %.2f", 3.14159, 2.5)},
            {"scientific", "1.234500e+03 1.2E+03", tfm::format("%e %.1E", 1234.5, 1234.5)},
            {"general", "0.0001 1e+06", tfm::format("%g %g", 0.0001, 1e6)},
            {"star width and precision", "   42|7   |2.3", tfm::format("%*d|%-*d|%.*f", 5, 42, 4, 7, 1, 2.26)},
            {"negative star width left-aligns", "7  |", tfm::format("%*d|", -3, 7)},
            {"percent escape", "50%", tfm::format("%d%%", 50)},
            {"integer precision is the least number of digits", "05 2014-06-09 123",
             tfm::format("%.2u %.4d-%.2d-%.2d %.2d", 5u, 2014, 6, 9, 123)},
            {"length modifiers are read and ignored", "1 2", tfm::format("%hd %Lf", short{1}, 2)},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, c.actual);
    }

    TEST(AnyConversionAcceptsAnyArgument)
    {
        Case const cases[] = {
            {"text under %d", "text", tfm::format("%d", "text")},
            {"number under %s", "42", tfm::format("%s", 42)},
            {"char as a number under %d", "65", tfm::format("%d", 'A')},
            {"char as a character under %c and %s", "AA", tfm::format("%c%s", 'A', 'A')},
            {"int as a character under %c", "B", tfm::format("%c", 66)},
            {"enumeration with a stream operator", "green", tfm::format("%s", Colour::Green)},
            {"std::string", "[ x]", tfm::format("[%2s]", std::string("x"))},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, c.actual);
    }

    TEST(MismatchesNeverThrow)
    {
        Case const cases[] = {
            {"conversion without argument ends the output", "x and ", tfm::format("%s and %s", "x")},
            {"extra argument appended after the literal text", "12", tfm::format("%d", 1, 2)},
            {"extra argument after trailing text", "a1 b2", tfm::format("a%d b", 1, 2)},
            {"extra argument keeps precision, not width", "    1.00|2.50", tfm::format("%8.2f|", 1.0, 2.5)},
            {"no conversion at all", "abc5", tfm::format("abc", 5)},
            {"lone % at the end dropped", "5", tfm::format("%d%", 5)},
            {"lone % at the end without arguments", "abc ", tfm::format("abc %")},
            {"cut-off conversion before an extra argument", "abc 5", tfm::format("abc %-", 5)},
            {"unknown conversion formats its argument as %s", "'x' 5", tfm::format("'%q' %d", "x", 5)},
            {"unknown conversion keeps flags, width and precision", "[ab   ]", tfm::format("[%-5.2q]", "abc")},
            {"unknown conversion after the last argument ends the output", "abc ", tfm::format("abc %q def")},
            {"unknown conversion with flags after the last argument", "5 and ", tfm::format("%d and %-5q", 5)},
            {"unknown conversion takes the argument of the conversion after it", "5 ", tfm::format("%q %d %y", 5)},
            {"percent escapes before an unknown conversion", "1% ", tfm::format("1%% %q 2%%")},
            {"star width without the value argument", "", tfm::format("%*d")},
            {"star width given text counts as zero", "7", tfm::format("%*d", "wide", 7)},
            {"null format is the empty format", "1", tfm::format(nullptr, 1)},
            {"percent escapes after the last argument", "1 100%", tfm::format("%d 100%%", 1)},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, c.actual);
    }

    TEST(MismatchesAreReportedOnlyToAHandler)
    {
        reports.clear();
        CHECK_EQUAL("1", formatReporting("%d", 1));
        CHECK(reports.empty());

        CHECK_EQUAL("12", formatReporting("%d", 1, 2));
        CHECK_EQUAL("x", formatReporting("x%d"));
        CHECK_EQUAL("a", formatReporting("%q", "a"));
        CHECK_EQUAL(3u, reports.size());
    }

    TEST(StreamStateIsRestoredAfterwards)
    {
        std::ostringstream out;
        out.setf(std::ios_base::hex, std::ios_base::basefield);
        out.fill('*');
        out.precision(3);
        tfm::format(out, "%05d %.1f ", 42, 1.25);
        out.width(4);
        out << 255 << ' ' << 1.23456;
        CHECK_EQUAL("00042 1.2 **ff 1.23", out.str());
    }
}

} // namespace
