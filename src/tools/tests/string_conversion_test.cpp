// Tests of the value conversions: every number is written and read in the "C" locale even while the
// process runs under a locale with a decimal comma and digit grouping.
#include "tools/string_conversion.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// While alive, the process runs under the Finnish locale (decimal comma, grouped digits), both the
// C++ global locale and the C library's; the destructor puts both back.
class FinnishLocale {
public:
    // The current C locale name is copied into a string before std::locale::global runs, because
    // that call also changes the C locale and may invalidate the buffer setlocale returned.
    // std::locale throws std::runtime_error where fi_FI.UTF-8 is not installed, so the tests using
    // this guard need that locale on the machine.
    FinnishLocale() : m_cLocale(std::setlocale(LC_ALL, nullptr)), m_previous(std::locale::global(std::locale("fi_FI.UTF-8")))
    {
    }
    ~FinnishLocale()
    {
        std::locale::global(m_previous);
        // Comes last so that the saved C locale wins: std::locale::global may itself have set the
        // C locale from the name of m_previous.
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }
    FinnishLocale(FinnishLocale const&) = delete;
    FinnishLocale& operator=(FinnishLocale const&) = delete;

private:
    // Must stay declared before m_previous, since members are initialised in declaration order and
    // the name has to be read before the global locale is replaced.
    std::string m_cLocale;
    std::locale m_previous;
};

// Callers name T explicitly, because neither a plain value nor boost::none lets the compiler
// deduce it. Presence is checked before the value, so a refused text and a wrong number are
// reported as different failures.
template <typename T>
void checkReads(std::string const& caseName, char const* text, boost::optional<T> const& expected)
{
    boost::optional<T> const actual = dvr::tryFromString<T>(dvr::UString::fromUTF8(text));
    CHECK_CASE_EQUAL(caseName + " has value", expected.has_value(), actual.has_value());
    // Both optionals must hold a value before they are dereferenced; a mismatch in presence has
    // already been reported above.
    if (expected && actual)
        CHECK_CASE_EQUAL(caseName, *expected, *actual);
}

} // namespace

SUITE(StringConversion)
{
    TEST(WritingIgnoresTheProcessLocale)
    {
        FinnishLocale finnish;
        // The locale is in force: a plain stream writes a decimal comma and groups digits.
        std::ostringstream comma;
        comma << 0.5;
        CHECK_EQUAL("0,5", comma.str());
        std::ostringstream grouped;
        grouped << 1234567;
        // Only the difference is checked, because the grouping character depends on the installed
        // locale data.
        CHECK(grouped.str() != "1234567");

        CHECK_EQUAL("5", dvr::toString(5));
        CHECK_EQUAL("0.5", dvr::toString(.5));
        CHECK_EQUAL("1234567", dvr::toString(1234567));
        // A double is written with six significant digits, so 1234567.5 becomes 1.23457e+06, while
        // the int 1234567 above keeps all its digits.
        CHECK_EQUAL("1.23457e+06", dvr::toString(1234567.5));
        CHECK_EQUAL(dvr::UString("-0.25"), dvr::toUString(-0.25f));
        CHECK_EQUAL(dvr::UString("1e-07"), dvr::toUString(1e-7));
        CHECK_EQUAL(dvr::UString("1"), dvr::toUString(true));
        std::string const raw = "välit ja\n\nrivit";
        CHECK_EQUAL(raw, dvr::toString(raw));
        CHECK_EQUAL(dvr::UString("ääni"), dvr::toUString(dvr::UString("ääni")));
    }

    TEST(ReadingNumbersTable)
    {
        FinnishLocale finnish;
        checkReads<int>("int", "5", 5);
        // Leading white space is skipped, but anything left after the number, even one space,
        // makes the text unreadable.
        checkReads<int>("int leading space", " \t5", 5);
        checkReads<int>("int trailing space", "5 ", boost::none);
        checkReads<int>("int words", "inv4l1d integer string", boost::none);
        checkReads<int>("int empty", "", boost::none);
        // Written as a subtraction because 2147483648 does not fit in an int, so negating that
        // literal would give a wider type.
        checkReads<int>("int smallest", "-2147483648", -2147483647 - 1);
        checkReads<int>("int too large", "2147483648", boost::none);
        checkReads<int>("int grouped", "1 234", boost::none);
        checkReads<unsigned int>("unsigned", "25", 25u);
        checkReads<unsigned int>("unsigned suffix", "25hello", boost::none);
        // A plain stream extraction would accept the minus sign and wrap -5 to 4294967291; here
        // the sign itself is refused, even for -0.
        checkReads<unsigned int>("unsigned negative", "-5", boost::none);
        checkReads<unsigned int>("unsigned negative after space", " -0", boost::none);
        checkReads<unsigned int>("unsigned too large", "4294967296", boost::none);
        checkReads<long long>("long long", "-9000000000", -9000000000LL);
        checkReads<double>("double point", "-0.6", -0.6);
        checkReads<double>("double comma", "-0,6", boost::none);
        checkReads<double>("double unit", "-0.6 V", boost::none);
        checkReads<double>("double exponent", "1e3", 1000.0);
        // 1e40 is a valid double but lies above the largest float, about 3.4e38.
        checkReads<float>("float too large", "1e40", boost::none);
        checkReads<bool>("bool one", "1", true);
        checkReads<bool>("bool zero", "0", false);
        checkReads<bool>("bool word", "true", boost::none);
        checkReads<bool>("bool two", "2", boost::none);
    }

    TEST(ReadingTextsKeepsEverything)
    {
        dvr::UString const text("  välit,\n\nrivit ja ÄÖ ");
        // Extraction from a stream would skip the leading spaces and stop at the next white space;
        // texts must come through whole.
        CHECK_EQUAL(text.getUTF8(), *dvr::tryFromString<std::string>(text));
        CHECK_EQUAL(text, *dvr::tryFromString<dvr::UString>(text));
        CHECK(dvr::tryFromString<std::string>(dvr::UString("")).has_value());
    }

    TEST(UuidsReadAndWriteTheHyphenatedForm)
    {
        // The mixed-case input shows that reading accepts either case, while writing gives lower
        // case.
        boost::optional<boost::uuids::uuid> const id =
            dvr::tryFromString<boost::uuids::uuid>(dvr::UString("01234567-89AB-cdef-0123-456789abcdef"));
        CHECK(id.has_value());
        if (id)
            CHECK_EQUAL(dvr::UString("01234567-89ab-cdef-0123-456789abcdef"), dvr::toUString(*id));
        CHECK(!dvr::tryFromString<boost::uuids::uuid>(dvr::UString("This not an UUID")));
        // One digit too many at the end: a valid UUID followed by more text is refused.
        CHECK(!dvr::tryFromString<boost::uuids::uuid>(dvr::UString("01234567-89ab-cdef-0123-456789abcdef0")));
    }
}
