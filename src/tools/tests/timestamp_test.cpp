// Tests of the ISO 8601 date texts (written in UTC, read in the zone they are marked with) and the RFC
// 822 dates in local time, run in the Finnish zone (UTC+2, summer UTC+3) and others so that offsets and
// summer-time changes show.
#include "tools/timestamp.h"

#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace {

// Puts the process into a time zone for the life of a test and restores the former setting.
class ZoneFixture : public dvr::testing::TimeZoneScope {
public:
    explicit ZoneFixture(char const* zone = "Europe/Helsinki") : TimeZoneScope(zone) {}
};

struct HelsinkiFixture : ZoneFixture {};

wxDateTime instant(std::time_t secs, int ms = 0)
{
    wxDateTime t(secs);
    t.SetMillisecond(static_cast<wxDateTime::wxDateTime_t>(ms));
    return t;
}

// The local calendar fields of a read time as "YYYY-MM-DD hh:mm:ss.mmm", or "invalid".
std::string localText(wxDateTime const& t)
{
    if (!t.IsValid())
        return "invalid";
    return t.Format("%Y-%m-%d %H:%M:%S.%l", wxDateTime::Local).utf8_string();
}

// The UTC calendar fields of a read time as "YYYY-MM-DD hh:mm:ss.mmm", or "invalid".
std::string utcText(wxDateTime const& t)
{
    if (!t.IsValid())
        return "invalid";
    return t.Format("%Y-%m-%d %H:%M:%S.%l", wxDateTime::UTC).utf8_string();
}

std::string utf8(wxString const& s)
{
    return s.utf8_string();
}

// The instant of an RFC 822 text as the C library reads it, the offset included; -1 when it cannot.
std::time_t readRfc822(std::string const& text)
{
    std::tm fields{};
    char const* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S %z", &fields);
    if (end == nullptr || *end != '\0')
        return -1;
    long const offset = fields.tm_gmtoff; // timegm overwrites it
    return timegm(&fields) - offset;
}

std::string rfc822(std::time_t secs)
{
    return ts::RFC822Date(instant(secs)).getUTF8();
}

} // namespace

