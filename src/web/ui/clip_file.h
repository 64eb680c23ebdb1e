// dvr::reserveClipFile: a new, unique file name for a clip exported from the live view.
#pragma once

#include "text/ustring.h"
#include "tools/time.h"

#include <optional>

namespace dvr {

// Creates the folder when missing and then, exclusively, an empty file named after the clip's begin
// in local time and 128 random bits ("%Y-%m-%d_%H%M_" and 32 lower-case hexadecimal digits, ".mp4"):
// the name is what a download asks for, so it must not be guessable. The name (without folder) of
// the file made; none when the folder cannot be made or written, or the random source fails. The
// exporter then writes the clip into that file. Any thread.
std::optional<UString> reserveClipFile(UString const& folder, dvrTime const& begin);
// Removes a reserved file the export never filled.
void releaseClipFile(UString const& folder, UString const& name);

} // namespace dvr
