// dvrTime: ordering, arithmetic, millisecond conversions and the stream form.
#include "tools/time.h"

#include "text/ustring.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include <wx/debug.h>

namespace {

constexpr std::int64_t kMinSecs = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxSecs = std::numeric_limits<std::int32_t>::max();

// Floor division of a millisecond count into seconds and 0..999 ms; the seconds clamp to the 32-bit
// range while the milliseconds keep the remainder of the unclamped count.
dvrTime splitClamped(std::int64_t count)
{
    std::int64_t secs = count / 1000;
    std::int64_t ms = count % 1000;
    if (ms < 0) {
        secs -= 1;
        ms += 1000;
    }
    if (secs > kMaxSecs)
        secs = kMaxSecs;
    else if (secs < kMinSecs)
        secs = kMinSecs;
    return dvrTime(static_cast<std::int32_t>(secs), static_cast<std::uint16_t>(ms));
}

std::int32_t clampSecs(std::int64_t secs)
{
    if (secs > kMaxSecs)
        return static_cast<std::int32_t>(kMaxSecs);
    if (secs < kMinSecs)
        return static_cast<std::int32_t>(kMinSecs);
    return static_cast<std::int32_t>(secs);
}

// Step 3 to 5 of scaling: the scaled count truncated toward zero, then split. A count that is not a
// number gives the unset time; one beyond the 64-bit range the largest or smallest time.
dvrTime fromScaledCount(double count)
{
    if (std::isnan(count))
        return dvrTime();
    // 2^63 as a double; every double below it and at or above -2^63 truncates into int64_t.
    constexpr double kLimit = 9223372036854775808.0;
    if (count >= kLimit)
        return dvrTime(static_cast<std::int32_t>(kMaxSecs), 999);
    if (count < -kLimit)
        return dvrTime(static_cast<std::int32_t>(kMinSecs), 0);
    return splitClamped(static_cast<std::int64_t>(count));
}

} // namespace

dvrTime dvrTime::convertMillis(std::int64_t ms)
{
    std::int64_t secs = ms / 1000;
    std::int64_t rest = ms % 1000;
    if (rest < 0) {
        secs -= 1;
        rest += 1000;
    }
    wxASSERT_MSG(secs >= kMinSecs && secs <= kMaxSecs, "wxLongLong to long conversion loss of precision");
    // Outside the range the seconds keep their low 32 bits.
    return dvrTime(static_cast<std::int32_t>(static_cast<std::uint32_t>(secs)), static_cast<std::uint16_t>(rest));
}

std::int32_t dvrTime::ceil() const
{
    return clampSecs(std::int64_t{m_secs} + (m_ms + 999) / 1000);
}

// The exact comparison of the millisecond totals, without 64-bit products: seconds that differ by
// more than any 16-bit milliseconds part can bridge decide alone; otherwise the milliseconds
// difference is weighed against the seconds difference.
bool dvrTime::operator<(dvrTime const& other) const
{
    std::int32_t const aSecs = m_secs;
    std::int32_t const bSecs = other.m_secs;
    std::int32_t const lo = aSecs < bSecs ? aSecs : bSecs;
    std::int32_t const hi = aSecs < bSecs ? bSecs : aSecs;
    bool const farApart = lo >= 0 ? hi - 0xffff > lo : lo + 0xffff < hi;
    if (farApart)
        return aSecs < bSecs;

    unsigned const aMs = m_ms;
    unsigned const bMs = other.m_ms;
    if (bSecs >= aSecs) {
        if (aMs <= bMs)
            return bSecs > aSecs || aMs < bMs;
        return static_cast<std::int32_t>((aMs - bMs) / 1000) < bSecs - aSecs;
    }
    if (aMs > bMs)
        return false;
    unsigned const d = bMs - aMs;
    std::int32_t const q = static_cast<std::int32_t>(d / 1000);
    std::int32_t const secsApart = aSecs - bSecs;
    return q > secsApart || (q == secsApart && d % 1000 != 0);
}

// Seconds leaving the 32-bit range clamp to it.
dvrTime dvrTime::operator+(dvrTime const& other) const
{
    std::int64_t secs = std::int64_t{m_secs} + other.m_secs;
    unsigned ms = unsigned{m_ms} + other.m_ms;
    if (ms >= 1000) {
        secs += ms / 1000;
        ms %= 1000;
    }
    return dvrTime(clampSecs(secs), static_cast<std::uint16_t>(ms));
}

dvrTime& dvrTime::operator+=(dvrTime const& other)
{
    return *this = *this + other;
}

// A non-negative milliseconds difference stays as it is, even 1000 or more; a negative one borrows
// whole seconds. Seconds leaving the 32-bit range clamp to it.
dvrTime dvrTime::operator-(dvrTime const& other) const
{
    std::int64_t secs = std::int64_t{m_secs} - other.m_secs;
    int d = int{m_ms} - int{other.m_ms};
    if (d < 0) {
        int const borrow = (-d + 999) / 1000;
        secs -= borrow;
        d += 1000 * borrow;
    }
    return dvrTime(clampSecs(secs), static_cast<std::uint16_t>(d));
}

