// timeStringToLong: reads short duration texts such as "2m30s" given for a camera's link-loss delay.
#pragma once

#include <cstdint>

class wxString;

// The seconds of a duration text made of minutes ending in "m", seconds ending in "s", or minutes
// followed by seconds ("3m", "180s", "2m60s"). Each part must be a whole decimal number of 0 or more;
// a text with a space anywhere, with a part that is no number, with characters after the last unit,
// or without any unit fails. A failure answers 0 and sets *ok to false; success sets it to true. A
// duration beyond the range of the 32-bit result fails as well. ok may be null.
std::int32_t timeStringToLong(wxString const& text, bool* ok);
