// dvrTime: the recorder's one time type, a point in time or a signed duration in seconds and milliseconds.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace dvr {
class UString;
}

// A point in time (seconds since 1970-01-01 00:00:00 UTC plus milliseconds) or a signed duration
// (seconds plus milliseconds); the arithmetic mixes the two freely.
//
// The value is always seconds * 1000 + milliseconds part, in ms. A negative duration carries its sign
// in the seconds and keeps a milliseconds part in 0..999: minus a quarter second is (-1 s, 750 ms).
// Every value the arithmetic, the conversions and the clock produce has a milliseconds part in
// 0..999; the constructor stores any 16-bit part unchanged and it still counts as that many ms, so
// (100 s, 2999 ms) equals (102 s, 999 ms).
//
// (0 s, 0 ms) is the unset time. The epoch itself therefore cannot be a set time; (0 s, 1 ms) stands
// for the earliest set time where one is needed.
//
// A plain value: copy it freely, any thread may use its own values.
class dvrTime {
public:
    // Not explicit: a plain number of seconds converts to a time, so t + 1 adds one second.
    dvrTime(std::int32_t secs = 0, std::uint16_t ms = 0) : m_secs(secs), m_ms(ms) {}

    // The current wall-clock time, read from the replaceable clock (tools/clock.h); by default the
    // system clock, which follows changes of the system time and is not monotonic.
    static dvrTime now();
    // The time of a signed millisecond count: seconds floor(ms / 1000), milliseconds in 0..999.
    // A count whose seconds leave the 32-bit range raises an assertion and keeps their low 32 bits.
    static dvrTime convertMillis(std::int64_t ms);
    // The duration of an ISO 8601 duration text: the days (and weeks) of its date part and the hours,
    // minutes and seconds of its time part after the "T", with upper-case designators; years, months
    // and a sign are ignored. Never fails: what cannot be read counts as 0.
    static dvrTime convertISO8601Duration(dvr::UString const& text);

    std::int32_t secs() const { return m_secs; }
    std::uint16_t ms_part() const { return m_ms; }
    // False only for the unset time (0 s, 0 ms).
    bool isValid() const { return m_secs != 0 || m_ms != 0; }
    // Seconds * 1000 + milliseconds, exact for every value.
    std::int64_t toMilliSeconds() const { return std::int64_t{m_secs} * 1000 + m_ms; }
    // Rounded up to whole seconds.
    std::int32_t ceil() const;
    // "PT" followed by hours, minutes and seconds of the seconds field, each with at least two digits
    // and left out when 0: "PT01H01M10S"; under one second gives "PT0S". No day part; milliseconds are
    // ignored. A negative duration is written as "-" and the text of its magnitude: "-PT01M05S".
    dvr::UString toISO8601Duration() const;

    // Ordered by the exact millisecond value; equality is equality of that value, not of the fields.
    bool operator<(dvrTime const& other) const;
    bool operator>(dvrTime const& other) const { return other < *this; }
    bool operator<=(dvrTime const& other) const { return !(other < *this); }
    bool operator>=(dvrTime const& other) const { return !(*this < other); }
    bool operator==(dvrTime const& other) const { return !(*this < other) && !(other < *this); }
    bool operator!=(dvrTime const& other) const { return !(*this == other); }

    // Carries milliseconds sums of 1000 or more into the seconds.
    dvrTime operator+(dvrTime const& other) const;
    dvrTime& operator+=(dvrTime const& other);
    // Borrows seconds when the milliseconds difference is negative, leaving 0..999.
    dvrTime operator-(dvrTime const& other) const;
    dvrTime& operator-=(dvrTime const& other);
    // The negated value with its milliseconds part in 0..999: -(1 s, 500 ms) is (-2 s, 500 ms).
    dvrTime operator-() const;
    // Scale the millisecond count, truncating toward zero; seconds clamp to the 32-bit range. A count
    // that is not a finite number (NaN, infinite factor, division by zero) gives the largest or
    // smallest time by its sign, or the unset time for NaN.
    dvrTime operator*(double const& factor) const;
    dvrTime& operator*=(double const& factor);
    dvrTime operator/(double const& divisor) const;
    dvrTime& operator/=(double const& divisor);

private:
    std::int32_t m_secs = 0;
    std::uint16_t m_ms = 0;
};

// The stream form: the signed decimal count of milliseconds since the epoch.
std::ostream& operator<<(std::ostream& out, dvrTime const& time);
// Reads a signed 64-bit integer and assigns its time whatever the outcome; a malformed number leaves
// the stream failed and the time unset.
std::istream& operator>>(std::istream& in, dvrTime& time);
