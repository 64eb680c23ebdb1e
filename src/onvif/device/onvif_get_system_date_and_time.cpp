// The device service's GetSystemDateAndTime answer.
#include "onvif/device/onvif_get_system_date_and_time.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <ctime>
#include <optional>

namespace {

// Converts between an instant and the calendar fields that ONVIF writes as Time and Date elements.
// Reading collects the numbers in Fields, checks them with inRange and only then lets toInstant
// build the instant; writing goes through toFields, which gives nothing for an invalid instant.
// The zone passed down from ONVIFSystemDateAndTime picks the UTC or the local C library call, and
// the same zone must be used in both directions or the time shifts by the zone's offset.
struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not, since it divides by 100 but not
// by 400.
bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table directly; inRange makes sure of that before
// it calls.
int daysInMonth(int month, int year)
{
    static int const days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool inRange(Fields const& f)
{
    // Year and month are refused first because the day check below looks the month up in a table:
    // month 13 would read past its end.
    if (f.year < ONVIFDateTime::minYear || f.year > ONVIFDateTime::maxYear || f.month < 1 || f.month > 12)
        return false;
    // Seconds 60 and 61 pass and are carried over by the conversion: 10:11:60 becomes 10:12:00.
    return f.day >= 1 && f.day <= daysInMonth(f.month, f.year) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 &&
           f.minute <= 59 && f.second >= 0 && f.second <= 61;
}

// The instant of fields in checked ranges, through the C library (64-bit time_t) rather than the
// date library, which would assert on some out-of-range fields and ignores summer time after 2037.
wxDateTime toInstant(Fields const& f, ONVIFDateTime::Zone zone)
{
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    // A negative value makes mktime work out whether summer time applies on that date. With 0, a
    // local summer reading would be taken as standard time and come out an hour off.
    tm.tm_isdst = -1;
    // Within these ranges a 64-bit time_t neither overflows nor fails.
    std::time_t const seconds = zone == ONVIFDateTime::Zone::UTC ? ::timegm(&tm) : std::mktime(&tm);
    // wxDateTime counts milliseconds here; the seconds are widened before they are multiplied.
    return wxDateTime(wxLongLong(static_cast<long long>(seconds) * 1000));
}

std::optional<std::tm> toFields(wxDateTime const& instant, ONVIFDateTime::Zone zone)
{
    if (!instant.IsValid())
        return std::nullopt;
    long long const milliseconds = instant.GetValue().GetValue();
    long long whole = milliseconds / 1000;
    // Division rounds towards zero, so instants before 1970 need a step down: -1500 ms gives -1
    // with remainder -500, and the second it lies in is -2.
    if (milliseconds % 1000 < 0)
        --whole;
    auto const seconds = static_cast<std::time_t>(whole);
    std::tm tm{};
    // The _r forms fill the local tm instead of a buffer shared by the whole process; null means
    // that the year does not fit.
    bool const done = zone == ONVIFDateTime::Zone::UTC ? ::gmtime_r(&seconds, &tm) != nullptr
                                                       : ::localtime_r(&seconds, &tm) != nullptr;
    if (!done)
        return std::nullopt;
    return tm;
}

} // namespace

void ONVIFDateTime::write(_xmlNode* element, Zone zone) const
{
    std::optional<std::tm> const tm = toFields(dateTime, zone);
    if (!tm)
        return;
    using dvr::onvif::decimal;
    using dvr::onvifns::schema;
    _xmlNode* time = XMLElement::addChild(element, "Time", schema, dvr::UString());
    XMLElement::addChild(time, "Hour", schema, decimal(tm->tm_hour));
    XMLElement::addChild(time, "Minute", schema, decimal(tm->tm_min));
    XMLElement::addChild(time, "Second", schema, decimal(tm->tm_sec));
    _xmlNode* date = XMLElement::addChild(element, "Date", schema, dvr::UString());
    // tm_year counts from 1900, and the sum is made in 64 bits so that a huge year cannot overflow
    // an int.
    XMLElement::addChild(date, "Year", schema, decimal(static_cast<std::int64_t>(tm->tm_year) + 1900));
    XMLElement::addChild(date, "Month", schema, decimal(tm->tm_mon + 1));
    XMLElement::addChild(date, "Day", schema, decimal(tm->tm_mday));
}

void ONVIFDateTime::read(_xmlNode* element, Zone zone)
{
    // Starts from zeros rather than from the old instant, and is shared by all Time and Date
    // children: without a Date the year stays 0 and inRange refuses it.
    Fields f;
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Time", child)) {
            for (_xmlNode* part : dvr::onvif::children(child)) {
                if (XMLElement::isElement("Hour", part))
                    f.hour = XMLElement::intNodeValue(part);
                else if (XMLElement::isElement("Minute", part))
                    f.minute = XMLElement::intNodeValue(part);
                else if (XMLElement::isElement("Second", part))
                    f.second = XMLElement::intNodeValue(part);
            }
        } else if (XMLElement::isElement("Date", child)) {
            for (_xmlNode* part : dvr::onvif::children(child)) {
                if (XMLElement::isElement("Year", part))
                    f.year = XMLElement::intNodeValue(part);
                else if (XMLElement::isElement("Month", part))
                    f.month = XMLElement::intNodeValue(part);
                else if (XMLElement::isElement("Day", part))
                    f.day = XMLElement::intNodeValue(part);
            }
        }
    }
    // The check has to come before the conversion, since the C library would quietly turn 30
    // February 2024 into 1 March.
    dateTime = inRange(f) ? toInstant(f, zone) : wxDefaultDateTime;
}