SUITE(Timestamp)
{
    // A text marked "Z" is UTC, one with an offset that far ahead of UTC, one without either local time.
    TEST_FIXTURE(HelsinkiFixture, ReadsIso8601InTheZoneItIsMarkedWith)
    {
        struct Case {
            char const* text;
            char const* utc;
        } const cases[] = {
            {"20010911T084610", "2001-09-11 05:46:10.000"},
            {"20010911T084610Z", "2001-09-11 08:46:10.000"},
            {"20010911T084610.995Z", "2001-09-11 08:46:10.995"},
            {"2014-06-09T07:05:51Z", "2014-06-09 07:05:51.000"},
            {"2001-09-11 08:46:10", "2001-09-11 05:46:10.000"},
            {"2014-06-09T07:05:51+02:00", "2014-06-09 05:05:51.000"},
            {"2014-06-09T07:05:51-05:00", "2014-06-09 12:05:51.000"},
            {"2014-06-09T07:05:51+0530", "2014-06-09 01:35:51.000"},
            {"20140609T070551-03", "2014-06-09 10:05:51.000"},
            {"2014-06-09T07:05:51.25+01:00", "2014-06-09 06:05:51.250"},
            {"2000-03-01T00:30:00+01:00", "2000-02-29 23:30:00.000"},
            {"2014-06-09T07:05:51,5Z", "2014-06-09 07:05:51.000"},
            {"2014-06-09T07:05:51 and more", "2014-06-09 04:05:51.000"},
            {"2000-02-29T23:59:59Z", "2000-02-29 23:59:59.000"},
            {"0001-01-01T00:00:00Z", "0001-01-01 00:00:00.000"},
            {"9999-12-31T23:59:59Z", "9999-12-31 23:59:59.000"},
            // Fractions are parts of a second whatever their number of digits.
            {"2014-06-09T07:05:51.5Z", "2014-06-09 07:05:51.500"},
            {"2014-06-09T07:05:51.05Z", "2014-06-09 07:05:51.050"},
            {"2014-06-09T07:05:51.9999Z", "2014-06-09 07:05:51.999"},
            {"2014-06-09T07:05:51.Z", "2014-06-09 07:05:51.000"},
            // Local summer time changes: the last second before and the first after each.
            {"2014-03-30T02:59:59", "2014-03-30 00:59:59.000"},
            {"2014-03-30T04:00:00", "2014-03-30 01:00:00.000"},
            {"2014-10-26T02:59:59", "2014-10-25 23:59:59.000"},
            {"2014-10-26T04:00:00", "2014-10-26 02:00:00.000"},
            // The hour that the local clock skips is an ordinary hour in UTC.
            {"2014-03-30T03:30:00Z", "2014-03-30 03:30:00.000"},
            {"20140365T083000Z", "invalid"},
            {"2001-09-11", "invalid"},
            {"2001-09-11T08:46Z", "invalid"},
            {"", "invalid"},
            {"2014-04-31T10:00:00Z", "invalid"},
            {"2013-02-29T10:00:00Z", "invalid"},
            {"2014-13-01T10:00:00Z", "invalid"},
            {"2014-00-01T10:00:00Z", "invalid"},
            {"2014-06-00T10:00:00Z", "invalid"},
            {"2014-06-09T24:00:00Z", "invalid"},
            {"2014-06-09T23:60:00Z", "invalid"},
            {"2014-06-09T23:59:60Z", "invalid"},
            {"2014-06-09T07:05:51+24:00", "invalid"},
            {"2014-06-09T07:05:51+02:60", "invalid"},
            {"2014-06-09T07:05:51+2", "invalid"},
            {"2014-06-09T07:05:51+-200", "invalid"},
            {"2014-06-09T07:05:51+02:00x", "invalid"},
            {"not a date at all, surely", "invalid"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.utc), utcText(ts::fromISO8601(c.text)));

        // The instant, not only the fields: local summer time is UTC+3.
        CHECK_EQUAL(std::time_t{1402297551}, ts::fromISO8601("2014-06-09T07:05:51Z").GetTicks());
        CHECK_EQUAL(std::time_t{1000187170}, ts::fromISO8601("20010911T084610").GetTicks());
        CHECK_EQUAL("2001-09-11 08:46:10.000", localText(ts::fromISO8601("20010911T084610")));
    }

    // A local time that the spring change skips is still a valid read, moved by the date library.
    TEST_FIXTURE(HelsinkiFixture, ReadsTimeInTheSpringGap)
    {
        wxDateTime const t = ts::fromISO8601("2014-03-30T03:30:00");
        CHECK(t.IsValid());
    }

    TEST_FIXTURE(HelsinkiFixture, WritesIso8601InBothForms)
    {
        struct Case {
            std::time_t secs;
            int ms;
            char const* basic;
            char const* extended;
        } const cases[] = {
            {1000187170, 0, "20010911T054610Z", "2001-09-11T05:46:10Z"},
            {1000187170, 995, "20010911T054610.995Z", "2001-09-11T05:46:10.995Z"},
            {1000187170, 7, "20010911T054610.007Z", "2001-09-11T05:46:10.007Z"},
            {1402286751, 0, "20140609T040551Z", "2014-06-09T04:05:51Z"},
            {1396141199, 0, "20140330T005959Z", "2014-03-30T00:59:59Z"},
            {1396141200, 0, "20140330T010000Z", "2014-03-30T01:00:00Z"},
            {1414285199, 0, "20141026T005959Z", "2014-10-26T00:59:59Z"},
            {1414285200, 0, "20141026T010000Z", "2014-10-26T01:00:00Z"},
        };
        for (Case const& c : cases) {
            wxDateTime const t = instant(c.secs, c.ms);
            CHECK_CASE_EQUAL(c.basic, std::string(c.basic), utf8(ts::toISO8601(t)));
            CHECK_CASE_EQUAL(c.extended, std::string(c.extended), utf8(ts::toISO8601(t, true)));
            // Every text reads back to the same instant, the hour that autumn repeats included.
            for (bool const extended : {false, true}) {
                wxDateTime const back = ts::fromISO8601(ts::toISO8601(t, extended));
                CHECK_CASE(c.extended, back.IsValid() && back.GetValue() == t.GetValue());
            }
        }
    }

    // In every zone the text holds the UTC fields the C library gives for the instant, and reads back
    // to it.
    TEST(WritesIso8601InUtcWhateverTheZone)
    {
        char const* const zones[] = {"XST-5:30", "Europe/Helsinki", "UTC", "America/New_York", "Australia/Lord_Howe"};
        std::time_t const instants[] = {1372419625, 1396141199, 1396141200, 1414285199, 1414285200, 1394348400,
                                        1414908000, 0,          2147483646, 2224051200, -86400};
        for (char const* zone : zones) {
            ZoneFixture fixture(zone);
            for (std::time_t secs : instants) {
                std::tm fields{};
                gmtime_r(&secs, &fields);
                char expected[64];
                std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &fields);
                std::string const name = std::string(zone) + " " + std::to_string(secs);
                wxDateTime const t = instant(secs);
                CHECK_CASE_EQUAL(name, std::string(expected), utf8(ts::toISO8601(t, true)));
                wxDateTime const back = ts::fromISO8601(ts::toISO8601(t, true));
                CHECK_CASE(name, back.IsValid() && back.GetValue() == t.GetValue());
            }
        }
    }

    TEST_FIXTURE(HelsinkiFixture, WritesRfc822WithTheLocalOffset)
    {
        struct Case {
            std::time_t secs;
            char const* expected;
        } const cases[] = {
            {1372419625, "Fri, 28 Jun 2013 14:40:25 +0300"}, {1356696190, "Fri, 28 Dec 2012 14:03:10 +0200"},
            {1373014800, "Fri, 5 Jul 2013 12:00:00 +0300"},  {1396141199, "Sun, 30 Mar 2014 02:59:59 +0200"},
            {1396141200, "Sun, 30 Mar 2014 04:00:00 +0300"}, {1414285199, "Sun, 26 Oct 2014 03:59:59 +0300"},
            {1414285200, "Sun, 26 Oct 2014 03:00:00 +0200"},
        };
        for (Case const& c : cases) {
            std::string const text = rfc822(c.secs);
            CHECK_CASE_EQUAL(c.expected, std::string(c.expected), text);
            // Read back by an independent reader it denotes the same second, also in the repeated
            // autumn hour.
            CHECK_CASE_EQUAL(c.expected, c.secs, readRfc822(text));
        }

        std::time_t const read = readRfc822("Wed, 30 Jan 2013 15:40:55 +0200");
        CHECK_EQUAL(std::string("Wed, 30 Jan 2013 15:40:55 +0200"), rfc822(read));
    }

    // In other zones the text agrees with the C library's own formatting of the same instant, summer
    // time changes included.
    TEST(Rfc822FollowsTheProcessZone)
    {
        char const* const zones[] = {"UTC", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe"};
        std::time_t const instants[] = {1372419625, 1356696190, 1394348399, 1394348400,
                                        1414907999, 1414908000, 0,          2147483646};
        for (char const* zone : zones) {
            ZoneFixture fixture(zone);
            for (std::time_t secs : instants) {
                std::tm fields{};
                localtime_r(&secs, &fields);
                char expected[64];
                std::strftime(expected, sizeof expected, "%a, %-d %b %Y %H:%M:%S %z", &fields);
                std::string const name = std::string(zone) + " " + std::to_string(secs);
                CHECK_CASE_EQUAL(name, std::string(expected), rfc822(secs));
                CHECK_CASE_EQUAL(name, secs, readRfc822(rfc822(secs)));
            }
        }
        ZoneFixture utc("UTC");
        CHECK_EQUAL(std::string("Fri, 28 Jun 2013 11:40:25 +0000"), rfc822(1372419625));
    }

    // Callers pass the invalid time for an unset one; the writers give empty texts and do not assert.
    TEST_FIXTURE(HelsinkiFixture, InvalidTimeWritesEmptyTexts)
    {
        CHECK(ts::toISO8601(wxDefaultDateTime).empty());
        CHECK(ts::toISO8601(wxDefaultDateTime, true).empty());
        CHECK(ts::RFC822Date(wxDefaultDateTime).empty());
    }
}
