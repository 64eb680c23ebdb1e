// Values: text forms, copies, the framework variant conversions and the SQL literals of each kind.
#include "models/sql_literal.h"
#include "models/variant.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/variant.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace variant_test {

using dvr::UString;

UString u(char const* text)
{
    return UString::fromUTF8(text);
}

wxDateTime atMilliseconds(std::int64_t milliseconds)
{
    return wxDateTime(wxLongLong(milliseconds));
}

std::string utf8(UString const& text)
{
    return text.getUTF8();
}

TEST(EachKindPrintsAsText)
{
    dvr::testing::TimeZoneScope const utc("UTC");
    KVariant const boolean = KVariant::makeBoolean(true);
    struct Case {
        char const* name;
        KVariant value;
        KVariant::Type type;
        char const* text;
    };
    std::vector<Case> const cases = {
        {"nothing", KVariant(), KVariant::Invalid, ""},
        {"negative integer", KVariant(-5), KVariant::Integer, "-5"},
        {"bool goes to the integer constructor", KVariant(true), KVariant::Integer, "1"},
        {"text", KVariant(UString("ä \"x\"")), KVariant::Text, "ä \"x\""},
        {"epoch in UTC", KVariant(atMilliseconds(0)), KVariant::DateTime, "1970-01-01 00:00:00"},
        {"invalid date-time", KVariant(wxDateTime()), KVariant::DateTime, ""},
        {"minus nine billion", KVariant(wxLongLong(-9000000000LL)), KVariant::LongLong, "-9000000000"},
        {"copy of a boolean", KVariant(boolean), KVariant::Boolean, "true"},
        {"false boolean", KVariant::makeBoolean(false), KVariant::Boolean, "false"},
    };
    for (Case const& c : cases) {
        CHECK_CASE_EQUAL(c.name, c.type, c.value.type());
        CHECK_CASE_EQUAL(c.name, c.type != KVariant::Invalid, c.value.isValid());
        CHECK_CASE_EQUAL(c.name, std::string(c.text), utf8(c.value.toString()));
    }
}

TEST(CopiesAndAssignmentsHoldTheirOwnValues)
{
    KVariant text(UString("abc"));
    KVariant const copy = text;
    text = KVariant(7);
    CHECK(text.isInteger());
    CHECK_EQUAL(7, text.integer());
    CHECK_EQUAL("abc", utf8(copy.text()));

    KVariant& self = text;
    text = self;
    CHECK_EQUAL(7, text.integer());

    // An accessor of another kind answers a neutral value.
    CHECK_EQUAL(0, copy.integer());
    CHECK(!copy.dateTime().IsValid());
    CHECK(!KVariant(1).boolean());

    KVariant source(UString("one"));
    KVariants const values(source, KVariant(2), KVariant(3), KVariant(4), KVariant(5), KVariant(6), KVariant(7),
                           KVariant(8), KVariant(9), KVariant(10), KVariant(11), KVariant(12));
    source = KVariant(UString("changed"));
    REQUIRE CHECK_EQUAL(12u, values.size());
    CHECK_EQUAL("one", utf8(values[0].text()));
    for (int i = 1; i < 12; ++i)
        CHECK_EQUAL(i + 1, values[i].integer());
    CHECK(KVariants().empty());
}

TEST(FrameworkVariantTypeNames)
{
    struct Case {
        int type;
        char const* name;
        char const* variantType;
    };
    std::vector<Case> const cases = {
        {KVariant::Invalid, "", "null"}, {KVariant::Integer, "long", "long"},
        {KVariant::Text, "string", "string"}, {KVariant::DateTime, "date", "datetime"},
        {KVariant::LongLong, "long", "longlong"}, {KVariant::Boolean, "bool", "bool"},
        {6, "", nullptr},
    };
    std::vector<KVariant> const samples = {KVariant(), KVariant(1), KVariant(UString("a")),
                                           KVariant(atMilliseconds(5000)), KVariant(wxLongLong(1)),
                                           KVariant::makeBoolean(true)};
    for (Case const& c : cases) {
        std::string const name = std::to_string(c.type);
        CHECK_CASE_EQUAL(name, std::string(c.name),
                         KVariant::toWxVariantType(static_cast<KVariant::Type>(c.type)).ToStdString());
        if (c.variantType != nullptr)
            CHECK_CASE_EQUAL(name, std::string(c.variantType), samples[c.type].toWxVariant().GetType().ToStdString());
    }
    CHECK(KVariant().toWxVariant().IsNull());
    CHECK(KVariant(UString("a")).toWxVariant().GetName().empty());
}