dvr::UString ONVIFSystemDateAndTime::toString(DateTimeType type)
{
    switch (type) {
    case Manual:
        return "Manual";
    case NTP:
        return "NTP";
    case Undefined:
        break;
    }
    return {};
}

ONVIFSystemDateAndTime::DateTimeType ONVIFSystemDateAndTime::toDateTimeType(dvr::UString const& text)
{
    // Compares with toString's own texts, so the two directions cannot drift apart.
    if (text == toString(Manual))
        return Manual;
    if (text == toString(NTP))
        return NTP;
    return Undefined;
}

void ONVIFSystemDateAndTime::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "SystemDateAndTime", dvr::onvifns::device, dvr::UString());
    XMLElement::addChild(element, "DateTimeType", schema, toString(dateTimeType));
    XMLElement::addBoolChild(element, "DaylightSavings", schema, daylightSavings);
    // The two instants are written independently; nothing here makes them agree.
    utcDateTime.write(XMLElement::addChild(element, "UTCDateTime", schema, dvr::UString()), ONVIFDateTime::Zone::UTC);
    localDateTime.write(XMLElement::addChild(element, "LocalDateTime", schema, dvr::UString()),
                        ONVIFDateTime::Zone::Local);
}

void ONVIFSystemDateAndTime::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("DateTimeType", child))
            dateTimeType = toDateTimeType(XMLElement::nodeValue(child));
        else if (XMLElement::isElement("DaylightSavings", child))
            daylightSavings = XMLElement::boolNodeValue(child);
        else if (XMLElement::isElement("UTCDateTime", child))
            utcDateTime.read(child, ONVIFDateTime::Zone::UTC);
        else if (XMLElement::isElement("LocalDateTime", child))
            localDateTime.read(child, ONVIFDateTime::Zone::Local);
    }
}

void GetSystemDateAndTimeResponseBody::addXml(_xmlNode* parent) const
{
    systemDateAndTime.addXml(
        XMLElement::addChild(parent, "GetSystemDateAndTimeResponse", dvr::onvifns::device, dvr::UString()));
}

void GetSystemDateAndTimeResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // A repeated element is read into the same object, so children missing from the second
        // keep what the first one set.
        if (XMLElement::isElement("SystemDateAndTime", child))
            systemDateAndTime.parse(child);
    }
}
