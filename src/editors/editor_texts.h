// What the editors share: counted sentences in the catalogue's singular and plural forms, the value
// of a browser event, the camera of a name, and the rights test of an object that a settings copy
// would change.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

class wxEvent;
class dvrCamera;

class dvrObject;

namespace editors {

// The catalogue's form of the sentence pair for the count; without a catalogue entry the singular for
// exactly 1 and the plural otherwise. Not filled in: the caller formats the number.
dvr::UString plural(char const* singular, char const* pluralForm, unsigned long count);

// Whether the calling thread's login may change the object's settings: a camera it may see with
// "c_camsetup", any other object with "c_devsetup". The system login may change everything.
bool mayAdjustSettingsOf(dvrObject const& object);

// The value of a click or change event; empty for any other event.
dvr::UString eventValue(wxEvent const& event);

// The camera of the directory whose name or legacy name is the text; empty for the empty text and
// when none is.
dvrSharedObject<dvrCamera> cameraNamed(dvr::UString const& name);

} // namespace editors
