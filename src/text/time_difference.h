// Short translated phrases for a time difference, such as "3 minutes in the past".
#pragma once

class wxString;

namespace dvr {

// Turns now minus a moment, in seconds, into a phrase in one unit with the count rounded down: years
// (365 days), months (31 days), days, hours and minutes for the past, seconds up to two whole minutes,
// "now" for zero, and always seconds for the future. The texts go through the translation catalogues
// with their plural forms; without a translation the English texts are used. A translation whose
// placeholder is not one plain integer conversion is ignored in favour of the English text. The most
// negative int, whose magnitude does not fit an int, is told as 2147483647 seconds in the future.
wxString humanTimeDiff(int seconds);

} // namespace dvr
