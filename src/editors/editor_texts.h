// Texts the editors share: counted sentences in the catalogue's singular and plural forms, and the
// rights test of an object that a settings copy would change.
#pragma once

#include "text/ustring.h"

class dvrObject;

namespace editors {

// The catalogue's form of the sentence pair for the count; without a catalogue entry the singular for
// exactly 1 and the plural otherwise. Not filled in: the caller formats the number.
dvr::UString plural(char const* singular, char const* pluralForm, unsigned long count);

// Whether the calling thread's login may change the object's settings: a camera it may see with
// "c_camsetup", any other object with "c_devsetup". The system login may change everything.
bool mayAdjustSettingsOf(dvrObject const& object);

} // namespace editors
