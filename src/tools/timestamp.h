// Date and time texts exchanged with other parties: ISO 8601 date-times and RFC 822 dates.
#pragma once

class wxDateTime;
class wxString;

namespace dvr {
class UString;
}

// All three work in the process's local time zone with its summer time, as the C library converts
// local time at the moment of the call; nothing here converts to or from UTC. Re-entrant, callable
// from any thread.
namespace ts {

// The local calendar fields of time as an ISO 8601 date-time ending in "Z" (the fields are local time
// all the same): "20010911T084610Z", or "2001-09-11T08:46:10Z" when extended. Milliseconds other
// than zero follow the seconds as a full stop and three digits. An invalid time gives an empty text.
wxString toISO8601(wxDateTime const& time, bool extended = false);

// Reads an ISO 8601 date-time in the basic or the extended form as local time; any zone designator
// or offset after the seconds is ignored, and the character between date and time is not checked.
// A fraction after the seconds is a decimal fraction of a second, of which milliseconds are kept.
// A short, malformed or out-of-range text, or a day beyond its month, gives the invalid date-time.
wxDateTime fromISO8601(wxString const& text);

// The RFC 822 date of time with English names and the local offset from UTC at that instant:
// "Fri, 28 Jun 2013 14:40:25 +0300". An invalid time gives an empty text.
dvr::UString RFC822Date(wxDateTime const& time);

} // namespace ts
