// dvr::reserveClipFile: a new, unique file name for a clip exported from the live view.
#pragma once

#include "text/ustring.h"
#include "tools/time.h"

#include <optional>

namespace dvr {

// Creates the folder when missing and then, exclusively, an empty file named after the clip's begin
// in local time ("%Y-%m-%d_%H%M.mp4"), or, when a file of that name exists (another clip of the same
// minute, from this page or another), the first free "%Y-%m-%d_%H%M_2.mp4", "_3" and so on up to
// "_999". The name (without folder) of the file made; none when the folder or every name is taken or
// cannot be written. The exporter then writes the clip into that file. Any thread.
std::optional<UString> reserveClipFile(UString const& folder, dvrTime const& begin);
// Removes a reserved file the export never filled.
void releaseClipFile(UString const& folder, UString const& name);

} // namespace dvr
