// The user texts of the fire-alarm panel's 16-bit status words, one describer per register kind:
// the phrases of the conditions that hold, in a fixed order, joined by single blanks, each phrase
// translated by the loaded message catalogues. The empty text when nothing applies. Any thread.
#pragma once

#include "text/ustring.h"

dvr::UString getFireUnitDescription(unsigned short value);
dvr::UString getDisableUnitDescription(unsigned short value);
dvr::UString getFaultUnitDescription(unsigned short value);
dvr::UString getFireZoneDescription(unsigned short value);
dvr::UString getDisableZoneDescription(unsigned short value);
dvr::UString getFaultZoneDescription(unsigned short value);
dvr::UString getIOPinADescription(unsigned short value);
dvr::UString getIOPinDDescription(unsigned short value);
dvr::UString getIOPinFireDescription(unsigned short value);
dvr::UString getIOPinFDescription(unsigned short value);
dvr::UString getIOUnitDescription(unsigned short value);
dvr::UString getStatusIOUnitDescription(unsigned short value);
dvr::UString getFaultIOUnitDescription(unsigned short value);

// The error codes of one group's word: for each set bit i, from bit 0 up, the code 128 + 16 x (group
// - 1) + i in decimal, a blank and its text. The kind names the register and does not change the
// result. A group outside 1 to 8 gives the empty text. The texts are translated once, on the first
// call, and keep that language.
dvr::UString getErrorcodeDescription(dvr::UString const& kind, unsigned short value, int group);
