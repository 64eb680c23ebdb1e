// The device service's GetSystemDateAndTime answer: how the clock is set, whether summer time is in
// effect, and the time now as a UTC reading and as a local reading.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>
#include <wx/datetime.h>

// One instant, written as the "Time" (Hour, Minute, Second) and "Date" (Year, Month, Day) children
// of the element its holder made ("UTCDateTime", "LocalDateTime"). The fields are those of the
// instant in UTC or in the process's local zone with its summer time, as the holder asks; addXml and
// parse use the local zone. A plain value; one thread at a time.
class ONVIFDateTime : public ONVIFDeviceManagementServiceBody {
public:
    enum class Zone { Local, UTC };

    // The years a reading accepts; a year outside gives an invalid date-time.
    static constexpr int minYear = 1;
    static constexpr int maxYear = 9999;

    // Writes the fields of the instant in zone, each in plain decimal ("9", not "09"; January is 1).
    // An invalid instant writes nothing, so the element stays empty.
    void write(_xmlNode* element, Zone zone) const;
    // Replaces the instant by the fields read as a time of zone. Missing fields read 0; Time and
    // Date may come in either order, and a repeated one overrides only the fields it holds. The
    // result is invalid when Year, Month or Day is missing or 0, or any field is out of range (month
    // 1-12, day within its month, hour 0-23, minute 0-59, second 0-61, year minYear-maxYear); no
    // Time means midnight. A local time that the summer-time change skips is moved as the C library
    // moves it.
    void read(_xmlNode* element, Zone zone);

    void addXml(_xmlNode* element) const override { write(element, Zone::Local); }
    void parse(_xmlNode* element) override { read(element, Zone::Local); }

    wxDateTime dateTime = wxDefaultDateTime;
};

// The "SystemDateAndTime" element. No time zone element is written or read.
class ONVIFSystemDateAndTime : public ONVIFDeviceManagementServiceBody {
public:
    enum DateTimeType : std::int32_t { Undefined = 0, Manual = 1, NTP = 2 };

    // "Manual", "NTP", and "" for any other value.
    static dvr::UString toString(DateTimeType type);
    // Manual or NTP for exactly their texts, Undefined for any other.
    static DateTimeType toDateTimeType(dvr::UString const& text);

    // Adds "SystemDateAndTime" (device namespace) under parent with "DateTimeType", "DaylightSavings",
    // "UTCDateTime" (the UTC fields of utcDateTime) and "LocalDateTime" (the local fields of
    // localDateTime), all in the ONVIF schema namespace and always written.
    void addXml(_xmlNode* parent) const override;
    // Reads the four children of a "SystemDateAndTime" element; a missing one leaves its field.
    void parse(_xmlNode* element) override;

    DateTimeType dateTimeType = Undefined;
    bool daylightSavings = true;
    // Both hold the instant itself (the clock now, not shifted to any zone); they differ only in the
    // fields in which they are written and read.
    ONVIFDateTime utcDateTime;
    ONVIFDateTime localDateTime;
};

// The GetSystemDateAndTimeResponse body. The request has no body of its own. Owned by its envelope.
class GetSystemDateAndTimeResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetSystemDateAndTimeResponse" (device namespace) holding the system date and time.
    void addXml(_xmlNode* parent) const override;
    // Each "SystemDateAndTime" child is read into systemDateAndTime.
    void parse(_xmlNode* element) override;

    ONVIFSystemDateAndTime systemDateAndTime;
};
