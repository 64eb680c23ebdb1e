// dvr::sayOnConsole: lines for whoever started the daemon, on its standard output.
#pragma once

#include <string_view>

namespace dvr {

// Writes the line and a line end to standard output at once and flushes it, so that lines of several
// threads never interleave and a terminal or a pipe sees each line as it is said. The log is separate:
// what is said here should be logged by the caller as well. Nothing happens when standard output is
// closed or full (a detached daemon's is /dev/null). Any thread.
void sayOnConsole(std::string_view line);

} // namespace dvr
