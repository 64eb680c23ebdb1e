// dvr::optionFillerToArrayString: the values of an option filler's choices as framework strings.
#pragma once

class wxArrayString;

namespace dvr {

class OptionFiller;

// Asks filler for its choices (starting from an empty list) and appends the value of each, in the
// order the filler produced them, to array as a wxString; the labels are left out. The array is not
// cleared first. A null filler or array adds nothing.
void optionFillerToArrayString(OptionFiller const* filler, wxArrayString* array);

} // namespace dvr