TEST(FromFrameworkVariants)
{
    wxVariant list;
    list.NullList();
    list.Append(wxVariant(1L));
    struct Case {
        char const* name;
        wxVariant variant;
        KVariant::Type type;
        std::string text;
    };
    std::vector<Case> const cases = {
        {"bool true", wxVariant(true), KVariant::Integer, "1"},
        {"char", wxVariant(wxUniChar(0xE4)), KVariant::Integer, "228"},
        {"double 2.9", wxVariant(2.9), KVariant::Integer, "2"},
        {"double -2.9", wxVariant(-2.9), KVariant::Integer, "-2"},
        {"double beyond int", wxVariant(1e12), KVariant::Integer, std::to_string(std::numeric_limits<int>::max())},
        {"long", wxVariant(-42L), KVariant::Integer, "-42"},
        {"longlong", wxVariant(wxLongLong(-9000000000LL)), KVariant::LongLong, "-9000000000"},
        {"string", wxVariant(wxString::FromUTF8("äö")), KVariant::Text, "äö"},
        {"unsigned 64-bit", wxVariant(wxULongLong(5)), KVariant::Invalid, ""},
        {"list", list, KVariant::Invalid, ""},
        {"null", wxVariant(), KVariant::Invalid, ""},
    };
    for (Case const& c : cases) {
        KVariant const value = KVariant::fromWxVariant(c.variant);
        CHECK_CASE_EQUAL(c.name, c.type, value.type());
        CHECK_CASE_EQUAL(c.name, c.text, utf8(value.toString()));
    }
    wxDateTime const moment = atMilliseconds(86400000);
    KVariant const back = KVariant::fromWxVariant(KVariant(moment).toWxVariant());
    CHECK(back.isDateTime() && back.dateTime() == moment);
    CHECK(KVariant::fromWxVariant(KVariant::makeBoolean(true).toWxVariant()).isInteger());
}

TEST(SqlLiteralsByKind)
{
    constexpr std::int64_t second = 1000;
    struct Case {
        char const* name;
        KVariant value;
        char const* literal;
    };
    std::vector<Case> const cases = {
        {"negative integer", KVariant(-5), "-5"},
        {"beyond 32 bits", KVariant(wxLongLong(9000000000LL)), "9000000000"},
        {"least 64-bit", KVariant(wxLongLong(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808"},
        {"text", KVariant(UString("aaa")), "'aaa'"},
        {"double quote stays", KVariant(UString("a\"b")), "'a\"b'"},
        {"single quote doubled", KVariant(UString("O'Brien's")), "'O''Brien''s'"},
        {"percent and LIKE wildcards pass", KVariant(UString("50%_x")), "'50%_x'"},
        {"1.5 s after the epoch", KVariant(atMilliseconds(1500)), "1"},
        {"epoch", KVariant(atMilliseconds(0)), "0"},
        {"half a second before 1970", KVariant(atMilliseconds(-500)), "-1"},
        {"long before 1970", KVariant(atMilliseconds(-86400 * second)), "-1"},
        {"last writable second", KVariant(atMilliseconds(2147483646 * second + 999)), "2147483646"},
        {"2^31 - 1 s", KVariant(atMilliseconds(2147483647 * second)), "-1"},
        {"2^32 s", KVariant(atMilliseconds(4294967296 * second)), "-1"},
        {"boolean", KVariant::makeBoolean(true), ""},
        {"nothing", KVariant(), ""},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, std::string(c.literal), utf8(sqlLiteral(c.value)));

    dvr::testing::ExpectAsserts asserts;
    CHECK_EQUAL("-1", utf8(sqlLiteral(KVariant(wxDateTime()))));
    REQUIRE CHECK_EQUAL(1u, asserts.count());
    CHECK(asserts.asserts()[0].find("invalid wxDateTime") != std::string::npos);
}

} // namespace variant_test
