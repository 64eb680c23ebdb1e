// The translation of the field I/O devices' labels and status texts through the message catalogues.
#pragma once

#include "text/ustring.h"

namespace dvr::fieldio {

// The text translated by the loaded catalogues; the text itself when none has it. Any thread.
UString tr(char const* text);

} // namespace dvr::fieldio
