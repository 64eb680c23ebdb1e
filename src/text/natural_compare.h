// The less-than predicate for names shown to users: case ignored, digit runs compared as numbers.
//
// Letters compare in upper case, a run of decimal digits compares by value ("Kerros 2" before
// "Kerros 10"; more digits is more, so leading zeros count: "7" < "10" < "007"), and a hyphen directly
// in front of a run makes it negative ("-10" before "-2"). Texts equal but for case fall back to the
// ordinary order of the texts, so the result is a strict weak ordering fit for sorting and ordered
// containers. Runs are never converted to integers: any length compares correctly.
//
// The two forms differ only where a non-ASCII character decides: the UString form walks UTF-8 bytes as
// signed values (so every multi-byte character sorts before every ASCII character), the wxString form
// walks code points. Reentrant; upper-casing follows the process locale.
#pragma once

class wxString;

namespace dvr {
class UString;
}

namespace st {

bool numberAwareComparison(dvr::UString const& left, dvr::UString const& right);
bool numberAwareComparison(wxString const& left, wxString const& right);

} // namespace st