dvrTime& dvrTime::operator-=(dvrTime const& other)
{
    return *this = *this - other;
}

// The negation of the smallest seconds does not fit and clamps to the largest.
dvrTime dvrTime::operator-() const
{
    return splitClamped(-toMilliSeconds());
}

dvrTime dvrTime::operator*(double const& factor) const
{
    return fromScaledCount((m_secs * 1000.0 + m_ms) * factor);
}

dvrTime& dvrTime::operator*=(double const& factor)
{
    return *this = *this * factor;
}

dvrTime dvrTime::operator/(double const& divisor) const
{
    return fromScaledCount((m_secs * 1000.0 + m_ms) / divisor);
}

dvrTime& dvrTime::operator/=(double const& divisor)
{
    return *this = *this / divisor;
}

std::ostream& operator<<(std::ostream& out, dvrTime const& time)
{
    return out << time.toMilliSeconds();
}

// The text comes from outside (entity properties, protocol fields): a count whose seconds leave the
// 32-bit range is refused like a malformed number instead of raising the conversion's assertion.
std::istream& operator>>(std::istream& in, dvrTime& time)
{
    std::int64_t count = 0;
    in >> count;
    if (in.fail()) {
        time = dvrTime();
        return in;
    }
    constexpr std::int64_t kMinCount = kMinSecs * 1000;
    constexpr std::int64_t kMaxCount = kMaxSecs * 1000 + 999;
    if (count < kMinCount || count > kMaxCount) {
        in.setstate(std::ios::failbit);
        time = dvrTime();
        return in;
    }
    time = dvrTime::convertMillis(count);
    return in;
}

// Days (and weeks, as 7 days) of the date part, then hours, minutes and seconds of the time part
// after the first "T"; years and months, which have no fixed length, and a sign are ignored. Any
// character other than a designator goes into the number text, which strtol reads, so "1.5S" is 1
// second and a designator without digits sets 0.
dvrTime dvrTime::convertISO8601Duration(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    std::size_t const t = bytes.find('T');
    long days = 0;
    long hours = 0;
    long minutes = 0;
    long seconds = 0;
    std::string number;
    std::size_t const p = bytes.find('P');
    if (p != std::string::npos && p < t) {
        for (char const c : bytes.substr(p + 1, t == std::string::npos ? std::string::npos : t - p - 1)) {
            if (c == 'Y' || c == 'M' || c == 'W' || c == 'D') {
                long const value = std::strtol(number.c_str(), nullptr, 10);
                if (c == 'D')
                    days = value;
                else if (c == 'W')
                    days = value * 7;
                number.clear();
            } else {
                number += c;
            }
        }
        number.clear();
    }
    if (t != std::string::npos) {
        for (char const c : bytes.substr(t + 1)) {
            if (c == 'H' || c == 'M' || c == 'S') {
                long const value = std::strtol(number.c_str(), nullptr, 10);
                (c == 'H' ? hours : c == 'M' ? minutes : seconds) = value;
                number.clear();
            } else {
                number += c;
            }
        }
    }
    // The sum wraps as 32-bit arithmetic does; computed unsigned so an out-of-range text is no fault.
    std::uint32_t const total = static_cast<std::uint32_t>(days) * 86400u + static_cast<std::uint32_t>(hours) * 3600u +
                                static_cast<std::uint32_t>(minutes) * 60u + static_cast<std::uint32_t>(seconds);
    return dvrTime(static_cast<std::int32_t>(total));
}

// A negative duration, which no unsigned field can show, is written as "-" and the text of its
// magnitude, the XML schema's form of a negative duration. Each field has at least two digits
// ("%02u": the formatter takes a precision of integers as no minimum of digits).
dvr::UString dvrTime::toISO8601Duration() const
{
    std::int64_t const secs = m_secs;
    std::uint32_t const magnitude = static_cast<std::uint32_t>(secs < 0 ? -secs : secs);
    std::uint32_t const hours = magnitude / 3600;
    std::uint32_t const minutes = magnitude / 60 - 60 * hours;
    std::uint32_t const rest = magnitude - 60 * minutes - 3600 * hours;
    dvr::UString text = secs < 0 ? dvr::US("-PT") : dvr::US("PT");
    if (hours != 0)
        text += dvr::UString::format(dvr::US("%02uH"), hours);
    if (minutes != 0)
        text += dvr::UString::format(dvr::US("%02uM"), minutes);
    if (rest != 0)
        text += dvr::UString::format(dvr::US("%02uS"), rest);
    // "PT" alone is no duration to a reader of XML schema types.
    if (magnitude == 0)
        text += dvr::US("0S");
    return text;
}
