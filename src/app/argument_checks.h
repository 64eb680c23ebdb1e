// Checks of the command line that the option parser cannot make: arguments that are not UTF-8 (the
// framework drops them before the parser sees them) and the folder the self-checks read their data
// from.
#pragma once

#include "text/ustring.h"

#include <optional>
#include <vector>

class wxString;

namespace dvr {

// Notes which of the program's arguments are not valid UTF-8, before the framework converts them: it
// drops such an argument with only a warning, and the recorder would start with the rest. Called by
// main with its own arguments (argv[0], the program, is not looked at); a later call replaces the
// note. Main thread.
void noteRawArguments(int argc, char const* const* argv);

// The positions (1 for the first argument after the program) of the arguments noted as not valid
// UTF-8, in order; empty when main noted none.
std::vector<int> argumentsNotUtf8();

// Why the self-checks cannot read their data from folder, or nothing: it must be a folder that can
// be listed and entered.
std::optional<UString> selfCheckDataRefusal(wxString const& folder);

} // namespace dvr
