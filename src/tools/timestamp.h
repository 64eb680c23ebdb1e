// Date and time texts exchanged with other parties: ISO 8601 date-times and RFC 822 dates.
#pragma once

class wxDateTime;
class wxString;

namespace dvr {
class UString;
}

// Local time is the process's time zone with its summer time, as the C library converts it at the
// moment of the call. Re-entrant, callable from any thread.
namespace ts {

// The UTC calendar fields of time as an ISO 8601 date-time marked "Z": "20010911T054610Z", or
// "2001-09-11T05:46:10Z" when extended, whatever the local zone. Milliseconds other than zero follow
// the seconds as a full stop and three digits. An invalid time gives an empty text.
wxString toISO8601(wxDateTime const& time, bool extended = false);

// Reads an ISO 8601 date-time in the basic or the extended form. A text marked "Z" after the seconds
// is UTC, one with an offset ("+02:00", "-0500", "+03") is that far ahead of UTC, and one without
// either is local time; the character between date and time is not checked, and anything else after
// the seconds is ignored. A fraction after the seconds is a decimal fraction of a second, of which
// milliseconds are kept. A short, malformed or out-of-range text, a day beyond its month, or an offset
// of 24 hours or more gives the invalid date-time.
wxDateTime fromISO8601(wxString const& text);

// The RFC 822 date of time with English names and the local offset from UTC at that instant:
// "Fri, 28 Jun 2013 14:40:25 +0300". An invalid time gives an empty text.
dvr::UString RFC822Date(wxDateTime const& time);

} // namespace ts
