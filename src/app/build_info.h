// The build's constants: version text, build identifier, compile date and time, word size.
#pragma once

#include <wx/string.h>

// The version text, printed by "--version" and shown on the about page ("0.1.0").
wxString getVersionText();

namespace dvr {

// Seven lower-case hexadecimal digits naming the source revision; "0000000" when unknown.
wxString buildIdentifier();
// The compile date "Mmm dd yyyy" (day right-aligned in two places) and time "hh:mm:ss".
wxString compileDate();
wxString compileTime();
// The word size of this build: "64-bit" or "32-bit".
wxString wordSizeText();
// The data folder the build installs to ("/usr/local/share"); the resources lie in
// "<data folder>/vorelt/resources".
wxString installedDataRoot();

} // namespace dvr
