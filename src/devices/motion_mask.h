// The camera's two motion masks: which one is meant, their display names and the two text forms in
// which camera settings store them.
#pragma once

#include "image/motion_buffer.h"
#include "text/ustring.h"

// Which mask of a camera is meant. Every value other than 1 is taken as 0, except by
// maskModeToString.
enum class MaskMode : int {
    Motion = 0,               // set cells are left out of motion detection; stored in "motionmask"
    AlternativeSensitivity = 1, // set cells use the alternative sensitivity; stored in "altsenszone"
};

namespace dvr {

// The translated display name of the mask; empty for values other than 0 and 1.
UString maskModeToString(MaskMode mode);
// The setting that stores the mask: "altsenszone" for mode 1, "motionmask" otherwise.
UString maskSettingName(MaskMode mode);

// True exactly for "mask0" .. "mask5", the six settings of the legacy mask form (case-sensitive).
bool isLegacyMaskSettingName(UString const& name);

// The stored form of a mask: Base64 of the run-length code of its 198-byte packed form.
UString motionMaskToBase64Value(dvrMotion const& mask);
// A new grid from a stored Base64 value. An empty value, a character outside the Base64 alphabet or a
// code too long for its 2048-byte buffer give an all-clear mask; a run-length code shorter than the
// packed form leaves the rest clear, a longer one is cut at its end.
dvrMotion motionMaskFromBase64Value(UString const& value);
// A copy of current with slice k (rows 6k to 6k + 5) replaced by a legacy value: byte i of the text
// sets cell 264k + i when it is "B", clears it otherwise, and cells past the text's end are cleared;
// bytes after the 264th are ignored. A slice beyond 5 would address cells past the grid: it goes to
// the assertion handler and current is returned unchanged. current without a grid counts as clear.
dvrMotion motionMaskFromSettingValue(int k, UString const& value, dvrMotion const& current);

} // namespace dvr
